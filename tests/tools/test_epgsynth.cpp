// SPDX-License-Identifier: GPL-3.0-or-later
// The epgsynth command: what it writes where, and what it refuses before writing anything.
#include "EpgSynthCommand.h"
#include "HourFile.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// code stays -1 until the command has run. out collects everything written to standard output, and
// err collects one entry per error line.
struct TRun {
    int code = -1;
    QByteArray out;
    QStringList err;
};

// Runs the command in this process. Both callbacks append to r by reference, which holds because
// RunEpgSynth returns before r does.
TRun EpgSynth(const QStringList& args) {
    TRun r;
    TEpgSynthIo io;
    io.out = [&r](const QByteArray& b) { r.out += b; };
    io.err = [&r](const QString& line) { r.err << line; };
    r.code = RunEpgSynth(args, io);
    return r;
}

// Lists files only, sorted by name, so comparisons do not depend on the order of the folder.
QStringList NamesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// The samples of an hour file, without its header.
QByteArray SamplesOf(const QString& path) {
    // The value ReadHeaderFile returns is used as the offset where the samples start.
    return ReadAll(path).mid(qsizetype(ReadHeaderFile(path)));
}

} // namespace

// The output folder "new/set" does not exist yet and is made. Three insects on two channels give
// two recordings: synth01 with ch1 and ch2, and synth02 with ch1 only. An hour and a half gives
// the hour files D01 and D02 per channel. The second output line is the one for synth01-ch2, which
// is insect 1.
TEST(EpgSynthCommand, WritesEveryInsectsHoursAndMarksAndSaysSo) {
    TempFolder dir;
    const QString out = dir.file("new/set");
    const TRun r = EpgSynth({"--insects", "3", "--hours", "1,5", "--seed", "4", "--channels", "2",
                             "--no-sub-phases", out});
    ASSERT_EQ(r.code, esxOk) << r.err.join('\n').toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_EQ(NamesIn(out),
              (QStringList{"synth01-ch1.D01", "synth01-ch1.D02", "synth01-ch1_.ANA",
                           "synth01-ch2.D01", "synth01-ch2.D02", "synth01-ch2_.ANA",
                           "synth02-ch1.D01", "synth02-ch1.D02", "synth02-ch1_.ANA"}));
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QDir::toNativeSeparators(out + "/synth01-ch2_.ANA").toUtf8() +
                                    "  insect 1, 2 hour files, "))
        << lines[1].constData();
    EXPECT_TRUE(lines[1].endsWith(" marks"));
    // No II-2 row: no line that starts with 9 and a tab (UTF-16 LE).
    EXPECT_FALSE(ReadAll(out + "/synth01-ch1_.ANA")
                     .contains(QByteArray("\n\0"
                                          "9\0\t",
                                          5)));

    // One insect a recording: insect 1 is the same insect under another name.
    const QString single = dir.file("single");
    // With the channel count left at its default, each insect gets a recording of its own. Insect
    // 1 lands in synth02-ch1, and the same seed must give the same samples and marks as
    // synth01-ch2 above. Only the samples are compared, because the headers may differ.
    ASSERT_EQ(
        EpgSynth({"--insects", "2", "--hours", "1.5", "--seed", "4", "--no-sub-phases", single})
            .code,
        esxOk);
    EXPECT_EQ(SamplesOf(single + "/synth02-ch1.D02"), SamplesOf(out + "/synth01-ch2.D02"));
    EXPECT_EQ(ReadAll(single + "/synth02-ch1_.ANA"), ReadAll(out + "/synth01-ch2_.ANA"));
}

TEST(EpgSynthCommand, RefusesBadArgumentsBeforeWritingAnything) {
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--insects", "0"}, "--insects must be a whole number from 1 to 9999, not \"0\""},
        {{"--insects", "2.5"}, "--insects must be a whole number from 1 to 9999, not \"2.5\""},
        {{"--hours", "0"}, "--hours must be a number more than 0 and at most 24, not \"0\""},
        {{"--hours", "25"}, "--hours must be a number more than 0 and at most 24, not \"25\""},
        {{"--hours", "two"}, "--hours must be a number more than 0 and at most 24, not \"two\""},
        {{"--seed", "-1"}, "--seed must be a whole number from 0 up, not \"-1\""},
        {{"--channels", "9"}, "--channels must be a whole number from 1 to 8, not \"9\""},
        {{"--rate", "20"}, "--rate must be 40 to 1000 Hz, not \"20\""},
        {{"--colour", "red"}, "Unknown option 'colour'."},
    };
    // Each case gets a fresh folder, so output left by an earlier case cannot hide a write. Every
    // refusal must return esxUsage, put "epgsynth: " before the message, add the hint line and
    // leave OUTDIR uncreated.
    for (const Case& c : cases) {
        TempFolder dir;
        const TRun r = EpgSynth(c.args + QStringList{dir.file("out")});
        EXPECT_EQ(r.code, esxUsage) << c.message;
        EXPECT_EQ(r.err.value(0), QStringLiteral("epgsynth: ") + c.message);
        EXPECT_EQ(r.err.value(1), "Try 'epgsynth --help' for the options.");
        EXPECT_FALSE(QFileInfo::exists(dir.file("out"))) << c.message;
    }
    TempFolder dir;
    // No positional argument is refused, and so are two.
    EXPECT_EQ(EpgSynth({}).err.value(0), "epgsynth: no OUTDIR given");
    EXPECT_EQ(EpgSynth({dir.file("a"), dir.file("b")}).code, esxUsage);

    // Help exits with esxOk and goes to standard output, not the error lines.
    const TRun help = EpgSynth({"--help"});
    EXPECT_EQ(help.code, esxOk);
    EXPECT_TRUE(help.out.startsWith("Usage: epgsynth [--insects N] [--hours H] [--seed S] "
                                    "[--channels K] [options] OUTDIR\n"));
    EXPECT_TRUE(help.out.contains("--channels K"));
}

// A single existing output file stops the whole run. The folder is left exactly as it was, and the
// error names the file.
TEST(EpgSynthCommand, LeavesExistingFilesAloneUnlessToldAndNamesAFolderItCannotWrite) {
    TempFolder dir;
    dir.write("synth01-ch1_.ANA", "the analyst's own marks");
    const TRun r = EpgSynth({"--hours", "0.01", dir.path()});
    EXPECT_EQ(r.code, esxUsage);
    EXPECT_EQ(r.err.value(0), QStringLiteral("epgsynth: %1 exists already; nothing was written")
                                  .arg(QDir::toNativeSeparators(dir.file("synth01-ch1_.ANA"))));
    EXPECT_EQ(NamesIn(dir.path()), QStringList{"synth01-ch1_.ANA"});
    EXPECT_EQ(dir.read("synth01-ch1_.ANA"), "the analyst's own marks");

    // With --overwrite the marks file is written again; it now starts with the UTF-16
    // little-endian byte order mark.
    ASSERT_EQ(EpgSynth({"--hours", "0.01", "--overwrite", dir.path()}).code, esxOk);
    EXPECT_TRUE(dir.read("synth01-ch1_.ANA").startsWith("\xFF\xFE"));

    // A file where the folder should be, and a folder that cannot be made inside a file.
    dir.write("plain", "x");
    // A path that names a file is a usage error. A folder below a file cannot be made, so that
    // case is a write failure, and the file keeps its content.
    const TRun onFile = EpgSynth({"--hours", "0.01", dir.file("plain")});
    EXPECT_EQ(onFile.code, esxUsage);
    EXPECT_EQ(onFile.err.value(0), QStringLiteral("epgsynth: %1 is a file, not a folder")
                                       .arg(QDir::toNativeSeparators(dir.file("plain"))));
    const TRun under = EpgSynth({"--hours", "0.01", dir.file("plain/sub")});
    EXPECT_EQ(under.code, esxWriteFailed);
    EXPECT_EQ(under.err.value(0), QStringLiteral("epgsynth: cannot make the folder %1")
                                      .arg(QDir::toNativeSeparators(dir.file("plain/sub"))));
    EXPECT_EQ(dir.read("plain"), "x");
}
