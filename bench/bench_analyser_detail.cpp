// SPDX-License-Identifier: GPL-3.0-or-later
// Smooth, Filter and Spectrum as the user runs them on the detail frame of a loaded hour: the
// frame's samples read out of the loaded hour, processed, and shown (the processed series, the
// spectrum's window). A frame of 100 s at 100 Hz is the longest the frame buttons give.

#include "AnalyserMain.h"
#include "BenchHourFile.h"
#include "DetailPanel.h"
#include "FrmFilter.h"
#include "Inspect.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace analyser;

namespace {

TfrmMain& LoadedWindow() {
    static TfrmMain* w = [] {
        auto* m = new TfrmMain(true);
        m->OpenHour(BenchHourFile(), 1);
        m->DetailPanel()->SetFrame(100, 600);
        return m;
    }();
    return *w;
}

void BM_DetailSmooth(benchmark::State& state) {
    TfrmMain& w = LoadedWindow();
    for (auto _ : state) {
        w.DetailPanel()->miSmoothClick(); // the smoothed frame
        w.DetailPanel()->miSmoothClick(); // and back to the raw one
    }
}
BENCHMARK(BM_DetailSmooth)->Unit(benchmark::kMicrosecond);

void BM_DetailFilter(benchmark::State& state) {
    TfrmMain& w = LoadedWindow();
    for (auto _ : state) {
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<TfrmFilter*>(QApplication::activeModalWidget()))
                d->bnOK->click();
        });
        w.DetailPanel()->miFilterClick();
        w.DetailPanel()->miFilterClick(); // back to the raw frame
    }
}
BENCHMARK(BM_DetailFilter)->Unit(benchmark::kMicrosecond);

void BM_DetailSpectrum(benchmark::State& state) {
    TfrmMain& w = LoadedWindow();
    for (auto _ : state) {
        w.DetailPanel()->ShowSpectrum(false);
        state.PauseTiming();
        qDeleteAll(w.findChildren<TfrmInspect*>());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DetailSpectrum)->Unit(benchmark::kMicrosecond);

} // namespace
