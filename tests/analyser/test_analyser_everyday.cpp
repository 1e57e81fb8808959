// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser in everyday use: the menu bar, files from the command line, a drop and the recent
// list, files that are no hour, the export's folder, units on the axes and the names a screen
// reader announces.

#include "AccessibilityWalk.h"
#include "AnalyserCore.h"
#include "AnalyserKeys.h"
#include "AnalyserLayout.h"
#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "ChecksPanel.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "EpgTimelineBar.h"
#include "EpgVariablesWindow.h"
#include "FilePanel.h"
#include "FrameStrip.h"
#include "FrmFilter.h"
#include "GridController.h"
#include "GridPanel.h"
#include "Help.h"
#include "HourFixtures.h"
#include "HourLoading.h"
#include "HourPanel.h"
#include "Inspect.h"
#include "Numbers.h"
#include "OverviewPanel.h"
#include "TestSupport.h"
#include "WaveLabels.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace analyser;

namespace {

class EverydayTest : public ::testing::Test {
protected:
    EverydayTest() { SetProgramIdentity(kAnalyserIdentity); }
    QString file(const QString& name) const { return tmp.file(name); }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
};

// The menu bar's item at a path such as "View/Cursor back", or null.
QAction* MenuItem(QMenuBar* bar, const QString& path) {
    const QStringList parts = path.split('/');
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& part : parts) {
        found = nullptr;
        for (QAction* a : actions)
            if (QString(a->text()).remove('&') == part) found = a;
        if (!found) return nullptr;
        if (found->menu()) {
            emit found->menu()->aboutToShow(); // as opening it does
            actions = found->menu()->actions();
        }
    }
    return found;
}

int OpenWindows(const char* className) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible()) ++n;
    return n;
}

void CloseOtherWindows(QWidget* main) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !w->inherits("QMenu")) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a person sees after a command, for comparing two ways of giving it.
QStringList Seen(TfrmMain& w, const ScriptedDialogs& d) {
    const QCPRange x = w.DetailPanel()->Chart()->xAxis->range();
    return {w.spStatus()->text(),
            w.Files()->labHourNum()->text(),
            w.Files()->labFile()->toolTip(),
            Format("frame %.2f-%.2f", x.lower, x.upper),
            w.FrameStrip()->labFrameLen()->text(),
            w.Controls()->labCursorX()->text(),
            QString::number(w.GridPanel()->Table()->rowCount()),
            QString::number(w.Menus()->miSmooth()->isChecked()) +
                QString::number(w.Menus()->miFilter()->isChecked()),
            Format("inspect %d", OpenWindows("TfrmInspect")),
            d.log.join(" | ")};
}

} // namespace

// Every item that stands for a button or a key does what the button or key does: two windows
// with the same hour, one given the old way, the other the menu item, look the same afterwards.
TEST_F(EverydayTest, MenuItemsRunTheSameCommandsAsTheOldWays) {
    for (int h : {1, 2, 3})
        WriteHourFile(file(Format("rec-ch1.D%.2d", h)), 12000, Wave);
    struct Row {
        const char* item;
        std::function<void(TfrmMain&)> oldWay;
    };
    auto key = [](int k, Qt::KeyboardModifiers m) {
        return [k, m](TfrmMain& w) { w.Keys()->HandleKey(k, m); };
    };
    const Row rows[] = {
        {"File/Open hour file...", [](TfrmMain& w) { w.Files()->bnStartAnalysis()->click(); }},
        {"File/Previous hour", [](TfrmMain& w) { w.Files()->bnHourPrev()->click(); }},
        {"File/Next hour", [](TfrmMain& w) { w.Files()->bnHourNext()->click(); }},
        {"Grid/Mark waveform/C", [](TfrmMain& w) { w.Controls()->bnWave()[1]->click(); }},
        {"Grid/Mark waveform/T", [](TfrmMain& w) { w.Controls()->bnWave()[12]->click(); }},
        {"Grid/Edit value", key(Qt::Key_E, Qt::ControlModifier)},
        {"View/Frame back by half", [](TfrmMain& w) { w.FrameStrip()->bnFramePrev5()->click(); }},
        {"View/Frame back by a tenth",
         [](TfrmMain& w) { w.FrameStrip()->bnFramePrev1()->click(); }},
        {"View/Frame back 1 second",
         [](TfrmMain& w) { w.FrameStrip()->bnFramePrevFix1()->click(); }},
        {"View/Frame forward 1 second",
         [](TfrmMain& w) { w.FrameStrip()->bnFrameNextFix1()->click(); }},
        {"View/Frame forward by a tenth",
         [](TfrmMain& w) { w.FrameStrip()->bnFrameNext1()->click(); }},
        {"View/Frame forward by half",
         [](TfrmMain& w) { w.FrameStrip()->bnFrameNext5()->click(); }},
        {"View/Shorter frame", [](TfrmMain& w) { w.FrameStrip()->bnPrevFrameLen()->click(); }},
        {"View/Longer frame", [](TfrmMain& w) { w.FrameStrip()->bnNextFrameLen()->click(); }},
        {"View/Cursor back", [](TfrmMain& w) { w.Controls()->bnLeft()->click(); }},
        {"View/Cursor forward", [](TfrmMain& w) { w.Controls()->bnRight()->click(); }},
        {"View/Cursor to frame start", key(Qt::Key_Home, Qt::ShiftModifier)},
        {"View/Cursor to frame end", key(Qt::Key_End, Qt::ShiftModifier)},
        {"View/Inspect hour chart", [](TfrmMain& w) { w.HourPanel()->InspectButton()->click(); }},
        {"View/Inspect detail chart",
         [](TfrmMain& w) { w.DetailPanel()->InspectButton()->click(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        QStringList seen[2];
        for (int way = 0; way < 2; ++way) {
            TfrmMain w(true);
            dialogs.fileAnswers = {file("rec-ch1.D02")};
            w.Files()->bnStartAnalysis()->click();
            w.DetailPanel()->MoveFrameBySeconds(100);
            w.DetailPanel()->MoveCursor(5.0);
            dialogs.log.clear();
            dialogs.fileAnswers = {file("rec-ch1.D03")};
            if (way == 0) {
                r.oldWay(w);
            } else {
                QAction* a = MenuItem(w.menuBar(), QString::fromLatin1(r.item));
                ASSERT_NE(a, nullptr);
                EXPECT_TRUE(a->isEnabled());
                a->trigger();
            }
            seen[way] = Seen(w, dialogs);
            CloseOtherWindows(&w);
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
}

// The popup menu's items and the About of the status bar are the menu bar's items themselves;
// the keys the key handler serves are only shown there, the new ones are the menu's own.
TEST_F(EverydayTest, MenuBarHoldsThePopupItemsAndShowsTheirKeys) {
    TfrmMain w(true);
    const std::pair<const char*, QAction*> shared[] = {
        {"File/Load other grid", w.Menus()->miLoadGrid()},
        {"File/Save this grid", w.Menus()->miSaveGrid()},
        {"File/Save measured data as ASCII", w.Menus()->miSaveAscii()},
        {"Grid/Delete row", w.Menus()->miDeleteRow()},
        {"Grid/Clear grid", w.Menus()->miClearGrid()},
        {"Grid/Define waveform labels", w.Menus()->miDefineLabels()},
        {"Grid/Show waveform labels", w.Menus()->miShowLabels()},
        {"Grid/EPG variables", w.Menus()->miEpgVars()},
        {"Signal/Smooth", w.Menus()->miSmooth()},
        {"Signal/Filter", w.Menus()->miFilter()},
        {"Signal/Spectrum", w.Menus()->miSpectrum()},
        {"Help/Help", w.Menus()->miHelp()},
        {"Help/About Velmora", w.Menus()->miAbout()},
    };
    for (const auto& [path, action] : shared)
        EXPECT_EQ(MenuItem(w.menuBar(), path), action) << path;

    const std::tuple<const char*, const char*, Qt::ShortcutContext> keys[] = {
        {"Signal/Smooth", "Ctrl+O", Qt::WidgetShortcut},
        {"Signal/Filter", "Ctrl+F", Qt::WidgetShortcut},
        {"Signal/Spectrum", "Ctrl+T", Qt::WidgetShortcut},
        {"Grid/Delete row", "Ctrl+D", Qt::WidgetShortcut},
        {"Grid/Edit value", "Ctrl+E", Qt::WidgetShortcut},
        {"Grid/Mark waveform/np", "F1", Qt::WidgetShortcut},
        {"View/Frame back by a tenth", "Left", Qt::WidgetShortcut},
        {"File/Open hour file...", "Ctrl+L", Qt::WindowShortcut},
        {"File/Save this grid", "Ctrl+S", Qt::WindowShortcut},
        {"File/Quit", "Ctrl+Q", Qt::WindowShortcut},
        {"Help/Help", "Ctrl+H", Qt::WindowShortcut},
    };
    for (const auto& [path, text, context] : keys) {
        QAction* a = MenuItem(w.menuBar(), path);
        ASSERT_NE(a, nullptr) << path;
        EXPECT_EQ(a->shortcut().toString(), text) << path;
        EXPECT_EQ(a->shortcutContext(), context) << path;
    }
    // Hour buttons and their items go together.
    EXPECT_FALSE(MenuItem(w.menuBar(), "File/Previous hour")->isEnabled());
    // The hidden waveform buttons are hidden in the menu as well.
    EXPECT_FALSE(MenuItem(w.menuBar(), "Grid/Mark waveform/II-2")->isVisible());
}

// A key the menu takes (Ctrl+S) never reaches the window as a press; its release must not count
// as a key of its own. With O, whose release alone would smooth, the release after Ctrl+O as a
// shortcut of the menu bar smooths exactly once.
TEST_F(EverydayTest, KeysTakenByTheMenuRunOnce) {
    WriteHourFile(file("k-ch1.D01"), 6000, Wave);
    TfrmMain w(true);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    dialogs.fileAnswers = {file("k-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(w.Menus()->miSmooth()->isChecked());
    dialogs.log.clear();
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.log, QStringList({"message: Analysis grid is empty."}));
    EXPECT_TRUE(w.Menus()->miSmooth()->isChecked());
}

TEST_F(EverydayTest, FilesThatAreNoHourAreRefusedAndTheHourStays) {
    WriteHourFile(file("good-ch1.D01"), 500, Wave);
    const QByteArray header = kPlainHeader;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"empty.D01",
         {},
         "It is empty, not an hour file. An hour file starts with three header lines, each ended "
         "by CR LF, followed by the samples of one channel as binary numbers. Open one of the "
         "recorder's hour files (name-ch1.D01, name-ch1.D02, ...)."},
        {"lf.D01", "a\nb\nc\n" + FloatBytes({1, 2, 3}),
         "It is not an hour file: its header is missing or damaged. An hour file starts with three "
         "header lines, each ended by CR LF, followed by the samples of one channel as binary "
         "numbers. Open one of the recorder's hour files (name-ch1.D01, name-ch1.D02, ...)."},
        {"notes.txt", "np 0\nC 120.5\nE1 900\n",
         "It is a text file, not an hour file. An hour file starts with three header lines, each "
         "ended by CR LF, followed by the samples of one channel as binary numbers. Open one of "
         "the recorder's hour files (name-ch1.D01, name-ch1.D02, ...)."},
        {"none.D01", header, "It holds 0 sample(s); an hour needs at least 2."},
        {"one.D01", header + FloatBytes({0.5f}), "It holds 1 sample(s); an hour needs at least 2."},
        {"grid.D01", QByteArray("\xFF\xFE", 2) + QByteArray("n\0p\0\t\0", 6),
         "It is an analysis file (a grid of marks); load it with \"Load other grid\"."},
        {"plant.ana", header + FloatBytes({1, 2, 3}),
         "It is an analysis file (a grid of marks); load it with \"Load other grid\"."},
        {"export.D01", header + "0.000;0.100000001490116\r\n0.010;0.0537109375\r\n",
         "It holds text where the samples should be."},
        {"short.DTA", QByteArray(100, '\0'), nullptr},
    };
    TfrmMain w(true);
    dialogs.fileAnswers = {file("good-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    const QString shownStatus = w.spStatus()->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tmp.write(c.name, c.bytes);
        const QString problem = HourFileProblem(file(c.name));
        if (c.problem) {
            EXPECT_EQ(problem, c.problem);
        }
        EXPECT_FALSE(problem.isEmpty());
        dialogs.messages.clear();
        dialogs.fileAnswers = {file(c.name)};
        w.Files()->bnStartAnalysis()->click();
        EXPECT_EQ(dialogs.messages,
                  QStringList({"Cannot open " + file(c.name) + " as an hour:\r" + problem}));
        EXPECT_EQ(w.CurrentFile(), file("good-ch1.D01"));
        EXPECT_EQ(w.Document().SampleCount(), 500);
        EXPECT_EQ(w.spStatus()->text(), shownStatus);
    }
    // A real hour of two samples and an Asyst file pass.
    tmp.write("two.D01", header + FloatBytes({0.5f, -0.5f}));
    EXPECT_EQ(HourFileProblem(file("two.D01")), "");
    EXPECT_NE(HourFileProblem(file("missing.D01")), "");
}

TEST_F(EverydayTest, SteppingToAnHourWithoutSamplesKeepsTheHour) {
    WriteHourFile(file("r-ch1.D01"), 300, Wave);
    tmp.write("r-ch1.D02", kPlainHeader);
    TfrmMain w(true);
    dialogs.fileAnswers = {file("r-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    w.Files()->bnHourNext()->click();
    EXPECT_EQ(dialogs.messages.last(), "Cannot open " + file("r-ch1.D02") +
                                           " as an hour:\rIt holds 0 sample(s); an hour needs "
                                           "at least 2.");
    EXPECT_EQ(w.CurrentHour(), 1);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "1");
    EXPECT_EQ(w.Document().SampleCount(), 300);
}

TEST_F(EverydayTest, CommandLineNamesTheFileToOpen) {
    const QString cwd = QDir::currentPath();
    struct Case {
        QStringList args;
        QString file;
        QStringList unknown;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{"/data/a-ch1.D01"}, "/data/a-ch1.D01", {}},
        {{"a-ch1.D01"}, cwd + "/a-ch1.D01", {}},
        {{"--frobnicate", "b.D02", "c.D03"}, cwd + "/b.D02", {"--frobnicate"}},
        {{"--", "-odd.D01"}, cwd + "/-odd.D01", {}},
    };
    for (const Case& c : cases) {
        const TAnalyserArguments a = ParseAnalyserArguments(c.args);
        EXPECT_EQ(a.file, c.file) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.unknown, c.unknown) << c.args.join(' ').toStdString();
    }
}

// The command line, a drop and the recent list all end in OpenFile or the drop handler.
TEST_F(EverydayTest, FilesFromTheCommandLineADropAndTheRecentList) {
    WriteHourFile(file("cl-ch1.D01"), 400, Wave);
    WriteHourFile(file("dr-ch2.D03"), 700, Wave);
    TfrmMain w(true);
    EXPECT_FALSE(w.Menus()->mnRecent()->isEnabled());

    EXPECT_TRUE(w.OpenFile(ParseAnalyserArguments({file("cl-ch1.D01")}).file));
    EXPECT_EQ(w.Document().SampleCount(), 400);
    EXPECT_EQ(w.Files()->labHourNum()->text(), "1");
    EXPECT_TRUE(w.DetailPanel()->CursorActive());

    // An hour and its grid dropped together: the hour, then the grid.
    w.AddMark(2);
    w.AddMark(3);
    dialogs.yesNoAnswers = {true};
    // Saved as an analysis file to drop back in.
    const QString ana = file("dr-ch2_.ANA");
    dialogs.fileAnswers = {ana};
    w.Grid()->SaveAnalysisFile();
    ASSERT_TRUE(QFileInfo::exists(ana));
    w.Menus()->miClearGrid()->trigger();
    dialogs.messages.clear();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(ana), QUrl::fromLocalFile(file("dr-ch2.D03"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_EQ(w.CurrentFile(), file("dr-ch2.D03"));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "3");
    EXPECT_EQ(w.Document().SampleCount(), 700);
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 2);

    // The hour brought its grid along, as the status bar says; both hours and the grid are in the
    // recent list, newest first, and in the settings for the next start.
    EXPECT_TRUE(w.spStatus()->text().endsWith("; marks loaded from dr-ch2_.ANA"))
        << w.spStatus()->text().toStdString();
    EXPECT_EQ(w.Menus()->RecentFiles(),
              QStringList({file("dr-ch2_.ANA"), file("dr-ch2.D03"), file("cl-ch1.D01")}));
    TfrmMain next(true);
    ASSERT_EQ(next.Menus()->mnRecent()->actions().size(), 3);
    EXPECT_TRUE(next.Menus()->mnRecent()->actions()[1]->text().endsWith(file("dr-ch2.D03")));
    next.Menus()->mnRecent()->actions()[2]->trigger();
    EXPECT_EQ(next.CurrentFile(), file("cl-ch1.D01"));
    EXPECT_EQ(next.Document().SampleCount(), 400);
    EXPECT_EQ(next.Menus()->RecentFiles().first(), file("cl-ch1.D01"));
}

TEST_F(EverydayTest, RecentListKeepsTenFilesWithoutRepeats) {
    TfrmMain w(true);
    for (int i = 1; i <= 12; ++i) {
        const QString f = file(Format("f%d-ch1.D01", i));
        WriteHourFile(f, 10, Wave);
        ASSERT_TRUE(w.OpenFile(f));
    }
    w.OpenFile(file("f5-ch1.D01"));
    const QStringList recent = w.Menus()->RecentFiles();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent[0], file("f5-ch1.D01"));
    EXPECT_EQ(recent[1], file("f12-ch1.D01"));
    EXPECT_EQ(recent.count(file("f5-ch1.D01")), 1);
    EXPECT_FALSE(recent.contains(file("f1-ch1.D01")));
    EXPECT_EQ(w.Menus()->mnRecent()->actions().size(), 10);
}

// Stands in for the desktop's file manager.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& u) { opened << u; }
};

TEST_F(EverydayTest, ExportSaysWhereItWroteAndOpensTheFolder) {
    for (int h : {1, 2, 3})
        WriteHourFile(file(Format("x-ch1.D%.2d", h)), 20, Wave);
    FolderOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    TfrmMain w(true);
    dialogs.fileAnswers = {file("x-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    dialogs.offerAnswers = {false, true};
    w.Menus()->miSaveAscii()->trigger();
    const QString text = Format("3 files converted in %s", QDir::toNativeSeparators(tmp.path()));
    EXPECT_TRUE(dialogs.log.last().startsWith("message: " + text + "\r"))
        << dialogs.log.last().toStdString();
    EXPECT_TRUE(dialogs.log.last().endsWith(" [Open folder]"));
    EXPECT_TRUE(opener.opened.isEmpty());
    dialogs.yesNoAnswers = {true}; // the files of the first export may go
    w.Menus()->miSaveAscii()->trigger();
    EXPECT_EQ(opener.opened, QList<QUrl>({QUrl::fromLocalFile(tmp.path())}));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // Nothing loaded: nothing converted, and no folder to open.
    TfrmMain empty(true);
    empty.Menus()->miSaveAscii()->trigger();
    EXPECT_EQ(dialogs.log.last(), "message: 0 files converted.");
}

TEST_F(EverydayTest, AxesCarryUnits) {
    TfrmMain w(true);
    for (QCustomPlot* ch : {w.HourPanel()->Chart(), w.DetailPanel()->Chart()}) {
        EXPECT_EQ(ch->xAxis->label(), "Time (sec)");
        EXPECT_EQ(ch->yAxis->label(), "Output Voltage (V)");
    }
    TfrmInspect signal, spectrum;
    signal.LoadFromVectors("a.D01", {0, 1}, {0, 1}, 0, 1, false, 0, 0);
    spectrum.LoadFromVectors("a.D01", {0, 1}, {0, 1}, 0, 1, true, 0, 1);
    EXPECT_EQ(signal.chInspect->yAxis->label(), "Output Voltage (V)");
    EXPECT_EQ(spectrum.chInspect->xAxis->label(), "Frequency (Hz)");
    EXPECT_EQ(spectrum.chInspect->yAxis->label(), "Magnitude (relative to peak)");
}

// At 1600x1000 a first start fills most of the screen and the grid shows 15 rows or more; a
// screen smaller than the window's least size gets a window that fits and a canvas that scrolls.
TEST_F(EverydayTest, WindowFitsTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    TfrmMain w(false);
    EXPECT_LE(w.minimumWidth(), area.width());
    EXPECT_LE(w.minimumHeight(), area.height());
    EXPECT_LE(w.width(), area.width());
    EXPECT_LE(w.height(), area.height());
    w.show();
    w.resize(1600, 1000 - 30);
    QCoreApplication::processEvents();
    const int rowH = w.GridPanel()->Table()->verticalHeader()->defaultSectionSize();
    const int rows = (w.GridPanel()->Table()->viewport()->height()) / rowH;
    EXPECT_GE(rows, 15);
    // Smaller than the controls need: every control is still on the canvas, which scrolls.
    w.setMinimumSize(0, 0);
    w.resize(640, 420);
    QCoreApplication::processEvents();
    EXPECT_GE(w.Layout()->pnCanvas()->width(), 780);
    EXPECT_TRUE(w.Layout()->sbCanvas()->verticalScrollBar()->maximum() > 0 ||
                w.Layout()->sbCanvas()->horizontalScrollBar()->maximum() > 0);
    for (QWidget* c : w.Layout()->pnCanvas()->findChildren<QWidget*>()) {
        if (c->isHidden() || c->parentWidget() != w.Layout()->pnCanvas()) continue;
        EXPECT_TRUE(w.Layout()->pnCanvas()->rect().contains(c->geometry()))
            << c->metaObject()->className() << " " << c->geometry().x() << "," << c->geometry().y()
            << " " << c->width() << "x" << c->height() << " in " << w.Layout()->pnCanvas()->width()
            << "x" << w.Layout()->pnCanvas()->height();
    }
}

// How the canvas is shared out, without a window: at 1600x1000 everything shows; at 1280x720 the
// timeline folds so that the detail chart keeps a third of the window; in the logical 800x500 of
// a 1600x1000 screen at scale 2 both bands fold and everything still fits; bands the user folded
// or hid stay so, and the least height follows them.
TEST(MainLayout, PlanKeepsTheDetailChartsShareAndEveryControl) {
    using V = EBandView;
    const struct {
        int canvas, window;
        V overview, timeline;
        V shownOverview, shownTimeline;
        int least;
    } cases[] = {
        {950, 1000, V::Shown, V::Shown, V::Shown, V::Shown, 432},
        {674, 720, V::Shown, V::Shown, V::Shown, V::Folded, 432},
        {452, 500, V::Shown, V::Shown, V::Folded, V::Folded, 432},
        {452, 500, V::Hidden, V::Hidden, V::Hidden, V::Hidden, 399},
        {950, 1000, V::Folded, V::Hidden, V::Folded, V::Hidden, 416},
    };
    for (const auto& c : cases) {
        const TMainHeights p = PlanMainHeights(c.canvas, c.window, c.overview, c.timeline);
        const std::string at = std::to_string(c.canvas) + " in " + std::to_string(c.window);
        EXPECT_EQ(p.overview, c.shownOverview) << at;
        EXPECT_EQ(p.timeline, c.shownTimeline) << at;
        EXPECT_EQ(p.least, c.least) << at;
        EXPECT_LE(p.least, c.canvas) << at;
        // Every part in the canvas, top to bottom (the frame strip and 2 px above the detail
        // chart), and the detail chart's third where the window leaves it.
        EXPECT_EQ(65 + p.overviewH + p.timelineH + p.hourH + 32 + p.detailH +
                      TControlPanel::kHeight,
                  c.canvas)
            << at;
        if (c.window >= 720) {
            EXPECT_GE(p.detailH, c.window / 3) << at;
        }
        EXPECT_LE(p.hourH, 250) << at;
    }
}

// At 1280x720, and at 800x500 (a 1600x1000 screen at scale factor 2), nothing scrolls: every
// control of the window lies inside it, the control panel at the bottom of the charts. At
// 1280x720 the detail chart keeps a third of the window's height.
TEST_F(EverydayTest, EveryControlInsideTheWindowAtSmallSizes) {
    WriteHourFile(file("s-ch1.D01"), 6000, Wave);
    TfrmMain w(true);
    w.show();
    dialogs.fileAnswers = {file("s-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    for (const QSize size : {QSize(1280, 720), QSize(800, 500)}) {
        w.setMinimumSize(0, 0);
        w.resize(size);
        QCoreApplication::processEvents();
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_EQ(w.Layout()->sbCanvas()->verticalScrollBar()->maximum(), 0) << at;
        EXPECT_EQ(w.Layout()->sbCanvas()->horizontalScrollBar()->maximum(), 0) << at;
        std::vector<QWidget*> controls = {w.Controls()->tbOffset(),    w.Controls()->tbRange(),
                                          w.Controls()->labOffset(),   w.Controls()->labRange(),
                                          w.Controls()->gbCursorPos(), w.FrameStrip(),
                                          w.Files()->bnStartAnalysis()};
        for (QPushButton* b : w.Controls()->bnWave())
            if (!b->isHidden()) controls.push_back(b);
        const QRect inside = w.centralWidget()->geometry();
        for (QWidget* c : controls) {
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(inside.contains(r)) << at << " " << c->accessibleName().toStdString()
                                            << " at " << r.y() << "+" << r.height();
        }
        if (size.height() == 720) {
            EXPECT_GE(w.DetailPanel()->Chart()->height(), w.height() / 3) << at;
        }
    }
}

// The View menu shows, folds or hides each band, and the next window remembers; the arrow beside
// a band folds it too.
TEST_F(EverydayTest, BandsFoldAndHideFromTheViewMenuAndStaySo) {
    {
        TfrmMain w(true);
        w.resize(1600, 1000);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(MenuItem(w.menuBar(), "View/Recording overview/Shown")->isChecked());
        const int detailBefore = w.DetailPanel()->height() + w.HourPanel()->height();
        MenuItem(w.menuBar(), "View/Recording overview/Hidden")->trigger();
        EXPECT_TRUE(w.OverviewPanel()->isHidden());
        EXPECT_TRUE(w.Layout()->bnFoldOverview()->isHidden());
        EXPECT_EQ(w.DetailPanel()->height() + w.HourPanel()->height(),
                  detailBefore + TOverviewPanel::kHeightWithoutAxis);
        MenuItem(w.menuBar(), "View/Waveform timeline/Folded")->trigger();
        EXPECT_EQ(w.Checks()->Timeline()->height(), TEpgTimelineBar::kFoldedHeight);
        EXPECT_TRUE(w.Checks()->Timeline()->Folded());
        w.Layout()->bnFoldTimeline()->click();
        EXPECT_FALSE(w.Checks()->Timeline()->Folded());
        EXPECT_TRUE(MenuItem(w.menuBar(), "View/Waveform timeline/Shown")->isChecked());
        w.Layout()->bnFoldTimeline()->click();
        w.close();
    }
    TfrmMain again(true);
    again.resize(1600, 1000);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.OverviewPanel()->isHidden());
    EXPECT_TRUE(again.Checks()->Timeline()->Folded());
    EXPECT_TRUE(MenuItem(again.menuBar(), "View/Recording overview/Hidden")->isChecked());
    EXPECT_TRUE(MenuItem(again.menuBar(), "View/Waveform timeline/Folded")->isChecked());
    MenuItem(again.menuBar(), "View/Recording overview/Shown")->trigger();
    EXPECT_TRUE(again.OverviewPanel()->isVisible());
    EXPECT_EQ(again.OverviewPanel()->height(), TOverviewPanel::kHeight); // with its own axis
}

TEST_F(EverydayTest, EveryAnalyserWindowNamesItsInputs) {
    WriteHourFile(file("acc-ch1.D01"), 3000, Wave);
    TfrmMain w(true);
    dialogs.fileAnswers = {file("acc-ch1.D01")};
    w.Files()->bnStartAnalysis()->click();
    w.AddMark(1);
    TfrmFilter filter;
    TfrmWaveLabels labels;
    TfrmHelp help;
    TfrmEpgVars vars(w.Document(), &w);
    TfrmInspect inspect;
    const std::pair<const char*, QWidget*> windows[] = {
        {"main", &w},    {"filter", &filter}, {"labels", &labels},
        {"help", &help}, {"EPG", &vars},      {"inspect", &inspect},
    };
    for (const auto& [name, window] : windows)
        EXPECT_EQ(AccessibilityProblems(window), QStringList()) << name;
    // The inspect window's status panes say what they show.
    inspect.LoadFromVectors("a.D01", {0, 1, 2}, {0, 1, 2}, 0, 2, false, 0, 0);
    inspect.chInspect->replot();
    QAccessibleInterface* points = QAccessible::queryAccessibleInterface(inspect.spPoints);
    EXPECT_EQ(points->text(QAccessible::Name), inspect.spPoints->text());
    EXPECT_TRUE(inspect.spPoints->text().startsWith("Visble="));
}

#include "test_analyser_everyday.moc"
