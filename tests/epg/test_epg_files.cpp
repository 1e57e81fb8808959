// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgFixtures.h"

#include "EpgMarks.h"
#include "MyStRegIni.h"
#include "TestSupport.h"
#include "Waves.h"

#include <optional>

namespace {

QByteArray Utf16Be(const QByteArray& ascii) {
    QByteArray out("\xFE\xFF", 2);
    for (char c : ascii) {
        out.append('\0');
        out.append(c);
    }
    return out;
}

QStringList Labels(const TEpgMarks& marks) {
    QStringList l;
    for (const TEpgMark& m : marks.marks)
        l << marks.Label(m) + '@' + QString::number(m.t);
    return l;
}

TEST(EpgFiles, ReadsEveryEncodingAndSeparatorTheAnalyserReads) {
    const QStringList expected = {"C@0", "pd@12.35", "II-2@13.5", "np@20", "T@1800"};
    const QByteArray dots = "2\t0.00\t12\r\n8\t12.35\t-48\r\n9\t13.50\t-3\r\n1\t20.00\t0\r\n"
                            "99\t1800.0\t0\r\n";
    QByteArray commas = dots;
    commas.replace('.', ',');
    // As the analyser writes it, from its own grid rows, on a computer with each separator.
    TGridRows rows = {{"2", "0.00", "12"},
                      {"8", "12.35", "-48"},
                      {"9", "13.50", "-3"},
                      {"1", "20.00", "0"},
                      {"99", "1800.0", "0"}};
    const QByteArray saved = AnalysisFileBytes(rows);
    EXPECT_EQ(saved, Utf16Le(dots));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"UTF-16 LE, dots", saved},
        {"UTF-16 LE, commas", Utf16Le(commas)},
        {"UTF-16 BE, commas", Utf16Be(commas)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + dots},
        {"8-bit, LF line ends", QByteArray(commas).replace("\r\n", "\n")},
        {"8-bit, no last line end", dots.chopped(2)},
    };
    // The reading never asks the user's locale.
    for (bool german : {false, true}) {
        std::optional<ScopedLocale> de;
        if (german) de.emplace(QLocale::German, QLocale::Germany);
        for (const auto& f : files) {
            TEpgMarks marks;
            QString error;
            ASSERT_TRUE(EpgMarksFromFile(f.bytes, TWaves::DefaultWaveNames(), marks, error))
                << f.name << ": " << error.toStdString();
            EXPECT_EQ(Labels(marks), expected) << f.name;
            EXPECT_EQ(marks.marks[3].row, 4) << f.name;
        }
    }
}

TEST(EpgFiles, ARowThatIsNoMarkIsNamed) {
    QStringList names = TWaves::DefaultWaveNames();
    names[2] = "";
    const struct {
        QByteArray line2;
        const char* error;
    } cases[] = {
        {"13\t5.00\t0",
         "row 2: wave code \"13\" is not a label slot (1 to 12) or the end mark (99)"},
        {"\"\"\t5.00\t0", "row 2: wave code \"\" is not a label slot"},
        {"2.5\t5.00\t0", "row 2: wave code \"2.5\" is not a label slot"},
        {"2\tabc\t0", "row 2: start \"abc\" is not a number of seconds"},
        {"2\t1,2,3\t0", "row 2: start \"1,2,3\" is not a number of seconds"},
        {"3\t5.00\t0", "row 2: label slot 3 has no name in the label set"},
    };
    for (const auto& c : cases) {
        TEpgMarks marks;
        QString error;
        EXPECT_FALSE(EpgMarksFromFile(Utf16Le("1\t0.00\t0\r\n" + c.line2 + "\r\n99\t9.0\t0\r\n"),
                                      names, marks, error));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
    TEpgMarks marks;
    QString error;
    EXPECT_TRUE(EpgMarksFromFile(QByteArray("\xFF\xFE", 2), names, marks, error));
    EXPECT_TRUE(marks.empty());
}

// Marks are numbered from the earliest, as the lines of the file that the grid is saved to.
TEST(EpgFiles, GridRowsBecomeMarksInTimeOrderNumberedAsInTheFile) {
    const TGridRows shown = {{"99", "1800.0", "0"}, {"1", "20.00", "0"}, {"2", "0.00", "12"}};
    TEpgMarks marks;
    QString error;
    ASSERT_TRUE(EpgMarksFromGrid(shown, TWaves::DefaultWaveNames(), marks, error));
    EXPECT_EQ(Labels(marks), QStringList({"C@0", "np@20", "T@1800"}));
    EXPECT_EQ(marks.marks.front().row, 1);
    EXPECT_EQ(marks.marks.back().row, 3);
    EXPECT_FALSE(EpgMarksFromGrid({{"1", "20.00", "0"}, {"0", "0.00", "0"}},
                                  TWaves::DefaultWaveNames(), marks, error));
    EXPECT_TRUE(error.startsWith("row 1: wave code \"0\"")) << error.toStdString();
}

TEST(EpgFiles, LabelSetFromTheTagInTheFileNameAndTheChannel) {
    const QStringList sets = {"Whitefly", "Psyllid", "Psy2", "AB"};
    const struct {
        const char* file;
        const char* forced;
        const char* set;
        const char* reason;
    } cases[] = {
        {"/d/plant3-ch2_Whi.ANA", "", "Whitefly",
         "labels: set Whitefly (tag Whi in the file name)"},
        {"plant3-ch2_whi.ana", "", "Whitefly", "tag whi"},
        {"plant3-ch2_.ANA", "", "", "labels: default set (no set tag in the file name)"},
        {"plant3.ANA", "", "", "no set tag"},
        {"plant3-ch2_Psy.ANA", "", "",
         "labels: default set (tag Psy matches 2 label sets: "
         "Psyllid, Psy2)"},
        {"plant3-ch2_Mot.ANA", "", "", "labels: default set (tag Mot matches no label set)"},
        {"rec_1-ch4_AB.ANA", "", "AB", "tag AB"},
        {"plant3-ch2_Whi.ANA", "Psy2", "Psy2", "labels: set Psy2 (chosen for every file)"},
    };
    for (const auto& c : cases) {
        const TEpgLabelChoice l = ChooseEpgLabelSet(c.file, c.forced, sets);
        EXPECT_EQ(l.setName, QString(c.set)) << c.file;
        EXPECT_TRUE(l.reason.contains(c.reason)) << l.reason.toStdString();
    }
    const struct {
        const char* file;
        const char* channel;
    } channels[] = {{"/x/plant3-ch2_.ANA", "2"},
                    {"rec-CH12_Whi.ANA", "12"},
                    {"grid_.ANA", ""},
                    {"/ch5/march-ch07_.ANA", "7"},
                    {"ch3.ana", "3"},
                    {"branch1_.ANA", ""},
                    {"a-ch1-ch2_.ANA", "2"},
                    {"a-ch1xch2_.ANA", ""},
                    {"a-ch1_ch_.ANA", "1"},
                    {"p-Ch3.x.ANA", "3"},
                    {".ch4", ""},
                    {"ch5.", "5"}};
    for (const auto& c : channels)
        EXPECT_EQ(EpgChannelFromFileName(c.file), QString(c.channel)) << c.file;
}

TEST(EpgFiles, ProfilesOfTheUsersOwnAndTheirMistakes) {
    ScopedProgramFolder folder;
    const QString ini = EpgProfilesFileName();
    WriteAll(ini, "[leafhopper]\n"
                  "Roles=np:NP, C:PATH, Ec:ING, X:EXCLUDED, Ph:Phc\n"
                  "SusE2=300\n"
                  "LngPhc=50\n"
                  "Variables=numprb, TtlE2, NumSusE2, NumPhc\n"
                  "[aphid]\n"
                  "ShrtPrb=60\n"
                  "[moth]\n"
                  "Base=beetle\n"
                  "[gnat]\n"
                  "Roles=np:NP, C\n"
                  "[midge]\n"
                  "SusE2=ten\n"
                  "[fly]\n"
                  "Variables=NumPrb, NumFlies\n");
    EXPECT_EQ(EpgProfileNames(), QStringList({"aphid", "whitefly", "psyllid", "leafhopper", "moth",
                                              "gnat", "midge", "fly"}));
    TEpgProfile p;
    QString error;
    ASSERT_TRUE(LoadEpgProfile("leafhopper", p, error)) << error.toStdString();
    EXPECT_EQ(p.RoleOf(u"ec"), erIng);
    EXPECT_EQ(p.extraRoles, QStringList({"Phc"}));
    EXPECT_EQ(p.Threshold(u"SusE2"), 300);
    EXPECT_EQ(p.Threshold(u"LngPhc"), 50);
    const TComputed c =
        Compute(Marks({{"C", 0}, {"Ph", 100}, {"Ec", 200}, {"np", 600}, {"T", 700}}), {}, p);
    ASSERT_EQ(c.values.keys(), QStringList({"NumPhc", "NumPrb", "NumSusE2", "TtlE2"}));
    // The variables keep the catalogue's order whatever order the list has.
    const TEpgCalculator calc(p, {});
    EXPECT_EQ(calc.Variables()[0].code, "NumPrb");
    EXPECT_EQ(calc.Variables()[3].code, "NumPhc");
    ExpectValues(c, {{"NumPrb", 1}, {"TtlE2", 400}, {"NumSusE2", 1}, {"NumPhc", 1}});

    // A section with a built-in name changes that profile.
    ASSERT_TRUE(LoadEpgProfile("Aphid", p, error));
    EXPECT_EQ(p.Threshold(u"ShrtPrb"), 60);
    EXPECT_EQ(p.RoleOf(u"E2"), erIng);

    const struct {
        const char* name;
        const char* error;
    } bad[] = {
        {"moth", "Base=beetle is not a built-in profile"},
        {"gnat", "Roles has \"C\"; write label:ROLE"},
        {"midge", "SusE2=ten is not a number of seconds"},
        {"fly", "Variables has NumFlies, which is not a variable"},
        {"beetle", "no profile \"beetle\" (profiles: aphid, whitefly, psyllid, leafhopper"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(LoadEpgProfile(b.name, p, error));
        EXPECT_TRUE(error.contains(b.error)) << error.toStdString();
    }
}

} // namespace
