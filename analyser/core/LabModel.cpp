// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabModel.h"
#include "EpgMarkDrafting.h"

#include <algorithm>

namespace analyser {

// Runs in order: find the marked recordings, prepare them, cross-validate when there are at least
// two, then train one model on all of them. A request to stop is checked between stages and also
// passed into each stage, so a stage can end early; any false return after a stop comes back with
// an empty error.
bool LearnLabModel(const QStringList& folders, const TEpgMarkLabelSets& sets,
                   const TLabLearningHooks& hooks, TLabLearning& learned, QString& error) {
    error.clear();
    // Reads false when no cancelled hook was given, so learning then always runs to the end.
    auto stop = [&] { return hooks.cancelled && hooks.cancelled(); };
    TEpgMarkHooks work;
    // Every stage's notes pile up in learned.notes after the skipped recordings listed by the
    // search.
    work.note = [&](const QString& line) { learned.notes << line; };
    work.progress = hooks.progress;
    // Learning stops within a round of the request, not only between its stages.
    work.cancelled = hooks.cancelled;
    TEpgMarkSearch search;
    if (!FindEpgMarkExamples(folders, search, error)) return false;
    for (const QString& line : search.skipped)
        learned.notes << QStringLiteral("skipped ") + line;
    if (search.found.empty()) {
        error = QStringLiteral("no marked recordings in %1: no analysis file with its hour files "
                               "beside it")
                    .arg(folders.join(QStringLiteral(", ")));
        return false;
    }
    if (stop()) return false;
    const std::vector<TEpgMarkPrepared> prepared =
        PrepareEpgMarkExamples(search.found, sets, true, work);
    if (prepared.empty()) {
        error = QStringLiteral("none of the %1 marked recordings could be used")
                    .arg(search.found.size());
        return false;
    }
    if (stop()) return false;
    const TEpgMarkTrainSettings settings;
    if (prepared.size() >= 2) {
        // Folds are at most 5 and never more than the recordings: 3 recordings give 3 folds, each
        // holding one out; 12 give 5.
        const int folds = std::min<int>(5, int(prepared.size()));
        TEpgMarkScore score;
        if (!CrossValidateEpgMarks(prepared, folds, settings, score, work, error)) {
            // A stage that failed because it was cancelled leaves its own reason behind; clearing
            // it lets the caller tell a stop from a failure.
            if (stop()) error.clear();
            return false;
        }
        learned.report = QStringLiteral("Cross-validated by insect, %1 folds: each recording "
                                        "drafted by a model that never saw it\n")
                             .arg(folds) +
                         EpgMarkScoreText(score);
    } else {
        learned.report = QStringLiteral("One marked recording only: nothing to cross-validate "
                                        "with, so nothing says yet how far its drafts can be "
                                        "trusted. Mark a second insect and learn again.\n");
    }
    if (stop()) return false;
    // Pointers into prepared, which outlives the training call, so the examples are handed over
    // without copying them.
    std::vector<const TEpgMarkPrepared*> all;
    for (const TEpgMarkPrepared& p : prepared)
        all.push_back(&p);
    if (!TrainEpgMarkModel(all, settings, learned.model, work, error)) {
        if (stop()) error.clear();
        return false;
    }
    // A stop that arrives during the final training still reports failure, even though
    // learned.model may already be filled.
    return !stop();
}

} // namespace analyser
