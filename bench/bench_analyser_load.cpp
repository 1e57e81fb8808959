// SPDX-License-Identifier: GPL-3.0-or-later
// Loading an hour file of 360000 samples into the analyser's main window until it is shown, and
// repainting the hour chart that holds it at 1600 pixels width.
//   LoadHour        the whole load in the window: progress per block, checks, both charts handed
//                   the samples, and the window drawn with the new hour
//   LoadHourData    the loader's data path alone: reader into the document's points, checks, the
//                   chart's container lent them
//   ReadHourArrays  the reader into two plain arrays (what export and tests use)
// Yardstick for all three: reading the same file's bytes and turning them into doubles in a plain
// loop, the least any loader has to do. The repaint has no yardstick outside the chart library;
// its figure stands on its own (it should stay below 10 ms).

#include "AnalyserMain.h"
#include "BenchHourFile.h"
#include "ChartStore.h"
#include "HourLoading.h"
#include "HourPanel.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace analyser;

namespace {

constexpr int kSamples = kBenchHourSamples;

// The hour file; window placement goes to the same temporary folder.
const QString& HourFile() {
    SetProgramFolderOverride(BenchFolder().path());
    return BenchHourFile();
}

constexpr int kWidth = 1600;

TfrmMain& Window() {
    static TfrmMain* w = [] {
        HourFile();
        auto* m = new TfrmMain(true);
        m->resize(kWidth, 1000);
        m->show();
        QCoreApplication::processEvents();
        return m;
    }();
    return *w;
}

void BM_ReadBytesToDoubles(benchmark::State& state) {
    const QString& path = HourFile();
    for (auto _ : state) {
        // A fresh array each time, as every load makes one.
        std::vector<double> values(kSamples);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) std::abort();
        const QByteArray bytes = f.readAll();
        const int64_t header = bytes.size() - int64_t(kSamples) * 4;
        const char* p = bytes.constData() + header;
        for (int i = 0; i < kSamples; ++i, p += 4) {
            float v;
            std::memcpy(&v, p, 4);
            values[size_t(i)] = v;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
// One yardstick for the three figures of loading.
BENCHMARK(BM_ReadBytesToDoubles)->Name("BM_LoadHour_Yardstick")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytesToDoubles)->Name("BM_LoadHourData_Yardstick")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytesToDoubles)
    ->Name("BM_ReadHourArrays_Yardstick")
    ->Unit(benchmark::kMillisecond);

// The reader alone: header, blocks of 64000 bytes, accumulated times.
void BM_ReadHourFile(benchmark::State& state) {
    const QString& path = HourFile();
    for (auto _ : state) {
        THourData d = ReadHourFile(path, 1, 100.0, nullptr, [](int64_t, int64_t) {});
        benchmark::DoNotOptimize(d.values.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ReadHourFile)->Name("BM_ReadHourArrays_Ours")->Unit(benchmark::kMillisecond);

// The loader's data path without the window: the reader straight into the document's block of
// points, the length and value checks, and a chart's data container lent the block.

void BM_LoadIntoChartData(benchmark::State& state) {
    const QString& path = HourFile();
    TBorrowedPoints container;
    for (auto _ : state) {
        auto series = std::make_shared<THourSeries>();
        THourInfo info =
            ReadHourFileInto(path, 1, 100.0, nullptr, *series, [](int64_t, int64_t) {});
        KeepSamples(*series, info, CheckHourLength(info.n, 100.0).keep);
        if (info.firstBad >= 0)
            benchmark::DoNotOptimize(ReplaceBadValues(*series, info.n, info.firstBad));
        container.Borrow(std::move(series));
        benchmark::DoNotOptimize(container.size());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_LoadIntoChartData)->Name("BM_LoadHourData_Ours")->Unit(benchmark::kMillisecond);

// The whole load as the user sees it: progress shown per block, checks, both charts handed the
// samples, the frame placed, and the window drawn once more with the new hour.
void BM_LoadHourUntilShown(benchmark::State& state) {
    TfrmMain& w = Window();
    const QString& path = HourFile();
    for (auto _ : state) {
        w.LoadHourFile(path, 1);
        QCoreApplication::processEvents(); // the queued repaints of both charts
    }
    if (w.Document().SampleCount() != kSamples) state.SkipWithError("hour not loaded");
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_LoadHourUntilShown)->Name("BM_LoadHour_Ours")->Unit(benchmark::kMillisecond);

void BM_HourChartRepaint(benchmark::State& state) {
    TfrmMain& w = Window();
    w.LoadHourFile(HourFile(), 1);
    QCoreApplication::processEvents();
    if (w.HourPanel()->Chart()->width() < kWidth - 40)
        state.SkipWithError("hour chart narrower than planned");
    for (auto _ : state)
        w.HourPanel()->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width_px"] = w.HourPanel()->Chart()->width();
}
BENCHMARK(BM_HourChartRepaint)->Name("BM_HourChartRepaint_Ours")->Unit(benchmark::kMillisecond);

} // namespace
