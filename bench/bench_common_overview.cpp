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

#include "BenchHourFile.h"
#include "HourFile.h"
#include "RecordingOverview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kHours = 24;
constexpr int kWidth = 1600;
constexpr double kRate = 100.0;

const std::vector<QString>& DayFiles() {
    static const std::vector<QString> files = [] {
        std::vector<QString> f;
        for (int h = 1; h <= kHours; ++h) {
            const QString p =
                BenchFolder().filePath(QStringLiteral("day-ch1.D%1").arg(h, 2, 10, QChar('0')));
            if (!QFile::exists(p) && !QFile::copy(BenchHourFile(), p)) std::abort();
            f.push_back(p);
        }
        return f;
    }();
    return files;
}

const TRecordingOverview& Day() {
    static const TRecordingOverview o = [] {
        TOverviewBuildControl control;
        return TRecordingOverview::Build(DayFiles(), kRate, control);
    }();
    return o;
}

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

// The zooms, by argument: 0 the whole day, 1 hour 13, 2 one minute inside hour 13.
struct Zoom {
    double t0, t1;
};
Zoom ZoomOf(int64_t arg) {
    const double h13 = 12 * 3600.0;
    const Zoom zooms[] = {{0, kHours * 3600.0}, {h13, h13 + 3600}, {h13 + 1800, h13 + 1860}};
    return zooms[arg];
}

void BM_Envelope_Ours(benchmark::State& state) {
    const TRecordingOverview& o = Day();
    const Zoom z = ZoomOf(state.range(0));
    std::vector<TOverviewColumn> out;
    for (auto _ : state) {
        o.Envelope(z.t0, z.t1, kWidth, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Envelope_Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Envelope_MinMax(benchmark::State& state) {
    const TRecordingOverview& o = Day();
    const Zoom z = ZoomOf(state.range(0));
    const int level = o.LevelForColumn((z.t1 - z.t0) / kWidth);
    const int64_t bucket = TRecordingOverview::BucketSamples(level);
    // The level's buckets of the stretch, end to end.
    std::vector<TMinMax> flat;
    for (int h = 1; h <= o.HourCount(); ++h) {
        const double hs = (h - 1) * 3600.0;
        if (hs + 3600 <= z.t0 || hs >= z.t1) continue;
        const std::vector<TMinMax>& b = o.Hour(h).levels[size_t(level)];
        const auto k0 = size_t(std::max(0.0, (z.t0 - hs) * kRate / double(bucket)));
        const auto k1 = std::min(b.size(), size_t((z.t1 - hs) * kRate / double(bucket)) + 1);
        flat.insert(flat.end(), b.begin() + std::ptrdiff_t(k0), b.begin() + std::ptrdiff_t(k1));
    }
    const auto n = int64_t(flat.size());
    std::vector<TOverviewColumn> out(kWidth);
    for (auto _ : state) {
        for (int c = 0; c < kWidth; ++c) {
            const int64_t k0 = c * n / kWidth;
            const int64_t k1 = std::max(k0 + 1, (c + 1) * n / kWidth);
            float lo = flat[size_t(k0)].lo, hi = flat[size_t(k0)].hi;
            for (int64_t k = k0 + 1; k < k1; ++k) {
                lo = std::min(lo, flat[size_t(k)].lo);
                hi = std::max(hi, flat[size_t(k)].hi);
            }
            out[size_t(c)] = {lo, hi, false};
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Envelope_MinMax)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
