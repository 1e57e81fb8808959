// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Learning a model from marked recordings, drafting a recording's marks with it, and scoring
// drafts against marks: the work behind every epgmark command, in functions that report through
// hooks, so that the command line, a window and the tests share them.

#include "AnalysisFile.h"
#include "EpgMarkData.h"
#include "EpgMarkDecode.h"
#include "EpgMarkFeatures.h"
#include "EpgMarkModel.h"
#include "EpgMarkScore.h"
#include "EpgMarkSignal.h"

#include <QString>
#include <functional>
#include <vector>

struct TEpgMarkHooks {
    // A line for the person waiting: which file was used, which was passed over and why.
    std::function<void(const QString&)> note;
    // How far the work is (done of total), with what it is doing; called from the calling thread
    // only, often.
    std::function<void(const QString& what, int64_t done, int64_t total)> progress;
    // Asked after every round of learning and between folds: true stops the work, which then
    // fails with "stopped".
    std::function<bool()> cancelled;
};

// A marked recording ready to learn from or to be drafted and scored: its frames and its marks.
struct TEpgMarkPrepared {
    QString file; // the analysis file
    double rate = 0;
    TEpgMarkFrames frames; // the clean signal is dropped when only learning needs it
    TEpgMarkSpans marks;
};
// Reads a marked recording and describes its frames; false with the reason (the marks, the hours,
// a recording shorter than one window).
bool PrepareEpgMarkExample(const TEpgMarkExample& example, const TEpgMarkLabelSets& sets,
                           bool keepSignal, TEpgMarkPrepared& prepared, QString& error);
// Prepares every example on the cores there are. Those that fail are noted ("path: why") and
// left out; so are those recorded at another rate than the first one kept (a model has one rate).
std::vector<TEpgMarkPrepared> PrepareEpgMarkExamples(const std::vector<TEpgMarkExample>& examples,
                                                     const TEpgMarkLabelSets& sets, bool keepSignal,
                                                     const TEpgMarkHooks& hooks);

// Learns a model from prepared recordings (at least one, all at one rate). False with the reason
// when there is nothing to learn from (no marked frames, a single waveform).
bool TrainEpgMarkModel(const std::vector<const TEpgMarkPrepared*>& examples,
                       const TEpgMarkTrainSettings& settings, TEpgMarkModel& model,
                       const TEpgMarkHooks& hooks, QString& error);

// Whether a recording can be drafted at all: long enough for one window, and at the model's rate
// (modelRate 0: any rate). False with the reason.
bool CheckEpgMarkRecording(const TEpgMarkSignal& signal, double modelRate, QString& error);

// The draft of a recording described by its frames.
bool DraftEpgMarkFrames(const TEpgMarkModel& model, const TEpgMarkFrames& frames,
                        TEpgMarkDraft& draft, QString& error);
// Reads nothing: the signal is given whole.
bool DraftEpgMarks(const TEpgMarkModel& model, const TEpgMarkSignal& signal, TEpgMarkDraft& draft,
                   QString& error);

// The draft as the analysis file's rows (earliest first, each mark's start, code and level, the
// end mark last), and as stretches for scoring.
TGridRows EpgMarkDraftRows(const TEpgMarkDraft& draft, const TEpgMarkWaves& waves);
TEpgMarkSpans EpgMarkDraftSpans(const TEpgMarkDraft& draft, const TEpgMarkWaves& waves);

// Drafts every prepared recording with the model and scores it against its marks.
bool EvaluateEpgMarkModel(const TEpgMarkModel& model,
                          const std::vector<const TEpgMarkPrepared*>& examples,
                          TEpgMarkScore& score, const TEpgMarkHooks& hooks, QString& error);

// Folds by insect (each recording is one insect): every recording is drafted by a model that
// learned from the others' folds only.
bool CrossValidateEpgMarks(const std::vector<TEpgMarkPrepared>& examples, int folds,
                           const TEpgMarkTrainSettings& settings, TEpgMarkScore& score,
                           const TEpgMarkHooks& hooks, QString& error);

// One recording to draft, and what became of it.
struct TEpgMarkDraftJob {
    std::vector<QString> hours; // in: element h - 1 is hour h's file, or empty
    TEpgMarkDraft draft;        // out
    QString error;              // out: empty when drafted
};
// Drafts each recording with the model (null: by the rules of the levels alone), the recordings
// shared out over the cores.
void DraftEpgMarkRecordings(const TEpgMarkModel* model, std::vector<TEpgMarkDraftJob>& jobs,
                            const TEpgMarkHooks& hooks);
