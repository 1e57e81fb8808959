// SPDX-License-Identifier: GPL-3.0-or-later
// Making one insect-hour of a marked recording (360000 samples at 100 Hz, artefacts and all),
// which tests and benchmarks of the drafts make by the dozen. Yardstick: reading that hour back
// from its hour file, the least any reader of a recording pays for it.

#include "EpgSynth.h"
#include "HourFile.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int64_t kHour = 360000;

const QString& HourFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("synth01-ch1.D01");
        TEpgSynth synth(1, 0);
        std::vector<float> v(kHour);
        synth.Generate(v.data(), kHour);
        QByteArray samples(qsizetype(v.size() * 4), Qt::Uninitialized);
        qToLittleEndian<float>(v.data(), qsizetype(v.size()), samples.data());
        WriteHeader(p, {"ZOR: 01-01-2024 09:00:00/rec.time= 1.00/smpl.frq= 100.000Hz"});
        QFile f(p);
        if (f.open(QIODevice::Append)) f.write(samples);
        return p;
    }();
    return path;
}

void BM_Ours(benchmark::State& state) {
    std::vector<float> v(kHour);
    int insect = 0;
    for (auto _ : state) {
        TEpgSynth synth(1, insect++);
        synth.Generate(v.data(), kHour);
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(synth.Marks().size());
    }
    state.SetItemsProcessed(state.iterations() * kHour);
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);

void BM_Yardstick(benchmark::State& state) {
    const QString& path = HourFile();
    std::vector<float> v(kHour);
    for (auto _ : state) {
        THourFileBlocks blocks(path, nullptr);
        int64_t at = 0;
        const char* samples = nullptr;
        for (int64_t n; (n = blocks.Next(samples)) > 0; at += n)
            qFromLittleEndian<float>(samples, n, v.data() + at);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kHour);
}
BENCHMARK(BM_Yardstick)->Unit(benchmark::kMillisecond);

} // namespace
