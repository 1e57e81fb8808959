// SPDX-License-Identifier: GPL-3.0-or-later
// A whole experiment through epgvars: 10,000 analysis files of 500 marks each, saved as the
// analyser saves them (UTF-16 with a byte order mark), into one CSV file, against the yardstick of
// finding the same files and reading them into memory. Reading the files is what cannot be helped;
// parsing and computing should stay small beside it: the ratio should stay at or below 2.
// Hour by hour (--hourly discrete) on 2,000 recordings of 8 hours each, every variable is
// computed eight times per insect: that ratio should stay at or below 3. Beside it, the hours
// against the same recordings taken whole.

#include "AnalysisFile.h"
#include "EpgVarsCommand.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kMarks = 500;

// An aphid's day as the default label set codes it: np, C with a pd, E1, E2, C, G, C, F ... and
// the end mark, never the same waveform twice in a row. Durations vary so that some E2 are
// sustained and some probes short.
// scale stretches the durations: 0.83 gives about 58 hours, 0.105 about 8.
TGridRows Insect(int seed, double scale = 0.83) {
    static const int cycle[] = {1, 2, 8, 2, 4, 5, 2, 7, 2, 6, 2, 3, 2, 4, 5};
    TGridRows rows;
    double t = 0;
    for (int i = 0; i < kMarks - 1; ++i) {
        rows.push_back(MarkRow(cycle[i % 15], t, -0.05));
        t += 5 + ((i * 7919 + seed * 104729) % 997) * scale;
    }
    rows.push_back(EndMarkRow(t));
    return rows;
}

// files analysis files of insects with durations stretched by scale, in a folder made once.
QString WriteFolder(QTemporaryDir& dir, int files, double scale) {
    for (int f = 0; f < files; ++f) {
        QFile out(dir.filePath(QStringLiteral("plant%1-ch%2_.ANA").arg(f / 8).arg(f % 8 + 1)));
        if (!out.open(QIODevice::WriteOnly) || out.write(AnalysisFileBytes(Insect(f, scale))) < 0)
            return QString();
    }
    // Flushed to the disk now rather than while the figures are taken, where the system's
    // writing would take a core from the two threads of the run.
    ::sync();
    return dir.path();
}

const QString& Folder() {
    static QTemporaryDir dir;
    static const QString path = WriteFolder(dir, kFiles, 0.83); // 200 MB
    return path;
}

constexpr int kEightHourFiles = 2000;
const QString& EightHourFolder() {
    static QTemporaryDir dir;
    static const QString path = WriteFolder(dir, kEightHourFiles, 0.105);
    return path;
}

void RunEpgVarsBench(benchmark::State& state, const QString& folder, const QStringList& options,
                     int files) {
    if (folder.isEmpty()) {
        state.SkipWithError("cannot write the analysis files");
        return;
    }
    QTemporaryDir outDir;
    const QString out = outDir.filePath("vars.csv");
    TEpgVarsIo io;
    io.out = [](const QByteArray&) { return true; };
    io.err = [](const QString&) {};
    for (auto _ : state)
        if (RunEpgVars(options + QStringList{"-o", out, folder}, io) != evxOk)
            state.SkipWithError("epgvars failed");
    state.SetItemsProcessed(state.iterations() * files);
    state.counters["csv_bytes"] = double(QFile(out).size());
}

void ReadFilesBench(benchmark::State& state, const QString& folder, int files) {
    for (auto _ : state) {
        qint64 bytes = 0;
        QDirIterator it(folder, {QStringLiteral("*.ana")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) bytes += f.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * files);
}

void BM_Ours(benchmark::State& state) {
    RunEpgVarsBench(state, Folder(), {}, kFiles);
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadFiles(benchmark::State& state) {
    ReadFilesBench(state, Folder(), kFiles);
}
BENCHMARK(BM_ReadFiles)->Name("BM_Yardstick")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Hourly_Ours(benchmark::State& state) {
    RunEpgVarsBench(state, EightHourFolder(), {"--hourly", "discrete"}, kEightHourFiles);
}
BENCHMARK(BM_Hourly_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Hourly_ReadFiles(benchmark::State& state) {
    ReadFilesBench(state, EightHourFolder(), kEightHourFiles);
}
BENCHMARK(BM_Hourly_ReadFiles)
    ->Name("BM_Hourly_Yardstick")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same recordings as one window each: what the hours cost beyond the whole recording's
// variables.
void BM_Hourly_WholeWindow(benchmark::State& state) {
    RunEpgVarsBench(state, EightHourFolder(), {}, kEightHourFiles);
}
BENCHMARK(BM_Hourly_WholeWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
