// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMain.h"
#include "AsystFile.h"
#include "AsystFixtures.h"
#include "Dialogs.h"
#include "FilePanel.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace analyser;

// The fixture's header takes 1280 bytes, and each block holds n two-byte codes followed by 80 gap
// bytes. A block of 1000 samples therefore spans 2080 bytes, and block k's samples begin at 1280 +
// k * 2080.
TEST(AsystFile, BlocksAreTakenAtTheirOffsetsAndGapsSkipped) {
    TempFolder tmp;
    const QString path = tmp.file("old.DTA");
    // n = 1000, three whole blocks: samples from offsets 1280, 3360 and 5440.
    QByteArray bytes = AsystBytes(1000, 3, Ramp, {"first & line", "", "third", "fourth"});
    ASSERT_EQ(bytes.size(), 1280 + 3 * 2080);
    // Overwriting the first code of blocks 1 and 2 with 2048 and 4095 shows that each block is
    // read from its own offset. A reader that ran on through the gap would put these codes at
    // other sample indices.
    qToLittleEndian<int16_t>(2048, bytes.data() + 3360); // first code of block 1
    qToLittleEndian<int16_t>(4095, bytes.data() + 5440); // first code of block 2
    WriteAll(path, bytes);

    EXPECT_EQ(AsystSampleCount(path), 3000);
    // 3000 samples at the fixed 100 Hz rate give 30 s.
    EXPECT_DOUBLE_EQ(AsystDuration(path), 30.0);

    QStringList comments;
    const THourData d = ReadAsystFile(path, 1, &comments);
    ASSERT_EQ(d.n, 3000);
    ASSERT_EQ(d.values.size(), 3000u);
    // Lines byte for byte, blanks kept; "&" doubled as hour file headers hand it out.
    ASSERT_EQ(comments.size(), 4);
    // Each comment line is 64 characters wide, so doubling the single "&" makes the first one 65.
    // The blank line comes back as 64 spaces instead of being dropped.
    EXPECT_EQ(comments[0], QString("first && line").leftJustified(65, ' '));
    EXPECT_EQ(comments[1], QString(64, ' '));
    EXPECT_EQ(comments[3].size(), 64);
    EXPECT_EQ(d.values[0], -5.0);
    EXPECT_EQ(d.values[1], 1 * 10.0 / 4095 - 5.0);
    EXPECT_EQ(d.values[999], 999 * 10.0 / 4095 - 5.0);
    // Codes map linearly onto -5..5 V as code * 10 / 4095 - 5. For 2048 that is 20480 / 4095 - 5,
    // about 0.00122.
    EXPECT_NEAR(d.values[1000], 0.0012210012, 1e-10); // 2048
    EXPECT_EQ(d.values[1001], 1001 * 10.0 / 4095 - 5.0);
    EXPECT_EQ(d.values[2000], 5.0); // 4095
    EXPECT_EQ(d.values[2999], 2999 * 10.0 / 4095 - 5.0);
    // No code of the 0x7F gap bytes made it in.
    for (double v : d.values)
        ASSERT_LT(v, 32639 * 10.0 / 4095 - 5.0 - 1);
    // 100 Hz: sample i at i / 100 s.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(d.times[i], i / 100.0) << i;
    // Hour 1 starts at time zero, so the last time is 2999 / 100 = 29.99 s.
    EXPECT_EQ(d.tFirst, 0.0);
    EXPECT_EQ(d.tLast, d.times[2999]);
}

TEST(AsystFile, HourFromExtensionSetsTheFirstTime) {
    TempFolder tmp;
    const QString path = tmp.file("old.DTC");
    WriteAll(path, AsystBytes(4, 2, Ramp));
    // The extension picks the hour: a .DTC file is hour 3, so its first time is (3 - 1) * 3600 =
    // 7200 s, and the next sample follows 0.01 s later.
    const THourData d = ReadAsystFile(path, HourFromFileName(path), nullptr);
    ASSERT_EQ(d.n, 8);
    EXPECT_EQ(d.times[0], 7200.0);
    EXPECT_EQ(d.times[1], 7200.0 + 0.01);
}

TEST(AsystFile, BytesAfterTheLastWholeBlockAreNeverStored) {
    TempFolder tmp;
    const QString path = tmp.file("old.DTA");
    struct Case {
        const char* what;
        int extra; // bytes after two whole blocks of 4 samples (8 + 80 bytes each)
    };
    const Case cases[] = {
        {"nothing", 0},
        {"one stray byte", 1},
        {"half a block", 4},
        {"a block without its gap", 8},
        {"a block with all but one byte of its gap", 87},
    };
    for (const auto& c : cases) {
        // Two blocks of 4 samples take 2 * 88 bytes after the header. Every extra count tried, up
        // to 87, falls short of the 88 bytes a third block needs. The count stays at 8 even when 4
        // whole codes are present without their gap.
        QByteArray bytes = AsystBytes(4, 2, [](int64_t) { return int16_t(1000); });
        for (int k = 0; k < c.extra; ++k)
            bytes += char(0x10);
        WriteAll(path, bytes);
        EXPECT_EQ(AsystSampleCount(path), 8) << c.what;
        const THourData d = ReadAsystFile(path, 1, nullptr);
        EXPECT_EQ(d.n, 8) << c.what;
        EXPECT_EQ(d.values.size(), 8u) << c.what;
        EXPECT_EQ(d.times.size(), 8u) << c.what;
        for (double v : d.values)
            EXPECT_EQ(v, 1000 * 10.0 / 4095 - 5.0) << c.what;
    }
    // A header with no block at all is an empty file, not an error.
    WriteAll(path, AsystHeader(4));
    // With only the header, no whole block fits, so the result is n = 0 and no exception is
    // thrown.
    EXPECT_EQ(ReadAsystFile(path, 1, nullptr).n, 0);
}

TEST(AsystFile, DamagedHeadersFailWithAClearText) {
    TempFolder tmp;
    const QString path = tmp.file("old.DTA");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {"no samples per block", AsystHeader(0) + QByteArray(400, '\0'),
         "Damaged Asyst data file header: 0 samples per block."},
        {"negative samples per block", AsystHeader(-5) + QByteArray(400, '\0'),
         "Damaged Asyst data file header: -5 samples per block."},
        {"file shorter than its header", AsystHeader(1000).left(700),
         "The file is too short for an Asyst data file (700 bytes, the header alone takes "
         "1280)."},
        {"empty file", QByteArray(),
         "The file is too short for an Asyst data file (0 bytes, the header alone takes 1280)."},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        // Both the reader and the sample counter check the header, so each must throw EFileError
        // with the same text in every damaged case. Reaching ADD_FAILURE means nothing was thrown.
        for (int which = 0; which < 2; ++which) {
            try {
                if (which == 0)
                    ReadAsystFile(path, 1, nullptr);
                else
                    AsystSampleCount(path);
                ADD_FAILURE() << c.what << " was accepted";
            } catch (const EFileError& e) {
                EXPECT_EQ(ExceptionText(e), QString(c.text)) << c.what;
            }
        }
    }
    // A missing file is also an EFileError, both for the reader and for the duration query.
    EXPECT_THROW(ReadAsystFile(tmp.file("missing.DTA"), 1, nullptr), EFileError);
    EXPECT_THROW(AsystDuration(tmp.file("missing.DTA")), EFileError);
}

TEST(AsystFile, RecordingDurationSumsAsystHours) {
    TempFolder tmp;
    // 360 blocks of 1000 and 180 blocks of 1000: 360000 and 180000 samples.
    WriteAll(tmp.file("old.DTA"), AsystBytes(1000, 360, Ramp));
    // Given the .DTB file, the duration includes the .DTA hour before it: (360000 + 180000)
    // samples / 100 Hz = 5400 s.
    WriteAll(tmp.file("old.DTB"), AsystBytes(1000, 180, Ramp));
    // Asyst files are at their own 100 Hz.
    EXPECT_DOUBLE_EQ(RecordingDuration(tmp.file("old.DTB")), 5400.0);
}

// Opened, stepped and shown in the window the way hour files are.
TEST(AsystFile, WindowOpensStepsAndReportsDamage) {
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    WriteAll(tmp.file("old.DTA"), AsystBytes(1000, 360, Ramp, {"one", "two", "three", "four"}));
    WriteAll(tmp.file("old.DTB"), AsystBytes(1000, 180, Ramp));
    // File choices come from dialogs.fileAnswers, and message texts are collected in
    // dialogs.messages, so the clicks below run without a user.
    TfrmMain w(false);

    dialogs.fileAnswers.push_back(tmp.file("old.DTA"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    // 360000 samples at 100 Hz end at 359999 / 100 = 3599.99 s.
    EXPECT_EQ(w.spStatus()->text(), "OK (N=360000, fs=100.00 Hz, t=0.00 to 3599.99 s)");
    EXPECT_EQ(w.Files()->labComment1()->text(), QString("one").leftJustified(64, ' '));
    EXPECT_EQ(w.Files()->labComment3()->text(), QString("three").leftJustified(64, ' '));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "1");
    EXPECT_EQ(w.Document().SampleCount(), 360000);
    // Sample 4095 holds the top code, so it reads as +5 V.
    EXPECT_EQ(w.Document().SampleValue(4095), 5.0);

    QTest::mouseClick(w.Files()->bnHourNext(), Qt::LeftButton);
    EXPECT_EQ(w.CurrentFile(), tmp.file("old.DTB"));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "2");
    EXPECT_EQ(w.Document().SampleCount(), 180000);
    // Stepping to hour 2 moves the first time on by one hour, to 3600 s.
    EXPECT_EQ(w.Document().SampleTime(0), 3600.0);
    EXPECT_TRUE(w.Files()->bnHourPrev()->isEnabled());

    QTest::mouseClick(w.Files()->bnHourNext(), Qt::LeftButton);
    // No .DTC file exists, so the step is refused with a message and the window stays on hour 2.
    EXPECT_EQ(dialogs.messages.last(), "File does not exist: " + tmp.file("old.DTC"));
    EXPECT_EQ(w.CurrentHour(), 2);

    WriteAll(tmp.file("bad.DTA"), AsystHeader(0) + QByteArray(3000, '\0'));
    dialogs.fileAnswers.push_back(tmp.file("bad.DTA"));
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    // Refused before anything is cleared: hour 2 stays.
    EXPECT_EQ(dialogs.messages.last(), "Cannot open " + tmp.file("bad.DTA") +
                                           " as an hour:\rDamaged Asyst data file header: 0 "
                                           "samples per block.");
    // The damaged header is rejected before the current hour is replaced, so the 180000 samples of
    // hour 2 are still loaded.
    EXPECT_EQ(w.Document().SampleCount(), 180000);
}
