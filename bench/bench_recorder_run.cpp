// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's two hot paths. Conversion: a day of 8 channels at 100 Hz (276 MB) into 192 hour
// files, next to copying the same file with cp. The data handler: one half-second block of 8
// channels at 300 Hz through the main window (file append, display memory, strips, detail
// chart), with the resident memory it adds per recorded hour next to the display memory sized
// for it.

#include "AcquisitionSource.h"
#include "Clock.h"
#include "Conversion.h"
#include "Dialogs.h"
#include "DisplayMemory.h"
#include "HourFile.h"
#include "Options.h"
#include "Paths.h"
#include "RecorderLogs.h"
#include "RecorderMain.h"
#include "RecordingRun.h"
#include "acqclasses.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace recorder;

namespace {
const QStringList kHeader{"ZOR: 05-07-2010 14:12:54/rec.time=24.00/smpl.frq= 100.000Hz",
                          "benchmark day", ""};

// A day of 8 channels at 100 Hz, written once per process.
QString DayFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("day.aq8");
    if (QFile::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(HeaderBytes(kHeader));
    std::vector<float> piece(12800);
    const int64_t frames = int64_t(24) * 3600 * 100;
    for (int64_t k = 0; k < frames; k += 1600) {
        for (int i = 0; i < 12800; ++i)
            piece[size_t(i)] = float((k * 8 + i) % 65521) * 1e-4f;
        f.write(reinterpret_cast<const char*>(piece.data()), qint64(piece.size() * 4));
    }
    return path;
}

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_ConvertDay(benchmark::State& state) {
    const QString path = DayFile(Folder());
    for (auto _ : state) {
        const bool ok = ConvertPrimaryFile(path, 8, 100, kHeader, {});
        if (!ok) state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ConvertDay)->Name("BM_ConvertDay_Ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyDayWithCp(benchmark::State& state) {
    const QString path = DayFile(Folder());
    const std::string cmd =
        "cp '" + path.toStdString() + "' '" + Folder().filePath("copy.aq8").toStdString() + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_CopyDayWithCp)->Name("BM_ConvertDay_Cp")->Unit(benchmark::kMillisecond)->Iterations(3);

int64_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * 4096;
}

struct Clocked : ManualClock {
    Clocked() { SetClock(this); }
    ~Clocked() override { SetClock(nullptr); }
};

// A 24-hour recording of the demo source on 8 channels at 300 Hz, with the window on screen.
struct DayRun {
    QTemporaryDir program, data;
    ScopedProgramFolderOverride programInstalled{program.path()};
    ScopedDataDirectory dataInstalled{data.path()};
    ScopedScriptedDialogs dialogs;
    Clocked clock;
    std::unique_ptr<TfrmMain> w;
    DayRun() {
        w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
        w->Options.NumChan_Demo = 8;
        w->resize(1600, 1000);
        w->show();
        w->FormActivate();
        w->ChooseDevice(0, 8);
        w->BuildStrips(8);
        w->fs = 300;
        w->edFile->setText("bench");
        w->edRecTime->setText("24");
        w->edComment2->setText("benchmark");
        QApplication::processEvents();
        w->bnStartMeasClick();
        w->demoTimer->stop(); // the benchmark drives the blocks itself
    }
    void block() {
        clock.advance(500);
        w->demoTimerTimer();
    }
    ~DayRun() {
        w->bnStartMeasClick();
        w.reset();
    }
};

void BM_DataHandlerBlock8x300(benchmark::State& state) {
    DayRun run;
    if (!run.w->IsRecording()) {
        state.SkipWithError("recording did not start");
        return;
    }
    for (int i = 0; i < 20; ++i)
        run.block(); // past the first paints
    for (auto _ : state)
        run.block();
    state.counters["points_per_channel"] = double(run.w->PointsSoFar());
}
BENCHMARK(BM_DataHandlerBlock8x300)->Unit(benchmark::kMillisecond)->Iterations(2000);

// An hour of 8 channels at 300 Hz stored as fast as the blocks can be made: the demo source's
// half-second blocks through the run alone (engine, display memory, primary file), no window.
void BM_StoreHour8x300(benchmark::State& state) {
    QTemporaryDir program, data;
    ScopedProgramFolderOverride programInstalled{program.path()};
    ScopedDataDirectory dataInstalled{data.path()};
    ScopedScriptedDialogs dialogs;
    Clocked clock;
    TOptions options;
    TRecorderLogs logs;
    TDisplayMemory memory;
    int64_t points = 0;
    for (auto _ : state) {
        TRecordingRun run(options, logs, memory);
        run.Hooks.freeSpace = [](const QString&) { return int64_t(1) << 40; };
        run.Hooks.writeLogFile = [] {};
        auto source = MakeAcquisitionSource("", 38400, "Demo", nullptr);
        for (int k = 0; k < 8; ++k)
            source->Sampler().SetChannel(k, k, source->Sampler().DefaultGainCode());
        run.SetSource(source.get());
        RunRequest r;
        r.fileName = "hour";
        r.hours = 1;
        r.comment2 = "benchmark";
        r.channels = 8;
        r.rate = 300;
        QFile::remove(QDir(data.path()).filePath("hour.aq8")); // the last iteration's
        if (!run.Start(r) || !run.Recording()) {
            const std::string why = dialogs.messages.isEmpty()
                                        ? dialogs.questions.join('|').toStdString()
                                        : dialogs.messages.last().toStdString();
            state.SkipWithError(("recording did not start: " + why).c_str());
            return;
        }
        source->TimerPacing()->BlockTimer()->stop(); // blocks as fast as they can be stored
        while (run.Recording()) {
            clock.advance(500);
            run.DemoTick();
        }
        points = run.PointsSoFar();
    }
    state.counters["points_per_channel"] = double(points);
    state.SetBytesProcessed(state.iterations() * points * 8 * 4);
}
BENCHMARK(BM_StoreHour8x300)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory added by one recorded hour, against the display memory of that hour: the
// points of 8 channels in single precision and their times in double, 8 x 4 + 8 bytes per scan.
// The rest of a 24-hour run's display memory is only reserved until the recording reaches it.
void BM_MemoryPerRecordedHour(benchmark::State& state) {
    DayRun run;
    for (int i = 0; i < 20; ++i)
        run.block();
    const int64_t before = ResidentBytes();
    for (auto _ : state)
        for (int i = 0; i < 7200; ++i)
            run.block();
    const int64_t added = ResidentBytes() - before;
    const double sized = (8.0 * 4 + 8) * 300 * 3600;
    state.counters["rss_added_MB"] = double(added) / 1e6;
    state.counters["display_memory_hour_MB"] = sized / 1e6;
    state.counters["display_memory_day_MB"] = double(run.w->Display.MemoryBytes()) / 1e6;
    state.counters["ratio"] = double(added) / sized;
}
BENCHMARK(BM_MemoryPerRecordedHour)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
