// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgFixtures.h"

#include "EpgVarsCommand.h"
#include "MyStRegIni.h"
#include "TestSupport.h"
#include "Waves.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>

#include <algorithm>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

struct TRunResult {
    int code = -1;
    QByteArray out;
    QStringList err;
    QList<QByteArray> lines() const { return out.split('\n'); }
};

TRunResult EpgVars(const QStringList& args) {
    TRunResult r;
    TEpgVarsIo io;
    io.out = [&r](const QByteArray& b) {
        r.out += b;
        return true;
    };
    io.err = [&r](const QString& line) { r.err << line; };
    r.code = RunEpgVars(args, io);
    return r;
}

class EpgVarsCommand : public ::testing::Test {
protected:
    // Two insects of an experiment and a damaged file among them, in a folder with a subfolder.
    EpgVarsCommand() {
        QDir(data.path()).mkpath("sub");
        // C 0, np 100, C 400, E1 500, E2 600, T 1000: saved with "." decimals.
        data.write("a-ch1_.ANA", Utf16Le("2\t0.00\t1\r\n1\t100.00\t2\r\n2\t400.00\t3\r\n"
                                         "4\t500.00\t4\r\n5\t600.00\t5\r\n99\t1000.0\t0\r\n"));
        // The start of the end mark was typed over by hand.
        data.write("b-ch2_.ANA", Utf16Le("2\t0.00\t1\r\n99\tzz\t0\r\n"));
        // np 0, C 50, np 80, T 200: UTF-8, saved where the separator is ",".
        data.write("sub/c-ch10_.ana", "\xEF\xBB\xBF"
                                      "1\t0,00\t0\r\n2\t50,00\t0\r\n"
                                      "1\t80,00\t0\r\n99\t200,0\t0\r\n");
        data.write("notes.txt", "not an analysis file");
    }
    QString a() const { return data.file("a-ch1_.ANA"); }
    QString b() const { return data.file("b-ch2_.ANA"); }
    QString c() const { return data.file("sub/c-ch10_.ana"); }

    ScopedProgramFolder folder;
    TempFolder data;
};

TEST_F(EpgVarsCommand, FolderWithADamagedFileGivesEveryRowAndSaysWhichFailed) {
    ScopedLocale german(QLocale::German, QLocale::Germany);
    const TRunResult r = EpgVars({data.path()});
    EXPECT_EQ(r.code, evxBadFiles);
    const QList<QByteArray> lines = r.lines();
    ASSERT_EQ(lines.size(), 5); // header, three rows, nothing after the last line break
    EXPECT_TRUE(lines[0].startsWith("file,status,channel,NumPrb,TtlPrb,MnPrb,MaxPrb,DurFrstPrb,"));
    EXPECT_TRUE(lines[0].contains(",NPrbToFrstE1,NPrbToFrstE2,NPrbToFrstG,DurNpBfrFrstE1,"
                                  "DurNpBfrFrstG,MdnPrb,"));
    EXPECT_TRUE(lines[0].endsWith(",MnE2PerEPer,FrE1PerE12,PctEPerFail,E2CRatio"));
    EXPECT_EQ(lines[0].count(','), 3 + 119 - 1);
    // Name order; the damaged file keeps its row with the reason and NA values.
    EXPECT_TRUE(lines[1].startsWith(a().toUtf8() + ",ok,1,2,700,350,600,100,600,1,1,300,300,NA,0,"
                                                   "70,"));
    EXPECT_TRUE(lines[1].contains(",28.5714285714286,")); // PrcntPrbC, "." whatever the locale
    EXPECT_EQ(lines[2], b().toUtf8() + ",\"row 2: start \"\"zz\"\" is not a number of seconds\",2" +
                            QByteArray(",NA").repeated(119));
    EXPECT_TRUE(lines[3].startsWith(c().toUtf8() + ",ok,10,1,30,30,30,30,NA,1,2,170,85,"));
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_EQ(r.err, QStringList({"epgvars: " + b() +
                                      ": row 2: start \"zz\" is not a number of "
                                      "seconds",
                                  "epgvars: 1 of 3 files not computed"}));

    // Without the damaged file everything is computed.
    EXPECT_EQ(EpgVars({a(), c()}).code, evxOk);
    // A file that is not there is a bad file too, not the end of the run.
    const TRunResult missing = EpgVars({a(), data.file("gone.ANA")});
    EXPECT_EQ(missing.code, evxBadFiles);
    EXPECT_TRUE(missing.lines()[2].contains(",cannot read the file: ")) << missing.out.data();
}

// Marked to the hundredth, a pd total prints as marked, not as its doubles add up.
TEST_F(EpgVarsCommand, TimesOfHundredthsAndAnHourFileGivenForMarks) {
    data.write("p-ch3_.ANA", Utf16Le("2\t0.00\t0\r\n8\t10.10\t0\r\n2\t33.40\t0\r\n"
                                     "8\t4777.00\t0\r\n2\t4800.30\t0\r\n1\t5000.00\t0\r\n"
                                     "99\t6000.00\t0\r\n"));
    const TRunResult r = EpgVars({"--format", "long", data.file("p-ch3_.ANA")});
    EXPECT_EQ(r.code, evxOk);
    const QByteArray lead = data.file("p-ch3_.ANA").toUtf8() + ",ok,3,";
    const QList<QByteArray> l = r.lines();
    for (const char* line : {"TtlPd,46.6,s", "MnPd,23.3,s", "TtlC,4953.4,s", "TmFrstPd,10.1,s"})
        EXPECT_TRUE(l.contains(lead + line)) << line;

    // An hour file where the marks should be: said so, not a complaint about a wave code.
    QByteArray hour = "ZOR: 01-06-2026 10:00:00/rec.time= 1.00/smpl.frq= 100.000Hz\r\n-\r\n-\r\n";
    for (int i = 0; i < 100; ++i) {
        const float v = -0.25f + 0.005f * float(i);
        hour.append(reinterpret_cast<const char*>(&v), 4);
    }
    data.write("p-ch3.D01", hour);
    data.write(
        "q-ch3.D01",
        hour.replace("ZOR: 01-06-2026 10:00:00/rec.time= 1.00/smpl.frq= 100.000Hz", "plant 3"));
    for (const char* name : {"p-ch3.D01", "q-ch3.D01"}) {
        const TRunResult h = EpgVars({data.file(name)});
        EXPECT_EQ(h.code, evxBadFiles);
        ASSERT_FALSE(h.err.isEmpty());
        EXPECT_EQ(h.err[0], "epgvars: " + data.file(name) +
                                ": this is an hour file (the samples of one channel), not an "
                                "analysis file (the marks of one insect); give the analysis file "
                                "the analyser saved for this hour (name-ch1_.ANA)");
    }
}

// Hour by hour, every table gets the hour after the channel; a file that cannot be computed keeps
// one row without an hour.
TEST_F(EpgVarsCommand, HourByHourEveryTableHasAnHourColumn) {
    // np 0, C 1000, E1 3000, E2 3100, C 9000, np 9500, T 9900: three hours, the E2 across two.
    const QString d = data.file("d-ch3_.ANA");
    data.write("d-ch3_.ANA", Utf16Le("1\t0.00\t0\r\n2\t1000.00\t0\r\n4\t3000.00\t0\r\n"
                                     "5\t3100.00\t0\r\n2\t9000.00\t0\r\n1\t9500.00\t0\r\n"
                                     "99\t9900.0\t0\r\n"));
    const TRunResult wide = EpgVars({"--hourly", "discrete", a(), b(), d});
    EXPECT_EQ(wide.code, evxBadFiles);
    const QList<QByteArray> lines = wide.lines();
    ASSERT_EQ(lines.size(), 7); // header, a's hour, b, d's three hours, nothing after
    EXPECT_TRUE(lines[0].startsWith("file,status,channel,hour,NumPrb,TtlPrb,"));
    EXPECT_TRUE(lines[1].startsWith(a().toUtf8() + ",ok,1,1,2,700,350,600,100,600,1,1,300,300,"));
    EXPECT_EQ(lines[2], b().toUtf8() +
                            ",\"row 2: start \"\"zz\"\" is not a number of seconds\",2," +
                            QByteArray(",NA").repeated(119));
    const QList<QByteArray> header = lines[0].split(',');
    const qsizetype ttlE2 = header.indexOf("TtlE2");
    for (int h = 1; h <= 3; ++h) {
        const QList<QByteArray> row = lines[2 + h].split(',');
        EXPECT_EQ(row[0], d.toUtf8());
        EXPECT_EQ(row[3], QByteArray::number(h));
        EXPECT_EQ(row[ttlE2], QList<QByteArray>({"500", "3600", "1800"})[h - 1]);
    }

    const QList<QByteArray> longForm =
        EpgVars({"--hourly", "discrete", "--format", "long", d}).lines();
    EXPECT_EQ(longForm[0], "insect,status,channel,hour,variable,value,unit");
    EXPECT_TRUE(longForm.contains(d.toUtf8() + ",ok,3,2,TtlE2,3600,s"));
    EXPECT_EQ(longForm.size(), 1 + 3 * 119 + 1);

    // The summary, hour by hour, over the insects whose recording reaches the hour.
    const QList<QByteArray> summary =
        EpgVars({"--hourly", "cumulative", "--summary", a(), b(), d}).lines();
    EXPECT_EQ(summary[0], "hour,variable,unit,n,mean,se,pct_showing");
    EXPECT_EQ(summary[1], "1,NumPrb,n,2,1.5,0.5,");
    EXPECT_TRUE(summary.contains("3,TtlE2,s,1,5900,NA,"));
    EXPECT_EQ(summary.size(), 1 + 3 * 119 + 1);
}

// Enough files for every core: the table written to a file while the workers compute holds every
// row once, in name order, as the table given to standard output after the work does.
TEST_F(EpgVarsCommand, ManyFilesGiveTheSameTableToAFileAsToStandardOutput) {
    TempFolder many;
    for (int f = 0; f < 150; ++f) {
        // Insects of one to three hours, with a damaged file now and then.
        QByteArray text = "2\t0.00\t0\r\n";
        const double step = 40.0 + f * 7;
        for (int k = 1; k < 60; ++k)
            text += QByteArray::number(1 + k % 5) + '\t' + QByteArray::number(k * step, 'f', 2) +
                    "\t0\r\n";
        text += f % 37 == 5 ? "99\tzz\t0\r\n"
                            : "99\t" + QByteArray::number(60 * step, 'f', 2) + "\t0\r\n";
        many.write(QStringLiteral("plant%1-ch%2_.ANA").arg(f / 8, 3, 10, QChar('0')).arg(f % 8 + 1),
                   Utf16Le(text));
    }
    for (const QStringList& options : {QStringList(), QStringList{"--hourly", "discrete"}}) {
        const TRunResult toOutput = EpgVars(options + QStringList{many.path()});
        EXPECT_EQ(toOutput.code, evxBadFiles);
        const QString out = data.file("table.csv");
        const TRunResult toFile = EpgVars(options + QStringList{"-o", out, many.path()});
        EXPECT_EQ(toFile.code, evxBadFiles);
        EXPECT_TRUE(toFile.out.isEmpty());
        const QByteArray table = ReadAll(out);
        EXPECT_EQ(table, toOutput.out) << options.join(' ').toStdString();
        const QList<QByteArray> lines = table.split('\n');
        EXPECT_GE(lines.size(), 1 + 150 + 1);
        QList<QByteArray> files;
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            const QByteArray file = lines[i].left(lines[i].indexOf(','));
            if (files.isEmpty() || files.back() != file) files << file;
        }
        EXPECT_EQ(files.size(), 150);
        EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    }
}

TEST_F(EpgVarsCommand, LongSummaryNaTextOutputFileAndNotes) {
    const TRunResult longForm = EpgVars({"--format", "long", a(), b()});
    const QList<QByteArray> l = longForm.lines();
    EXPECT_EQ(l[0], "insect,status,channel,variable,value,unit");
    EXPECT_EQ(l[1], a().toUtf8() + ",ok,1,NumPrb,2,n");
    EXPECT_EQ(l[12], a().toUtf8() + ",ok,1,TmFrstPrb,0,s");
    EXPECT_EQ(l.size(), 1 + 2 * 119 + 1);
    EXPECT_TRUE(l[120].endsWith(",2,NumPrb,NA,n")) << l[120].data();

    // Over the two insects computed: NumPrb 2 and 1; NumE2 1 and 0 (shown by half of them); MnE2
    // only from the insect that has E2.
    const TRunResult summary = EpgVars({"--summary", data.path()});
    EXPECT_EQ(summary.code, evxBadFiles);
    const QList<QByteArray> s = summary.lines();
    EXPECT_EQ(s[0], "variable,unit,n,mean,se,pct_showing");
    EXPECT_EQ(s[1], "NumPrb,n,2,1.5,0.5,");
    EXPECT_TRUE(s.contains("NumE2,n,2,0.5,0.5,50"));
    EXPECT_TRUE(s.contains("MnE2,s,1,400,NA,"));
    EXPECT_TRUE(s.contains("NumNp,n,2,1.5,0.5,100"));

    const QString out = data.file("out/table.csv");
    QDir(data.path()).mkpath("out");
    const QString notes = data.file("out/notes.csv");
    const TRunResult toFile = EpgVars({"-o", out, "--na", "", "--notes", notes, a(), b()});
    EXPECT_TRUE(toFile.out.isEmpty());
    const QByteArray table = ReadAll(out);
    EXPECT_TRUE(table.contains("\",2" + QByteArray(",").repeated(119) + "\n"));
    const QByteArray n = ReadAll(notes);
    EXPECT_TRUE(n.startsWith("file,kind,row,time,note\n"));
    EXPECT_TRUE(n.contains(a().toUtf8() + ",labels,,,labels: default set (no set tag in the file "
                                          "name)\n"));
    EXPECT_TRUE(n.contains(a().toUtf8() + ",truncated,5,600.00,E2 is cut off by the end of the "
                                          "recording: kept with its clipped duration\n"));
    EXPECT_TRUE(n.contains(a().toUtf8() + ",left-truncated,1,0.00,"));
    EXPECT_TRUE(n.contains(b().toUtf8() + ",rejected,,,\"row 2: start \"\"zz\"\""));
}

TEST_F(EpgVarsCommand, OptionsProfilesAndLabelSetsReachTheCalculation) {
    // A named set whose slot 3 is E1 and slot 4 E2, found by the tag in the file name.
    TWaves waves;
    waves.SaveWaveNames("Whitefly", {"np", "C", "E1", "E2", "G", "F", "pd"});
    data.write("w-ch3_Whi.ANA", Utf16Le("2\t0.00\t0\r\n3\t100.00\t0\r\n4\t200.00\t0\r\n"
                                        "99\t1000.0\t0\r\n"));
    const TRunResult w = EpgVars({"--profile", "whitefly", data.file("w-ch3_Whi.ANA")});
    ASSERT_EQ(w.code, evxOk) << w.err.join('\n').toStdString();
    const QList<QByteArray> header = w.lines()[0].split(',');
    const QList<QByteArray> row = w.lines()[1].split(',');
    auto value = [&](const char* code) { return row[header.indexOf(code)]; };
    EXPECT_EQ(value("NumE1"), "1");
    EXPECT_EQ(value("TtlE2"), "800");
    EXPECT_EQ(value("NumSusE2"), "1");
    EXPECT_FALSE(header.contains("NumE1e"));
    // With the default set the same codes are E1e and E1, which whitefly does not know.
    const TRunResult forced = EpgVars({"--profile", "whitefly", "--labels", "Whitefly", a()});
    EXPECT_EQ(forced.code, evxOk);

    const TRunResult opts =
        EpgVars({"--window-length", "450", "--threshold", "ShrtPrb=50", "--cut=drop", "--absent",
                 "censor", "--threshold", "SusE2=100", a()});
    ASSERT_EQ(opts.code, evxOk);
    const QList<QByteArray> h = opts.lines()[0].split(',');
    const QList<QByteArray> v = opts.lines()[1].split(',');
    auto at = [&](const char* code) { return v[h.indexOf(code)]; };
    // The window ends at 450 inside the second C, which is dropped: the window ends at 400.
    EXPECT_EQ(at("NumPrb"), "1");
    EXPECT_EQ(at("NumShrtPrb"), "0");
    EXPECT_EQ(at("TtlC"), "100");
    EXPECT_EQ(at("TmFrstE"), "400"); // censored at the window's length
}

// The table of a large experiment is written while it is computed; a disk that fills on the way
// keeps the earlier table whole and says why.
class EpgVarsFullDisk : public EpgVarsCommand, public ::testing::WithParamInterface<DiskFault> {};

TEST_P(EpgVarsFullDisk, KeepsTheEarlierTable) {
    FailingDisk disk(GetParam());
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QByteArray marks = ReadAll(a());
    QDir(data.path()).mkpath("many");
    for (int i = 0; i < 600; ++i)
        data.write(QStringLiteral("many/p%1-ch1_.ANA").arg(i), marks);
    const QString out = disk.file("vars.csv");
    WriteAll(out, "the earlier table\n");
    disk.arm(100000);
    const TRunResult r = EpgVars({"-o", out, data.file("many")});
    disk.disarm();
    EXPECT_EQ(r.code, evxUsage);
    EXPECT_EQ(r.err, QStringList({"epgvars: cannot write " + out + ": " + disk.errorText(),
                                  "Try 'epgvars --help' for the options."}));
    EXPECT_EQ(ReadAll(out), "the earlier table\n");
    EXPECT_EQ(disk.entries(), QStringList({"vars.csv"}));

    // Where there is room, the whole table.
    ASSERT_EQ(EpgVars({"-o", data.file("vars.csv"), data.file("many")}).code, evxOk);
    EXPECT_EQ(ReadAll(data.file("vars.csv")).count('\n'), 601);
}
INSTANTIATE_TEST_SUITE_P(Faults, EpgVarsFullDisk,
                         ::testing::Values(DiskFault::FullTmpfs, DiskFault::FileSizeLimit));

// A folder is searched as QDirIterator lists files: the same paths, however the folder is
// written, with hidden entries, links and special files in the tree.
TEST(EpgVarsFolders, SearchFindsWhatQDirIteratorFinds) {
    TempFolder tree;
    for (const char* folder : {"sub/deeper", ".hidden", "sub/.hidden", "folder.ana"})
        QDir(tree.path()).mkpath(folder);
    for (const char* name : {"a.ana", "B.ANA", "c.Ana", ".d.ana", "e.anax", "f.ana.txt", ".ana",
                             "sub/g.ana", "sub/deeper/h.ANA", ".hidden/i.ana", "sub/.hidden/j.ana",
                             "folder.ana/k.ana", "l\u00e9.ana",
                             // In this pair the bytes and the text sort the other way round.
                             "m\uff21.ana", "m\U0001F600.ana"})
        tree.write(QString::fromUtf8(name), "1\t0\t0\r\n");
    for (const auto& [link, target] : std::vector<std::pair<const char*, const char*>>{
             {"link.ana", "a.ana"},      // a link to a file counts as the file
             {"broken.ana", "none.ana"}, // a link to nothing does not
             {"linkdir.ana", "sub"},     // links to folders are not followed
             {"linkdir", "sub"}})
        ASSERT_TRUE(QFile::link(tree.file(target), tree.file(link)));
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.file("pipe.ana")).constData(), 0600), 0);
#endif
    const QString top = tree.path();
    for (const QString& folder :
         {top, top + "/", top + "//", top + "/.", top + "/sub/..", top + "/sub"}) {
        QStringList expected;
        QDirIterator it(folder, {QStringLiteral("*.ana")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            expected << it.next();
        expected.sort();
        EXPECT_EQ(FindAnalysisFiles(folder), expected) << folder.toStdString();
    }
    EXPECT_EQ(FindAnalysisFiles(top).size(), 10);
    EXPECT_TRUE(FindAnalysisFiles(tree.file("none")).isEmpty());
}

TEST_F(EpgVarsCommand, MistakesInTheCommandStopBeforeAnythingIsComputed) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "epgvars: no analysis files or folders given"},
        {{"--cut", "trim", "x"}, "epgvars: --cut must be keep or drop, not \"trim\""},
        {{"--profile", "moth", "x"}, "epgvars: no profile \"moth\" (profiles: aphid, whitefly"},
        {{"--labels", "Nope", "x"}, "epgvars: --labels Nope: no such label set in "},
        {{"--threshold", "Foo=3", "x"},
         "epgvars: --threshold Foo=3: write NAME=SECONDS with NAME one of SusE2, LngG, ShrtPrb"},
        {{"--threshold", "SusE2=ten", "x"}, "epgvars: --threshold SusE2=ten"},
        {{"--window-length", "8h", "x"}, "epgvars: --window-length must be a number of seconds"},
        {{"--format", "xml", "x"}, "epgvars: --format must be wide or long"},
        {{"--colour", "x"}, "epgvars: Unknown option 'colour'."},
        {{"--na", "a,b", "x"}, "epgvars: --na cannot hold a comma"},
        {{"-o"}, "epgvars: Missing value after '-o'."},
    };
    for (const auto& c : cases) {
        const TRunResult r = EpgVars(c.args);
        EXPECT_EQ(r.code, evxUsage) << c.message;
        EXPECT_TRUE(r.out.isEmpty()) << c.message;
        ASSERT_FALSE(r.err.isEmpty()) << c.message;
        EXPECT_TRUE(r.err[0].startsWith(c.message)) << r.err[0].toStdString();
        EXPECT_EQ(r.err.last(), "Try 'epgvars --help' for the options.");
    }
    QDir(data.path()).mkpath("empty");
    const TRunResult empty = EpgVars({data.file("empty")});
    EXPECT_EQ(empty.code, evxUsage);
    EXPECT_TRUE(empty.err[0].startsWith("epgvars: no analysis files (*.ana) in "));
    // An output that cannot be written keeps the old one and says so.
    const QString out = data.file("old.csv");
    WriteAll(out, "old");
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::ExeOwner);
    const TRunResult ro = EpgVars({"-o", out, a()});
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (ro.code != evxOk) { // root may write anyway
        EXPECT_EQ(ro.code, evxUsage);
        EXPECT_TRUE(ro.err[0].startsWith("epgvars: cannot write " + out + ": "));
        EXPECT_EQ(ReadAll(out), "old");
    }
}

TEST_F(EpgVarsCommand, HelpAndProfileListing) {
    const TRunResult h = EpgVars({"--help"});
    EXPECT_EQ(h.code, evxOk);
    const QString text = QString::fromUtf8(h.out);
    const QString flat = text.simplified();
    for (const TEpgVariable& v : StandardEpgVariables()) {
        EXPECT_TRUE(text.contains("\n  " + v.code + ' ') || text.contains("\n  " + v.code + "* "))
            << v.code.toStdString();
        // The definitions are in words; the command line's help adds the option that changes one.
        if (!v.option.isEmpty()) {
            EXPECT_TRUE(flat.contains(": " + v.option + ')')) << v.code.toStdString();
        }
    }
    for (const TEpgChoice& c : EpgChoices())
        EXPECT_TRUE(text.contains("--" + c.name + ' ' + c.values.join('|')))
            << c.name.toStdString();
    for (const char* o : {"-o FILE", "--format wide|long", "--summary", "--na TEXT",
                          "--profile NAME", "--labels NAME", "--window-length SECONDS",
                          "--threshold NAME=SECONDS", "Backus et al. 2007"})
        EXPECT_TRUE(text.contains(o)) << o;

    const TRunResult l = EpgVars({"--list-profiles"});
    EXPECT_EQ(l.code, evxOk);
    EXPECT_TRUE(l.out.contains("[psyllid]\nRoles=np:NP, C:PATH, D:D, E1:SAL, E2:ING, G:XYL\n"
                               "SusE2=600\nLngG=600\nShrtPrb=180\nVShrtPrb=60\nLngD=100\n"));
}

} // namespace

// The marks of a folder checked: one line per finding, the row being the line in the file; the
// damaged file is one line of its own; exit code 1. A profile's ChecksOff switches a rule off.
TEST_F(EpgVarsCommand, CheckListsEveryFindingWithItsLine) {
    // np 0, E1 10 (no length), E2 10, T 20
    data.write("d-ch3_.ANA",
               Utf16Le("1\t0.00\t0\r\n4\t10.00\t0\r\n5\t10.00\t0\r\n99\t20.0\t0\r\n"));
    const TRunResult r = EpgVars({"--check", data.path()});
    EXPECT_EQ(r.code, evxBadFiles);
    // The E1 of no length makes no event: the probe opens with the E2, which has no E1 before it.
    const QByteArray d = data.file("d-ch3_.ANA").toUtf8();
    EXPECT_EQ(
        r.lines(),
        QList<QByteArray>({
            "file,row,rule,reason",
            b().toUtf8() + ",2,not-a-mark,\"start \"\"zz\"\" is not a number of seconds\"",
            d + ",2,zero-length,E1 has no length: the next mark (row 3) starts at the same time",
            d + ",3,probe-start,\"a probe opens with E2, not with pathway (C, pd or E1e)\"",
            d + ",3,e2-without-e1,E2 has no E1 before it in its phloem period",
            "",
        }));
    TStRegIni ini(EpgProfilesFileName());
    ini.SetCurrentSection("lenient");
    ini.WriteString("ChecksOff", "zero-length, probe-start, e2-without-e1");
    EXPECT_EQ(EpgVars({"--check", "--profile", "lenient", a(), c(), data.file("d-ch3_.ANA")}).code,
              evxOk);
    ini.WriteString("ChecksOff", "zero-length, no-such-check");
    const TRunResult wrong = EpgVars({"--check", "--profile", "lenient", a()});
    EXPECT_EQ(wrong.code, evxUsage);
    EXPECT_TRUE(wrong.err.value(0).contains("ChecksOff has no-such-check"))
        << wrong.err.value(0).toStdString();
}

// An end mark with a mark after it is one fault and one line, at the end mark's row.
TEST_F(EpgVarsCommand, CheckTellsAMarkAfterTheEndMarkOnce) {
    data.write("e-ch1_.ANA", Utf16Le("1\t0.00\t0\r\n99\t10.0\t0\r\n2\t20.00\t0\r\n"));
    const TRunResult r = EpgVars({"--check", data.file("e-ch1_.ANA")});
    EXPECT_EQ(r.code, evxBadFiles);
    EXPECT_EQ(r.lines(), QList<QByteArray>({"file,row,rule,reason",
                                            data.file("e-ch1_.ANA").toUtf8() +
                                                ",2,end-mark,the end mark T is not the last mark "
                                                "(1 after it)",
                                            ""}));
}

// Three insects in one picture: one band each, titled by its file, on one time axis.
TEST_F(EpgVarsCommand, TimelineOfThreeFiles) {
    const QString svg = data.file("out.svg");
    const TRunResult r = EpgVars({"--timeline", svg, a(), b(), c()});
    EXPECT_EQ(r.code, evxBadFiles); // b cannot be read: its band stays empty, and it is said
    EXPECT_EQ(r.err.size(), 1);
    const QString text = QString::fromUtf8(ReadAll(svg));
    for (const char* title : {">a-ch1_.ANA<", ">b-ch2_.ANA (unreadable)<", ">c-ch10_.ana<"})
        EXPECT_TRUE(text.contains(title)) << title;
    EXPECT_EQ(EpgVars({"--timeline", data.file("out.png"), a(), c()}).code, evxOk);
    EXPECT_FALSE(QImage(data.file("out.png")).isNull());
    EXPECT_EQ(EpgVars({"--timeline", data.file("out.bmp"), a()}).code, evxUsage);
}

// "-" is standard output for every output, and at most one output may go there. A table sent to
// a named pipe reaches its reader whole, and the pipe stays a pipe.
TEST_F(EpgVarsCommand, OutputsGoToStandardOutputOrIntoAPipeInPlace) {
    const QByteArray table = EpgVars({a(), c()}).out;
    ASSERT_TRUE(table.startsWith("file,status,channel,"));
    const QString wasCurrent = QDir::currentPath();
    QDir::setCurrent(data.path()); // a file named "-" would land here
    EXPECT_EQ(EpgVars({"-o", "-", a(), c()}).out, table);
    const TRunResult notes = EpgVars({"--notes", "-", "-o", data.file("t.csv"), a(), c()});
    EXPECT_TRUE(notes.out.startsWith("file,kind,row,time,note\n"));
    EXPECT_EQ(ReadAll(data.file("t.csv")), table);
    EXPECT_TRUE(EpgVars({"--timeline", "-", a()}).out.contains("<svg"));
    EXPECT_TRUE(EpgVars({"--check", "-o", "-", a()}).out.startsWith("file,row,rule,reason\n"));
    EXPECT_FALSE(QFile::exists(data.file("-")));
    QDir::setCurrent(wasCurrent);

    const struct {
        QStringList args;
        const char* message;
    } clashes[] = {
        {{"--notes", "-", a()}, "epgvars: the table and --notes cannot share standard output"},
        {{"-o", "-", "--notes", "-", a()}, "epgvars: the table and --notes cannot share"},
        {{"--check", "--timeline", "-", a()}, "epgvars: the findings and --timeline cannot share"},
    };
    for (const auto& c : clashes) {
        const TRunResult r = EpgVars(c.args);
        EXPECT_EQ(r.code, evxUsage);
        EXPECT_TRUE(r.out.isEmpty());
        ASSERT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.err[0].startsWith(c.message)) << r.err[0].toStdString();
    }

#ifdef Q_OS_UNIX
    const QString fifo = data.file("table.pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly)) received = f.readAll();
    });
    const TRunResult piped = EpgVars({"-o", fifo, a(), c()});
    reader.join();
    EXPECT_EQ(piped.code, evxOk);
    EXPECT_EQ(received, table);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif
}

// With the hour files of a's recording beside it, a's signal shows under its band; c has none and
// keeps its band alone, with a note; another channel's hour files are not a's.
TEST_F(EpgVarsCommand, TimelineWithTheSignalUnderTheBands) {
    // a: 1000 s at 100 Hz, flat for 500 s, then swinging.
    WriteEpgHourFile(data.file("a-ch1.D01"), 100000,
                     [](int64_t i) { return i < 50000 ? 0.0f : float(i % 200 - 100) / 50; });
    WriteEpgHourFile(data.file("b-ch1.D01"), 100000, [](int64_t) { return 3.0f; });
    const QString plain = data.file("plain.png"), withSignal = data.file("signal.png");
    ASSERT_EQ(EpgVars({"--timeline", plain, a(), c()}).code, evxOk);
    const TRunResult r = EpgVars({"--timeline", withSignal, "--timeline-signal", a(), c()});
    EXPECT_EQ(r.code, evxOk);
    EXPECT_EQ(r.err, QStringList({QStringLiteral("epgvars: %1: no hour files beside it; its band "
                                                 "is drawn without the signal")
                                      .arg(c())}));
    const QImage before(plain), after(withSignal);
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height() + 50); // one strip for a, none for c
    // The time axis stays 0 to 1000 s, so a's band is drawn where it was.
    EXPECT_EQ(after.copy(0, 0, after.width(), 50), before.copy(0, 0, before.width(), 50));

    const TRunResult alone = EpgVars({"--timeline-signal", a()});
    EXPECT_EQ(alone.code, evxUsage);
    EXPECT_TRUE(alone.err.join(' ').contains("give --timeline PICTURE too"));
}

// The signal under a band spans the recording at each hour file's own rate: 112.502 Hz from a
// DATAQ device makes one whole hour and 1000 s of the next 4600 s long (at 100 Hz, as it was
// taken before, 4725 s). The band's marks end at 4000 s, so its frame is 4000 / 4600 of the
// signal's, which reaches the end of the time axis. An hour whose header names no rate is taken
// as 100 Hz, and that is said.
TEST_F(EpgVarsCommand, TimelineSignalAtTheRateOfEachHourFile) {
    const QString line1 = "ZOR: 05-07-2010 14:12:54/rec.time= 2.00/smpl.frq= 112.502Hz";
    const auto write = [&](const QString& name, int64_t n) {
        WriteHeader(data.file(name), {line1, "aphid 3"});
        QByteArray bytes(qsizetype(n * 4), Qt::Uninitialized);
        for (int64_t i = 0; i < n; ++i)
            qToLittleEndian(float(i % 200 - 100) / 50, bytes.data() + i * 4);
        QFile f(data.file(name));
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write("dq-ch3.D01", 405006);
    write("dq-ch3.D02", 112502);
    data.write("dq-ch3_.ANA", Utf16Le("2\t0.00\t1\r\n1\t100.00\t2\r\n99\t4000.0\t0\r\n"));
    const QString picture = data.file("dq.png");
    const TRunResult r =
        EpgVars({"--timeline", picture, "--timeline-signal", data.file("dq-ch3_.ANA")});
    EXPECT_EQ(r.code, evxOk);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.join('|').toStdString();
    const QImage img(picture);
    ASSERT_FALSE(img.isNull());
    // The frames' top and bottom edges are the rows with the longest runs of their grey: the
    // signal's (the whole axis) and the band's.
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    std::vector<int> runs;
    for (int y = 0; y < img.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = img.pixel(x, y) == grey ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        runs.push_back(longest);
    }
    std::sort(runs.rbegin(), runs.rend());
    const int signal = runs[0];
    ASSERT_GT(signal, 1000);
    int band = 0;
    for (int run : runs)
        if (run < signal - 10) {
            band = run;
            break;
        }
    EXPECT_NEAR(double(band - 1) / (signal - 1), 4000.0 / 4600.0, 0.004)
        << band << " of " << signal;

    // Without a rate in its header, hour 1 of another recording is taken as 100 Hz, and said.
    data.write("old-ch4.D01",
               QByteArray("ZOR: 05-07-2010 14:12:54\r\naphid 4\r\n\r\n") + QByteArray(400, '\0'));
    data.write("old-ch4_.ANA", Utf16Le("2\t0.00\t1\r\n99\t100.0\t0\r\n"));
    const TRunResult old = EpgVars(
        {"--timeline", data.file("old.png"), "--timeline-signal", data.file("old-ch4_.ANA")});
    EXPECT_EQ(old.code, evxOk);
    EXPECT_EQ(old.err, QStringList({QStringLiteral("epgvars: %1: no sample rate in the header; "
                                                   "taken as 100 Hz")
                                        .arg(data.file("old-ch4.D01"))}));
}
