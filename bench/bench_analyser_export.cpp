// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting one hour of 360000 samples as text: the whole command for one file (reading the hour
// file, formatting every line, writing the file aside and renaming it over the old one), against
// the yardstick of formatting the same times and values with snprintf into memory, with neither
// reading nor writing. The ratio should stay below 1.5.

#include "AsciiExport.h"
#include "BenchHourFile.h"
#include "HourLoading.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace analyser;

namespace {

constexpr int kSamples = kBenchHourSamples;

const QString& HourFile() {
    return BenchHourFile();
}

void BM_ExportHour(benchmark::State& state) {
    const QString& in = HourFile();
    const QString out = AsciiFileName(in, 1);
    for (auto _ : state)
        ExportHourAsText(in, out, 1, 100.0);
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["bytes"] = double(QFile(out).size());
}
BENCHMARK(BM_ExportHour)->Name("BM_ExportHour_Ours")->Unit(benchmark::kMillisecond);

void BM_SnprintfLines(benchmark::State& state) {
    const THourData d = ReadHourFile(HourFile(), 1, 100.0, nullptr);
    for (auto _ : state) {
        std::vector<char> text(size_t(kSamples) * 48);
        char* p = text.data();
        for (int i = 0; i < kSamples; ++i)
            p += std::snprintf(p, 48, "%.3f;%.15g\r\n", d.times[size_t(i)], d.values[size_t(i)]);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SnprintfLines)->Name("BM_ExportHour_Yardstick")->Unit(benchmark::kMillisecond);

} // namespace
