// SPDX-License-Identifier: GPL-3.0-or-later
// Drafted marks in the document, without a window: kept apart from the rows, reviewed step by
// step, every step taken back and made again, the order of the review and the drafts file.
#include "AnalysisDocument.h"
#include "DraftMarks.h"
#include "EpgMarkDrafting.h"
#include "EpgMarkRules.h"
#include "EpgMarkSignal.h"
#include "EpgSynthFiles.h"
#include "LabModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

TDraftMark Draft(int code, double start, double confidence) {
    return {MarkRow(code, start, -0.1), confidence};
}

TDraftMark EndMark(double t) {
    return {EndMarkRow(t), 1.0};
}

struct TMarks {
    TGridRows rows;
    TDraftMarks drafts;
    bool operator==(const TMarks& o) const { return rows == o.rows && drafts == o.drafts; }
};
TMarks Marks(const TAnalysisDocument& doc) {
    return {doc.Rows(), doc.Drafts()};
}

} // namespace

// Each review step changes what it says, is announced, and is taken back and made again exactly;
// the checks count the accepted marks alone.
TEST(DraftMarks, EveryReviewStepIsUndoneAndRedone) {
    TAnalysisDocument doc;
    doc.SetRows({MarkRow(1, 10, 0.2)});
    doc.SetDrafts({Draft(2, 30, 0.4), Draft(1, 20, 0.9), Draft(4, 40, 0.6), EndMark(50)});
    ASSERT_EQ(doc.Drafts().size(), 4u);
    EXPECT_EQ(doc.Drafts()[0].Start(), 20); // sorted earliest first
    EXPECT_EQ(doc.Rows().size(), 1u);
    EXPECT_EQ(doc.RowsWithDrafts().size(), 5u);

    struct TCase {
        const char* what;
        std::function<TMarksStep(TAnalysisDocument&)> step;
        TGridRows rows;     // after the step, latest first
        TDraftMarks drafts; // after the step
    };
    const TCase cases[] = {
        {"accept",
         [](TAnalysisDocument& d) { return d.AcceptDraft(1); },
         {MarkRow(2, 30, -0.1), MarkRow(1, 10, 0.2)},
         {Draft(1, 20, 0.9), Draft(4, 40, 0.6), EndMark(50)}},
        {"relabel",
         [](TAnalysisDocument& d) { return d.RelabelDraft(2, 5); },
         {MarkRow(5, 40, -0.1), MarkRow(1, 10, 0.2)},
         {Draft(1, 20, 0.9), Draft(2, 30, 0.4), EndMark(50)}},
        {"move past another",
         [](TAnalysisDocument& d) { return d.MoveDraft(0, 35, 0.3); },
         {MarkRow(1, 10, 0.2)},
         {Draft(2, 30, 0.4), {MarkRow(1, 35, 0.3), 0.9}, Draft(4, 40, 0.6), EndMark(50)}},
        {"delete",
         [](TAnalysisDocument& d) { return d.DeleteDraft(2); },
         {MarkRow(1, 10, 0.2)},
         {Draft(1, 20, 0.9), Draft(2, 30, 0.4), EndMark(50)}},
        {"accept all",
         [](TAnalysisDocument& d) { return d.AcceptAllDrafts(); },
         {EndMarkRow(50), MarkRow(4, 40, -0.1), MarkRow(2, 30, -0.1), MarkRow(1, 20, -0.1),
          MarkRow(1, 10, 0.2)},
         {}},
        {"discard all",
         [](TAnalysisDocument& d) { return d.DiscardAllDrafts(); },
         {MarkRow(1, 10, 0.2)},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TMarks before = Marks(doc);
        QSignalSpy drafts(&doc, &TAnalysisDocument::draftsChanged);
        QSignalSpy rows(&doc, &TAnalysisDocument::rowsChanged);
        const TMarksStep step = c.step(doc);
        ASSERT_FALSE(step.IsEmpty());
        EXPECT_EQ(doc.Rows(), c.rows);
        EXPECT_EQ(doc.Drafts(), c.drafts);
        EXPECT_EQ(drafts.count(), 1);
        EXPECT_EQ(rows.count(), c.rows != before.rows ? 1 : 0);
        const TMarks after = Marks(doc);
        doc.ApplyMarksStep(step, false);
        EXPECT_TRUE(Marks(doc) == before);
        doc.ApplyMarksStep(step, true);
        EXPECT_TRUE(Marks(doc) == after);
        doc.ApplyMarksStep(step, false);
    }
    // The checks read the accepted marks only: one mark, no end mark, nothing else.
    EXPECT_EQ(doc.Marks().size(), 1u);
    // No such draft: no step.
    EXPECT_TRUE(doc.AcceptDraft(7).IsEmpty());
    EXPECT_TRUE(doc.DeleteDraft(-1).IsEmpty());
}

// A draft fills only the time the marks already made leave: before the first and after the last
// (nothing after an end mark), without a second mark of the waveform the last mark opened.
TEST(DraftMarks, DraftFillsOnlyTheTimeTheMarksLeave) {
    const TDraftMarks draft = {Draft(1, 0, 1),   Draft(2, 100, 1), Draft(1, 200, 1),
                               Draft(2, 300, 1), Draft(4, 400, 1), EndMark(500)};
    struct TCase {
        const char* what;
        TGridRows rows;
        std::vector<double> kept;
        const char* text;
    };
    const TCase cases[] = {
        {"no marks", {}, {0, 100, 200, 300, 400, 500}, "Draft: 6 marks to review."},
        {"marks in the middle",
         {MarkRow(2, 250, 0), MarkRow(1, 150, 0)},
         {0, 100, 400, 500}, // 300 would be a second pathway after the pathway at 250
         "Draft: 4 marks to review; the 2 marks in the grid were kept, the draft fills only the "
         "time before 0:02:30 and after 0:04:10."},
        {"marks to the end",
         {EndMarkRow(500), MarkRow(1, 150, 0)},
         {0, 100},
         "Draft: 2 marks to review; the 2 marks in the grid were kept, the draft fills only the "
         "time before 0:02:30."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TDraftFill fill = FitDraftsBesideMarks(draft, c.rows);
        std::vector<double> kept;
        for (const TDraftMark& d : fill.drafts)
            kept.push_back(d.Start());
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(fill.leftOut, int(draft.size() - kept.size()));
        EXPECT_EQ(DraftFillText(fill, int(c.rows.size())), QString::fromUtf8(c.text));
    }
}

// The review walks the least certain first (or in time), forward and back, and goes on from a
// draft that was accepted meanwhile.
TEST(DraftMarks, ReviewOrder) {
    TDraftMarks d = {Draft(1, 10, 0.8), Draft(2, 20, 0.3), Draft(4, 30, 0.5), Draft(2, 40, 0.3)};
    auto walk = [&](TDraftOrder order, bool forward) {
        std::vector<double> starts;
        std::optional<TDraftPlace> place;
        for (int i; (i = NextDraft(d, order, place, forward)) >= 0;) {
            starts.push_back(d[size_t(i)].Start());
            place = TDraftPlace{d[size_t(i)].confidence, d[size_t(i)].Start()};
        }
        return starts;
    };
    EXPECT_EQ(walk(TDraftOrder::LeastCertain, true), (std::vector<double>{20, 40, 30, 10}));
    EXPECT_EQ(walk(TDraftOrder::LeastCertain, false), (std::vector<double>{10, 30, 40, 20}));
    EXPECT_EQ(walk(TDraftOrder::Time, true), (std::vector<double>{10, 20, 30, 40}));
    // The draft at 40 accepted: the next after it is still the one at 30.
    const TDraftPlace accepted{0.3, 40};
    d.erase(d.begin() + 3);
    EXPECT_EQ(d[size_t(NextDraft(d, TDraftOrder::LeastCertain, accepted, true))].Start(), 30);
    EXPECT_EQ(NextDraft({}, TDraftOrder::Time, std::nullopt, true), -1);
}

// The drafts file keeps every cell and confidence; a file written where "," separates decimals
// reads back where "." does; anything else is refused with the reason.
TEST(DraftMarks, DraftsFileRoundTripAndRefusals) {
    const TDraftMarks drafts = {Draft(1, 10.25, 0.812), Draft(8, 20.5, 0.25), EndMark(3600)};
    TDraftMarks back;
    QString error;
    ASSERT_TRUE(ParseDraftsFile(DraftsFileBytes(drafts), '.', back, error)) << error.toStdString();
    EXPECT_EQ(back, drafts);
    EXPECT_EQ(DraftsFileName("/d/rec-ch1_AB.ANA"), "/d/rec-ch1_AB.ANA.drafts");

    const QByteArray comma = "Drafted marks to review, version 1\nwave\tstart\tmV\tconfidence\n"
                             "2\t12,50\t-80\t0.500\n";
    ASSERT_TRUE(ParseDraftsFile(comma, '.', back, error));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].row[gcStart], "12.50");
    EXPECT_EQ(back[0].Start(), 12.5);

    const struct {
        QByteArray bytes;
        const char* error;
    } bad[] = {
        {"", "not a drafts file"},
        {"2\t12.5\t-80\n", "not a drafts file"},
        {"Drafted marks to review, version 2\nwave\n", "a drafts file of another version"},
        {"Drafted marks to review, version 1\nwave\n2\t12.5\t-80\n", "line 3 is no drafted mark"},
        {"Drafted marks to review, version 1\nwave\nx\t12.5\t-80\t0.5\n",
         "line 3 is no drafted mark"},
        {"Drafted marks to review, version 1\nwave\n2\t12.5\t-80\t1.5\n",
         "line 3 is no drafted mark"},
    };
    for (const auto& b : bad) {
        back = drafts;
        EXPECT_FALSE(ParseDraftsFile(b.bytes, '.', back, error));
        EXPECT_EQ(error, QString::fromUtf8(b.error));
        EXPECT_EQ(back, drafts); // nothing taken from a refused file
    }
}

// Drafted marks carry the very rows the command line writes, with each mark's confidence.
TEST(DraftMarks, DraftedMarksAreTheCommandLinesRows) {
    TEpgMarkDraft draft;
    draft.marks = {{0, 0.0, 0.1f, 0.9}, {1, 12.34, -0.2f, 0.4}};
    draft.end = 60;
    const TEpgMarkWaves waves = {{"np", 1, 0}, {"C", 2, 1}};
    const TDraftMarks d = DraftMarksOf(draft, waves);
    const TGridRows rows = EpgMarkDraftRows(draft, waves);
    ASSERT_EQ(d.size(), rows.size());
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_EQ(d[i].row, rows[i]);
    EXPECT_DOUBLE_EQ(d[1].confidence, 0.4);
    EXPECT_DOUBLE_EQ(d[2].confidence, 1.0);
}

// Drafting a generated recording from one of its hours gives what the command line drafts from
// it; a cancel between stages stops it with no drafts and no reason.
TEST(DraftMarks, DraftsARecordingAsTheCommandLineDoes) {
    QTemporaryDir dir;
    TEpgSynthSet set;
    set.hours = 0.5;
    set.seed = 7;
    std::vector<TEpgSynthInsectFiles> files;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(dir.path(), set, files, error), TEpgSynthWrite::Written);
    const QString hour = files.at(0).hourFiles.at(0);

    TDraftMarks drafts;
    std::vector<int> stages;
    TDraftHooks hooks;
    hooks.progress = [&](const QString&, int done, int) { stages.push_back(done); };
    ASSERT_TRUE(DraftRecordingMarks(hour, nullptr, hooks, drafts, error)) << error.toStdString();
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3}));
    std::vector<TEpgMarkDraftJob> jobs(1);
    jobs[0].hours = EpgMarkHoursOf(hour);
    DraftEpgMarkRecordings(nullptr, jobs, {});
    const TGridRows rows = EpgMarkDraftRows(jobs[0].draft, EpgMarkRuleWaves());
    ASSERT_EQ(drafts.size(), rows.size());
    ASSERT_GT(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(drafts[i].row, rows[i]);

    TDraftMarks none;
    hooks.cancelled = [&] { return stages.size() >= 6; };
    EXPECT_FALSE(DraftRecordingMarks(hour, nullptr, hooks, none, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(DraftRecordingMarks(dir.filePath("none.D01"), nullptr, {}, none, error));
    EXPECT_FALSE(error.isEmpty());
}

// Learning asked to stop stops within a round of its learning, not at the end of a stage, and
// says nothing: the window's Cancel does not wait for the whole cross-validation.
TEST(LabModel, LearningStopsWithinARoundWhenCancelled) {
    QTemporaryDir tmp;
    TEpgSynthSet set;
    set.insects = 3;
    set.hours = 0.5;
    set.seed = 41;
    std::vector<TEpgSynthInsectFiles> files;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(tmp.path(), set, files, error), TEpgSynthWrite::Written);
    int roundsSeen = 0, roundsAfterCancel = 0;
    bool cancel = false;
    TLabLearningHooks hooks;
    hooks.progress = [&](const QString& what, int64_t, int64_t) {
        if (!what.contains("learning")) return;
        if (cancel) ++roundsAfterCancel;
        if (++roundsSeen == 3) cancel = true;
    };
    hooks.cancelled = [&] { return cancel; };
    TLabLearning learned;
    EXPECT_FALSE(LearnLabModel({tmp.path()}, TEpgMarkLabelSets(), hooks, learned, error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_LE(roundsAfterCancel, 1);
}
