// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis grid's file and rules on a long analysis: 5000 marks, far more than a 24-hour
// recording of one insect gets. Every mark sorts and checks the whole grid again, and saving and
// loading turn all rows into text and back, so these are the costs a user waits for.

#include "AnalyserMain.h"
#include "AnalysisGrid.h"
#include "ChecksPanel.h"
#include "GridController.h"
#include "Numbers.h"

#include <benchmark/benchmark.h>

using namespace analyser;

namespace {

constexpr int kRows = 5000;

const TGridRows& Rows() {
    static const TGridRows rows = [] {
        TGridRows r;
        for (int i = 0; i < kRows; ++i)
            r.push_back(MarkRow(1 + i % 12, i * 17.28, -0.25 + (i % 100) / 400.0));
        return r;
    }();
    return rows;
}

void BM_GridFileWrite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalysisFileBytes(Rows()));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridFileWrite);

void BM_GridFileRead(benchmark::State& state) {
    const QByteArray bytes = AnalysisFileBytes(Rows());
    for (auto _ : state) {
        TGridRows rows = ParseAnalysisFile(bytes);
        RepairDecimalSeparators(rows, DecimalSeparator());
        SortGridRows(rows, true);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridFileRead);

// What one more mark costs beyond the widget: the sort and the check for repeated waveforms.
void BM_GridSortAndCheck(benchmark::State& state) {
    TGridRows rows = Rows();
    for (auto _ : state) {
        SortGridRows(rows, true);
        benchmark::DoNotOptimize(GridRowsValid(rows));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridSortAndCheck);

// The grid in the window: a mark reads every row out of the table and writes them back sorted.
void BM_GridWindowMark(benchmark::State& state) {
    TGridRows rows(Rows().begin(), Rows().begin() + state.range(0));
    TfrmMain w(true);
    w.Grid()->SetGridRows(rows);
    for (auto _ : state) {
        TGridRows r = w.Grid()->GridRows();
        r.insert(r.begin(), MarkRow(1, 1.0, 0));
        SortGridRows(r, true);
        r.pop_back(); // the same length every time
        w.Grid()->SetGridRows(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridWindowMark)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

// What the mark checks and the timeline add to every change of the grid in the window: the
// rows read back, checked, listed and tinted, and the band drawn anew.
void BM_GridWindowChecksAndTimeline(benchmark::State& state) {
    TGridRows rows(Rows().begin(), Rows().begin() + state.range(0));
    SortGridRows(rows, true);
    TfrmMain w(true);
    w.Grid()->SetGridRows(rows);
    for (auto _ : state) {
        w.RunMarkChecks();
        benchmark::DoNotOptimize(w.Document().Findings().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridWindowChecksAndTimeline)->Arg(5000)->Unit(benchmark::kMillisecond);
