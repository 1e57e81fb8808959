// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's main window in everyday use: the menu bar beside the old ways in, a window that
// fits a small screen, the long data directory, units on the axes, the amplifier window without an
// amplifier, and the names a screen reader announces.

#include "AccessibilityWalk.h"
#include "Clock.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "MyStRegIni.h"
#include "OrvanInfo.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "ScreenFit.h"
#include "SerialPorts.h"
#include "StripsPanel.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace recorder;

namespace {

struct EverydayFixture : ::testing::Test {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedDataDirectory dataInstalled{QDir::toNativeSeparators(data.path() + "/ZOR_data")};
    ScopedScriptedDialogs dialogs;
    ManualClock clock;
    ScopedClock clockInstalled{clock};
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};

    EverydayFixture() { SetProgramIdentity(kRecorderIdentity); }
};

// The menu item at "Menu/Item", as the user reads it (without the mnemonic marks).
QAction* MenuItem(TfrmMain& w, const QString& path) {
    const QStringList parts = path.split('/');
    auto plain = [](QString t) { return t.remove('&'); };
    for (QAction* m : w.menuBar()->actions()) {
        if (plain(m->text()) != parts[0] || !m->menu()) continue;
        for (QAction* a : m->menu()->actions())
            if (plain(a->text()) == parts[1]) return a;
    }
    return nullptr;
}

QList<QWidget*> InspectWindows() {
    QList<QWidget*> found;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("TfrmInspect") && t->isVisible()) found << t;
    return found;
}

} // namespace

// Each menu item does what its old way in does: the pane clicks (with Shift and Ctrl), the
// buttons, the popup menu and the window's close. What the user sees afterwards is compared:
// dialogs asked, modal windows opened, windows shown, the chart and the channel label.
TEST_F(EverydayFixture, EveryMenuItemRunsTheCommandOfItsOldWayIn) {
    TfrmMain w(true, {"rekorda"});
    w.show();
    w.FormActivate();
    w.RunView().Series1()->addData(0, 1);
    w.RunView().Series1()->addData(1, 2);
    QStringList modals;
    // Modal windows are written down and closed as soon as they are open.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            modals << m->metaObject()->className();
            m->close();
        }
    });
    auto reset = [&] {
        dialogs.log.clear();
        modals.clear();
        w.frmInfo->Clear();
        w.frmInfo->hide();
        w.frmOrvan->hide();
        qDeleteAll(InspectWindows());
        w.RunView().rbTimeAxis10s()->setChecked(true);
        w.bnChartClick(1);
        w.show();
    };
    auto seen = [&](const std::function<void()>& act) {
        reset();
        closer.start();
        act();
        QApplication::processEvents();
        closer.stop();
        return QStringList{
            "dialogs: " + dialogs.log.join(" | "),
            "modal: " + modals.join(", "),
            QString("info window: %1, %2 lines")
                .arg(w.frmInfo->isVisible())
                .arg(w.frmInfo->Lines().size()),
            QString("amplifier window: %1").arg(w.frmOrvan->isVisible()),
            QString("inspect windows: %1").arg(InspectWindows().size()),
            QString("time axis: %1").arg(w.RunView().Chart1()->xAxis->range().size()),
            "channel label: " + w.RunView().labSelChan()->text(),
            QString("main window shown: %1").arg(w.isVisible())}
            .join('\n');
    };
    auto click = [](QWidget* pane, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [pane, m] { QTest::mouseClick(pane, Qt::LeftButton, m); };
    };
    const QString nothing = seen([] {});
    const struct {
        const char* item;
        std::function<void()> oldWay;
    } cases[] = {
        {"Recording/Start recording", [&] { w.bnStartMeas->click(); }},
        {"Recording/Open file for separate conversion...", [&] { w.bnOpenFile->click(); }},
        {"Recording/Select data directory...", [&] { w.bnSelectFolder->click(); }},
        {"Device/Select recording device...", click(w.spDevice)},
        {"Device/Terminal...", click(w.spDevice, Qt::ShiftModifier)},
        {"Device/Amplifier information", click(w.spDevice, Qt::ControlModifier)},
        {"View/Log window", click(w.spInfo)},
        {"View/Measurement log", [&] { w.miShowMeasLog->trigger(); }},
        {"View/Time axis 1 min", [&] { w.RunView().rbTimeAxis1min()->click(); }},
        {"View/Inspect the last 90 seconds", [&] { w.RunView().bnInspect()->click(); }},
        {"View/Show channel 3 in detail", [&] { w.findChild<QPushButton*>("bnChart_3")->click(); }},
        {"Tools/Options...", click(w.spOptions)},
        {"Help/About Trisken", click(w.spVersion)},
        {"Recording/Quit", [&] { w.close(); }},
    };
    QList<QKeySequence> keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* a = MenuItem(w, c.item);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->shortcut().isEmpty());
        EXPECT_FALSE(keys.contains(a->shortcut())) << a->shortcut().toString().toStdString();
        keys << a->shortcut();
        const QString oldWay = seen(c.oldWay);
        EXPECT_NE(oldWay, nothing); // the old way shows something, or the comparison says nothing
        EXPECT_EQ(seen([a] { a->trigger(); }), oldWay);
    }
    // Channels without a strip are not offered.
    EXPECT_FALSE(MenuItem(w, "View/Show channel 5 in detail")->isVisible());
    EXPECT_TRUE(MenuItem(w, "View/Show channel 4 in detail")->isVisible());
    // The amplifier's settings need an amplifier, as in the popup menu.
    QAction* settings = MenuItem(w, "Device/Show Orvan8d settings");
    ASSERT_NE(settings, nullptr);
    emit w.menuBar()->findChild<QMenu*>("mnDevice")->aboutToShow();
    EXPECT_FALSE(settings->isEnabled()); // the demo source is no amplifier
}

TEST_F(EverydayFixture, StartIsOfferedAsTheButtonIsAndFollowsARecording) {
    TfrmMain w(true, {"rekorda"});
    w.FormActivate();
    QAction* start = MenuItem(w, "Recording/Start recording");
    ASSERT_NE(start, nullptr);
    w.bnStartMeas->setEnabled(false); // no data directory
    QMenu* recording = w.menuBar()->findChild<QMenu*>("mnRecording");
    emit recording->aboutToShow();
    EXPECT_FALSE(start->isEnabled());
    start->setEnabled(true);
    start->trigger(); // a shortcut while the menu is closed: still refused
    EXPECT_EQ(dialogs.log, QStringList());
    w.bnStartMeas->setEnabled(true);
    w.SetRecordingState(true);
    EXPECT_EQ(start->text().remove('&'), "Stop recording");
    w.SetRecordingState(false);
    EXPECT_EQ(start->text().remove('&'), "Start recording");
}

TEST(ScreenFit, TheMinimumSizeIsTheDesignedOneOrTheScreensArea) {
    const QSize designed(1024, 718);
    const struct {
        const char* what;
        QRect screen;
        QSize expected;
    } cases[] = {
        {"large screen", QRect(0, 0, 1600, 1000), designed},
        {"scale 2 on 1600x1000", QRect(0, 0, 800, 500), QSize(800, 500)},
        {"1280x720 with a panel", QRect(0, 30, 1280, 690), QSize(1024, 690)},
        {"exactly the size", QRect(100, 0, 1024, 718), designed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitMinimum(designed, c.screen), c.expected) << c.what;
}

// A screen smaller than the designed window (as 1600x1000 is at scale factor 2): the window fits
// it, the status bar with all its panes stays inside, and the panels above it scroll.
TEST_F(EverydayFixture, TheWindowFitsAScreenSmallerThanItsDesign) {
    TfrmMain w(true, {"rekorda"});
    const QSize screen = w.screen()->availableGeometry().size();
    ASSERT_TRUE(screen.width() < 1024 || screen.height() < 718)
        << "the offscreen screen is " << screen.width() << "x" << screen.height();
    w.show();
    w.FormActivate();
    w.resize(w.minimumSize());
    QApplication::processEvents();
    EXPECT_LE(w.width(), screen.width());
    EXPECT_LE(w.height(), screen.height());
    const QRect bar = w.statusBar()->geometry();
    EXPECT_TRUE(w.rect().contains(bar));
    for (QLabel* pane :
         {w.gsInvert, w.spCount, w.spOverruns, w.spVersion, w.spInfo, w.spDevice, w.spOptions}) {
        SCOPED_TRACE(pane->text().toStdString());
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GT(pane->width(), 0);
        EXPECT_LE(pane->mapTo(&w, QPoint(pane->width(), 0)).x(), w.width());
    }
    // Every panel is reachable through the scroll area; none is squeezed over the next.
    auto* scroller = w.findChild<QScrollArea*>("sbMain");
    ASSERT_NE(scroller, nullptr);
    QWidget* content = scroller->widget();
    EXPECT_GE(content->height(), w.pnCharts()->geometry().bottom());
    EXPECT_LE(w.gbMeasurement->geometry().bottom(), w.RunView().pnProgress()->y());
    EXPECT_LE(w.RunView().pnProgress()->geometry().bottom(), w.RunView().pnDetail()->y());
    EXPECT_LE(w.RunView().pnDetail()->geometry().bottom(), w.pnCharts()->y());
    EXPECT_GE(w.pnCharts()->height(), 40 + 4 * 16);
    for (int i = 1; i < 5; ++i) {
        QLabel* labels[] = {w.RunView().labRecTimeHMS(), w.RunView().labRecStarted(),
                            w.RunView().labRecProgress(), w.RunView().labRecEnds(),
                            w.RunView().labRecDiskLeft()};
        EXPECT_LE(labels[i - 1]->geometry().right(), labels[i]->x()) << i;
    }
}

// At the window's smallest, on this small screen, four strips are whole without scrolling, and
// each strip has its value scale in volts.
TEST_F(EverydayFixture, FourStripsWithTheirValueScaleFitWithoutScrolling) {
    TfrmMain w(true, {"rekorda"});
    w.show();
    w.FormActivate();
    w.BuildStrips(4);
    w.Display.SetValueRange(-10, 10);
    w.resize(w.minimumSize());
    QApplication::processEvents();
    auto* scroller = w.findChild<QScrollArea*>("sbMain");
    ASSERT_NE(scroller, nullptr);
    const QRect seen = scroller->viewport()->rect();
    for (int k = 1; k <= 4; ++k) {
        auto* strip = w.findChild<TStripBox*>(QString("pbChart_%1").arg(k));
        ASSERT_NE(strip, nullptr) << k;
        const QRect at(strip->mapTo(scroller->viewport(), QPoint(0, 0)), strip->size());
        EXPECT_TRUE(seen.contains(at)) << k << ": " << at.y() << "+" << at.height();
        const QStringList texts = w.Display.ValueScaleTexts(strip->height());
        EXPECT_TRUE(texts == QStringList({"+10 V", "-10 V"}) ||
                    texts == QStringList({QString(QChar(0x00B1)) + "10 V"}))
            << k << ": " << texts.join(" / ").toStdString();
    }
    w.Display.SetValueRange(-6.644, 6.644); // the amplifier's
    EXPECT_EQ(w.Display.ValueScaleTexts(200), QStringList({"+6.644 V", "-6.644 V"}));
    w.Display.SetValueRange(0, 5);
    EXPECT_EQ(w.Display.ValueScaleTexts(200), QStringList({"+5 V", "0 V"}));
    EXPECT_EQ(w.Display.ValueScaleTexts(4), QStringList());
    // Lower than two lines of text: the range in one.
    int oneLine = 0;
    for (int h = 4; h < 60 && !oneLine; ++h)
        if (w.Display.ValueScaleTexts(h).size() == 1) oneLine = h;
    ASSERT_GT(oneLine, 0);
    EXPECT_EQ(w.Display.ValueScaleTexts(oneLine), QStringList({"0 to +5 V"}));
}

// Placed on a larger screen (or at a smaller scale factor) the stored window would hang off this
// one with its status bar.
TEST_F(EverydayFixture, AStoredPlacementLargerThanTheScreenOpensWithinIt) {
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("frmMain");
        ini.WriteInteger("WinLeft", 300);
        ini.WriteInteger("WinTop", 200);
        ini.WriteInteger("WinWidth", 3000);
        ini.WriteInteger("WinHeight", 2000);
    }
    TfrmMain w(false, {"rekorda"});
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size())))
        << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
}

TEST_F(EverydayFixture, ALongDataDirectoryStaysLeftOfTheComments) {
    const QString dir =
        QDir::toNativeSeparators(data.path() + "/a folder with a rather long name for the data "
                                               "of the summer's plant recordings/ZOR_data");
    ScopedDataDirectory longOne(dir);
    TfrmMain w(true, {"rekorda"});
    w.show();
    w.FormActivate();
    EXPECT_EQ(w.labFile->text(), "File (directory: " + dir + ")");
    EXPECT_EQ(w.labFile->toolTip(), w.labFile->text());
    EXPECT_LT(w.labFile->geometry().right(), w.labComments->x());
}

TEST_F(EverydayFixture, ChartAxesCarryTheirUnits) {
    TfrmMain w(true, {"rekorda"});
    w.resize(1024, 718);
    w.show();
    w.FormActivate();
    QApplication::processEvents();
    EXPECT_EQ(w.RunView().Chart1()->xAxis->label(), "Time (sec)");
    EXPECT_EQ(w.RunView().Chart1()->yAxis->label(), "Voltage (V)");
    // The strips' time scale has its unit in the margin left of the first label.
    auto* scale = w.pnCharts()->findChild<QWidget*>("pbChart_Scale");
    ASSERT_NE(scale, nullptr);
    const QImage picture = scale->grab().toImage();
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 28 * picture.devicePixelRatio(); ++x)
            ink += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0);
}

TEST_F(EverydayFixture, TheAmplifierWindowWithoutAnAmplifierSaysSo) {
    TfrmMain w(true, {"rekorda"});
    w.FormActivate();
    w.spDeviceClick(Qt::ControlModifier);
    ASSERT_TRUE(w.frmOrvan->isVisible());
    EXPECT_EQ(w.frmOrvan->Memo1->toPlainText(), "");
    EXPECT_EQ(w.frmOrvan->Memo1->placeholderText(), "No amplifier selected");
    // A port that cannot be opened is named in the window.
    EXPECT_FALSE(w.frmOrvan->QueryInfo(44, -1));
    EXPECT_TRUE(w.frmOrvan->Memo1->toPlainText().contains("Error: COM44 does not exist"));
    w.frmOrvan->hide();
}

TEST_F(EverydayFixture, EveryInputHasAUniqueName) {
    TfrmMain w(true, {"rekorda"});
    w.Options.NumChan_Demo = 8;
    w.show();
    w.FormActivate();
    w.BuildStrips(8);
    EXPECT_EQ(AccessibilityProblems(&w), QStringList()) << "main window";
    EXPECT_EQ(AccessibilityProblems(w.frmOrvan), QStringList()) << "amplifier information";
}
