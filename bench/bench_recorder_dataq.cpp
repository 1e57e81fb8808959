// SPDX-License-Identifier: GPL-3.0-or-later
// A DATAQ device's stream from the pseudo-terminal through the serial driver's reader thread to
// a data handler that fetches every block, against the scans a second the device sends: a
// DI-148 scanning 8 channels at its highest rate (14,400 samples a second, 1,800 scans). The
// device simulator answers the driver's start; then the benchmark writes the device's bytes onto
// the line itself, as fast as the terminal takes them.

#include "DataqModels.h"
#include "DataqSerial.h"
#include "DataqSimulator.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace recorder;

namespace {
constexpr int kChannels = 8;
// The most the model's clock makes over all channels, shared by the eight.
const double kDeviceScansPerSecond =
    dataq::ModelOf(DeviceModel::DI148)->maxThroughputHz / kChannels;

void WriteAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return;
        }
    }
}
} // namespace

void BM_DataqScansThroughThePort(benchmark::State& state) {
    QThread simThread;
    simThread.start();
    auto* sim = new DataqSimulator(DataqSimulator::Model::DI148);
    sim->moveToThread(&simThread);
    bool opened = false;
    QMetaObject::invokeMethod(
        sim, [&] { opened = sim->open(); }, Qt::BlockingQueuedConnection);
    auto finish = [&] {
        QMetaObject::invokeMethod(
            sim, [&] { delete sim; }, Qt::BlockingQueuedConnection);
        simThread.quit();
        simThread.wait();
    };
    if (!opened) {
        finish();
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    int64_t scans = 0;
    {
        TDataqSerial control(DeviceModel::DI148, 250, sim->devicePath());
        control.OnNewData = [&](int16_t) { scans += control.GetData().Scans(); };
        control.SetADChannelCount(kChannels);
        control.SetEventPoint(kChannels * 180); // ten events a second at the device's rate
        control.SetSampleRate(1e6);             // as fast as the device goes
        control.SetADChannelList({0, 1, 2, 3, 4, 5, 6, 7});
        control.SetADGainList({0, 0, 0, 0, 0, 0, 0, 0});
        try {
            control.Start();
        } catch (const EDataqError& e) {
            finish();
            state.SkipWithError(e.what());
            return;
        }
        // From here on the benchmark is the device.
        QMetaObject::invokeMethod(
            sim, [&] { sim->setMode(DataqSimulator::Mode::Silent); }, Qt::BlockingQueuedConnection);
        const int perIteration = 18000; // ten seconds of the device's scans
        QByteArray bytes;
        QMetaObject::invokeMethod(
            sim, [&] { bytes = sim->scanStream(0, perIteration); }, Qt::BlockingQueuedConnection);
        const int fd = sim->lineFd();
        for (auto _ : state) {
            const int64_t target = scans + perIteration;
            std::thread writer([&] { WriteAll(fd, bytes); });
            while (scans < target && control.Scanning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            writer.join();
        }
        const double n = double(state.iterations()) * perIteration;
        state.SetItemsProcessed(int64_t(n));
        state.counters["scans_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
        state.counters["x_device_rate"] =
            benchmark::Counter(n / kDeviceScansPerSecond, benchmark::Counter::kIsRate);
        if (control.RefusedBytes() > 0) state.SkipWithError("the stream lost its sync");
        control.Stop();
    }
    finish();
}
BENCHMARK(BM_DataqScansThroughThePort)->Unit(benchmark::kMillisecond)->UseRealTime();
