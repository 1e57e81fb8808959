// SPDX-License-Identifier: GPL-3.0-or-later
// The amplifier's path from frame bytes to the data handler, against the 100 frames a second the
// amplifier sends. Through the port: frames written as fast as a pseudo-terminal takes them, read
// by the reader thread, handed over and run through the recording (primary file, display memory,
// no window). In one thread: the same bytes cut into frames and fed to the loop and the data
// handler directly, which is the work the recording's thread does per frame.

#include "AcquisitionSource.h"
#include "ComPorts.h"
#include "Dialogs.h"
#include "DisplayMemory.h"
#include "Options.h"
#include "OrvanFrames.h"
#include "OrvanLoop.h"
#include "Paths.h"
#include "RecorderLogs.h"
#include "RecordingRun.h"
#include "SerialPorts.h"
#include "SimDataq.h"
#include "acqclasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace recorder;

namespace {
constexpr double kAmplifierFramesPerSecond = 100;

// `count` data frames of eight channels, a status frame after every 50 as the amplifier sends.
QByteArray Frames(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += 'S';
        for (int k = 0; k < 9; ++k) {
            const int v = k < 8 ? (i * 37 + k * 1021) % 16384 : 0;
            out += char(v >> 8);
            out += char(v & 0xff);
        }
        if (i % 50 == 49) {
            QByteArray g("G512,512,1023,0,256,768,1056,4095\r\n");
            g.append(QByteArray(50 - g.size(), '\0'));
            out += g;
        }
    }
    return out;
}

// A day-long amplifier recording of 8 channels without a window, its source on COM`port` (mapped
// to `device` when given).
struct AmplifierRun {
    QTemporaryDir program, data;
    ScopedScriptedDialogs dialogs;
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};
    TOptions options;
    TRecorderLogs logs;
    TDisplayMemory memory;
    TSimulatedDataq control;
    std::unique_ptr<TRecordingRun> run;
    std::unique_ptr<IAcquisitionSource> source;

    explicit AmplifierRun(int port, const QString& device = QString()) {
        SetProgramFolderOverride(program.path());
        SetDataDirectory(data.path());
        if (!device.isEmpty()) SetComPortPath(port, device);
        run = std::make_unique<TRecordingRun>(options, logs, memory);
        run->Hooks.freeSpace = [](const QString&) { return int64_t(1) << 40; };
        source = MakeAcquisitionSource(QString("COM%1").arg(port), 38400, "ORVAN8D", &control);
        for (int k = 0; k < 8; ++k)
            source->Sampler().SetChannel(k, k, source->Sampler().DefaultGainCode());
        run->SetSource(source.get());
        RunRequest r;
        r.fileName = "bench";
        r.hours = 24;
        r.comment2 = "benchmark";
        r.channels = 8;
        run->Start(r);
    }
    ~AmplifierRun() {
        if (run->Recording()) run->UserStop();
        run->SetSource(nullptr);
        source.reset();
        run.reset();
        SetDataDirectory(QString());
        SetProgramFolderOverride(QString());
    }
};

#ifdef Q_OS_UNIX
// The amplifier's end of a pseudo-terminal: frames go in as fast as the reader takes them.
struct PseudoAmplifier {
    int master = -1, slaveKeep = -1;
    QString path;
    PseudoAmplifier() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        path = QString::fromLocal8Bit(::ptsname(master));
        // A raw handle on the device side, so that nothing is echoed before the reader opens it.
        slaveKeep = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios t{};
        if (slaveKeep >= 0 && ::tcgetattr(slaveKeep, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slaveKeep, TCSANOW, &t);
        }
    }
    ~PseudoAmplifier() {
        if (slaveKeep >= 0) ::close(slaveKeep);
        if (master >= 0) ::close(master);
    }
    // Reads what the recorder sends until `text` came or the time is up.
    bool awaitCommand(const QByteArray& text, int ms) {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (!got.contains(text) && t.elapsed() < ms) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, int(n));
        }
        return got.contains(text);
    }
    void write(const QByteArray& bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n =
                ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += n;
        }
    }
};

// The parser, the loop and the data handler on one thread: the recording's work per frame.
void BM_AmplifierFramesParsedAndHandled(benchmark::State& state) {
    // An amplifier that never sends: the frames come from the benchmark alone.
    PseudoAmplifier silent;
    AmplifierRun a(250, silent.path);
    if (silent.path.isEmpty() || !a.run->Recording()) {
        state.SkipWithError("recording did not start");
        return;
    }
    TSampler& sampler = a.source->Sampler();
    TOrvanLoop loop;
    loop.DataHandler = [&](int count) { a.run->DataHandler(int16_t(count)); };
    loop.Begin(sampler);
    orvan::TFrameParser parser;
    const int perIteration = 1000;
    const QByteArray bytes = Frames(perIteration);
    std::vector<orvan::Frame> frames;
    for (auto _ : state) {
        frames.clear();
        parser.Feed(bytes.constData(), bytes.size(), frames);
        for (const orvan::Frame& f : frames)
            loop.Take(sampler, f);
    }
    const double n = double(state.iterations()) * perIteration;
    state.SetItemsProcessed(int64_t(n));
    state.counters["frames_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["x_amplifier_rate"] =
        benchmark::Counter(n / kAmplifierFramesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AmplifierFramesParsedAndHandled)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Through the port and the reader thread: frames a second the recording keeps up with.
void BM_AmplifierFramesThroughThePort(benchmark::State& state) {
    PseudoAmplifier amp;
    if (amp.path.isEmpty()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    AmplifierRun a(249, amp.path);
    if (!a.run->Recording() || !amp.awaitCommand("Start\r\n", 5000)) {
        state.SkipWithError("the stream did not start");
        return;
    }
    const int perIteration = 20000; // 200 s of the amplifier's frames
    const QByteArray bytes = Frames(perIteration);
    for (auto _ : state) {
        const int64_t target = a.run->PointsSoFar() + perIteration;
        std::thread writer([&] { amp.write(bytes); });
        // Woken by the reader's hand-overs (and the silence check four times a second).
        while (a.run->PointsSoFar() < target && a.run->Recording())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writer.join();
    }
    const double n = double(state.iterations()) * perIteration;
    state.SetItemsProcessed(int64_t(n));
    state.counters["frames_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["x_amplifier_rate"] =
        benchmark::Counter(n / kAmplifierFramesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AmplifierFramesThroughThePort)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
#endif
} // namespace
