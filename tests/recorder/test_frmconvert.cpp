// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "FrmConvert.h"
#include "HourFile.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
// Writes p.aq2 with three header comment lines followed by frames·2 floats counting up from 0,
// which is frames scans of two channels. It returns the file's path.
QString Primary(const TempFolder& tmp, int frames) {
    QByteArray data;
    for (int i = 0; i < frames * 2; ++i)
        data += FloatBytes({float(i)});
    tmp.write("p.aq2", HeaderBytes({"line one", "two", "three"}) + data);
    return tmp.file("p.aq2");
}
} // namespace

// With the fourth argument true, the comment panel shows and edits reach the channel files'
// headers. The Convert button stays enabled afterwards, so the conversion can be repeated.
TEST(FrmConvert, SeparateModeTakesEditedCommentsAndCanRepeat) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TfrmConvert w;
    w.SetUp(2, Primary(tmp, 500), true, {"line one", "two", "three"}, 100);
    EXPECT_EQ(w.windowTitle(), "File Format Converter");
    EXPECT_EQ(w.labInfo->text(), "Sample rate: 100.0 Hz - Number of channels: 2");
    EXPECT_FALSE(w.pnRecDone->isVisibleTo(&w));
    EXPECT_TRUE(w.pnEditComm->isVisibleTo(&w));
    EXPECT_EQ(w.edComment1->text(), "line one");
    EXPECT_TRUE(w.edComment1->isReadOnly());
    w.edComment2->setText("edited two");
    w.bnConvert->click();
    EXPECT_TRUE(w.Completed());
    EXPECT_EQ(w.bnClose->text(), "Close");
    EXPECT_TRUE(w.bnConvert->isEnabled());
    EXPECT_EQ(w.pbSamplesPerChan->value(), 500);
    EXPECT_EQ(w.CommentText(2), "edited two");
    EXPECT_EQ(w.CommentText(1), "");
    QStringList lines;
    ReadHeaderFile(tmp.file("p-ch2.D01"), &lines);
    EXPECT_EQ(lines, QStringList({"line one", "edited two", "three"}));
    const QStringList report = w.Memo1->toPlainText().split('\n');
    EXPECT_EQ(report.first(), "-- Hour 1");
    EXPECT_EQ(report.last(), "Conversion done");
    EXPECT_TRUE(dialogs.log.isEmpty());
}

TEST(FrmConvert, AfterRecordingModeAndClosing) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TfrmConvert w;
    w.SetUp(2, Primary(tmp, 10), false, {"a", "b", "c"}, 100);
    // Measured without the comment panel, so the taller layout seen below can be compared with it.
    const int tall = w.height();
    w.MarkAfterRecording(true);
    EXPECT_TRUE(w.pnRecDone->isVisibleTo(&w));
    EXPECT_FALSE(w.pnEditComm->isVisibleTo(&w));
    w.SetUp(2, Primary(tmp, 10), true, {"a", "b", "c"}, 100);
    EXPECT_GT(w.height(), tall); // the comment panel makes it taller
    w.SetUp(2, Primary(tmp, 10), false, {"a", "b", "c"}, 100);

    // Before any conversion, Cancel asks; No keeps the window.
    w.show();
    // Before any conversion, Close asks first, and the scripted answer keeps the window open. Once
    // the conversion is complete, Close hides the window without asking again.
    w.bnCloseClick();
    EXPECT_EQ(dialogs.questions,
              QStringList({"Conversion not yet done. You want to quit anyway?"}));
    EXPECT_TRUE(w.isVisible());
    w.Convert();
    EXPECT_TRUE(w.Completed());
    // A conversion made after recording disables Convert.
    EXPECT_FALSE(w.bnConvert->isEnabled()); // an after-recording conversion is not repeated
    w.bnCloseClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.questions.size(), 1);
}

TEST(FrmConvert, FailureShowsItsMessage) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    TfrmConvert w;
    w.SetUp(4, tmp.file("gone.aq4"), true, {"a", "b", "c"}, 100);
    w.Convert();
    EXPECT_FALSE(w.Completed());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error during conversion: "));
    EXPECT_EQ(w.bnClose->text(), "Cancel");
    EXPECT_TRUE(w.bnConvert->isEnabled());
}

TEST(FrmConvert, RunAfterRecordingConvertsThenWaitsForClose) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    // Fires while RunAfterRecording waits and clicks Close on the visible converter window;
    // without it the call would not return.
    QTimer::singleShot(200, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TfrmConvert*>(w); c && c->isVisible()) c->bnCloseClick();
    });
    EXPECT_TRUE(
        TfrmConvert::RunAfterRecording(nullptr, 2, Primary(tmp, 100), {"a", "b", "c"}, 100));
    EXPECT_TRUE(QFile::exists(tmp.file("p-ch1.D01")));
}

// On a disk that takes no more, the conversion stops with the messages the user knows and leaves
// no empty hour file behind for anyone to open later.
class FrmConvertFullDisk : public ::testing::TestWithParam<DiskFault> {};

// Every write is made to fail, so each channel file fails while its header is written, and each of
// the two messages names that failure. The channel 1 file is removed as empty, and only the source
// file is left.
TEST_P(FrmConvertFullDisk, LeavesNoEmptyHourFile) {
    FailingDisk disk(GetParam());
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    ScopedScriptedDialogs dialogs;
    QByteArray data;
    for (int i = 0; i < 2 * 30; ++i)
        data += FloatBytes({float(i)});
    const QString primary = disk.file("p.aq2");
    WriteAll(primary, HeaderBytes({"one", "two", "three"}) + data);
    disk.arm(1);
    TfrmConvert w;
    w.SetUp(2, primary, true, {"one", "two", "three"}, 100);
    w.Convert();
    disk.disarm();
    EXPECT_FALSE(w.Completed());
    ASSERT_EQ(dialogs.messages.size(), 3);
    const QString created = "Error creating file (writing header): " + disk.errorText();
    EXPECT_EQ(dialogs.messages[0], created);
    EXPECT_EQ(dialogs.messages[1], created);
    EXPECT_TRUE(dialogs.messages[2].startsWith("Error during conversion: "));
    EXPECT_EQ(disk.entries(), QStringList({"p.aq2"}));
    const QString report = w.Memo1->toPlainText();
    EXPECT_TRUE(report.contains("Removed (no samples): " + disk.file("p-ch1.D01")));
    EXPECT_TRUE(report.endsWith("Complete hour files: 0")) << report.toStdString();
}

// Runs the full-disk test once on a full tmpfs and once under a file-size limit.
INSTANTIATE_TEST_SUITE_P(Conversion, FrmConvertFullDisk,
                         ::testing::Values(DiskFault::FullTmpfs, DiskFault::FileSizeLimit));

// Room for the first hour only: that hour stays whole and is named as complete; the second hour,
// which got no sample, is gone.
TEST(FrmConvert, DiskFullInTheSecondHourKeepsTheFirst) {
    FailingDisk disk(DiskFault::FullTmpfs);
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    ScopedScriptedDialogs dialogs;
    // One channel at 0.5 Hz: an hour is 1800 samples, two pages of the tiny disk.
    QByteArray data;
    // 2500 samples at 0.5 Hz fill the first hour with 0.5 × 3600 = 1800 samples, and the remaining
    // 700 fall into a second hour.
    for (int i = 0; i < 2500; ++i)
        data += FloatBytes({float(i)});
    const QString primary = disk.file("p.acq");
    WriteAll(primary, HeaderBytes({"one", "two", "three"}) + data);
    disk.arm();
    // Two 4096-byte pages are left free, enough for the first hour's header plus 1800 · 4 = 7200
    // bytes of samples, as the size check below expects.
    disk.leaveFree(2 * 4096);
    TfrmConvert w;
    w.SetUp(1, primary, true, {"one", "two", "three"}, 0.5);
    w.Convert();
    EXPECT_FALSE(w.Completed());
    // Only the first hour's file remains: no second-hour file is left beside it.
    EXPECT_EQ(disk.entries(), QStringList({"p-ch1.D01", "p.acq"}));
    EXPECT_EQ(QFileInfo(disk.file("p-ch1.D01")).size(),
              HeaderBytes({"one", "two", "three"}).size() + 1800 * 4);
    EXPECT_TRUE(
        w.Memo1->toPlainText().endsWith("Complete hour files: 1\n  " + disk.file("p-ch1.D01")));
}
