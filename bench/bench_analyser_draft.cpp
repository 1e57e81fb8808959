// SPDX-License-Identifier: GPL-3.0-or-later
// Drafting a day of one channel from the analyser's window: the draft runs on a worker thread and
// the window's event loop must never stall for long meanwhile.
//   DraftDay_Ours        Draft marks... in the window until the drafts are in the document; the
//                        counter longest_stall_ms is the longest the window's event loop went
//                        without serving a 5 ms timer while the worker drafted
//   DraftDay_Yardstick   the same draft made directly on the calling thread, no window

#include "AnalyserMain.h"
#include "DraftMarks.h"
#include "DraftReview.h"
#include "EpgSynthFiles.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace analyser;

namespace {

// A generated insect of 24 hours; window settings go to the same folder.
const QString& DayHour1() {
    static QTemporaryDir dir;
    static const QString hour = [] {
        SetProgramFolderOverride(dir.path());
        TEpgSynthSet set;
        set.hours = 24;
        set.seed = 3;
        std::vector<TEpgSynthInsectFiles> files;
        QString error;
        if (WriteEpgSynthSet(dir.path(), set, files, error) != TEpgSynthWrite::Written)
            std::abort();
        // Unmarked: the true marks would fill the grid and leave nothing to draft.
        QFile::remove(files.at(0).analysisFile);
        return files.at(0).hourFiles.at(0);
    }();
    return hour;
}

void BM_DraftDayYardstick(benchmark::State& state) {
    const QString& hour = DayHour1();
    for (auto _ : state) {
        TDraftMarks drafts;
        QString error;
        if (!DraftRecordingMarks(hour, nullptr, {}, drafts, error)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(drafts.data());
    }
}
BENCHMARK(BM_DraftDayYardstick)
    ->Name("BM_DraftDay_Yardstick")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DraftDayInWindow(benchmark::State& state) {
    const QString& hour = DayHour1();
    TfrmMain w(true);
    w.resize(1600, 1000);
    w.show();
    if (!w.OpenHourFile(hour)) state.SkipWithError("hour not opened");
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        if (!w.Drafts()->miDraftMarksClick()) state.SkipWithError("drafting did not start");
        since.start();
        tick.start();
        while (w.Drafts()->Drafting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        tick.stop();
        if (!w.Document().HasDrafts()) state.SkipWithError("nothing drafted");
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_DraftDayInWindow)
    ->Name("BM_DraftDay_Ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
