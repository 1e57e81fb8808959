// SPDX-License-Identifier: GPL-3.0-or-later
// The overview of a whole recording: 24 hour files at 100 Hz (8.64 million samples).
//
// Build: the min/max pyramid of the 24 hours, against reading the same files block by block
// with the same reader and doing nothing with the samples (the files stay in the page cache
// after the first run, so both measure the warm case). The pyramid's memory against the
// samples' 4 bytes each is the counter memory_fraction.
//
// Envelope: 1600 columns at three zooms (the whole day, one hour, one minute), against the
// plainest pass over the same pyramid values: the level's buckets of that stretch laid out in
// one flat array, and the smallest and largest of each column's share of them. What the
// envelope does beyond that pass (hours, gaps, widening to whole buckets) is the ratio.

#include "BenchOverview.h"
#include "HourFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace benchoverview;

void BM_Build_Ours(benchmark::State& state) {
    const std::vector<QString>& files = DayFiles();
    double fraction = 0;
    for (auto _ : state) {
        TOverviewBuildControl control;
        const TRecordingOverview o = TRecordingOverview::Build(files, kRate, control);
        fraction = double(o.MemoryBytes()) / double(o.SampleCount() * 4);
        benchmark::DoNotOptimize(o.HourCount());
    }
    state.counters["memory_fraction"] = fraction;
    state.SetItemsProcessed(state.iterations() * int64_t(kHours) * kBenchHourSamples);
}
BENCHMARK(BM_Build_Ours)->Unit(benchmark::kMillisecond);

void BM_Build_Read(benchmark::State& state) {
    const std::vector<QString>& files = DayFiles();
    for (auto _ : state) {
        int64_t n = 0;
        for (const QString& f : files) {
            THourFileBlocks blocks(f, nullptr);
            const char* p = nullptr;
            for (int64_t count; (count = blocks.Next(p)) > 0;) {
                benchmark::DoNotOptimize(p);
                n += count;
            }
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kHours) * kBenchHourSamples);
}
BENCHMARK(BM_Build_Read)->Unit(benchmark::kMillisecond);

void BM_Envelope_Ours(benchmark::State& state) {
    const TRecordingOverview& o = *Day();
    const Zoom z = ZoomOf(state.range(0));
    std::vector<TOverviewColumn> out;
    for (auto _ : state) {
        o.Envelope(z.t0, z.t1, kColumns, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Envelope_Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Envelope_MinMax(benchmark::State& state) {
    const std::vector<TMinMax> flat = FlatBuckets(ZoomOf(state.range(0)));
    std::vector<TOverviewColumn> out(kColumns);
    for (auto _ : state) {
        MinMaxPass(flat, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Envelope_MinMax)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
