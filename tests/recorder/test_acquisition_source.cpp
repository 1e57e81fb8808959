// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionSource.h"
#include "Clock.h"
#include "SimDataq.h"

#include <gtest/gtest.h>

using namespace recorder;

// The model text is read once; every later decision goes by the model it names.
TEST(AcquisitionSource, ModelIdsAndWhatEachKindOfSourceAnswers) {
    struct Case {
        const char* id;
        DeviceModel model;
        int maxChannels;
        bool measuresRate, pacedByTimer, loop, raisesPriority;
        double detailRange;
        const char* ready;
    } cases[] = {
        {"Demo", DeviceModel::Demo, 4, false, true, false, false, 5, "Ready to measure (demo)"},
        {"158", DeviceModel::DI158, 4, true, false, false, true, 5, "Ready to measure"},
        {"DI-155", DeviceModel::DI155, 4, true, false, false, true, 5, "Ready to measure"},
        {"148", DeviceModel::DI148, 8, true, false, false, true, 5, "Ready to measure"},
        {"149", DeviceModel::DI149, 8, true, false, false, true, 5, "Ready to measure"},
        {"710", DeviceModel::DI710, 8, true, false, false, true, 5, "Ready to measure"},
        {"ORVAN8D", DeviceModel::Orvan8d, 8, false, false, true, true, 6.144, "Ready to measure"},
        {"", DeviceModel::Unknown, 0, true, false, false, true, 5, "Ready to measure"},
    };
    TSimulatedDataq control;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ParseModel(c.id), c.model);
        EXPECT_EQ(TSampler::MaxChannels(c.id), c.maxChannels);
        const auto s = MakeAcquisitionSource("COM4", 38400, c.id, &control);
        EXPECT_EQ(s->Model(), c.model);
        // Only a DATAQ device is driven through a control.
        EXPECT_EQ(s->Sampler().Control(), IsDataqModel(c.model) ? &control : nullptr);
        const TSourceTraits& t = s->Traits();
        EXPECT_EQ(t.measuresRate, c.measuresRate);
        EXPECT_EQ(t.pacedByTimer, c.pacedByTimer);
        EXPECT_EQ(t.streams, c.loop);
        EXPECT_EQ(t.hasDeviceInformation, c.loop); // only the amplifier has both
        EXPECT_EQ(t.raisesPriority, c.raisesPriority);
        EXPECT_EQ(t.detailRange, c.detailRange);
        EXPECT_EQ(t.readyText, c.ready);
        // Only a DATAQ driver stops short of COM17.
        EXPECT_EQ(t.driverPortLimit, c.measuresRate ? 16 : 0);
        EXPECT_EQ(s->TimerPacing() != nullptr, c.pacedByTimer);
        EXPECT_EQ(s->DeviceInformation() != nullptr, c.loop);
    }
}

namespace {
// What a source delivers, written down.
struct RecordedSink : IBlockSink {
    QStringList heard;
    void Block(int count) override { heard << QString("block %1").arg(count); }
    void Overrun() override { heard << "overrun"; }
    void ControlError(int32_t code) override { heard << QString("error %1").arg(code); }
    void DeviceLost(const QString& t) override { heard << "lost " + t; }
    void PortUnavailable(const QString& t) override { heard << "unavailable " + t; }
    void Silent(int s) override { heard << QString("silent %1").arg(s); }
    void DataAgain(int s) override { heard << QString("again %1").arg(s); }
};
} // namespace

TEST(AcquisitionSource, DemoRunsWithoutADeviceAndTheAmplifierOnlyCountsItsBlocks) {
    ManualClock clock;
    ScopedClock installed(clock);
    TSimulatedDataq control;
    RecordedSink sink;
    const auto demo = MakeAcquisitionSource("Demo port", 38400, "Demo", &control);
    for (int i = 0; i < 2; ++i)
        demo->Sampler().SetChannel(i, i, demo->Sampler().DefaultGainCode());
    TSourceStart start;
    start.eventPoint = 100;
    start.rate = 100;
    ASSERT_TRUE(demo->Start(start, sink));
    EXPECT_EQ(demo->Describe(), QStringList{"Demo device"});
    // Its own timer paces it: a block every half second, of the points due by the clock.
    ASSERT_TRUE(demo->TimerPacing()->BlockTimer()->isActive());
    EXPECT_EQ(demo->TimerPacing()->BlockTimer()->interval(), 500);
    clock.advance(500);
    demo->TimerPacing()->Tick();
    EXPECT_EQ(sink.heard, QStringList{"block 100"});
    EXPECT_EQ(demo->ReadBlock(100, 2), 50);
    demo->Stop();
    EXPECT_FALSE(demo->Running());
    EXPECT_FALSE(demo->TimerPacing()->BlockTimer()->isActive());
    // Without a clock of its own the requested rate is all there is.
    EXPECT_EQ(demo->MeasuredRate(100), 100);

    // The amplifier's loop hands the engine the volts before the block is announced.
    const auto amp = MakeAcquisitionSource("COM7", 38400, "ORVAN8D", &control);
    EXPECT_EQ(amp->ReadBlock(80, 8), 10);
    EXPECT_EQ(amp->ReadBlock(80, 0), 0);
    EXPECT_TRUE(amp->VariantLine().isEmpty());

    // A DATAQ device's control events reach the sink once the source has started.
    const auto dataq = MakeAcquisitionSource("COM4", 38400, "158", &control);
    dataq->Sampler().SetChannel(0, 0, 1);
    ASSERT_TRUE(dataq->Start(start, sink));
    sink.heard.clear();
    control.OnOverRun();
    control.OnControlError(19);
    control.OnNewData(40);
    EXPECT_EQ(sink.heard, QStringList({"overrun", "error 19", "block 40"}));
    dataq->Stop();

    // The DI-710's gain column is named in the log.
    const auto di710 = MakeAcquisitionSource("COM4", 38400, "710", &control);
    di710->Sampler().PglModel = true;
    EXPECT_EQ(di710->VariantLine(), "DI-710 model            : PGL");
}
