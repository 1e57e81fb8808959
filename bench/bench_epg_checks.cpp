// SPDX-License-Identifier: GPL-3.0-or-later
// The mark checks and the waveform timeline after one change of a long analysis: 5000 marks,
// far more than a 24-hour recording of one insect gets. Both run on every change of the grid,
// beside the grid's own sort and check of repeated waveforms (the yardstick: work the user
// already waits for on each mark).

#include "AnalysisGrid.h"
#include "EpgChecks.h"
#include "EpgTimeline.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMarks = 5000;

// Probes of C, pd with sub-phases, E1 and E2, and np between them, latest first as the grid
// shows them, ending with T.
const TGridRows& Rows() {
    static const TGridRows rows = [] {
        const int cycle[] = {1, 2, 8, 9, 10, 2, 4, 5, 2, 7};
        TGridRows r;
        for (int i = 0; i < kMarks - 1; ++i)
            r.push_back(MarkRow(cycle[i % 10], i * 5.76, 0));
        r.push_back(EndMarkRow((kMarks - 1) * 5.76));
        analyser::SortGridRows(r, true);
        return r;
    }();
    return rows;
}

const QStringList kLabels{"np", "C",  "E1e",  "E1",   "E2",   "F",
                          "G",  "pd", "II-2", "II-3", "[11]", "[12]"};

void BM_ChecksAndTimeline_Ours(benchmark::State& state) {
    const TEpgProfile profile = BuiltInEpgProfile("aphid");
    QImage band(1600, 24, QImage::Format_RGB32);
    for (auto _ : state) {
        TEpgMarks marks;
        QString error;
        EpgMarksFromGrid(Rows(), kLabels, marks, error);
        benchmark::DoNotOptimize(CheckEpgMarks(marks, profile, TEpgSequence::Aphid));
        const TEpgBand b = EpgBandFromMarks(marks, profile);
        QPainter p(&band);
        DrawEpgBand(p, QRectF(0, 0, 1600, 24), b, b.start, b.end);
    }
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_ChecksAndTimeline_Ours)->Unit(benchmark::kMillisecond);

void BM_ChecksAndTimeline_GridSortAndCheck(benchmark::State& state) {
    TGridRows rows = Rows();
    for (auto _ : state) {
        analyser::SortGridRows(rows, true);
        benchmark::DoNotOptimize(analyser::GridRowsValid(rows));
    }
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_ChecksAndTimeline_GridSortAndCheck)->Unit(benchmark::kMillisecond);

} // namespace
