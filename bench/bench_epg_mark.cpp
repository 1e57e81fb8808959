// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts of the marks. Drafting a day of one channel (24 hour files, read, described, classified
// twice, decoded and placed) against the yardstick of reading those hour files into memory: about
// a second is the aim. Learning from 100 insect-hours (25 generated insects of 4 hours: reading
// them, describing every second, learning both looks) against reading their hour files: within a
// minute is the aim.

#include "EpgMarkDrafting.h"
#include "EpgSynthFiles.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A set of generated insects in a folder made once per program; empty when it cannot be written.
QString WriteSet(QTemporaryDir& dir, int insects, double hours, uint64_t seed) {
    TEpgSynthSet set;
    set.insects = insects;
    set.hours = hours;
    set.seed = seed;
    std::vector<TEpgSynthInsectFiles> written;
    QString error;
    if (WriteEpgSynthSet(dir.path(), set, written, error) != TEpgSynthWrite::Written)
        return QString();
    return dir.path();
}

std::vector<TEpgMarkPrepared> Prepare(const QString& folder) {
    TEpgMarkSearch search;
    QString error;
    if (!FindEpgMarkExamples({folder}, search, error)) return {};
    const TEpgMarkLabelSets sets;
    return PrepareEpgMarkExamples(search.found, sets, false, {});
}

std::vector<const TEpgMarkPrepared*> Pointers(const std::vector<TEpgMarkPrepared>& prepared) {
    std::vector<const TEpgMarkPrepared*> p;
    for (const TEpgMarkPrepared& e : prepared)
        p.push_back(&e);
    return p;
}

// The insects a model learns from: 10 of 2 hours.
const QString& LearnFolder() {
    static QTemporaryDir dir;
    static const QString folder = WriteSet(dir, 10, 2, 21);
    return folder;
}

// A model learned from them. It is made by each run rather than kept in a static: the classifier
// library's own statics may be gone by the time a static model would let go of its trees.
bool Learn(TEpgMarkModel& model) {
    const std::vector<TEpgMarkPrepared> prepared = Prepare(LearnFolder());
    QString error;
    return !prepared.empty() &&
           TrainEpgMarkModel(Pointers(prepared), TEpgMarkTrainSettings(), model, {}, error);
}

// The hour files of one insect's day.
const std::vector<QString>& Day() {
    static QTemporaryDir dir;
    static const std::vector<QString> hours = [] {
        const QString folder = WriteSet(dir, 1, 24, 22);
        return folder.isEmpty() ? std::vector<QString>()
                                : EpgMarkHoursOf(folder + "/synth01-ch1.D01");
    }();
    return hours;
}

void BM_Draft_Ours(benchmark::State& state) {
    TEpgMarkModel model;
    if (Day().size() != 24 || !Learn(model)) {
        state.SkipWithError("cannot write the recordings or learn from them");
        return;
    }
    size_t marks = 0;
    for (auto _ : state) {
        TEpgMarkSignal signal;
        TEpgMarkDraft draft;
        QString error;
        if (!ReadEpgMarkSignal(Day(), signal, error) || !DraftEpgMarks(model, signal, draft, error))
            state.SkipWithError(qPrintable(error));
        marks = draft.marks.size();
    }
    state.counters["marks"] = double(marks);
}
BENCHMARK(BM_Draft_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Draft_Yardstick(benchmark::State& state) {
    for (auto _ : state) {
        TEpgMarkSignal signal;
        QString error;
        if (!ReadEpgMarkSignal(Day(), signal, error)) state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(signal.samples.data());
    }
}
BENCHMARK(BM_Draft_Yardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

// 25 insects of 4 hours.
const QString& HundredHours() {
    static QTemporaryDir dir;
    static const QString folder = WriteSet(dir, 25, 4, 23);
    return folder;
}

void BM_Train_Ours(benchmark::State& state) {
    if (HundredHours().isEmpty()) {
        state.SkipWithError("cannot write the recordings");
        return;
    }
    for (auto _ : state) {
        const std::vector<TEpgMarkPrepared> prepared = Prepare(HundredHours());
        TEpgMarkModel model;
        QString error;
        if (prepared.size() != 25 ||
            !TrainEpgMarkModel(Pointers(prepared), TEpgMarkTrainSettings(), model, {}, error))
            state.SkipWithError("learning failed");
    }
}
BENCHMARK(BM_Train_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Train_Yardstick(benchmark::State& state) {
    TEpgMarkSearch search;
    QString error;
    if (HundredHours().isEmpty() || !FindEpgMarkExamples({HundredHours()}, search, error)) {
        state.SkipWithError("cannot write the recordings");
        return;
    }
    for (auto _ : state)
        for (const TEpgMarkExample& e : search.found) {
            TEpgMarkSignal signal;
            if (!ReadEpgMarkSignal(e.hours, signal, error)) state.SkipWithError(qPrintable(error));
            benchmark::DoNotOptimize(signal.samples.data());
        }
}
BENCHMARK(BM_Train_Yardstick)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
