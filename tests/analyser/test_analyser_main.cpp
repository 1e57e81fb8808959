// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FilePanel.h"
#include "FrameStrip.h"
#include "GridController.h"
#include "GridPanel.h"
#include "HourFixtures.h"
#include "HourPanel.h"
#include "Inspect.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace analyser;

namespace {

class AnalyserMainTest : public ::testing::Test {
protected:
    AnalyserMainTest() { SetProgramIdentity(kAnalyserIdentity); }

    // Opens path through START and the file dialog, as a user does.
    void Start(TfrmMain& w, const QString& path) {
        dialogs.fileAnswers.push_back(path);
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    }
    QString file(const QString& name) const { return tmp.file(name); }
    // The key goes to the control with the focus, or to the window when none has it.
    static void Press(TfrmMain& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    static QCPRange DetailX(const TfrmMain& w) { return w.DetailPanel()->Chart()->xAxis->range(); }
    static QCPRange DetailY(const TfrmMain& w) { return w.DetailPanel()->Chart()->yAxis->range(); }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
};

void ExpectRange(const QCPRange& r, double lower, double upper) {
    EXPECT_NEAR(r.lower, lower, 1e-9);
    EXPECT_NEAR(r.upper, upper, 1e-9);
}

int InspectWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmInspect*>(w)) ++n;
    return n;
}

void CloseInspectWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmInspect*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A value axis title longer than its chart is high would be cut and run under the inspect
// button: a short chart says "V", and a resize decides again.
TEST_F(AnalyserMainTest, ValueAxisTitlesFitTheirChartsAfterEveryResize) {
    TfrmMain w(true);
    auto fits = [&](QCustomPlot* ch) {
        ch->replot();
        return QFontMetrics(ch->yAxis->labelFont()).horizontalAdvance(ch->yAxis->label()) <=
               ch->axisRect()->height();
    };
    w.resize(1500, 950);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const QSize size : {QSize(1500, 950), w.minimumSize(), QSize(1500, 950)}) {
        w.resize(size);
        QApplication::processEvents();
        for (QCustomPlot* ch : {w.HourPanel()->Chart(), w.DetailPanel()->Chart()}) {
            EXPECT_TRUE(fits(ch)) << size.height() << ' ' << ch->yAxis->label().toStdString();
            EXPECT_TRUE(ch->yAxis->label() == "Output Voltage (V)" || ch->yAxis->label() == "V");
        }
    }
    EXPECT_EQ(w.DetailPanel()->Chart()->yAxis->label(), "Output Voltage (V)");
    w.resize(w.minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(w.HourPanel()->Chart()->yAxis->label(), "V");
}

TEST_F(AnalyserMainTest, StartUpState) {
    TfrmMain w(false);
    EXPECT_EQ(w.windowTitle(), "Velmora");
    EXPECT_EQ(w.spStatus()->text(), "OK");
    EXPECT_EQ(w.spVersion()->text(), "Velmora v01.30 (13-04-2016)");
    EXPECT_EQ(w.Files()->labHourNum()->text(), "?");
    EXPECT_FALSE(w.Files()->bnHourPrev()->isEnabled());
    EXPECT_FALSE(w.Files()->bnHourNext()->isEnabled());
    EXPECT_TRUE(w.Controls()->gbCursorPos()->isHidden());
    EXPECT_FALSE(w.DetailPanel()->CursorActive());
    EXPECT_EQ(w.FrameStrip()->labFrameLen()->text(), "30s");
    EXPECT_EQ(w.FrameStrip()->labFrameMin()->text(), "0");
    EXPECT_EQ(w.Controls()->labOffset()->text(), "Offset 0V");
    EXPECT_EQ(w.Controls()->labRange()->text(), "Range 5V");
    EXPECT_EQ(w.HourPanel()->TimeLabel()->text(), "");
    ExpectRange(DetailX(w), 0, 30);
    ExpectRange(DetailY(w), -5, 5);
    ExpectRange(w.HourPanel()->Chart()->xAxis->range(), 0, 3600);
    ExpectRange(w.HourPanel()->Chart()->yAxis->range(), -5, 5);
    EXPECT_EQ(w.FrameStrip()->bnFramePrev5()->toolTip(), "Move 15.0 sec backwards");
    EXPECT_EQ(w.FrameStrip()->bnFramePrev1()->toolTip(), "Move 3.0 sec backwards");
    EXPECT_EQ(w.FrameStrip()->bnFramePrevFix1()->toolTip(), "Move 1 sec backwards");
    EXPECT_EQ(w.FrameStrip()->bnFrameNextFix1()->toolTip(), "Move 1 sec forwards");
    EXPECT_EQ(w.FrameStrip()->bnFrameNext1()->toolTip(), "Move 3.0 sec forwards");
    EXPECT_EQ(w.FrameStrip()->bnFrameNext5()->toolTip(), "Move 15.0 sec forwards");
    EXPECT_EQ(w.Document().Hour().sampleRate, 100.0);
    EXPECT_EQ(w.DetailPanel()->Mode(), TDetailMode::Raw);
    // The default label set: II-2 and II-3 wait for a phloem phase.
    EXPECT_EQ(w.Controls()->bnWave()[1]->text(), "C");
    EXPECT_TRUE(w.Controls()->bnWave()[8]->isHidden());
    EXPECT_TRUE(w.Controls()->labFKey()[9]->isHidden());
    EXPECT_EQ(w.Controls()->bnWave()[12]->text(), "T");
    // The least size, unless the screen's free area is smaller.
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(w.minimumSize(), QSize(886, 542).boundedTo(area));

    QStringList items;
    for (QAction* a : w.Menus()->puAnalysis()->actions())
        items << (a->isSeparator()
                      ? QString("-")
                      : a->text() +
                            (a->shortcut().isEmpty() ? QString() : " " + a->shortcut().toString()));
    // Help and Save this grid got keys of their own with the menu bar.
    EXPECT_EQ(items,
              QStringList({"Help Ctrl+H", "-", "Define waveform labels", "Show waveform labels",
                           "-", "Smooth Ctrl+O", "Filter Ctrl+F", "Spectrum Ctrl+T", "-",
                           "Edit value Ctrl+E", "Delete row Ctrl+D", "Clear grid", "-",
                           "Load other grid", "Save this grid Ctrl+S", "-",
                           "Save measured data as ASCII", "-", "EPG variables Ctrl+R"}));
    EXPECT_FALSE(w.Menus()->miEditValue()->isVisible());
}

TEST_F(AnalyserMainTest, StartOpensHourOne) {
    const QString path = file("plant7-ch2.D01");
    WriteHourFile(path, 360000, Wave, "ZOR: x&y\r\n\r\nthird line\r\n");
    TfrmMain w(false);

    // Cancelling the dialog changes nothing.
    QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "?");
    EXPECT_EQ(dialogs.log, QStringList({"open: Select measurement file"}));

    Start(w, path);
    // Its line 1 names no sample rate: taken as 100 Hz, and the status line says so.
    EXPECT_EQ(w.spStatus()->text(), "OK (N=360000, fs=100.00 Hz, t=0.00 to 3599.99 s); no sample "
                                    "rate in the header; taken as 100 Hz");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.Files()->labComment1()->text(), "ZOR: x&y");
    EXPECT_EQ(w.Files()->labComment2()->text(), "-");
    EXPECT_EQ(w.Files()->labComment3()->text(), "third line");
    EXPECT_EQ(w.Files()->labFile()->toolTip(), path);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "1");
    EXPECT_FALSE(w.Files()->bnHourPrev()->isEnabled());
    EXPECT_TRUE(w.Files()->bnHourNext()->isEnabled());
    EXPECT_TRUE(w.DetailPanel()->CursorActive());
    EXPECT_FALSE(w.Controls()->gbCursorPos()->isHidden());
    ExpectRange(DetailX(w), 0, 30);
    ExpectRange(w.HourPanel()->Chart()->xAxis->range(), 0, 3600);
    // Both charts draw the same samples.
    EXPECT_EQ(w.HourPanel()->Graph()->data()->size(), 360000);
    EXPECT_EQ(w.DetailPanel()->RawGraph()->data().data(), w.HourPanel()->Graph()->data().data());
    EXPECT_EQ(w.Document().SampleValue(150), double(Wave(150)));
    // The rate is the one the file was timed by, not one derived from the times.
    EXPECT_EQ(w.Document().Hour().sampleRate, 100.0);
    EXPECT_TRUE(w.Document().Hour().rateGuessed);
    EXPECT_EQ(w.Document().SampleTime(359999), 3599.99);
    // The cursor snapped into the frame and shows its sample.
    EXPECT_EQ(w.Controls()->labCursorX()->text(), "0.00 sec");
    EXPECT_EQ(w.Controls()->labCursorY()->text(), "-1000 mV");
}

TEST_F(AnalyserMainTest, HourThreeStepsBackAndForth) {
    for (int h : {2, 3})
        WriteHourFile(file(Format("rec-ch1.D%.2d", h)), 500);
    TfrmMain w(false);
    Start(w, file("rec-ch1.D03"));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "3");
    EXPECT_EQ(w.Document().SampleTime(0), 7200.0);
    ExpectRange(w.HourPanel()->Chart()->xAxis->range(), 7200, 10800);
    ExpectRange(DetailX(w), 7200, 7230);
    EXPECT_TRUE(w.Files()->bnHourPrev()->isEnabled());

    QTest::mouseClick(w.Files()->bnHourPrev(), Qt::LeftButton);
    EXPECT_EQ(w.CurrentHour(), 2);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "2");
    EXPECT_EQ(w.Files()->labFile()->toolTip(), file("rec-ch1.D02"));
    EXPECT_EQ(w.Document().SampleTime(0), 3600.0);
    EXPECT_TRUE(w.Files()->bnHourPrev()->isEnabled());

    // Hour 1 is missing: the message names it and hour 2 stays.
    QTest::mouseClick(w.Files()->bnHourPrev(), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList({"File does not exist: " + file("rec-ch1.D01")}));
    EXPECT_EQ(w.CurrentHour(), 2);
    EXPECT_EQ(w.Document().SampleCount(), 500);
    EXPECT_TRUE(w.Files()->bnHourPrev()->isEnabled());

    QTest::mouseClick(w.Files()->bnHourNext(), Qt::LeftButton);
    QTest::mouseClick(w.Files()->bnHourNext(), Qt::LeftButton); // past the last hour
    EXPECT_EQ(dialogs.messages.last(), "File does not exist: " + file("rec-ch1.D04"));
    EXPECT_EQ(w.CurrentHour(), 3);
    EXPECT_EQ(w.CurrentFile(), file("rec-ch1.D03"));
    EXPECT_TRUE(w.Files()->bnHourNext()->isEnabled());
}

TEST_F(AnalyserMainTest, SteppingBackToHourOneDisablesPreviousHour) {
    for (int h : {1, 2})
        WriteHourFile(file(Format("rec-ch1.D%.2d", h)), 100);
    TfrmMain w(false);
    Start(w, file("rec-ch1.D02"));
    QTest::mouseClick(w.Files()->bnHourPrev(), Qt::LeftButton);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "1");
    EXPECT_FALSE(w.Files()->bnHourPrev()->isEnabled());
    EXPECT_TRUE(w.Files()->bnHourNext()->isEnabled());
}

TEST_F(AnalyserMainTest, ExtensionWithoutNumberIsHourZero) {
    WriteHourFile(file("old.DAT"), 10);
    TfrmMain w(false);
    Start(w, file("old.DAT"));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "0");
    EXPECT_EQ(w.Document().SampleTime(0), -3600.0);
    EXPECT_FALSE(w.Files()->bnHourPrev()->isEnabled());
}

TEST_F(AnalyserMainTest, MoreThanOneHourAtTheFilesRate) {
    WriteHourFile(file("a.D01"), 360100);
    WriteHourFile(file("b.D01"), 360101);
    TfrmMain w(false);
    // At the header's 100 Hz, 3601.0 s is kept whole.
    Start(w, file("a.D01"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w.Document().SampleCount(), 360100);

    TfrmMain fresh(false);
    Start(fresh, file("b.D01"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "More than 1 hour of data found: 3601.0 sec\r"
                                   "The additional data (1.0 sec) will be ignored.");
    EXPECT_EQ(fresh.Document().SampleCount(), 360000);
    EXPECT_TRUE(fresh.spStatus()->text().startsWith("OK (N=360000, fs=100.00 Hz"));

    // The same file loaded again is cut the same: its rate is its own, not one derived from
    // the load before.
    Start(fresh, file("b.D01"));
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(fresh.Document().SampleCount(), 360000);
    EXPECT_EQ(fresh.spStatus()->text(), "OK (N=360000, fs=100.00 Hz, t=0.00 to 3599.99 s)");

    // A file without a rate in its header is cut at 100 Hz, and the message says why.
    WriteHourFile(file("c.D01"), 405006, Wave, "ZOR: no rate\r\n\r\n\r\n");
    Start(fresh, file("c.D01"));
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages[2], "More than 1 hour of data found: 4050.1 sec\r"
                                   "The additional data (450.1 sec) will be ignored.\r"
                                   "No sample rate in the header; taken as 100 Hz.");
    EXPECT_EQ(fresh.Document().SampleCount(), 360000);
}

TEST_F(AnalyserMainTest, TwelveBadValuesAreReportedAndZeroed) {
    WriteHourFile(file("bad.D01"), 1000, [](int64_t i) {
        if (i >= 100 && i < 112) return 100.0001f;
        if (i == 200) return 100.0f;
        if (i == 300) return -250.0f;
        return 0.5f;
    });
    TfrmMain w(false);
    Start(w, file("bad.D01"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QStringList lines = dialogs.messages[0].split('\r');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "12 bad amplitude values found (replaced with 0):");
    EXPECT_EQ(lines[2], "At 100: t=1.00 sec, A=1e+02 V");
    EXPECT_EQ(lines[11], "At 109: t=1.09 sec, A=1e+02 V");
    EXPECT_EQ(lines[12], "more ...");
    EXPECT_EQ(w.Document().SampleValue(100), 0.0);
    EXPECT_EQ(w.Document().SampleValue(111), 0.0);
    EXPECT_EQ(w.Document().SampleValue(200), 100.0);
    EXPECT_EQ(w.Document().SampleValue(300), -250.0);
    EXPECT_EQ(w.HourPanel()->Graph()->data()->at(105)->value, 0.0); // the charts draw the zeros too
}

TEST_F(AnalyserMainTest, TruncatedAndUnreadableFiles) {
    TfrmMain w(false);
    WriteHourFile(file("ok-ch1.D02"), 100);
    Start(w, file("ok-ch1.D02"));
    ASSERT_TRUE(w.Document().HasSamples());
    // A header cut short, one sample (no rate) and a file that cannot be opened are refused
    // before anything is cleared: the hour on show stays, and so does the rate.
    tmp.write("cut-ch1.D01", "ZOR: 05-07-2010");
    tmp.write("one-ch1.D01", QByteArray("\r\n\r\n\r\n") + FloatBytes({1.0f}) + "ab");
    for (const char* name : {"cut-ch1.D01", "one-ch1.D01", "gone-ch1.D03"}) {
        dialogs.messages.clear();
        Start(w, file(name));
        ASSERT_EQ(dialogs.messages.size(), 1) << name;
        EXPECT_TRUE(dialogs.messages[0].startsWith("Cannot open " + file(name) + " as an hour:\r"))
            << dialogs.messages[0].toStdString();
        EXPECT_EQ(w.CurrentFile(), file("ok-ch1.D02"));
        EXPECT_EQ(w.Document().SampleCount(), 100);
    }
    EXPECT_EQ(w.Document().Hour().sampleRate, 100.0);
}

TEST_F(AnalyserMainTest, OpeningWithMarksInTheGridKeepsThemAndSaysSo) {
    WriteHourFile(file("g-ch1.D01"), 100);
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"2", "", ""}});
    Start(w, file("g-ch1.D01"));
    EXPECT_EQ(dialogs.messages, QStringList({"New file has been loaded. Please note that the\r"
                                             "analysis grid contains data from a previous file."}));
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 1);
}

TEST_F(AnalyserMainTest, FrameLengthAndMoveButtons) {
    WriteHourFile(file("f-ch1.D01"), 360000);
    TfrmMain w(false);
    Start(w, file("f-ch1.D01"));

    QTest::mouseClick(w.FrameStrip()->bnFrameNext5(), Qt::LeftButton); // half a frame
    ExpectRange(DetailX(w), 15, 45);
    QTest::mouseClick(w.FrameStrip()->bnFrameNext1(), Qt::LeftButton); // a tenth
    ExpectRange(DetailX(w), 18, 48);
    QTest::mouseClick(w.FrameStrip()->bnFrameNextFix1(), Qt::LeftButton);
    ExpectRange(DetailX(w), 19, 49);
    w.DetailPanel()->bnFrameMoveClick(w.FrameStrip()->bnFrameNextFix1(),
                                      true); // with Shift: ten seconds
    ExpectRange(DetailX(w), 29, 59);
    w.DetailPanel()->bnFrameMoveClick(w.FrameStrip()->bnFramePrev1(),
                                      true); // with Shift: a whole frame
    ExpectRange(DetailX(w), 0, 30);          // not before the hour
    QTest::mouseClick(w.FrameStrip()->bnFramePrevFix1(), Qt::LeftButton);
    ExpectRange(DetailX(w), 0, 30);

    // Lengths: 30, 60, 100, and no further; the hints follow.
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    EXPECT_EQ(w.FrameStrip()->labFrameLen()->text(), "60s");
    EXPECT_EQ(w.FrameStrip()->bnFrameNext5()->toolTip(), "Move 30.0 sec forwards");
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    EXPECT_EQ(w.FrameStrip()->labFrameLen()->text(), "100s");
    EXPECT_EQ(w.FrameStrip()->bnFramePrev1()->toolTip(), "Move 10.0 sec backwards");

    // Length 100 from 3400 with Shift+">>": clamped to the end of the hour.
    w.chHourClickBackground(3400);
    w.DetailPanel()->bnFrameMoveClick(w.FrameStrip()->bnFrameNext5(), true);
    ExpectRange(DetailX(w), 3500, 3600);
    EXPECT_EQ(w.FrameStrip()->labFrameMin()->text(), "3500");

    // From 30 s at [3570, 3600] a longer frame keeps its end at the end of the hour.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(w.FrameStrip()->bnPrevFrameLen(), Qt::LeftButton);
    EXPECT_EQ(w.FrameStrip()->labFrameLen()->text(), "5s");
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    EXPECT_EQ(w.FrameStrip()->labFrameLen()->text(), "30s");
    w.chHourClickBackground(3570);
    ExpectRange(DetailX(w), 3570, 3600);
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    ExpectRange(DetailX(w), 3540, 3600);
    // The band on the hour chart follows the frame.
    EXPECT_EQ(w.HourPanel()->FrameBand()->topLeft->coords().x(), 3540);
    EXPECT_EQ(w.HourPanel()->FrameBand()->bottomRight->coords().x(), 3600);
}

TEST_F(AnalyserMainTest, ClicksOnTheHourChartRoundToWholeSeconds) {
    WriteHourFile(file("c-ch1.D01"), 360000);
    TfrmMain w(false);
    w.chHourClickBackground(1234.5); // before a load nothing moves
    ExpectRange(DetailX(w), 0, 30);
    Start(w, file("c-ch1.D01"));
    w.chHourClickBackground(1234.5);
    ExpectRange(DetailX(w), 1234, 1264);
    w.chHourClickBackground(1235.5);
    ExpectRange(DetailX(w), 1236, 1266);
    EXPECT_EQ(w.FrameStrip()->labFrameMin()->text(), "1236");

    // Any frame move leaves a processed view for the raw one.
    w.DetailPanel()->SetView(TDetailMode::Processed, TProcessing::Smooth);
    EXPECT_TRUE(w.Menus()->miSmooth()->isChecked());
    EXPECT_FALSE(w.DetailPanel()->RawGraph()->visible());
    QTest::mouseClick(w.FrameStrip()->bnFrameNext1(), Qt::LeftButton);
    EXPECT_FALSE(w.Menus()->miSmooth()->isChecked());
    EXPECT_TRUE(w.DetailPanel()->RawGraph()->visible());
    EXPECT_FALSE(w.DetailPanel()->ProcessedGraph()->visible());
    w.DetailPanel()->SetView(TDetailMode::Processed, TProcessing::Filter);
    EXPECT_TRUE(w.Menus()->miFilter()->isChecked());
    Press(w, Qt::Key_Left);
    EXPECT_FALSE(w.Menus()->miFilter()->isChecked());
    EXPECT_EQ(w.DetailPanel()->Mode(), TDetailMode::Raw);
}

TEST_F(AnalyserMainTest, StripUnderTheHourChart) {
    WriteHourFile(file("s-ch1.D02"), 360000);
    TfrmMain w(true);
    w.resize(1600, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Start(w, file("s-ch1.D02"));
    w.HourPanel()->Chart()->replot();
    const QRect plot = w.HourPanel()->Chart()->axisRect()->rect();
    const double scale = double(plot.width()) / 3600.0;
    auto pixel = [&](double t) { return int(std::lround((t - 3600) * scale + plot.left())); };

    // Releasing the mouse over the strip puts the frame start there.
    const int x = pixel(5000);
    QTest::mouseRelease(w.HourPanel()->Strip(), Qt::LeftButton, {}, QPoint(x, 10));
    const double expected = double(RoundHalfEven((x - plot.left()) / scale + 3600));
    ExpectRange(DetailX(w), expected, expected + 30);
    // Moving over it shows the time under the mouse.
    QTest::mouseMove(w.HourPanel()->Strip(), QPoint(x, 10));
    EXPECT_EQ(w.HourPanel()->TimeLabel()->text(), Format("%.2f", (x - plot.left()) / scale + 3600));

    // A 100 s frame at the end of hour 2: the green mark sits at the right end of the plot area.
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    w.chHourClickBackground(7199);
    ExpectRange(DetailX(w), 7100, 7200);
    const QImage strip = w.HourPanel()->Strip()->grab().toImage();
    const QColor green(0, 128, 0), grey(221, 221, 221);
    EXPECT_EQ(strip.pixelColor(plot.left() + plot.width() - 2, 10), green);
    EXPECT_EQ(strip.pixelColor(pixel(7100) + 1, 10), green);
    EXPECT_EQ(strip.pixelColor(pixel(7000), 10), grey);
    EXPECT_EQ(strip.pixelColor(pixel(4000) + 2, 10), grey);
    EXPECT_EQ(strip.pixelColor(pixel(3900), 10), QColor(Qt::black)); // the 300 s lines
    EXPECT_EQ(strip.pixelColor(plot.left() / 2, 10), QColor(Qt::white));
}

TEST_F(AnalyserMainTest, KeysBeforeAnyLoad) {
    TfrmMain w(false);
    Press(w, Qt::Key_Right);
    Press(w, Qt::Key_Left, Qt::ControlModifier);
    Press(w, Qt::Key_F2);
    ExpectRange(DetailX(w), 0, 30);
    Press(w, Qt::Key_Up);
    EXPECT_EQ(w.Controls()->tbOffset()->value(), 1);
    EXPECT_EQ(w.Controls()->labOffset()->text(), "Offset 0.10");
    ExpectRange(DetailY(w), -4.9, 5.1);
    Press(w, Qt::Key_Up, Qt::ShiftModifier);
    Press(w, Qt::Key_Up, Qt::ShiftModifier); // range bar stops at 6
    EXPECT_EQ(w.Controls()->tbRange()->value(), 6);
    EXPECT_EQ(w.Controls()->labRange()->text(), "Range 10.00");
    Press(w, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(w.Controls()->tbRange()->value(), 5);
}

TEST_F(AnalyserMainTest, KeysMoveFrameAndCursor) {
    WriteHourFile(file("k-ch1.D01"), 360000, [](int64_t i) { return float(i % 50000) / 1000.0f; });
    TfrmMain w(false);
    Start(w, file("k-ch1.D01"));
    w.chHourClickBackground(100);
    Press(w, Qt::Key_Right);
    ExpectRange(DetailX(w), 103, 133);
    Press(w, Qt::Key_Left, Qt::ControlModifier);
    ExpectRange(DetailX(w), 88, 118);

    // The cursor came into the frame at its start; Shift moves the cursor, not the frame.
    w.DetailPanel()->chDetailsClickBackground(100.004); // nearest sample 10000
    EXPECT_EQ(w.DetailPanel()->CursorX(), 100.004);
    EXPECT_EQ(w.Controls()->labCursorY()->text(), "10000 mV");
    Press(w, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 100.014, 1e-9);
    Press(w, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 100.114, 1e-9);
    EXPECT_EQ(w.Controls()->labCursorX()->text(), "100.11 sec");
    ExpectRange(DetailX(w), 88, 118);
    Press(w, Qt::Key_Home);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 100.114, 1e-9); // Home alone moves nothing
    Press(w, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 88.0, 1e-9);
    EXPECT_EQ(w.Controls()->labCursorX()->text(), "88.00 sec");
    EXPECT_EQ(w.Controls()->labCursorY()->text(), "8800 mV");
    Press(w, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 118.0, 1e-9);
    Press(w, Qt::Key_Right, Qt::ShiftModifier); // not past the frame
    EXPECT_EQ(w.DetailPanel()->CursorX(), 118.0);

    // The buttons under the Position caption step the cursor by 0.01 s.
    QTest::mouseClick(w.Controls()->bnLeft(), Qt::LeftButton);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 117.99, 1e-9);
    QTest::mouseClick(w.Controls()->bnRight(), Qt::LeftButton);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 118.0, 1e-9);
}

TEST_F(AnalyserMainTest, ModifierLetGoFirstMovesTheFrameOnce) {
    WriteHourFile(file("m-ch1.D01"), 360000);
    TfrmMain w(false);
    Start(w, file("m-ch1.D01"));
    // Ctrl down, Right down, Ctrl up, Right up: one move of half a frame.
    QTest::keyPress(&w, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(&w, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyRelease(&w, Qt::Key_Control, Qt::NoModifier);
    QTest::keyRelease(&w, Qt::Key_Right, Qt::NoModifier);
    ExpectRange(DetailX(w), 15, 45);
    // A key whose down went elsewhere counts when it comes up.
    QTest::keyRelease(&w, Qt::Key_Right, Qt::NoModifier);
    ExpectRange(DetailX(w), 18, 48);
    // Auto-repeat: each repeated down moves again.
    QTest::keyPress(&w, Qt::Key_Right);
    QTest::keyRelease(&w, Qt::Key_Right);
    QTest::keyPress(&w, Qt::Key_Right);
    QTest::keyRelease(&w, Qt::Key_Right);
    ExpectRange(DetailX(w), 24, 54);
}

TEST_F(AnalyserMainTest, KeysReachTheWindowWhateverHasTheFocus) {
    WriteHourFile(file("q-ch1.D01"), 360000);
    TfrmMain w(false);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Start(w, file("q-ch1.D01"));
    w.GridPanel()->Table()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.GridPanel()->Table());
    QTest::keyClick(w.GridPanel()->Table(), Qt::Key_Right);
    ExpectRange(DetailX(w), 3, 33);
    EXPECT_EQ(QApplication::focusWidget(),
              w.DetailPanel()->Chart()); // the frame keys focus the chart
    // Up and Down go to the track bars and no further, also when a bar has the focus.
    w.Controls()->tbRange()->setFocus();
    QTest::keyClick(w.Controls()->tbRange(), Qt::Key_Down);
    EXPECT_EQ(w.Controls()->tbRange()->value(), 5);
    EXPECT_EQ(w.Controls()->tbOffset()->value(), -1);
    EXPECT_EQ(QApplication::focusWidget(), w.Controls()->tbOffset());
    // Home on a focused track bar does not make it jump to its end.
    QTest::keyClick(w.Controls()->tbOffset(), Qt::Key_Home);
    EXPECT_EQ(w.Controls()->tbOffset()->value(), -1);
    EXPECT_EQ(QApplication::focusWidget(), w.DetailPanel()->Chart());
    // Arrow keys never pass the focus from one button to the next.
    w.Files()->bnStartAnalysis()->setFocus();
    QTest::keyClick(w.Files()->bnStartAnalysis(), Qt::Key_Left);
    ExpectRange(DetailX(w), 0, 30);
    EXPECT_EQ(QApplication::focusWidget(), w.DetailPanel()->Chart());
}

TEST_F(AnalyserMainTest, ArrowKeysKeepTheFocusOnAButtonBeforeAnyLoad) {
    TfrmMain w(false);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Files()->bnStartAnalysis()->setFocus();
    QTest::keyClick(w.Files()->bnStartAnalysis(), Qt::Key_Right);
    QTest::keyClick(w.Files()->bnStartAnalysis(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), w.Files()->bnStartAnalysis());
}

TEST_F(AnalyserMainTest, TrackBarsSetTheDetailAxis) {
    TfrmMain w(false);
    w.Controls()->tbRange()->setValue(1);
    w.Controls()->tbOffset()->setValue(12);
    ExpectRange(DetailY(w), 0.95, 1.45);
    auto ticker = w.DetailPanel()->Chart()->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
    ASSERT_TRUE(ticker);
    EXPECT_DOUBLE_EQ(ticker->tickStep(), 0.05);
    EXPECT_EQ(w.Controls()->labOffset()->text(), "Offset 1.20");
    EXPECT_EQ(w.Controls()->labRange()->text(), "Range 0.25");
    ExpectRange(w.HourPanel()->Chart()->yAxis->range(), -5, 5); // the hour chart keeps its scale
    {
        ScopedLocale comma(QLocale::German, QLocale::Germany);
        w.Controls()->tbOffset()->setValue(-35);
        EXPECT_EQ(w.Controls()->labOffset()->text(), "Offset -3,50");
        ExpectRange(DetailY(w), -3.75, -3.25);
    }

    // The wheel moves a bar one step and stops at its limits.
    auto wheel = [&](QWidget* target, int delta) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    w.Controls()->tbOffset()->setValue(50);
    wheel(w.Controls()->tbOffset(), 120);
    EXPECT_EQ(w.Controls()->tbOffset()->value(), 50);
    wheel(w.Controls()->tbOffset(), -120);
    EXPECT_EQ(w.Controls()->tbOffset()->value(), 49);
    wheel(w.Controls()->tbRange(), 120);
    EXPECT_EQ(w.Controls()->tbRange()->value(), 2);
    ExpectRange(DetailY(w), 4.4, 5.4);
}

TEST_F(AnalyserMainTest, DetailChartClicksPlaceTheCursor) {
    tmp.write("d-ch1.D01", QByteArray("\r\n\r\n\r\n") + FloatBytes({0.1f, 0.2f, 0.3f, 0.4f}));
    TfrmMain w(false);
    Start(w, file("d-ch1.D01"));
    const double half =
        w.Document().SampleTime(1) / 2; // exactly halfway between the first two samples
    w.DetailPanel()->chDetailsClickBackground(half);
    EXPECT_EQ(w.DetailPanel()->CursorX(), half); // the clicked time, not the sample's
    EXPECT_EQ(w.DetailPanel()->CursorY(), double(0.1f));
    EXPECT_EQ(w.Controls()->labCursorY()->text(), "100 mV");
    w.DetailPanel()->chDetailsClickBackground(0.016);
    EXPECT_EQ(w.DetailPanel()->CursorY(), double(0.3f));
    EXPECT_EQ(w.Controls()->labCursorX()->text(), "0.02 sec");
    w.DetailPanel()->chDetailsClickBackground(-0.5); // before the first sample
    EXPECT_EQ(w.DetailPanel()->CursorX(), 0.016);
    w.DetailPanel()->chDetailsClickBackground(0.05); // after the last one
    EXPECT_EQ(w.DetailPanel()->CursorX(), 0.016);
}

TEST_F(AnalyserMainTest, MouseClickOnTheDetailBackground) {
    WriteHourFile(file("e-ch1.D01"), 1000, [](int64_t i) { return i == 200 ? 0.15f : 0.2f; });
    TfrmMain w(false);
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Start(w, file("e-ch1.D01"));
    w.DetailPanel()->bnPrevFrameLenClick();
    w.DetailPanel()->bnPrevFrameLenClick(); // a 5 s frame
    w.Controls()->tbRange()->setValue(1);   // [-0.25, 0.25]
    w.DetailPanel()->Chart()->replot();
    // Far below the line, away from the cursor at 0 s.
    const QPoint at(int(w.DetailPanel()->Chart()->xAxis->coordToPixel(2.0)),
                    int(w.DetailPanel()->Chart()->yAxis->coordToPixel(-0.2)));
    QTest::mouseClick(w.DetailPanel()->Chart(), Qt::LeftButton, {}, at);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 2.0, 0.01);
    EXPECT_EQ(w.DetailPanel()->CursorY(), double(0.15f));
    // On the line itself a click does nothing.
    const QPoint onLine(int(w.DetailPanel()->Chart()->xAxis->coordToPixel(3.0)),
                        int(w.DetailPanel()->Chart()->yAxis->coordToPixel(0.2)));
    QTest::mouseClick(w.DetailPanel()->Chart(), Qt::LeftButton, {}, onLine);
    EXPECT_NEAR(w.DetailPanel()->CursorX(), 2.0, 0.01);
}

TEST_F(AnalyserMainTest, ShiftAtStartSkipsStoredPlacementButStillSavesIt) {
    const QSize firstStart = TfrmMain(true).size();
    {
        TfrmMain a(false);
        a.resize(900, 560);
    }
    {
        TfrmMain b(true); // Shift held: the first start's size, whatever is stored
        EXPECT_EQ(b.size(), firstStart);
        b.resize(950, 570);
    }
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("frmMain");
    EXPECT_EQ(ini.ReadInteger("WinWidth", 0), 950); // stored on closing all the same
    EXPECT_EQ(ini.ReadInteger("WinHeight", 0), 570);
    TfrmMain c(false);
    EXPECT_NE(c.size(), QSize(1024, 740));
}

TEST_F(AnalyserMainTest, InspectButtonsOpenWindowsOnlyWithSamples) {
    WriteHourFile(file("i-ch1.D01"), 2000);
    TfrmMain w(false);
    QTest::mouseClick(w.HourPanel()->InspectButton(), Qt::LeftButton);
    QTest::mouseClick(w.DetailPanel()->InspectButton(), Qt::LeftButton);
    EXPECT_EQ(InspectWindows(), 0);
    Start(w, file("i-ch1.D01"));
    w.chHourClickBackground(10);
    QTest::mouseClick(w.HourPanel()->InspectButton(), Qt::LeftButton);
    QTest::mouseClick(w.DetailPanel()->InspectButton(), Qt::LeftButton);
    EXPECT_EQ(InspectWindows(), 2);
    QStringList titles;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmInspect*>(t)) titles << t->windowTitle();
    EXPECT_TRUE(titles.contains("Inspect: " + file("i-ch1.D01")));
    EXPECT_TRUE(titles.contains("Inspect: " + file("i-ch1_10_40.D01")))
        << titles.join(" | ").toStdString();
    CloseInspectWindows();
    EXPECT_EQ(InspectWindows(), 0);
}

TEST_F(AnalyserMainTest, MenuCommandsAndWaveButtonsNeedALoadedHour) {
    TfrmMain w(false);
    // Without a loaded hour the waveform buttons and the F keys make no marks and the commands
    // that are not there yet leave the window as it was.
    QTest::mouseClick(w.Controls()->bnWave()[1], Qt::LeftButton);
    Press(w, Qt::Key_F2);
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 0);
    w.Menus()->miSmooth()->trigger();
    EXPECT_FALSE(w.Menus()->miSmooth()->isChecked());
    EXPECT_EQ(w.DetailPanel()->Mode(), TDetailMode::Raw);
    EXPECT_TRUE(dialogs.log.isEmpty());
}
