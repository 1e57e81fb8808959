// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts in the analyser's window, on a generated recording: drafted on a worker thread, walked
// least certain first, accepted, relabelled, moved and deleted with the keys, each step undone;
// the save question's three answers and a review resumed from the drafts beside the grid.

#include "AnalyserMain.h"
#include "ChecksPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "DraftReview.h"
#include "EpgMarkDrafting.h"
#include "EpgMarkRules.h"
#include "EpgMarkSignal.h"
#include "EpgSynthFiles.h"
#include "EpgTimelineBar.h"
#include "EpgVariablesWindow.h"
#include "FrozenColumnTable.h"
#include "GridController.h"
#include "GridPanel.h"
#include "Help.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace analyser;

namespace analyser {
// A failed comparison names the marks, not their bytes.
void PrintTo(const TDraftMark& d, std::ostream* os) {
    *os << d.row[0].toStdString() << '@' << d.row[1].toStdString() << '~' << d.confidence;
}
} // namespace analyser

namespace {

class DraftReviewTest : public ::testing::Test {
protected:
    DraftReviewTest() {
        SetProgramIdentity(kAnalyserIdentity);
        TEpgSynthSet set;
        set.hours = 2;
        set.seed = 11;
        std::vector<TEpgSynthInsectFiles> files;
        QString error;
        EXPECT_EQ(WriteEpgSynthSet(tmp.path(), set, files, error), TEpgSynthWrite::Written);
        hour1 = files.at(0).hourFiles.at(0);
        // Unmarked: the true marks would fill the grid when the hour opens.
        QFile::remove(files.at(0).analysisFile);
    }

    // The window with hour 1 open, drafted by the levels alone.
    void Draft(TfrmMain& w) {
        w.resize(1400, 900);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(w.OpenHourFile(hour1));
        ASSERT_TRUE(w.Drafts()->miDraftMarksClick());
        EXPECT_TRUE(w.Drafts()->Drafting());
        QTRY_VERIFY_WITH_TIMEOUT(!w.Drafts()->Drafting(), 30000);
    }
    // What `epgmark draft --rules` writes for the recording, earliest first.
    TGridRows CommandLineRows() const {
        std::vector<TEpgMarkDraftJob> jobs(1);
        jobs[0].hours = EpgMarkHoursOf(hour1);
        DraftEpgMarkRecordings(nullptr, jobs, {});
        return EpgMarkDraftRows(jobs[0].draft, EpgMarkRuleWaves());
    }
    static void Press(TfrmMain& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    static TGridRows EarliestFirst(TGridRows rows) {
        SortGridRows(rows, false);
        return rows;
    }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    QString hour1;
};

} // namespace

TEST_F(DraftReviewTest, DraftWalkLeastCertainFirstAcceptRelabelMoveDeleteAndUndo) {
    TfrmMain w(true);
    Draft(w);
    const TAnalysisDocument& doc = w.Document();
    const TGridRows command = CommandLineRows();
    ASSERT_GT(command.size(), 10u);
    ASSERT_EQ(doc.Drafts().size(), command.size());
    EXPECT_TRUE(doc.Rows().empty());
    EXPECT_EQ(w.spStatus()->text().left(7), "Draft: ");
    EXPECT_EQ(w.Drafts()->CountLabel()->text(),
              QStringLiteral("Drafts: %1 left").arg(command.size()));
    const TDraftMarks drafted = doc.Drafts();
    // Shown as drafts: the grid's rows below the marks, named so, not editable; hatched on the
    // timeline (every drafted stretch; the end mark has none).
    QTableWidget* table = w.GridPanel()->Table();
    ASSERT_EQ(table->rowCount(), int(drafted.size()));
    EXPECT_TRUE(table->verticalHeaderItem(0)->text().startsWith("draft "));
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(w.Checks()->Timeline()->Drafted().size(), drafted.size() - 1);
    QUndoStack* history = w.Grid()->GridHistory();
    const int base = history->index();

    // Least certain first: the frame goes there, the cursor stands on it.
    ASSERT_TRUE(w.Drafts()->GoToDraft(true));
    int i = w.Drafts()->CurrentDraft();
    ASSERT_GE(i, 0);
    for (const TDraftMark& d : doc.Drafts())
        EXPECT_GE(d.confidence, doc.Drafts()[size_t(i)].confidence);
    const TDraftMark first = doc.Drafts()[size_t(i)];
    EXPECT_LE(w.DetailPanel()->FrameStart(), first.Start());
    EXPECT_GE(w.DetailPanel()->FrameEnd(), first.Start());
    EXPECT_NEAR(w.DetailPanel()->CursorX(), first.Start(), 0.01);
    EXPECT_EQ(w.CurrentHour(), int(first.Start() / 3600) + 1);

    // Enter accepts it as it is and goes on to the next least certain.
    Press(w, Qt::Key_Return);
    ASSERT_EQ(doc.Rows().size(), 1u);
    EXPECT_EQ(doc.Rows()[0], first.row);
    EXPECT_EQ(doc.Drafts().size(), drafted.size() - 1);
    i = w.Drafts()->CurrentDraft();
    ASSERT_GE(i, 0);

    // An F-key on it relabels and accepts it.
    const TDraftMark second = doc.Drafts()[size_t(i)];
    Press(w, Qt::Key_F5);
    ASSERT_EQ(doc.Rows().size(), 2u);
    TGridRow relabelled = second.row;
    relabelled[gcWave] = "5";
    EXPECT_TRUE(std::find(doc.Rows().begin(), doc.Rows().end(), relabelled) != doc.Rows().end());

    // The cursor moved and Ctrl+M: the draft starts there and stays a draft.
    i = w.Drafts()->CurrentDraft();
    ASSERT_GE(i, 0);
    const TDraftMark third = doc.Drafts()[size_t(i)];
    w.DetailPanel()->SetCursorPos(third.Start() + 0.5, 0.1);
    const double to = w.DetailPanel()->CursorX();
    Press(w, Qt::Key_M, Qt::ControlModifier);
    i = w.Drafts()->CurrentDraft();
    ASSERT_GE(i, 0);
    EXPECT_NEAR(doc.Drafts()[size_t(i)].Start(), to, 0.006);
    EXPECT_EQ(doc.Drafts()[size_t(i)].row[gcWave], third.row[gcWave]);
    EXPECT_EQ(doc.Drafts().size(), drafted.size() - 2);

    // Delete removes it and accepts nothing.
    Press(w, Qt::Key_Delete);
    EXPECT_EQ(doc.Drafts().size(), drafted.size() - 3);
    EXPECT_EQ(doc.Rows().size(), 2u);
    EXPECT_EQ(w.Drafts()->CountLabel()->text(),
              QStringLiteral("Drafts: %1 left").arg(drafted.size() - 3));

    // Every step is undone, back to the draft as it was made.
    EXPECT_EQ(history->index(), base + 4);
    for (int k = 0; k < 4; ++k)
        history->undo();
    EXPECT_EQ(doc.Drafts(), drafted);
    EXPECT_TRUE(doc.Rows().empty());
    history->undo(); // the draft itself
    EXPECT_FALSE(doc.HasDrafts());
    EXPECT_TRUE(w.Drafts()->CountLabel()->isHidden());
    history->redo();
    EXPECT_EQ(doc.Drafts(), drafted);

    // Accepted, the marks are what the command line drafts, and none is shown as a draft.
    w.Drafts()->miAcceptAllClick();
    EXPECT_EQ(EarliestFirst(doc.Rows()), command);
    EXPECT_FALSE(doc.HasDrafts());
    EXPECT_TRUE(table->verticalHeaderItem(0)->text() == QString::number(command.size()));
    EXPECT_TRUE(w.Checks()->Timeline()->Drafted().empty());
}

TEST_F(DraftReviewTest, SaveQuestionAndReviewResumedFromTheDraftsBeside) {
    const QString ana = tmp.file("saved_AB.ANA");
    TGridRows accepted;
    TDraftMarks left;
    {
        TfrmMain w(true);
        Draft(w);
        // The first two in time: np and a probe, no repeat the save would ask about.
        w.Drafts()->SetOrder(TDraftOrder::Time);
        ASSERT_TRUE(w.Drafts()->GoToDraft(true));
        ASSERT_TRUE(w.Drafts()->AcceptCurrent());
        ASSERT_TRUE(w.Drafts()->AcceptCurrent());
        accepted = w.Document().Rows();
        left = w.Document().Drafts();

        // Cancel: nothing is written, nothing changes.
        dialogs.choiceAnswers.push_back(-1);
        EXPECT_FALSE(w.Grid()->SaveAnalysisFile());
        EXPECT_TRUE(dialogs.log.last().startsWith("choose: The grid still has"));
        EXPECT_FALSE(QFile::exists(ana));
        EXPECT_EQ(w.Document().Drafts(), left);

        // The accepted marks only: the file holds them, the drafts lie beside it.
        dialogs.choiceAnswers.push_back(0);
        dialogs.fileAnswers.push_back(ana);
        ASSERT_TRUE(w.Grid()->SaveAnalysisFile());
        TAnalysisDocument check;
        check.SetRowsFromFileBytes(tmp.read("saved_AB.ANA"), '.');
        EXPECT_EQ(check.Rows(), accepted);
        ASSERT_TRUE(QFile::exists(DraftsFileName(ana)));
        EXPECT_EQ(w.Document().Drafts(), left);
        dialogs.saveAnswers.push_back(SaveChoice::Discard);
    }
    {
        // Another day: the grid loaded, its drafts come back to be reviewed.
        TfrmMain w(true);
        ASSERT_TRUE(w.Grid()->LoadAnalysisFile(ana));
        EXPECT_EQ(w.Document().Rows(), accepted);
        EXPECT_EQ(w.Document().Drafts(), left);
        EXPECT_EQ(w.Drafts()->CountLabel()->text(),
                  QStringLiteral("Drafts: %1 left").arg(left.size()));
        EXPECT_FALSE(w.Grid()->GridDiffersFromFile());

        // A new grid sets the drafts aside with the marks, in one step that brings both back.
        w.Grid()->miNewGridClick();
        EXPECT_TRUE(w.Document().Rows().empty());
        EXPECT_FALSE(w.Document().HasDrafts());
        w.Grid()->GridHistory()->undo();
        EXPECT_EQ(w.Document().Rows(), accepted);
        EXPECT_EQ(w.Document().Drafts(), left);
        EXPECT_FALSE(w.Grid()->GridDiffersFromFile());
        // Undone, the load itself takes the drafts with it.
        w.Grid()->GridHistory()->undo();
        EXPECT_FALSE(w.Document().HasDrafts());
        w.Grid()->GridHistory()->redo();
        EXPECT_EQ(w.Document().Drafts(), left);

        // The drafts as marks: every one in the file, no drafts file left.
        dialogs.choiceAnswers.push_back(1);
        dialogs.fileAnswers.push_back(ana);
        dialogs.yesNoAnswers.push_back(true); // overwrite
        ASSERT_TRUE(w.Grid()->SaveAnalysisFile());
        TAnalysisDocument check;
        check.SetRowsFromFileBytes(tmp.read("saved_AB.ANA"), '.');
        EXPECT_EQ(check.Rows().size(), accepted.size() + left.size());
        EXPECT_FALSE(QFile::exists(DraftsFileName(ana)));
        EXPECT_FALSE(w.Document().HasDrafts());
    }
    // A drafts file that cannot be read: said, and the grid loads without it.
    tmp.write("saved_AB.ANA.drafts", "something else\n");
    TfrmMain w(true);
    ASSERT_TRUE(w.Grid()->LoadAnalysisFile(ana));
    EXPECT_FALSE(w.Document().HasDrafts());
    EXPECT_TRUE(dialogs.messages.last().contains("not a drafts file"));
}

TEST_F(DraftReviewTest, CancelledDraftLeavesNothing) {
    TfrmMain w(true);
    ASSERT_TRUE(w.OpenHourFile(hour1));
    ASSERT_TRUE(w.Drafts()->miDraftMarksClick()) << dialogs.log.join("\n").toStdString();
    // The window goes on while the worker drafts: a second start is refused, marking works.
    EXPECT_FALSE(w.Drafts()->miDraftMarksClick());
    w.DetailPanel()->SetCursorPos(100, 0);
    w.AddMark(1);
    w.Drafts()->CancelDrafting();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Drafts()->Drafting(), 30000);
    EXPECT_FALSE(w.Document().HasDrafts());
    EXPECT_EQ(w.Document().Rows().size(), 1u);
    EXPECT_EQ(w.spStatus()->text(), "Drafting cancelled: no marks were drafted.");
    dialogs.saveAnswers.push_back(SaveChoice::Discard);
}

// The EPG variables count the accepted marks alone until drafts are included; then every figure
// says so.
TEST_F(DraftReviewTest, EpgVariablesCountDraftsOnlyWhenAsked) {
    TfrmMain w(true);
    Draft(w);
    // The first mark and the end mark accepted: the variables need an end.
    w.Drafts()->SetOrder(TDraftOrder::Time);
    ASSERT_TRUE(w.Drafts()->GoToDraft(true));
    ASSERT_TRUE(w.Drafts()->AcceptCurrent());
    ASSERT_TRUE(w.Drafts()->GoToDraftAt(int(w.Document().Drafts().size()) - 1));
    ASSERT_TRUE(w.Drafts()->AcceptCurrent());
    w.miEpgVarsClick();
    auto* vars = qobject_cast<TfrmEpgVars*>(w.EpgVarsWindow());
    ASSERT_NE(vars, nullptr);
    vars->Recalculate();
    EXPECT_TRUE(vars->labStatus->text().contains(" of 2 marks;"))
        << vars->labStatus->text().toStdString();
    EXPECT_EQ(vars->grVars->horizontalHeaderItem(1)->text(), "Value");
    vars->cbIncludeDrafts->setChecked(true);
    const size_t all = w.Document().Drafts().size() + 2;
    EXPECT_TRUE(vars->labStatus->text().contains(
        QStringLiteral(" of %1 marks, %2 of them drafts not yet reviewed;").arg(all).arg(all - 2)))
        << vars->labStatus->text().toStdString();
    EXPECT_TRUE(vars->grVars->horizontalHeaderItem(1)->text().endsWith(" (with drafts)"));
    EXPECT_TRUE(vars->TableText().contains("(with drafts)"));
    vars->cbIncludeDrafts->setChecked(false);
    EXPECT_TRUE(vars->labStatus->text().contains(" of 2 marks;"));
}

// Learning from marked recordings: the cross-validated report in a window that saves it as text,
// and the model the drafts are made with from then on.
TEST_F(DraftReviewTest, LearnFromMarkedRecordingsReportsAndBecomesTheLabsModel) {
    const QString lab = tmp.file("lab");
    TEpgSynthSet set;
    set.insects = 3;
    set.hours = 0.5;
    set.seed = 31;
    std::vector<TEpgSynthInsectFiles> files;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(lab, set, files, error), TEpgSynthWrite::Written);

    TfrmMain w(true);
    const QString model = tmp.file("our.model");
    dialogs.fileAnswers = {lab, model};
    ASSERT_TRUE(w.Drafts()->miLearnClick());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Drafts()->Drafting(), 120000);
    EXPECT_TRUE(QFile::exists(model));
    EXPECT_EQ(w.Drafts()->ModelFile(), model);
    ASSERT_NE(w.Drafts()->Report(), nullptr);
    auto* view = w.Drafts()->Report()->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    const QString report = view->toPlainText();
    EXPECT_TRUE(report.contains("Cross-validated by insect, 3 folds")) << report.toStdString();
    EXPECT_TRUE(report.contains("learned from 3 recordings"));

    const QString text = tmp.file("report.txt");
    dialogs.fileAnswers = {text};
    for (QPushButton* b : w.Drafts()->Report()->findChildren<QPushButton*>())
        if (b->text() == "&Save as text...") b->click();
    EXPECT_EQ(QString::fromUtf8(tmp.read("report.txt")), report);

    // Drafts are made with it now, not from the levels alone: what the command line drafts with
    // that model.
    Draft(w);
    EXPECT_FALSE(w.spStatus()->text().contains("levels alone"));
    TEpgMarkModel learned;
    ASSERT_TRUE(LoadEpgMarkModel(model, learned, error));
    std::vector<TEpgMarkDraftJob> jobs(1);
    jobs[0].hours = EpgMarkHoursOf(hour1);
    DraftEpgMarkRecordings(&learned, jobs, {});
    const TGridRows command = EpgMarkDraftRows(jobs[0].draft, learned.waves);
    ASSERT_EQ(w.Document().Drafts().size(), command.size());
    for (size_t i = 0; i < command.size(); ++i)
        EXPECT_EQ(w.Document().Drafts()[i].row, command[i]);

    // A folder without marked recordings: said, and the model stays.
    dialogs.fileAnswers = {tmp.file("none"), tmp.file("other.model")};
    QDir().mkpath(tmp.file("none"));
    ASSERT_TRUE(w.Drafts()->miLearnClick());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Drafts()->Drafting(), 30000);
    EXPECT_TRUE(dialogs.messages.last().startsWith("Cannot learn from the marked recordings: no "
                                                   "marked recordings"));
    EXPECT_EQ(w.Drafts()->ModelFile(), model);
}

// The help has a section on drafts in its contents, and a search finds the review's keys there.
TEST_F(DraftReviewTest, HelpSaysHowToReviewDrafts) {
    TfrmHelp help;
    QStringList contents;
    for (int i = 0; i < help.lbContents->count(); ++i)
        contents << help.lbContents->item(i)->text();
    EXPECT_TRUE(contents.contains("Drafts of the marks")) << contents.join('|').toStdString();
    help.edSearch->setText("Ctrl+M");
    help.edSearchChange();
    EXPECT_NE(help.labFound->text(), "not found");
}
