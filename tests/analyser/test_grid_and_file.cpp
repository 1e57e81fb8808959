// SPDX-License-Identifier: GPL-3.0-or-later
// The grid and its file as the analyst meets them: marks that are in no file are never given up
// without Save / Discard / Cancel, every change can be undone with Ctrl+Z, the title tells whether
// the grid differs from its file, and an hour and the analysis file of its channel open together.

#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "AnalysisGrid.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FilePanel.h"
#include "GridController.h"
#include "GridPanel.h"
#include "HourFixtures.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

class GridAndFile : public ::testing::Test {
protected:
    GridAndFile() { SetProgramIdentity(kAnalyserIdentity); }
    QString file(const QString& name) const { return tmp.file(name); }

    // Shown, active and with an hour open, as the analyst works.
    void Open(TfrmMain& w, const QString& hour) {
        w.resize(1280, 720);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        dialogs.fileAnswers.push_back(hour);
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    }
    // A key as the analyst presses it, wherever the focus is.
    static void Press(TfrmMain& w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &w ? focus : &w, key, m);
    }
    static void MarkAt(TfrmMain& w, double t, Qt::Key key) {
        w.DetailPanel()->SetCursorPos(t, 0);
        Press(w, key);
    }
    static QStringList Starts(const TfrmMain& w) {
        QStringList l;
        for (const TGridRow& r : w.Grid()->GridRows())
            l << r[gcStart];
        return l;
    }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    ScopedDataDirectory data{tmp.file("data")};
};

const QString kSaveOnClose = "The analysis grid has marks that are saved in no file.\r"
                             "Save them before closing?";

} // namespace

TEST_F(GridAndFile, QuitAsksAndCancelKeepsTheWindowAndTheMarks) {
    WriteHourFile(file("x-ch2.D01"), 6000);
    TfrmMain w(false);
    Open(w, file("x-ch2.D01"));
    EXPECT_EQ(w.windowTitle(), "Velmora");
    MarkAt(w, 5, Qt::Key_F2);
    MarkAt(w, 9, Qt::Key_F4);
    EXPECT_EQ(w.windowTitle(), "*unsaved grid - Velmora");

    // Ctrl+Q, then Cancel (also what Esc gives): window and marks stay.
    dialogs.saveAnswers = {SaveChoice::Cancel};
    Press(w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList({kSaveOnClose}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Starts(w), QStringList({"9.00", "5.00"}));

    // Save from the question: the save dialog, then the window closes with the marks on disk.
    const QString ana = file("x-ch2_.ANA");
    dialogs.saveAnswers = {SaveChoice::Save};
    dialogs.fileAnswers = {ana};
    w.Menus()->miQuit()->trigger();
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(QFileInfo::exists(ana));
    EXPECT_EQ(ParseAnalysisFile(ReadAll(ana)).size(), 2u);
    EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");

    // Saved marks leave without a question; a change to them asks again, naming the file, and
    // Discard closes.
    w.show();
    dialogs.questions.clear();
    w.close();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    w.show();
    MarkAt(w, 20, Qt::Key_F1);
    EXPECT_EQ(w.windowTitle(), "*x-ch2_.ANA - Velmora");
    dialogs.saveAnswers = {SaveChoice::Discard};
    w.close();
    EXPECT_EQ(dialogs.questions,
              QStringList({"The analysis grid has changes that are not saved in " +
                           QDir::toNativeSeparators(ana) + ".\rSave them before closing?"}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ParseAnalysisFile(ReadAll(ana)).size(), 2u);
}

// Every kind of change goes back with Ctrl+Z and comes again with Ctrl+Shift+Z; back at the saved
// state, the title loses its star.
TEST_F(GridAndFile, UndoBringsBackWhatDeleteRowTook) {
    WriteHourFile(file("x-ch2.D01"), 6000);
    TfrmMain w(false);
    Open(w, file("x-ch2.D01"));
    MarkAt(w, 5, Qt::Key_F2);
    MarkAt(w, 10, Qt::Key_F4);
    MarkAt(w, 15, Qt::Key_F5);
    const TGridRows marked = w.Grid()->GridRows();

    // Ctrl+D asks as the help says; No deletes nothing.
    w.GridPanel()->Table()->setCurrentCell(1, 0);
    dialogs.yesNoAnswers = {false};
    Press(w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions.last(), "Delete row 2: E1 (4) at 10.00 s?");
    EXPECT_EQ(w.Grid()->GridRows(), marked);
    dialogs.yesNoAnswers = {true};
    w.GridPanel()->Table()->setCurrentCell(1, 0);
    Press(w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Starts(w), QStringList({"15.00", "5.00"}));
    EXPECT_EQ(w.Menus()->miUndo()->text(), "&Undo Delete row 2: E1 (4) at 10.00 s");

    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.Grid()->GridRows(), marked);
    EXPECT_EQ(w.GridPanel()->Table()->item(1, 1)->text(), "10.00");
    Press(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Starts(w), QStringList({"15.00", "5.00"}));
    Press(w, Qt::Key_Z, Qt::ControlModifier);

    // An edit and a cleared grid go back too.
    w.Grid()->GridCellEdited(0, 1, "30");
    dialogs.yesNoAnswers = {true};
    w.Grid()->miClearGridClick();
    EXPECT_TRUE(w.Grid()->GridIsEmpty());
    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Starts(w), QStringList({"30", "10.00", "5.00"}));
    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.Grid()->GridRows(), marked);

    // Saved, changed, and undone back to what was saved: nothing differs, nothing is asked.
    dialogs.fileAnswers = {file("x-ch2_.ANA")};
    w.Grid()->SaveAnalysisFile();
    EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");
    MarkAt(w, 40, Qt::Key_F1);
    EXPECT_EQ(w.windowTitle(), "*x-ch2_.ANA - Velmora");
    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");
    // An editor closed without a change is no step: undo and the title stay as they were.
    const QString undo = w.Menus()->miUndo()->text();
    EXPECT_TRUE(w.Grid()->GridCellEdited(0, 1, w.Grid()->GridRows()[0][1]));
    EXPECT_EQ(w.Menus()->miUndo()->text(), undo);
    EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");
    dialogs.questions.clear();
    w.close();
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// "New grid" asks about unsaved marks like closing does, and Cancel keeps them; a grid loaded
// over unsaved marks can be undone as well.
TEST_F(GridAndFile, NewGridAndLoadingAnotherAskFirst) {
    WriteHourFile(file("x-ch2.D01"), 6000);
    WriteAll(file("other_.ANA"), AnalysisFileBytes({{"1", "0.00", "0"}, {"99", "60.0", "0"}}));
    TfrmMain w(false);
    Open(w, file("x-ch2.D01"));
    MarkAt(w, 5, Qt::Key_F2);
    dialogs.saveAnswers = {SaveChoice::Cancel};
    w.Menus()->miNewGrid()->trigger();
    EXPECT_EQ(Starts(w), QStringList({"5.00"}));
    EXPECT_EQ(dialogs.questions.last(), "The analysis grid has marks that are saved in no file.\r"
                                        "Save them before starting a new grid?");
    dialogs.saveAnswers = {SaveChoice::Discard};
    dialogs.fileAnswers = {file("other_.ANA")};
    w.Menus()->miLoadGrid()->trigger();
    EXPECT_EQ(Starts(w), QStringList({"60.0", "0.00"}));
    EXPECT_EQ(w.windowTitle(), "other_.ANA - Velmora");
    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Starts(w), QStringList({"5.00"}));
    dialogs.saveAnswers = {SaveChoice::Discard};
    w.Menus()->miNewGrid()->trigger();
    EXPECT_TRUE(w.Grid()->GridIsEmpty());
    EXPECT_EQ(w.windowTitle(), "Velmora");
}

// x-ch2_.ANA opened (the command line, a drop, the recent list) with x-ch2.D01 beside it: one
// question, then both are loaded, with no warning about a previous file. The grid joins the
// recent files.
TEST_F(GridAndFile, AnAnalysisFileAndItsHourOpenTogether) {
    WriteHourFile(file("x-ch2.D01"), 6000);
    WriteHourFile(file("x-ch2.D02"), 6000);
    const QString ana = file("x-ch2_.ANA");
    WriteAll(ana, AnalysisFileBytes({{"2", "10.00", "0"}, {"4", "30.00", "0"}}));
    {
        TfrmMain w(false);
        dialogs.yesNoAnswers = {true};
        EXPECT_TRUE(w.OpenFile(ana));
        EXPECT_EQ(dialogs.log, QStringList({"ask: x-ch2.D01 lies beside x-ch2_.ANA.\r"
                                            "Open this hour too?"}));
        EXPECT_EQ(w.CurrentFile(), file("x-ch2.D01"));
        EXPECT_EQ(w.Document().SampleCount(), 6000);
        EXPECT_EQ(Starts(w), QStringList({"30.00", "10.00"}));
        EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");
        EXPECT_EQ(w.Menus()->RecentFiles(), QStringList({file("x-ch2.D01"), ana}));
        // The next hour of the same recording is no news either.
        dialogs.log.clear();
        w.Files()->bnHourNext()->click();
        EXPECT_EQ(w.Files()->labHourNum()->text(), "2");
        EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(" | ").toStdString();
        // Another recording's hour is.
        WriteHourFile(file("y-ch2.D01"), 600);
        EXPECT_TRUE(w.OpenFile(file("y-ch2.D01")));
        EXPECT_EQ(dialogs.messages, QStringList({"New file has been loaded. Please note that the\r"
                                                 "analysis grid contains data from a previous "
                                                 "file."}));
    }
    // The hour opened first, with the grid empty: its marks come along, and the status bar says so.
    dialogs.log.clear();
    TfrmMain w(false);
    EXPECT_TRUE(w.OpenFile(file("x-ch2.D01")));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(" | ").toStdString();
    EXPECT_EQ(Starts(w), QStringList({"30.00", "10.00"}));
    EXPECT_TRUE(w.spStatus()->text().endsWith("; marks loaded from x-ch2_.ANA"))
        << w.spStatus()->text().toStdString();
    EXPECT_EQ(w.windowTitle(), "x-ch2_.ANA - Velmora");
}
