// SPDX-License-Identifier: GPL-3.0-or-later
// The detail frame's operations without their windows, at the sizes a user meets at 100 Hz:
// Smooth and the band pass (two complete passes) on frames of 30 s (3001 points), 100 s (10001)
// and the 16384-point limit, and the relative spectrum of the 1002-point stretch.

#include "SignalOps.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace analyser;

namespace {

TPlotVector Frame(int n) {
    TPlotVector v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = 0.5 + 0.3 * std::sin(0.1257 * i) + 0.2 * std::sin(3.016 * i);
    return v;
}

void BM_Smooth(benchmark::State& state) {
    const TPlotVector frame = Frame(int(state.range(0)));
    for (auto _ : state) {
        TPlotVector v = frame;
        SmoothSignal(v, 100.0);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Smooth)->Arg(3001)->Arg(10001)->Arg(16384)->Unit(benchmark::kMicrosecond);

void BM_BandPass(benchmark::State& state) {
    const TPlotVector frame = Frame(int(state.range(0)));
    const TFilterParams p{ftBandPass, fa24dB, 5.0, 10.0};
    for (auto _ : state) {
        TPlotVector v = frame;
        ApplyBandFilter(v, p, 100.0);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_BandPass)->Arg(3001)->Arg(10001)->Arg(16384)->Unit(benchmark::kMicrosecond);

void BM_RelativeSpectrum(benchmark::State& state) {
    const TPlotVector stretch = Frame(1002);
    for (auto _ : state) {
        TSpectrum s;
        RelativeSpectrum(stretch, 100.0, int(state.range(0)), s);
        benchmark::DoNotOptimize(s.amplitude.data());
    }
}
BENCHMARK(BM_RelativeSpectrum)->Arg(5)->Arg(41)->Unit(benchmark::kMicrosecond);

} // namespace
