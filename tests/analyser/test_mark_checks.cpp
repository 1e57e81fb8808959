// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserLayout.h"
#include "AnalyserMain.h"
#include "AnalysisGrid.h"
#include "ChecksPanel.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "EpgTimelineBar.h"
#include "EpgVariablesWindow.h"
#include "EpgVarsCommand.h"
#include "FilePanel.h"
#include "GridController.h"
#include "GridPanel.h"
#include "HourFixtures.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace analyser;

namespace {

class MarkChecksWindow : public ::testing::Test {
protected:
    MarkChecksWindow() {
        SetProgramIdentity(kAnalyserIdentity);
        // Two hours of a recording, a minute of samples each.
        WriteHourFile(file("rec-ch1.D01"), 6000);
        WriteHourFile(file("rec-ch1.D02"), 6000);
    }

    void Start(TfrmMain& w) {
        dialogs.fileAnswers.push_back(file("rec-ch1.D01"));
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    }
    QString file(const QString& name) const { return tmp.file(name); }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    ScopedDataDirectory data{tmp.file("data")};
};

// C 0, np 10, then an E2 in hour 2 that opens a probe with no E1: two findings on its row, which
// is tinted; a click on a finding loads hour 2 and puts the cursor on the mark.
const TGridRows kRows = {
    {"99", "3700.0", "0"}, {"5", "3650.00", "0"}, {"1", "10.00", "0"}, {"2", "0.00", "0"}};

} // namespace

TEST_F(MarkChecksWindow, FindingsAreListedTintedCountedAndLeadToTheirMark) {
    TfrmMain w(false);
    w.resize(1600, 1000);
    w.show();
    Start(w);
    EXPECT_EQ(w.Checks()->Count()->text(), "");
    w.Grid()->SetGridRows(kRows);
    ASSERT_EQ(w.Checks()->List()->count(), 2);
    // Marks go by their number in the file, earliest first: the E2 is mark 3, shown second.
    EXPECT_EQ(w.Checks()->List()->item(0)->text(),
              "Row 3, 1:00:50, E2 (5): a probe opens with E2, not with pathway (C, pd or E1e)");
    EXPECT_EQ(w.Checks()->List()->item(1)->text(),
              "Row 3, 1:00:50, E2 (5): E2 has no E1 before it in its phloem period");
    EXPECT_EQ(w.GridPanel()->Table()->verticalHeaderItem(1)->text(), "3");
    EXPECT_EQ(w.Checks()->Count()->text(), "Marks checked: 2 findings");
    EXPECT_TRUE(w.Checks()->List()->isVisible());

    // The tint, as the user sees it: row 2 differs from row 3.
    w.GridPanel()->Table()->setCurrentCell(-1, -1);
    const QImage grid = w.GridPanel()->Table()->viewport()->grab().toImage();
    auto colourOfRow = [&](int row) {
        const QRect r =
            w.GridPanel()->Table()->visualItemRect(w.GridPanel()->Table()->item(row, 1));
        return grid.pixelColor(r.right() - 3, r.center().y());
    };
    EXPECT_EQ(colourOfRow(1), QColor(255, 224, 150));
    EXPECT_NE(colourOfRow(2), QColor(255, 224, 150));

    QTest::mouseClick(w.Checks()->List()->viewport(), Qt::LeftButton, {},
                      w.Checks()->List()->visualItemRect(w.Checks()->List()->item(1)).center());
    EXPECT_EQ(w.Files()->labHourNum()->text(), "2");
    EXPECT_EQ(w.Controls()->labCursorX()->text(), "3650.00 sec");
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 1);

    // Marked as the analyst meant: the findings go.
    TGridRows fixed = kRows;
    fixed.insert(fixed.begin() + 2, {"4", "3600.00", "0"});
    fixed.insert(fixed.begin() + 3, {"2", "3500.00", "0"});
    w.Grid()->SetGridRows(fixed);
    EXPECT_EQ(w.Checks()->List()->count(), 0);
    EXPECT_EQ(w.Checks()->Count()->text(), "Marks checked: no findings");

    // A profile that switches both rules off, chosen in the EPG variables window.
    TStRegIni profiles(EpgProfilesFileName());
    profiles.SetCurrentSection("lenient");
    profiles.WriteString("ChecksOff", "probe-start, e2-without-e1");
    w.miEpgVarsClick();
    auto* vars = qobject_cast<TfrmEpgVars*>(w.EpgVarsWindow());
    ASSERT_TRUE(vars);
    vars->cbProfile->setCurrentIndex(vars->cbProfile->findText("lenient"));
    vars->close();
    w.Grid()->SetGridRows(kRows);
    EXPECT_EQ(w.Checks()->List()->count(), 0);
    w.close();
}

TEST_F(MarkChecksWindow, TimelineShowsTheRecordingGoesToATimeAndIsSaved) {
    TfrmMain w(false);
    w.resize(1280, 720);
    w.show();
    Start(w);
    w.Grid()->SetGridRows(kRows);
    TEpgTimelineBar& bar = *w.Checks()->Timeline();
    // From the start to the end mark, which lies past the last sample of the two hour files.
    EXPECT_EQ(bar.TimeStart(), 0);
    EXPECT_EQ(bar.TimeEnd(), 3700);
    // The colour under each mark's stretch.
    const QImage img = bar.grab().toImage();
    const QRectF band = bar.BandRect();
    auto xOf = [&](double t) { return int(band.left() + t / bar.TimeEnd() * band.width()); };
    auto colourAt = [&](double t) { return img.pixelColor(xOf(t), int(band.center().y())); };
    EXPECT_EQ(colourAt(5), EpgRoleColour(erPath));
    EXPECT_EQ(colourAt(1800), EpgRoleColour(erNP));
    EXPECT_EQ(colourAt(3680), EpgRoleColour(erIng));

    // A click at 3630 s loads hour 2 and shows that time.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(xOf(3630), int(band.center().y())));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "2");
    const QCPRange frame = w.DetailPanel()->Chart()->xAxis->range();
    EXPECT_LE(frame.lower, bar.TimeAt(xOf(3630)));
    EXPECT_GE(frame.upper, bar.TimeAt(xOf(3630)));

    dialogs.fileAnswers.push_back(file("rec_timeline.svg"));
    w.Checks()->SaveTimelinePicture();
    EXPECT_EQ(dialogs.fileDialogDefaults.last(), file("rec-ch1_timeline.svg"));
    const QByteArray svg = ReadAll(file("rec_timeline.svg"));
    EXPECT_TRUE(svg.contains(">rec-ch1<"));
    EXPECT_TRUE(svg.contains(EpgRoleColour(erIng).name().toLatin1()));
    if (qEnvironmentVariableIsSet("ZOR_SHOTS")) {
        w.grab().save("/tmp/shot-1280.png");
        w.resize(1600, 1000);
        QApplication::processEvents();
        w.grab().save("/tmp/shot-1600.png");
    }
    w.close();
}

// Two C marks in a row in a file: one finding that names both rows, only those two rows red, and
// the command line says the same of the same rows.
TEST_F(MarkChecksWindow, ASameWaveformTwiceIsOneFindingEverywhere) {
    const QString ana = file("rec-ch1_.ANA");
    WriteAll(ana, AnalysisFileBytes({{"1", "0.00", "0"},
                                     {"2", "10.00", "0"},
                                     {"2", "20.00", "0"},
                                     {"4", "30.00", "0"},
                                     {"5", "40.00", "0"},
                                     {"99", "100.0", "0"}}));
    TfrmMain w(false);
    w.resize(1280, 720);
    w.show();
    w.Grid()->LoadAnalysisFile(ana);
    ASSERT_EQ(w.Checks()->List()->count(), 1);
    EXPECT_EQ(w.Checks()->List()->item(0)->text(),
              "Row 3, 0:00:20, C (2): same waveform as the mark "
              "before: rows 2 and 3 are both C");
    EXPECT_TRUE(dialogs.messages.isEmpty()); // shown, not warned
    // The wave column names the waveform beside its code.
    const QRect wave = w.GridPanel()->Table()->visualItemRect(w.GridPanel()->Table()->item(3, 0));
    EXPECT_GT(wave.width(), w.GridPanel()->Table()->fontMetrics().horizontalAdvance("C (2)"));

    w.GridPanel()->Table()->setCurrentCell(-1, -1);
    QApplication::processEvents();
    const QImage grid = w.GridPanel()->Table()->viewport()->grab().toImage();
    QStringList red;
    for (int row = 0; row < 6; ++row) {
        const QRect r =
            w.GridPanel()->Table()->visualItemRect(w.GridPanel()->Table()->item(row, 1));
        if (grid.pixelColor(r.right() - 3, r.center().y()) == QColor(Qt::red))
            red << w.GridPanel()->Table()->verticalHeaderItem(row)->text();
    }
    EXPECT_EQ(red, QStringList({"3", "2"}));

    QByteArray out;
    TEpgVarsIo io;
    io.out = [&out](const QByteArray& b) {
        out += b;
        return true;
    };
    io.err = [](const QString&) {};
    EXPECT_EQ(RunEpgVars({"--check", ana}, io), evxBadFiles);
    EXPECT_EQ(out, "file,row,rule,reason\n" + ana.toUtf8() +
                       ",3,same-waveform,same waveform as the mark before: rows 2 and 3 are both "
                       "C\n");

    // Saving asks, naming the rows; marking again warns, naming them.
    dialogs.yesNoAnswers = {false};
    w.Grid()->SaveAnalysisFile();
    EXPECT_EQ(dialogs.questions.last(),
              "The analysis grid contains errors: same waveform as the "
              "mark before in rows 2 and 3 (C).\rContinue saving anyway?");
    w.close();
}

// The findings stand under the grid at every size the window can take, each one whole (wrapped,
// never cut), and the user widens their column by dragging its edge.
TEST_F(MarkChecksWindow, FindingsAreWholeAtEverySizeAndTheColumnWidens) {
    TfrmMain w(false);
    w.show();
    w.Grid()->SetGridRows(kRows);
    ASSERT_EQ(w.Checks()->List()->count(), 2);
    for (const QSize size :
         {QSize(1600, 970), QSize(1280, 690), QSize(886, 542), QSize(640, 420)}) {
        w.setMinimumSize(0, 0);
        w.resize(size);
        QApplication::processEvents();
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        EXPECT_TRUE(w.Checks()->List()->isVisible()) << at.toStdString();
        EXPECT_GE(w.Checks()->List()->width(), 240) << at.toStdString();
        EXPECT_GE(w.Checks()->List()->viewport()->height(), 40) << at.toStdString();
        const QRect view = w.Checks()->List()->viewport()->rect();
        for (int i = 0; i < w.Checks()->List()->count(); ++i) {
            QListWidgetItem* it = w.Checks()->List()->item(i);
            const QRect r = w.Checks()->List()->visualItemRect(it);
            EXPECT_LE(r.right(), view.right()) << at.toStdString();
            // As tall as the wrapped text needs.
            const QRect text = w.Checks()->List()->fontMetrics().boundingRect(
                QRect(0, 0, r.width() - 8, 10000), Qt::TextWordWrap, it->text());
            EXPECT_GE(r.height(), text.height()) << at.toStdString();
        }
    }

    w.resize(1280, 690);
    QApplication::processEvents();
    const int before = w.Checks()->List()->width();
    QSplitterHandle* edge = w.Layout()->spLower()->handle(1);
    const QPoint from = edge->rect().center();
    QTest::mousePress(edge, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(150, 0)),
                     edge->mapToGlobal(QPointF(from - QPoint(150, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edge, &move);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, from - QPoint(150, 0));
    QApplication::processEvents();
    EXPECT_GE(w.Checks()->List()->width(), before + 140);
    // The user's width stays when the window changes its size.
    w.resize(1300, 700);
    QApplication::processEvents();
    EXPECT_GE(w.Checks()->List()->width(), before + 140);
    // The detail chart and the control panel take what is left.
    EXPECT_EQ(w.Controls()->width(), w.Layout()->pnLeft()->width());
}
