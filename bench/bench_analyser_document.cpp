// SPDX-License-Identifier: GPL-3.0-or-later
// Smooth, Filter and Spectrum of a 100 s detail frame of an hour at 100 Hz, through the analysis
// document with no window: the frame's samples read out of the hour's points in place (a strided
// view), then processed. The yardstick reads the same points through a virtual call per sample,
// the way the samples were lent before, and processes them alike.

#include "AnalysisDocument.h"
#include "BenchHourFile.h"
#include "FFTs.h"

#include <benchmark/benchmark.h>

using namespace analyser;

namespace {

// An hour's points as a chart keeps them: key and value side by side.
struct TPoint {
    double key, value;
};

const std::vector<TPoint>& HourPoints() {
    static const std::vector<TPoint> points = [] {
        std::vector<TPoint> p(kBenchHourSamples);
        for (int i = 0; i < kBenchHourSamples; ++i) {
            const double t = i * 0.01;
            p[size_t(i)] = {t, 2 * std::sin(t * 0.05) + 0.5 * std::sin(t * 7) +
                                   0.1 * std::sin(t * 2 * M_PI * 50)};
        }
        return p;
    }();
    return points;
}

TAnalysisDocument& Document() {
    static TAnalysisDocument* doc = [] {
        auto* d = new TAnalysisDocument;
        d->Hour().sampleRate = 100;
        const std::vector<TPoint>& p = HourPoints();
        d->LendSamples({&p[0].key, &p[0].value, 2, std::ptrdiff_t(p.size())});
        return d;
    }();
    return *doc;
}

TSampleSpan Frame() {
    return Document().SamplesWithin(600, 700);
}

// The samples behind one virtual call each.
struct TVirtualSamples {
    virtual ~TVirtualSamples() = default;
    virtual double Time(int64_t i) const = 0;
    virtual double Value(int64_t i) const = 0;
};
struct TPointSamples : TVirtualSamples {
    const std::vector<TPoint>* points;
    explicit TPointSamples(const std::vector<TPoint>* p) : points(p) {}
    double Time(int64_t i) const override { return (*points)[size_t(i)].key; }
    double Value(int64_t i) const override { return (*points)[size_t(i)].value; }
};

const TVirtualSamples* VirtualSamples() {
    static TPointSamples s(&HourPoints());
    const TVirtualSamples* p = &s;
    benchmark::DoNotOptimize(p); // no devirtualising: the caller knows only the interface
    return p;
}

TPlotVector VirtualValues(const TVirtualSamples* s, const TSampleSpan& span) {
    TPlotVector v(size_t(span.Count()));
    for (int64_t k = 0; k < span.Count(); ++k)
        v[size_t(k)] = s->Value(span.first + k);
    return v;
}

const TFilterParams kBandPass{ftBandPass, fa24dB, 5.0, 10.0};

void BM_Smooth_Ours(benchmark::State& state) {
    TAnalysisDocument& doc = Document();
    const TSampleSpan span = Frame();
    for (auto _ : state) {
        doc.Smooth(span);
        benchmark::DoNotOptimize(doc.Processed().values.data());
    }
}
BENCHMARK(BM_Smooth_Ours)->Unit(benchmark::kMicrosecond);

void BM_Smooth_VirtualCall(benchmark::State& state) {
    const TSampleSpan span = Frame();
    for (auto _ : state) {
        TPlotVector v = VirtualValues(VirtualSamples(), span);
        SmoothSignal(v, 100);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Smooth_VirtualCall)->Unit(benchmark::kMicrosecond);

void BM_Filter_Ours(benchmark::State& state) {
    TAnalysisDocument& doc = Document();
    const TSampleSpan span = Frame();
    for (auto _ : state) {
        doc.Filter(span, kBandPass);
        benchmark::DoNotOptimize(doc.Processed().values.data());
    }
}
BENCHMARK(BM_Filter_Ours)->Unit(benchmark::kMicrosecond);

void BM_Filter_VirtualCall(benchmark::State& state) {
    const TSampleSpan span = Frame();
    for (auto _ : state) {
        TPlotVector v = VirtualValues(VirtualSamples(), span);
        ApplyBandFilter(v, kBandPass, 100);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Filter_VirtualCall)->Unit(benchmark::kMicrosecond);

// The spectrum's stretch: the frame's times up to one transform's length, the 10 s it uses.
void BM_Spectrum_Ours(benchmark::State& state) {
    TAnalysisDocument& doc = Document();
    const TSampleSpan span = Frame();
    const TSeriesView& s = doc.Samples();
    for (auto _ : state) {
        std::vector<double> times(size_t(std::min<int64_t>(span.Count(), cMaxSignalPoints)));
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = s.key(span.first + int64_t(i));
        const int64_t n = SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1);
        const TPlotVector values = doc.SampleValues({span.first, span.first + n - 1});
        TSpectrum spectrum;
        RelativeSpectrum(values, 100, kDefaultMovingAverage, spectrum);
        benchmark::DoNotOptimize(spectrum.amplitude.data());
    }
}
BENCHMARK(BM_Spectrum_Ours)->Unit(benchmark::kMicrosecond);

void BM_Spectrum_VirtualCall(benchmark::State& state) {
    const TSampleSpan span = Frame();
    for (auto _ : state) {
        const TVirtualSamples* s = VirtualSamples();
        std::vector<double> times(size_t(std::min<int64_t>(span.Count(), cMaxSignalPoints)));
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = s->Time(span.first + int64_t(i));
        const int64_t n = SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1);
        const TPlotVector values = VirtualValues(s, {span.first, span.first + n - 1});
        TSpectrum spectrum;
        RelativeSpectrum(values, 100, kDefaultMovingAverage, spectrum);
        benchmark::DoNotOptimize(spectrum.amplitude.data());
    }
}
BENCHMARK(BM_Spectrum_VirtualCall)->Unit(benchmark::kMicrosecond);

} // namespace
