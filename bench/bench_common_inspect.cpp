// SPDX-License-Identifier: GPL-3.0-or-later
// The inspect window holding a whole hour (360000 points at 100 Hz) at 1600 pixels width.
// Yardstick: the least work any drawing of that line needs, one pass that finds the smallest and
// largest value of every pixel column. The window keeps that envelope while the view stays, so a
// repaint of the same view skips the pass; scrolling shows what a new view costs.

#include "Inspect.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPoints = 360000;
constexpr int kWidth = 1600;
constexpr double kSeconds = 3600.0;

struct Hour {
    QVector<double> keys, values;
    Hour() : keys(kPoints), values(kPoints) {
        // A slow wave with a faster ripple and a little deterministic noise, like a recording.
        uint32_t seed = 12345;
        for (int i = 0; i < kPoints; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = i * 0.01;
            keys[i] = t;
            values[i] = 2 * std::sin(t * 0.05) + 0.5 * std::sin(t * 7) + (seed >> 8) * 1e-7;
        }
    }
};

const Hour& TheHour() {
    static const Hour hour;
    return hour;
}

// Settings (window placement) go to a folder of the benchmark's own.
void UseTemporaryProgramFolder() {
    static QTemporaryDir folder;
    static const bool set = (SetProgramFolderOverride(folder.path()), true);
    (void)set;
}

QCustomPlot& SourceChart() {
    static QCustomPlot* chart = [] {
        auto* c = new QCustomPlot;
        c->addGraph()->setData(TheHour().keys, TheHour().values, true);
        return c;
    }();
    return *chart;
}

void ShowHour(TfrmInspect& w) {
    w.resize(kWidth, 900);
    w.show();
    QCoreApplication::processEvents();
    w.LoadFromChart("bench-ch1.D01", &SourceChart(), 0, true, nullptr, 0, kSeconds, false, 0, 0);
}

struct Columns {
    std::vector<double> lo, hi;
};

// Smallest and largest value per pixel column over the points of [t0, t1].
void MinMaxPerColumn(const double* keys, const double* values, int n, double t0, double t1,
                     int width, Columns& c) {
    c.lo.assign(width, HUGE_VAL);
    c.hi.assign(width, -HUGE_VAL);
    const double scale = width / (t1 - t0);
    for (int i = 0; i < n; ++i) {
        const int col = std::clamp(int((keys[i] - t0) * scale), 0, width - 1);
        c.lo[col] = std::min(c.lo[col], values[i]);
        c.hi[col] = std::max(c.hi[col], values[i]);
    }
}

void BM_InspectRepaint_Ours(benchmark::State& state) {
    UseTemporaryProgramFolder();
    TfrmInspect w;
    ShowHour(w);
    for (auto _ : state)
        w.chInspect->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["chart_px"] = w.chInspect->width();
    state.counters["points"] = w.VisiblePointCount();
}
BENCHMARK(BM_InspectRepaint_Ours)->Unit(benchmark::kMillisecond);

void BM_InspectRepaint_Yardstick(benchmark::State& state) {
    const Hour& h = TheHour();
    Columns c;
    for (auto _ : state) {
        MinMaxPerColumn(h.keys.constData(), h.values.constData(), kPoints, 0, kSeconds, kWidth, c);
        benchmark::DoNotOptimize(c.lo.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InspectRepaint_Yardstick)->Unit(benchmark::kMillisecond);

// Scrolling: every drawing shows another stretch, so nothing worked out for the view before helps.
void BM_InspectScroll_Ours(benchmark::State& state) {
    UseTemporaryProgramFolder();
    TfrmInspect w;
    ShowHour(w);
    QCPAxis* x = w.chInspect->xAxis;
    double shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 7.3 : 0;
        x->setRange(shift, kSeconds + shift);
        w.chInspect->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["chart_px"] = w.chInspect->width();
}
BENCHMARK(BM_InspectScroll_Ours)->Unit(benchmark::kMillisecond);

void BM_InspectScroll_Yardstick(benchmark::State& state) {
    const Hour& h = TheHour();
    Columns c;
    double shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 7.3 : 0;
        MinMaxPerColumn(h.keys.constData(), h.values.constData(), kPoints, shift, kSeconds + shift,
                        kWidth, c);
        benchmark::DoNotOptimize(c.lo.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InspectScroll_Yardstick)->Unit(benchmark::kMillisecond);

// Filling: copying the hour out of the source chart into the window, and its first drawing.
void BM_InspectFill_Ours(benchmark::State& state) {
    UseTemporaryProgramFolder();
    TfrmInspect w;
    ShowHour(w);
    for (auto _ : state)
        w.LoadFromChart("bench-ch1.D01", &SourceChart(), 0, true, nullptr, 0, kSeconds, false, 0,
                        0);
}
BENCHMARK(BM_InspectFill_Ours)->Unit(benchmark::kMillisecond);

// The same amount of bare work: the two arrays copied out, then the column pass.
void BM_InspectFill_Yardstick(benchmark::State& state) {
    const Hour& h = TheHour();
    Columns c;
    std::vector<double> keys, values;
    for (auto _ : state) {
        keys.assign(h.keys.begin(), h.keys.end());
        values.assign(h.values.begin(), h.values.end());
        MinMaxPerColumn(keys.data(), values.data(), kPoints, 0, kSeconds, kWidth, c);
        benchmark::DoNotOptimize(c.lo.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InspectFill_Yardstick)->Unit(benchmark::kMillisecond);

} // namespace
