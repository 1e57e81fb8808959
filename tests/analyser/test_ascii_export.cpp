// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMain.h"
#include "AsciiExport.h"
#include "AsystFixtures.h"
#include "Dialogs.h"
#include "FilePanel.h"
#include "HourFixtures.h"
#include "Numbers.h"
#include "Paths.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace analyser;

namespace {

// The lines of a text file whose every line ends with CR LF, without their ends.
QList<QByteArray> Lines(const QString& path) {
    QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.endsWith("\r\n")) << path.toStdString();
    EXPECT_EQ(text.count("\r\n"), text.count('\n')) << path.toStdString();
    text.chop(2);
    return text.replace("\r\n", "\n").split('\n');
}

class AsciiExportTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return tmp.file(name); }
    void Export(TfrmMain& w) { w.miSaveAsciiClick(); }
    // The first line of the closing message, as the Part words it.
    QString Converted(int n) const {
        return QString::number(n) + " files converted in " + QDir::toNativeSeparators(tmp.path());
    }
    static QStringList FirstLines(const QStringList& messages) {
        QStringList l;
        for (const QString& m : messages)
            l << m.section('\r', 0, 0);
        return l;
    }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
};

} // namespace

TEST(AsciiLines, TimeAndGeneralNumberFormat) {
    struct Case {
        double t, v;
        const char* line;
    };
    const Case cases[] = {
        {0.0, double(0.1f), "0.000;0.100000001490116"},
        {0.01, 0.0537109375, "0.010;0.0537109375"},
        {3600.0, 150.0, "3600.000;150"},
        {7.0, 1e-6, "7.000;1E-6"},
        {7.0, double(1e-6f), "7.000;9.99999997475243E-7"},
        {7.0, 0.00001, "7.000;0.00001"},
        {7.0, -2.5e20, "7.000;-2.5E20"},
        {7.0, 123456789012345.0, "7.000;123456789012345"},
        {7.0, 1234567890123456.0, "7.000;1.23456789012346E15"},
        {7.0, 0.0, "7.000;0"},
        {7.0, -5.0, "7.000;-5"},
        {0.0005, 1.0, "0.001;1"}, // the time is rounded, not cut
    };
    for (const auto& c : cases) {
        QByteArray out;
        AppendAsciiLines(out, &c.t, &c.v, 1, '.');
        EXPECT_EQ(out, QByteArray(c.line) + "\r\n") << c.line;
    }
    // Appending keeps what was there; the separator goes into both numbers.
    QByteArray out("x\r\n");
    const double t[] = {7200.01, 1.5}, v[] = {double(-0.123456789f), 2.25};
    AppendAsciiLines(out, t, v, 2, ',');
    EXPECT_EQ(out, "x\r\n7200,010;-0,123456791043282\r\n1,500;2,25\r\n");
}

TEST(AsciiLines, FileNames) {
    EXPECT_EQ(AsciiFileName("/d/rec-ch2.D01", 1), "/d/rec-ch2.A01");
    EXPECT_EQ(AsciiFileName("/d/a.b-ch2.D12", 12), "/d/a.b-ch2.A12");
    EXPECT_EQ(AsciiFileName("/d/old.DTB", 2), "/d/old.A02");
    EXPECT_EQ(AsciiFileName("/d/rec-ch1.D100", 100), "/d/rec-ch1.A100");
}

TEST_F(AsciiExportTest, ThreeHoursWithExactLines) {
    // Hour 1 opens with the two example samples and a value the loader would replace.
    WriteHourFile(file("rec-ch1.D01"), 4, [](int64_t i) {
        const float v[] = {0.1f, 0.0537109375f, 150.0f, -1.0f};
        return v[i];
    });
    WriteHourFile(file("rec-ch1.D02"), 3);
    WriteHourFile(file("rec-ch1.D03"), 2);
    WriteAll(file("rec-ch1.A02"), "old contents that must go\r\n");
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(file("rec-ch1.D02")); // any hour of the recording will do
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();
    const QString status = w.spStatus()->text();

    dialogs.yesNoAnswers = {true};
    Export(w);
    EXPECT_EQ(dialogs.questions, QStringList({"1 text files of an earlier export exist in " +
                                              QDir::toNativeSeparators(tmp.path()) +
                                              ":\r   rec-ch1.A02\rReplace them?"}));
    EXPECT_EQ(FirstLines(dialogs.messages), QStringList({Converted(3)}));
    EXPECT_EQ(ReadAll(file("rec-ch1.A01")),
              "0.000;0.100000001490116\r\n0.010;0.0537109375\r\n0.020;150\r\n0.030;-1\r\n");
    const auto hour2 = Lines(file("rec-ch1.A02"));
    ASSERT_EQ(hour2.size(), 3);
    EXPECT_EQ(hour2[0], "3600.000;-1");
    EXPECT_EQ(hour2[2], "3600.020;-0.980000019073486");
    EXPECT_EQ(Lines(file("rec-ch1.A03")).first(), "7200.000;-1");
    // The loaded hour and what the window shows stay as they were.
    EXPECT_EQ(w.spStatus()->text(), status);
    EXPECT_EQ(w.CurrentFile(), file("rec-ch1.D02"));
    EXPECT_EQ(w.Document().SampleCount(), 3);
}

// A second export names the files it would replace and replaces nothing without a Yes; the
// closing message names each file with its size and says what a line holds.
TEST_F(AsciiExportTest, SecondExportAsksBeforeReplacing) {
    WriteHourFile(file("rec-ch1.D01"), 2000);
    WriteHourFile(file("rec-ch1.D02"), 5);
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(file("rec-ch1.D01"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();

    Export(w);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              Converted(2) + "\r   rec-ch1.A01 (" +
                  QLocale().formattedDataSize(QFileInfo(file("rec-ch1.A01")).size(), 1,
                                              QLocale::DataSizeSIFormat) +
                  ")\r   rec-ch1.A02 (" +
                  QLocale().formattedDataSize(QFileInfo(file("rec-ch1.A02")).size(), 1,
                                              QLocale::DataSizeSIFormat) +
                  ")\rEach line holds one sample: the time in seconds, \";\", the value in volts, "
                  "with \".\" as decimal separator; lines end with CR LF.");

    // Changed by hand since: a No keeps both files as they are.
    WriteAll(file("rec-ch1.A01"), "edited\r\n");
    dialogs.messages.clear();
    dialogs.yesNoAnswers = {false};
    Export(w);
    EXPECT_EQ(dialogs.questions, QStringList({"2 text files of an earlier export exist in " +
                                              QDir::toNativeSeparators(tmp.path()) +
                                              ":\r   rec-ch1.A01\r   rec-ch1.A02\rReplace them?"}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(ReadAll(file("rec-ch1.A01")), "edited\r\n");
    dialogs.yesNoAnswers = {true};
    Export(w);
    EXPECT_EQ(Lines(file("rec-ch1.A01")).size(), 2000);
    EXPECT_EQ(FirstLines(dialogs.messages), QStringList({Converted(2)}));
}

TEST_F(AsciiExportTest, StopsAtTheFirstMissingHour) {
    WriteHourFile(file("rec-ch1.D01"), 5);
    WriteHourFile(file("rec-ch1.D02"), 5);
    WriteHourFile(file("rec-ch1.D04"), 5);
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(file("rec-ch1.D04"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();

    Export(w);
    EXPECT_EQ(FirstLines(dialogs.messages), QStringList({Converted(2)}));
    EXPECT_TRUE(QFileInfo::exists(file("rec-ch1.A02")));
    EXPECT_FALSE(QFileInfo::exists(file("rec-ch1.A04")));
}

TEST_F(AsciiExportTest, NothingLoadedConvertsNothing) {
    // Even a stray ".D01" in the working folder does not count as a recording.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    WriteHourFile(file(".D01"), 5);
    TfrmMain w(false);
    Export(w);
    QDir::setCurrent(cwd);
    EXPECT_EQ(dialogs.messages, QStringList({"0 files converted."}));
    EXPECT_FALSE(QFileInfo::exists(file(".A01")));
}

TEST_F(AsciiExportTest, LongHourIsWrittenWhole) {
    WriteHourFile(file("long-ch1.D01"), 360150); // 3601.5 s at 100 Hz
    QStringList progress;
    const TExportResult r =
        ExportAllHours(file("long-ch1.D01"), [&](const QString& text) { progress << text; });
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(r.error.isEmpty());
    // Reading and writing both show how far they are.
    ASSERT_GT(progress.size(), 4);
    EXPECT_EQ(progress.first(), "16000/360150");
    EXPECT_TRUE(progress.contains("360150/360150"));
    EXPECT_EQ(progress.last(), "long-ch1.A01: 360150/360150");
    const auto lines = Lines(file("long-ch1.A01"));
    ASSERT_EQ(lines.size(), 360150);
    EXPECT_EQ(lines[0], "0.000;-1");
    EXPECT_TRUE(lines.last().startsWith("3601.490;")) << lines.last().toStdString();
}

TEST_F(AsciiExportTest, CommaLocaleWritesCommas) {
    ScopedLocale de(QLocale::German, QLocale::Germany);
    WriteHourFile(file("rec-ch1.D01"), 1);
    WriteHourFile(file("rec-ch1.D02"), 1);
    WriteHourFile(file("rec-ch1.D03"), 2, [](int64_t i) { return i ? -0.123456789f : 0.5f; });
    EXPECT_EQ(ExportAllHours(file("rec-ch1.D01")).count, 3);
    EXPECT_EQ(ReadAll(file("rec-ch1.A03")), "7200,000;0,5\r\n7200,010;-0,123456791043282\r\n");
}

// Each hour is written at the rate its own header names; one that names none at 100 Hz, and the
// closing message names it.
TEST_F(AsciiExportTest, EachHourAtItsOwnRate) {
    WriteHourFile(file("dq-ch1.D01"), 405006, Wave, RateHeader(112.502));
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        WriteHourFile(file("dq-ch1.D02"), 3, Wave, RateHeader(112.502));
    }
    WriteHourFile(file("dq-ch1.D03"), 2, Wave, "ZOR: x\r\n\r\n\r\n");
    const TExportResult r = ExportAllHours(file("dq-ch1.D01"));
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.withoutRate, QStringList({file("dq-ch1.D03")}));
    const auto hour1 = Lines(file("dq-ch1.A01"));
    ASSERT_EQ(hour1.size(), 405006); // nothing cut at 3600 s of 100 Hz
    EXPECT_EQ(hour1[225004], "2000.000;-0.959999978542328");
    EXPECT_EQ(hour1.last(), Format("%.3f;", 405005 / 112.502).toLatin1() + "-0.949999988079071");
    EXPECT_EQ(ReadAll(file("dq-ch1.A02")), "3600.000;-1\r\n3600.009;-0.990000009536743\r\n"
                                           "3600.018;-0.980000019073486\r\n");
    EXPECT_EQ(ReadAll(file("dq-ch1.A03")), "7200.000;-1\r\n7200.010;-0.990000009536743\r\n");

    // Through the window: the message names the hour without a rate.
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(file("dq-ch1.D02"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();
    dialogs.yesNoAnswers = {true};
    Export(w);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].endsWith(
        "\rEach file is timed by the sample rate in its header; these have none and are taken as "
        "100 Hz:\r   dq-ch1.D03"))
        << dialogs.messages[0].toStdString();
}

TEST_F(AsciiExportTest, AsystHoursAreExportedAtTheirOwnRate) {
    WriteAll(file("old.DTA"), AsystBytes(2, 1, [](int64_t i) { return int16_t(i ? 4095 : 0); }));
    WriteAll(file("old.DTB"), AsystBytes(2, 2, [](int64_t) { return int16_t(2048); }));
    // Whatever hour files say of their rate, Asyst samples are timed at 100 Hz.
    const TExportResult r = ExportAllHours(file("old.DTB"));
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(r.withoutRate.isEmpty());
    EXPECT_EQ(ReadAll(file("old.A01")), "0.000;-5\r\n0.010;5\r\n");
    const auto lines = Lines(file("old.A02"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "3600.000;0.00122100122100122");
    EXPECT_EQ(lines[3], "3600.030;0.00122100122100122");
}

TEST_F(AsciiExportTest, FailureEndsTheRunAndKeepsEarlierFiles) {
    WriteHourFile(file("rec-ch1.D01"), 5);
    WriteHourFile(file("rec-ch1.D02"), 5);
    WriteHourFile(file("rec-ch1.D03"), 5);
    // The output of hour 2 cannot be written: a folder stands in its place.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("rec-ch1.A02"));
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(file("rec-ch1.D01"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();

    dialogs.yesNoAnswers = {true};
    Export(w);
    ASSERT_EQ(dialogs.messages.size(), 2);
    const QString prefix = "Error exporting data (" + file("rec-ch1.D02") + "): ";
    EXPECT_TRUE(dialogs.messages[0].startsWith(prefix)) << dialogs.messages[0].toStdString();
    EXPECT_GT(dialogs.messages[0].size(), prefix.size());
    EXPECT_EQ(FirstLines(dialogs.messages).value(1), Converted(1));
    EXPECT_TRUE(QFileInfo::exists(file("rec-ch1.A01")));
    EXPECT_FALSE(QFileInfo::exists(file("rec-ch1.A03")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A damaged Asyst hour is a read failure of the same kind.
    WriteAll(file("old.DTA"), AsystBytes(2, 1, Ramp));
    WriteAll(file("old.DTB"), AsystHeader(-1));
    const TExportResult r = ExportAllHours(file("old.DTA"));
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.failedFile, file("old.DTB"));
    EXPECT_EQ(r.error, "Damaged Asyst data file header: -1 samples per block.");
}

// An export that does not fit keeps the earlier export of that hour whole, leaves no temporary
// file and says why, naming the hour.
class AsciiExportFullDisk : public AsciiExportTest,
                            public ::testing::WithParamInterface<DiskFault> {};

TEST_P(AsciiExportFullDisk, KeepsTheEarlierExport) {
    FailingDisk disk(GetParam());
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString hour = disk.file("rec-ch1.D01");
    WriteHourFile(hour, 2000);
    const QByteArray earlier = "0.000;1\r\n";
    WriteAll(disk.file("rec-ch1.A01"), earlier);
    TfrmMain w(false);
    dialogs.fileAnswers.push_back(hour);
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    dialogs.messages.clear();

    dialogs.yesNoAnswers = {true}; // the earlier export may go
    disk.arm(QFileInfo(hour).size());
    Export(w);
    disk.disarm();
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error exporting data (" + hour + "): " + disk.errorText(),
                           "0 files converted."}));
    EXPECT_EQ(ReadAll(disk.file("rec-ch1.A01")), earlier);
    EXPECT_EQ(disk.entries(), QStringList({"rec-ch1.A01", "rec-ch1.D01"}));
}

INSTANTIATE_TEST_SUITE_P(Export, AsciiExportFullDisk,
                         ::testing::Values(DiskFault::FullTmpfs, DiskFault::FileSizeLimit));
