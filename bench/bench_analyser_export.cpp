// Exporting one hour of 360000 samples as text: the whole command for one file (reading the hour
// file, formatting every line, writing the file aside and renaming it over the old one), against
// the yardstick of formatting the same times and values with snprintf into memory, with neither
// reading nor writing. The ratio should stay below 1.5.

#include "AsciiExport.h"
#include "HourLoading.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSamples = 360000;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// An hour file at 100 Hz with values of every magnitude an amplifier gives.
const QString& HourFile() {
    static const QString path = [] {
        const QString p = Folder().filePath("bench-ch1.D01");
        QByteArray bytes("ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz\r\n"
                         "bench\r\n\r\n");
        const qsizetype header = bytes.size();
        bytes.resize(header + qsizetype(kSamples) * 4);
        uint32_t seed = 12345;
        for (int i = 0; i < kSamples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = i * 0.01;
            const float v =
                float(2 * std::sin(t * 0.05) + 0.5 * std::sin(t * 7) + (seed >> 8) * 1e-7);
            qToLittleEndian(v, bytes.data() + header + i * 4);
        }
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
        return p;
    }();
    return path;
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
