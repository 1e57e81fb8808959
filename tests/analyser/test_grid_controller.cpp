// SPDX-License-Identifier: GPL-3.0-or-later
// The grid controller beside a document and a grid panel, with no window: marks, undo, the title
// that says whether the marks are in their file, the questions before marks are lost, the
// waveform buttons a mark shows or hides, and where a clicked row leads.

#include "AnalysisDocument.h"
#include "AnalysisGrid.h"
#include "Dialogs.h"
#include "GridController.h"
#include "GridPanel.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Waves.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

struct TGridFixture {
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    TAnalysisDocument doc;
    TGridPanel panel{doc, nullptr};
    TWaves waves;
    TGridController grid{doc, &panel, waves, nullptr};
    QStringList titles;

    TGridFixture() {
        QObject::connect(&grid, &TGridController::titleChanged,
                         [this](const QString& t) { titles << t; });
    }
    QStringList Starts() const {
        QStringList l;
        for (const TGridRow& r : grid.GridRows())
            l << r[gcStart];
        return l;
    }
};

} // namespace

TEST(GridController, MarksUndoRedoAndTheTitle) {
    TGridFixture f;
    f.grid.AddMark(1, 10.0, 0.05);
    f.grid.AddMark(2, 20.5, -0.1);
    EXPECT_EQ(f.Starts(), QStringList({"20.50", "10.00"})); // latest first
    EXPECT_EQ(f.panel.Table()->rowCount(), 2);
    EXPECT_TRUE(f.grid.GridDiffersFromFile());
    EXPECT_EQ(f.titles.last(), "*unsaved grid - Velmora");

    f.grid.GridHistory()->undo();
    EXPECT_EQ(f.Starts(), QStringList({"10.00"}));
    f.grid.GridHistory()->undo();
    EXPECT_TRUE(f.grid.GridIsEmpty());
    EXPECT_FALSE(f.grid.GridDiffersFromFile()); // an empty grid has nothing to lose
    EXPECT_EQ(f.titles.last(), "Velmora");
    f.grid.GridHistory()->redo();
    f.grid.GridHistory()->redo();
    EXPECT_EQ(f.Starts(), QStringList({"20.50", "10.00"}));

    // Saved: the title names the file; a further mark stars it.
    const QString ana = f.tmp.file("rec-ch1_.ANA");
    f.dialogs.fileAnswers.push_back(ana);
    ASSERT_TRUE(f.grid.SaveAnalysisFile());
    EXPECT_TRUE(QFileInfo::exists(ana));
    EXPECT_EQ(f.grid.GridFile(), ana);
    EXPECT_EQ(f.titles.last(), "rec-ch1_.ANA - Velmora");
    EXPECT_TRUE(f.grid.MaySetGridAside("closing")); // nothing to ask about
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
    f.grid.AddMark(4, 30.0, 0);
    EXPECT_EQ(f.titles.last(), "*rec-ch1_.ANA - Velmora");

    // Cancel keeps the marks; Discard lets them go without touching the file.
    f.dialogs.saveAnswers = {SaveChoice::Cancel, SaveChoice::Discard};
    EXPECT_FALSE(f.grid.MaySetGridAside("closing"));
    EXPECT_TRUE(f.grid.MaySetGridAside("closing"));
    EXPECT_EQ(f.grid.GridRows().size(), 3u);
}

// Undoing a new grid or a loaded one brings the marks back with the file they belong to, saved
// or not as they were then; the grid's recording comes back with them.
TEST(GridController, UndoBringsBackTheFileTheMarksBelongTo) {
    TGridFixture f;
    f.doc.SetHourFile(f.tmp.file("rec-ch1.D01"), 1);
    f.grid.AddMark(1, 10.0, 0);
    f.grid.AddMark(2, 20.0, 0);
    const QString a = f.tmp.file("rec-ch1_.ANA");
    f.dialogs.fileAnswers.push_back(a);
    ASSERT_TRUE(f.grid.SaveAnalysisFile());
    QUndoStack* history = f.grid.GridHistory();

    f.grid.miNewGridClick();
    EXPECT_TRUE(f.grid.GridIsEmpty());
    EXPECT_EQ(f.grid.GridFile(), "");
    EXPECT_EQ(f.titles.last(), "Velmora");
    history->undo();
    EXPECT_EQ(f.Starts(), QStringList({"20.00", "10.00"}));
    EXPECT_EQ(f.grid.GridFile(), a);
    EXPECT_FALSE(f.grid.GridDiffersFromFile());
    EXPECT_EQ(f.titles.last(), "rec-ch1_.ANA - Velmora");
    EXPECT_FALSE(f.grid.HoldsOtherRecording(f.tmp.file("rec-ch1.D02")));
    history->redo();
    EXPECT_EQ(f.titles.last(), "Velmora");
    history->undo();

    // Marks not yet saved come back unsaved.
    f.grid.AddMark(4, 30.0, 0);
    f.dialogs.saveAnswers = {SaveChoice::Discard};
    f.grid.miNewGridClick();
    history->undo();
    EXPECT_EQ(f.titles.last(), "*rec-ch1_.ANA - Velmora");

    // Another grid loaded over them, and undone step by step.
    const QString b = f.tmp.file("other_.ANA");
    WriteAll(b, AnalysisFileBytes({{"1", "0.00", "0"}, {"99", "60.0", "0"}}));
    ASSERT_TRUE(f.grid.LoadAnalysisFile(b));
    EXPECT_EQ(f.titles.last(), "other_.ANA - Velmora");
    history->undo();
    EXPECT_EQ(f.titles.last(), "*rec-ch1_.ANA - Velmora");
    history->undo();
    EXPECT_EQ(f.Starts(), QStringList({"20.00", "10.00"}));
    EXPECT_EQ(f.titles.last(), "rec-ch1_.ANA - Velmora");
    history->redo();
    history->redo();
    EXPECT_EQ(f.titles.last(), "other_.ANA - Velmora");
    EXPECT_FALSE(f.grid.GridDiffersFromFile());
}

// II-2 and II-3 follow a potential drop (8); a probe (2) or pathway (4) phase hides them again;
// other marks leave them as they are.
TEST(GridController, MarksShowOrHideThePhloemButtons) {
    TGridFixture f;
    QSignalSpy shown(&f.grid, &TGridController::phloemButtonsShown);
    f.grid.AddMark(8, 10.0, 0);
    f.grid.AddMark(9, 20.0, 0);
    f.grid.AddMark(2, 30.0, 0);
    f.grid.AddMark(5, 40.0, 0);
    f.grid.AddMark(4, 50.0, 0);
    ASSERT_EQ(shown.count(), 3);
    EXPECT_TRUE(shown[0][0].toBool());
    EXPECT_FALSE(shown[1][0].toBool());
    EXPECT_FALSE(shown[2][0].toBool());
}

// A click on a row goes to its mark (seconds and volts); a row without a start goes nowhere. The
// cursor resting near a mark makes its row the current one.
TEST(GridController, RowsLeadToTheirMarks) {
    TGridFixture f;
    f.grid.SetGridRows({MarkRow(2, 20.0, 0.25), MarkRow(1, 10.0, -0.5)});
    std::vector<std::pair<double, double>> went;
    f.grid.goToMark = [&went](double t, double v) { went.push_back({t, v}); };
    f.grid.grAnalysisClickCell(1, 0);
    f.grid.grAnalysisClickCell(5, 0); // no such row
    ASSERT_EQ(went.size(), 1u);
    EXPECT_DOUBLE_EQ(went[0].first, 10.0);
    EXPECT_DOUBLE_EQ(went[0].second, -0.5);

    f.grid.SelectRowNear(19.0);
    EXPECT_EQ(f.panel.Table()->currentRow(), 0);
    f.grid.SelectRowNear(11.0);
    EXPECT_EQ(f.panel.Table()->currentRow(), 1);
}
