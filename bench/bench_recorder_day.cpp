// SPDX-License-Identifier: GPL-3.0-or-later
// A day in a minute or so: 24 hours of the amplifier's frames from the simulator on a
// pseudo-terminal, its time run fast enough that the recorder's reader is the limit, through the
// port's owner, the source and the recording run, then converted into hour files. Every frame the
// simulator sent must be in the hour files with its exact value, and the process's memory at the
// end may exceed that at hour 1 only by the display memory, which holds the whole recording for
// the strips by design (its pages fill as the recording goes).
//
// Counters: frames sent and kept, missing and wrong values (both must be 0), the resident memory
// at hour 1 and at the end, the display memory filled in between and what grew beyond it.

#include "AcquisitionSource.h"
#include "ComPorts.h"
#include "Conversion.h"
#include "Dialogs.h"
#include "DisplayMemory.h"
#include "HourFile.h"
#include "Numbers.h"
#include "Options.h"
#include "OrvanLink.h"
#include "OrvanPace.h"
#include "OrvanSimulator.h"
#include "Paths.h"
#include "RecorderLogs.h"
#include "RecordingRun.h"
#include "SerialPorts.h"
#include "SimDataq.h"
#include "acqclasses.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

using namespace recorder;

namespace {

// Resident memory of this process in bytes, from /proc; 0 where there is none.
int64_t ResidentBytes() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// Counts the frames of the hour files that differ from what the simulator sent.
struct Check {
    int64_t kept = 0, wrong = 0, firstWrong = -1;
};
Check CheckHourFiles(const QString& primary, int64_t frames) {
    Check c;
    for (int ch = 0; ch < 8; ++ch) {
        int64_t i = 0;
        for (int hour = 1; i < frames; ++hour) {
            QFile f(HourFileName(primary, ch, hour));
            if (!f.open(QIODevice::ReadOnly)) break;
            const int64_t header = ReadHeader(f);
            if (header < 0) break;
            f.seek(header);
            const QByteArray data = f.readAll();
            const auto* v = reinterpret_cast<const float*>(data.constData());
            const int64_t n = data.size() / 4;
            for (int64_t k = 0; k < n && i < frames; ++k, ++i) {
                // The engine keeps the amplifier's values in whole millivolts.
                const float volts =
                    float(orvan::FrameVolts(OrvanSimulator::ChannelValue(ch, double(i) / 100)));
                if (v[k] != float(double(RoundHalfEven(double(volts) * 1000)) / 1000.0)) {
                    if (c.firstWrong < 0) c.firstWrong = i;
                    ++c.wrong;
                }
            }
        }
        if (ch == 0) c.kept = i;
    }
    return c;
}

void BM_AmplifierDayThroughThePort(benchmark::State& state) {
    const int pace = int(state.range(0));
    const int hours = int(state.range(1));
    ScopedOrvanPace paced(pace);
    QTemporaryDir program, data;
    SetProgramFolderOverride(program.path());
    SetDataDirectory(data.path());
    ScopedScriptedDialogs dialogs;
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};

    QThread simThread;
    simThread.start();
    auto* sim = new OrvanSimulator;
    sim->moveToThread(&simThread);
    bool opened = false;
    auto onSim = [&](auto f) { QMetaObject::invokeMethod(sim, f, Qt::BlockingQueuedConnection); };
    onSim([&] {
        sim->setPace(pace);
        sim->setLossless(true);
        opened = sim->open();
    });
    const int port = 247;
    SetComPortPath(port, sim->devicePath());

    for (auto _ : state) {
        TOptions options;
        TRecorderLogs logs;
        TDisplayMemory memory;
        TSimulatedDataq control;
        TRecordingRun run(options, logs, memory);
        run.Hooks.freeSpace = [](const QString&) { return int64_t(1) << 40; };
        int64_t residentHour1 = 0;
        run.Hooks.pointsAdded = [&](int64_t, int, const double*) {
            if (residentHour1 == 0 && run.PointsSoFar() >= 360000) residentHour1 = ResidentBytes();
        };
        auto source = MakeAcquisitionSource(QString("COM%1").arg(port), 38400, "ORVAN8D", &control);
        for (int k = 0; k < 8; ++k)
            source->Sampler().SetChannel(k, k, source->Sampler().DefaultGainCode());
        run.SetSource(source.get());
        RunRequest r;
        r.fileName = "day";
        r.hours = hours;
        r.comment2 = "a day in a minute";
        r.channels = 8;
        if (!opened || !run.Start(r)) {
            state.SkipWithError("the recording did not start");
            break;
        }
        while (run.State() != RunState::Idle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const int64_t residentEnd = ResidentBytes();
        state.PauseTiming();
        int sent = 0;
        onSim([&] { sent = sim->framesSent(); });
        const QString primary = run.PrimaryPath();
        ConvertPrimaryFile(primary, 8, 100, run.HeaderLines(), ConversionHooks());
        const Check c = CheckHourFiles(primary, run.PointsSoFar());
        const double displayFilled =
            double(run.PointsSoFar() - std::min<int64_t>(run.PointsSoFar(), 360000)) * 9 * 4;
        state.counters["frames_sent"] = sent;
        state.counters["frames_kept"] = double(c.kept);
        state.counters["frames_missing"] = double(run.PlannedPoints() - c.kept);
        state.counters["values_wrong"] = double(c.wrong);
        const QStringList refused = logs.measurement.filter("Refused frames: ");
        state.counters["refused"] =
            refused.isEmpty() ? -1 : refused.last().mid(int(strlen("Refused frames: "))).toDouble();
        // Where the first value differs, for whoever looks into a failure.
        state.counters["first_wrong"] = double(c.firstWrong);
        state.counters["rss_hour1_MB"] = residentHour1 / 1048576.0;
        state.counters["rss_end_MB"] = residentEnd / 1048576.0;
        state.counters["display_filled_MB"] = displayFilled / 1048576.0;
        state.counters["growth_beyond_display_MB"] =
            (double(residentEnd - residentHour1) - displayFilled) / 1048576.0;
        run.SetSource(nullptr);
        source.reset();
        state.ResumeTiming();
    }
    onSim([&] { delete sim; });
    simThread.quit();
    simThread.wait();
    SetDataDirectory(QString());
    SetProgramFolderOverride(QString());
}
// 24 hours at 1440 times the amplifier's pace is a minute of its time; an hour first, to see
// what pace the machine keeps up with.
BENCHMARK(BM_AmplifierDayThroughThePort)
    ->Args({1440, 1})
    ->Args({1440, 24})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
