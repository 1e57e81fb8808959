#include "AcquisitionSource.h"
#include "Clock.h"
#include "SimDataq.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(&s->Sampler().Control()[0], &control);
        EXPECT_EQ(s->MeasuresRate(), c.measuresRate);
        EXPECT_EQ(s->PacedByTimer(), c.pacedByTimer);
        EXPECT_EQ(s->HasAcquisitionLoop(), c.loop);
        EXPECT_EQ(s->RaisesPriority(), c.raisesPriority);
        EXPECT_EQ(s->DetailRange(), c.detailRange);
        EXPECT_EQ(s->ReadyText(), c.ready);
        // Only a DATAQ driver stops short of COM17.
        EXPECT_EQ(s->PortBeyondDriver(17), c.measuresRate);
        EXPECT_FALSE(s->PortBeyondDriver(16));
    }
}

TEST(AcquisitionSource, DemoRunsWithoutADeviceAndTheAmplifierOnlyCountsItsBlocks) {
    ManualClock clock;
    ScopedClock installed(clock);
    TSimulatedDataq control;
    const auto demo = MakeAcquisitionSource("Demo port", 38400, "Demo", &control);
    for (int i = 0; i < 2; ++i)
        demo->Sampler().SetChannel(i, i, demo->Sampler().DefaultGainCode());
    ASSERT_TRUE(demo->Start(100, 100));
    EXPECT_EQ(demo->Describe(), QStringList{"Demo device"});
    clock.advance(500);
    EXPECT_EQ(demo->ReadBlock(100, 2), 50);
    demo->Stop();
    EXPECT_FALSE(demo->Running());
    // Without a clock of its own the requested rate is all there is.
    EXPECT_EQ(demo->MeasuredRate(100), 100);

    // The amplifier's loop hands the engine the volts before the block is announced.
    const auto amp = MakeAcquisitionSource("COM7", 38400, "ORVAN8D", &control);
    EXPECT_EQ(amp->ReadBlock(80, 8), 10);
    EXPECT_EQ(amp->ReadBlock(80, 0), 0);
    EXPECT_TRUE(amp->VariantLine().isEmpty());

    // The DI-710's gain column is named in the log.
    const auto di710 = MakeAcquisitionSource("COM4", 38400, "710", &control);
    di710->Sampler().PglModel = true;
    EXPECT_EQ(di710->VariantLine(), "DI-710 model            : PGL");
}
