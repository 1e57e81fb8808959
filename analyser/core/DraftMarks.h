// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drafted marks waiting for the analyst. A draft is a proposal: its marks are kept apart from the
// grid's rows, each with the cells it will get in the grid and the confidence the draft had in it,
// until the analyst accepts, relabels, moves or deletes it. Nothing here knows of a window.

#include "AnalysisFile.h"
#include "AnalysisGrid.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct TEpgMarkDraft;
struct TEpgMarkModel;
struct TEpgMarkWave;

namespace analyser {

struct TDraftMark {
    TGridRow row;          // the cells it gets when accepted (code, start, mV)
    double confidence = 0; // 0 to 1: the mean probability of its waveform over its stretch

    double Start() const { return GridStart(row); }
    bool operator==(const TDraftMark& o) const {
        return row == o.row && confidence == o.confidence;
    }
};
// Earliest first.
using TDraftMarks = std::vector<TDraftMark>;

// A draft of the recording as drafted marks: the rows `epgmark draft` writes, each with its
// mark's confidence to three decimals; the end mark last, as certain as the recording's length.
TDraftMarks DraftMarksOf(const TEpgMarkDraft& draft, const std::vector<TEpgMarkWave>& waves);

// What drafting a recording says while it works (stage done of total, with what it does), and
// whether it is to stop; both called on the drafting thread, between stages.
struct TDraftHooks {
    std::function<void(const QString& what, int done, int total)> progress;
    std::function<bool()> cancelled;
};
// Drafts the whole recording hourFile belongs to (every hour of its channel beside it) with model,
// or by the levels alone when model is null. Runs on any thread; nothing else uses the model
// meanwhile. False with the reason, or with no reason when it was cancelled.
bool DraftRecordingMarks(const QString& hourFile, const TEpgMarkModel* model,
                         const TDraftHooks& hooks, TDraftMarks& drafts, QString& error);

// The drafted marks kept beside marks already made, and what was left out. The analyst's marks
// decide the time from their first to their last (to the end of the recording after an end mark):
// the draft fills only the time before and after them. A drafted mark just after the last mark
// that repeats its waveform is left out too, as is a second end mark.
struct TDraftFill {
    TDraftMarks drafts;
    int leftOut = 0;
    bool marked = false;        // there were marks to keep
    double from = 0, until = 0; // the stretch they decide, seconds
    bool untilEnd = false;      // they hold the end mark: nothing after them is drafted
};
TDraftFill FitDraftsBesideMarks(const TDraftMarks& drafts, const TGridRows& rows);
// What the draft did, for the status line: "Draft: 212 marks to review; ..." with what was kept.
QString DraftFillText(const TDraftFill& fill, int rowsKept);

// The order drafts are reviewed in: least certain first, or as they follow in time.
enum class TDraftOrder { LeastCertain, Time };
// Where the review stands: the draft last gone to, by its confidence and its start, which stay
// known after it was accepted or deleted.
struct TDraftPlace {
    double confidence = 0;
    double start = 0;
};
// The draft (index) that follows place in order (forward) or comes before it; the first or the
// last one without a place; -1 when there is none.
int NextDraft(const TDraftMarks& drafts, TDraftOrder order, const std::optional<TDraftPlace>& place,
              bool forward);

// One change of the marks: the rows and the drafts it took out and put in, enough to take it
// back and make it again (every review step is one such change).
struct TDraftsChange {
    int at = 0;
    TDraftMarks removed;
    TDraftMarks inserted;
};
struct TMarksStep {
    TGridRowsChange rows;
    TDraftsChange drafts;
    bool IsEmpty() const {
        return rows.removed.empty() && rows.inserted.empty() && drafts.removed.empty() &&
               drafts.inserted.empty();
    }
};
TDraftsChange DiffDrafts(const TDraftMarks& before, const TDraftMarks& after);
void ApplyDraftsChange(TDraftMarks& drafts, const TDraftsChange& change, bool forward);

// The drafts still to review are kept beside the analysis file, in a file of their own, so that a
// review can go on another day while the analysis file holds only checked marks:
// "<analysis file>.drafts".
QString DraftsFileName(const QString& analysisFile);
// The drafts file: UTF-8 text, lines ended by LF. The first line names it and its version
// ("Drafted marks to review, version 1"), the second the columns; then one drafted mark a line,
// earliest first: the three cells as the analysis file holds them, then the confidence (with a
// point, three decimals), separated by tabs.
QByteArray DraftsFileBytes(const TDraftMarks& drafts);
// The drafts of a drafts file, the cells' decimal separators repaired for this computer; false
// with the reason (not a drafts file, another version, a line that is no drafted mark).
bool ParseDraftsFile(const QByteArray& bytes, QChar decimalSeparator, TDraftMarks& drafts,
                     QString& error);

} // namespace analyser
