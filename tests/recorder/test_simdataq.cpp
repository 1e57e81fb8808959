// SPDX-License-Identifier: GPL-3.0-or-later
// The engine driving the simulated DATAQ device with a driven clock: configuration order,
// pacing, blocks, overruns, control errors and stop.

#include "AcquisitionSource.h"
#include "Clock.h"
#include "SimDataq.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
struct ScopedManualClock : ManualClock {
    ScopedClock installed{*this};
};

// A recording run in miniature: the DATAQ source started with a sink that reads every block
// and books every overrun and control error as the run books them.
struct Rig : TNullSink {
    ScopedManualClock clock;
    TSimulatedDataq sim;
    std::unique_ptr<IAcquisitionSource> source;
    TSampler& engine;
    std::vector<int16_t> events;
    std::vector<int> scansRead;
    std::vector<int32_t> errors;
    // Whether each block is fetched when it is announced.
    bool fetch = true;

    // `device`: the model of the device on the port, when it is not the one asked for.
    Rig(const QString& model, const QString& port, int channels, bool pgl = false,
        const QString& device = QString())
        : sim(device.isEmpty() ? model : device),
          source(MakeAcquisitionSource(port, 38400, model, &sim)), engine(source->Sampler()) {
        engine.PglModel = pgl;
        for (int i = 0; i < channels; ++i)
            engine.SetChannel(i, i, engine.DefaultGainCode());
    }
    bool start(int32_t eventPoint, double rate) {
        TSourceStart r;
        r.eventPoint = eventPoint;
        r.rate = rate;
        return source->Start(r, *this);
    }
    void stop() { source->Stop(); }
    int read(int count) { return source->ReadBlock(count, engine.ChannelCount); }
    // Moves the clock in steps of 50 ms, as the device's own timer would poll.
    void run(int ms) {
        for (int t = 0; t < ms; t += 50) {
            clock.advance(50);
            sim.Poll();
        }
    }

    void Block(int count) override {
        events.push_back(int16_t(count));
        if (fetch) scansRead.push_back(read(count));
    }
    void Overrun() override { engine.CountOverrun(); }
    void ControlError(int32_t code) override {
        errors.push_back(code);
        engine.AddControlError(QString::number(code));
    }
};
} // namespace

TEST(SimulatedDataq, DI158ConfiguredInOrderAndPacedByItsRate) {
    Rig rig("158", "COM4", 4);
    rig.start(200, 100);
    ASSERT_TRUE(rig.engine.Running);
    EXPECT_EQ(rig.sim.Calls(),
              QStringList({"DeviceDriver=", "DeviceID=COM4 158 38400", "ADChannelCount=4",
                           "MaxBurstRate=1200", "EventPoint=200", "SampleRate=100",
                           "ADChannelList=0,1,2,3", "ADGainList=1,1,1,1", "Start"}));
    EXPECT_EQ(rig.sim.SampleRate(), 100);
    EXPECT_EQ(rig.sim.InfoBoardID(), 158);
    EXPECT_FALSE(rig.sim.InfoSerial().isEmpty());

    rig.run(450);
    EXPECT_TRUE(rig.events.empty()); // 45 scans: not yet an event
    rig.run(50);
    ASSERT_EQ(rig.events, std::vector<int16_t>{200});
    ASSERT_EQ(rig.scansRead, std::vector<int>{50});
    // Counts land in the store of their channel; ±5 V for gain code 1.
    std::vector<float> v(50);
    for (int ch = 0; ch < 4; ++ch) {
        ASSERT_EQ(rig.engine.GetVolts(ch, 50, v.data(), 50), 50);
        for (int i = 0; i < 50; i += 7)
            EXPECT_FLOAT_EQ(v[size_t(i)],
                            float(RawToVolts(TSimulatedDataq::CountAt(ch, i, 100), 5, -5)));
    }
    EXPECT_DOUBLE_EQ(rig.engine.BlockTime(49), 0.49);
    EXPECT_DOUBLE_EQ(rig.engine.ElapsedSeconds(rig.engine.SampleCount()), 0.5);

    rig.run(1500);
    EXPECT_EQ(rig.events.size(), 4u);
    EXPECT_EQ(rig.engine.SampleCount(), 200);
    EXPECT_NEAR(rig.engine.LastBlockTime(), 1.99, 1e-9);
    EXPECT_EQ(rig.engine.Overruns, 0);

    rig.stop();
    EXPECT_FALSE(rig.engine.Running);
    EXPECT_FALSE(rig.sim.Scanning());
    EXPECT_EQ(rig.sim.Calls().last(), "Stop");
    EXPECT_EQ(rig.engine.RunMilliseconds(), 2000);
    rig.run(1000);
    EXPECT_EQ(rig.events.size(), 4u); // nothing after the stop
}

TEST(SimulatedDataq, DI155SendsGainCodesLessHundredAndReadsSixVolts) {
    Rig rig("155", "COM9", 4);
    rig.start(100, 100);
    const QStringList& calls = rig.sim.Calls();
    EXPECT_TRUE(calls.contains("MaxBurstRate=1250"));
    EXPECT_TRUE(calls.contains("ADGainList=4,4,4,4"));
    rig.run(250);
    ASSERT_EQ(rig.scansRead, std::vector<int>{25});
    std::vector<float> v(25);
    rig.engine.GetVolts(3, 25, v.data(), 25);
    EXPECT_FLOAT_EQ(v[24], float(RawToVolts(TSimulatedDataq::CountAt(3, 24, 100), 6.25, -6.25)));
    // Channel 4 swings 16384 counts: 16384 / 32768 of ±6.25 V.
    double lo = 0, hi = 0;
    rig.engine.ValueRange(lo, hi);
    EXPECT_EQ(hi, 6.25);
}

TEST(SimulatedDataq, DI710RatesTheDeviceCanMake) {
    // Eight channels at 300 Hz fit the burst rate of 2400 exactly.
    Rig rig("710", "COM2", 8, true);
    rig.start(8 * 150, 300);
    EXPECT_TRUE(rig.sim.Calls().contains("MaxBurstRate=2400"));
    EXPECT_TRUE(rig.sim.Calls().contains("ADGainList=0,0,0,0,0,0,0,0"));
    EXPECT_EQ(rig.sim.SampleRate(), 300);
    rig.run(500);
    ASSERT_EQ(rig.scansRead, std::vector<int>{150});
    EXPECT_NEAR(rig.engine.BlockTime(1), 1.0 / 300, 1e-12);
    std::vector<float> v(150);
    rig.engine.GetVolts(7, 150, v.data(), 150);
    EXPECT_FLOAT_EQ(v[149], float(RawToVolts(TSimulatedDataq::CountAt(7, 149, 300), 10, -10)));

    // 7 Hz cannot be divided from the base clock exactly: the time base follows what the
    // device reports, not what was asked.
    Rig odd("710", "COM2", 8, false);
    odd.start(8 * 7, 7);
    const double actual = odd.sim.SampleRate();
    EXPECT_NE(actual, 7.0);
    EXPECT_NEAR(actual, 7.0, 0.01);
    EXPECT_DOUBLE_EQ(odd.engine.ElapsedSeconds(100), 100 / actual);
    odd.run(1200);
    ASSERT_FALSE(odd.scansRead.empty());
    EXPECT_NEAR(odd.engine.BlockTime(1), 1 / actual, 1e-12);
    EXPECT_TRUE(odd.sim.Calls().contains("ADGainList=1,1,1,1,1,1,1,1"));
}

TEST(SimulatedDataq, BurstLimitLowersTheRate) {
    // Eight channels of a DI-148 at 300 Hz would need 2400 samples/s; the device makes 150 Hz.
    Rig rig("148", "COM3", 8);
    rig.start(8 * 50, 300);
    EXPECT_EQ(rig.sim.SampleRate(), 150);
    rig.run(1000);
    EXPECT_EQ(rig.engine.SampleCount(), 150);
    EXPECT_NEAR(rig.engine.BlockTime(1) - rig.engine.BlockTime(0), 1.0 / 150, 1e-12);
}

TEST(SimulatedDataq, OverRunWhenNobodyFetches) {
    Rig rig("158", "COM4", 4);
    rig.fetch = false; // never fetches
    rig.start(200, 100);
    const int capacityScans = rig.sim.BufferCapacity() / 4;
    const int fillMs = capacityScans * 10 / 50 * 50; // just short of full at 10 ms per scan
    rig.run(fillMs);
    EXPECT_EQ(rig.engine.Overruns, 0);
    rig.run(50);
    EXPECT_EQ(rig.engine.Overruns, 1);
    // What is left is the newest buffer full.
    ASSERT_EQ(rig.read(200), capacityScans);
    std::vector<float> v(1);
    rig.engine.GetVolts(0, 1, v.data(), 1);
    const int64_t last = (fillMs + 50) / 10 - 1;
    EXPECT_FLOAT_EQ(v[0], float(RawToVolts(TSimulatedDataq::CountAt(0, last, 100), 5, -5)));
    // Nothing new since: a result without dimensions.
    EXPECT_EQ(rig.read(200), -1);
    EXPECT_EQ(rig.engine.LastError, "No data (dimension count=0)");
}

TEST(SimulatedDataq, ControlErrors) {
    Rig rig("158", "COM4", 4);
    rig.start(200, 100);
    rig.run(500);
    rig.sim.InjectControlError(2);
    rig.run(50);
    EXPECT_EQ(rig.errors, std::vector<int32_t>{2});
    EXPECT_TRUE(rig.sim.Scanning()); // a communication error does not end the scan
    rig.sim.InjectControlError(19);
    rig.run(50);
    EXPECT_FALSE(rig.sim.Scanning()); // the device is gone
    ASSERT_EQ(rig.engine.ControlErrorCount(), 2);
    EXPECT_EQ(rig.engine.ControlErrorText(0), "Communication Error (2)");
    EXPECT_EQ(rig.engine.ControlErrorText(1), "Device not opened for function requiring it (19)");
    EXPECT_TRUE(NeedsDeviceReset(rig.engine.ControlErrorCode(1)));
}

TEST(SimulatedDataq, RefusedConfigurationsArriveAsControlErrors) {
    // The device on the port is a DI-158, the engine asks for a DI-710.
    Rig rig("710", "COM4", 0, false, "158");
    rig.engine.SetChannel(0, 0, 1);
    rig.start(50, 100);
    EXPECT_TRUE(rig.engine.Running); // the control accepted the call; the fault comes as an event
    rig.sim.Poll();
    EXPECT_EQ(rig.errors, std::vector<int32_t>{-1});
    EXPECT_EQ(rig.read(50), -1);
    EXPECT_EQ(rig.engine.LastError, "Error: GetData: device not opened");

    // Five channels on a four-channel device, and a gain code it does not have.
    Rig five("158", "COM4", 0);
    for (int i = 0; i < 5; ++i)
        five.engine.SetChannel(i, i, 1);
    five.start(50, 100);
    five.sim.Poll();
    five.engine.SetChannel(4, -1, 0);
    five.engine.SetChannel(3, 3, 7);
    five.start(50, 100);
    five.sim.Poll();
    EXPECT_EQ(five.errors, (std::vector<int32_t>{14, 11}));

    // A range the model does not have: the DI-149 has +-10 V only.
    Rig di149("149", "COM4", 0);
    di149.engine.SetChannel(0, 0, 1);
    di149.start(50, 100);
    di149.sim.Poll();
    EXPECT_EQ(di149.errors, std::vector<int32_t>{11});
}

TEST(SimulatedDataq, PacesItselfWithItsOwnTimer) {
    // With the real clock and the event loop, the device raises its events by itself.
    TSimulatedDataq sim("158");
    const auto source = MakeAcquisitionSource("COM4", 38400, "158", &sim);
    for (int i = 0; i < 2; ++i)
        source->Sampler().SetChannel(i, i, 1);
    struct Sink : TNullSink {
        IAcquisitionSource* source = nullptr;
        int scans = 0;
        void Block(int count) override { scans += source->ReadBlock(count, 2); }
    } sink;
    sink.source = source.get();
    TSourceStart r;
    r.eventPoint = 2 * 10;
    r.rate = 200;
    ASSERT_TRUE(source->Start(r, sink));
    QElapsedTimer t;
    t.start();
    while (sink.scans < 20 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    source->Stop();
    EXPECT_GE(sink.scans, 20);
}

TEST(SimulatedDataq, StoreStaysSmallOverALongRun) {
    // A day at 300 Hz on 8 channels would be 207 million samples: the store keeps only the
    // newest, while the count stays exact.
    Rig rig("710", "COM2", 8, true);
    rig.start(8 * 150, 300);
    rig.run(10 * 60 * 1000); // ten minutes
    EXPECT_EQ(rig.engine.SampleCount(), 300 * 600);
    EXPECT_EQ(rig.engine.Overruns, 0);
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_LE(rig.engine.HeldSamples(ch), 2 * TSampler::kRetainedSamples);
    EXPECT_NEAR(rig.engine.ElapsedSeconds(rig.engine.SampleCount()), 600.0, 1e-9);
    EXPECT_NEAR(rig.engine.LastBlockTime(), 600.0 - 1.0 / 300, 1e-6);
}
