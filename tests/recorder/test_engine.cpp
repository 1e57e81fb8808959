// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionSource.h"
#include "Clock.h"
#include "EpgSynth.h"
#include "MyStRegIni.h"
#include "Options.h"
#include "Paths.h"
#include "SimDataq.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace recorder;

namespace {
// A driven clock for the duration of one test.
struct ScopedManualClock : ManualClock {
    // The ManualClock base is built before this member, so the clock it installs is already
    // complete; the member's lifetime bounds the installation.
    ScopedClock installed{*this};
};

// Gives slot i channel i and the sampler's default gain code for its model.
void Configure(TSampler& s, int channels) {
    for (int i = 0; i < channels; ++i)
        s.SetChannel(i, i, s.DefaultGainCode());
}

// The demo source with its channels set, on a driven clock, with a sink that hears nothing.
struct DemoParts {
    // Members are initialised in declaration order: the clock is installed before the source is
    // made, and s can refer to demo's sampler only because demo is declared first. Configure runs
    // in the constructor body, after all of them exist.
    explicit DemoParts(int channels) { Configure(s, channels); }
    ScopedManualClock clock;
    TSimulatedDataq control;
    // A control is passed in, but a demo source keeps none (see StartFailures), so its Calls list
    // stays empty.
    std::unique_ptr<IAcquisitionSource> demo =
        MakeAcquisitionSource("Demo port", 38400, "Demo", &control);
    TSampler& s = demo->Sampler();
    TNullSink sink;
};

TSourceStart Request(int32_t eventPoint, double rate) {
    TSourceStart r;
    r.eventPoint = eventPoint;
    r.rate = rate;
    return r;
}

// Entries are prefilled with -999 so any slot GetVolts leaves unwritten stands out.
std::vector<float> Volts(const TSampler& s, int channel, int count) {
    std::vector<float> v(size_t(count), -999.0f);
    s.GetVolts(channel, count, v.data(), count);
    return v;
}
} // namespace

// Each gain code maps to full-scale volts, with the second argument choosing the pgl column. Codes
// 0 to 3 differ between the columns, codes 4, 9, 107 and -1 give 0, and code 99 gives 64·2^-89.
TEST(Engine, RangesAndRawToVolts) {
    struct Case {
        int code;
        double std, pgl;
    } cases[] = {
        {0, 10, 10},     {1, 5, 1},     {2, 2.5, 0.1},
        {3, 1.25, 0.01}, {4, 0, 0},     {9, 0, 0},
        {10, 64, 64},    {16, 1, 1},    {99, 64 * std::ldexp(1.0, -89), 64 * std::ldexp(1.0, -89)},
        {100, 50, 50},   {103, 10, 10}, {104, 6.25, 6.25},
        {106, 2.5, 2.5}, {107, 0, 0},   {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RangeVolts(c.code, false), c.std) << c.code;
        EXPECT_DOUBLE_EQ(RangeVolts(c.code, true), c.pgl) << c.code;
    }
    // These values fit lo + (raw + 32768) / 65536 · (hi - lo): 32767 gives -10 + 20·65535/65536 =
    // 9.999695, -32768 gives -10 exactly, and raw 0 on 0..2 gives 1.
    EXPECT_NEAR(RawToVolts(32767, 10, -10), 9.999695, 1e-6);
    EXPECT_DOUBLE_EQ(RawToVolts(-32768, 10, -10), -10.0);
    EXPECT_DOUBLE_EQ(RawToVolts(0, 2, 0), 1.0);
}

// An empty or unknown model gives zero channels and gain code 0; a name such as "158/710" takes
// the first table row it matches.
TEST(Engine, ModelTables) {
    struct Case {
        const char* model;
        int maxCh, gain, gainPgl;
    } cases[] = {{"158", 4, 1, 1},    {"155", 4, 104, 104}, {"148", 8, 0, 0},  {"149", 8, 0, 0},
                 {"710", 8, 1, 0},    {"ORVAN8D", 8, 0, 0}, {"Demo", 4, 1, 1}, {"", 0, 0, 0},
                 {"DI-999", 0, 0, 0}, {"158/710", 4, 1, 1}}; // first row of the table wins
    for (const auto& c : cases) {
        EXPECT_EQ(TSampler::MaxChannels(c.model), c.maxCh) << c.model;
        EXPECT_EQ(TSampler::DefaultGainCode(c.model, false), c.gain) << c.model;
        EXPECT_EQ(TSampler::DefaultGainCode(c.model, true), c.gainPgl) << c.model;
    }
    EXPECT_EQ(ParseModel("Demo"), DeviceModel::Demo);
    EXPECT_EQ(ParseModel("demo"), DeviceModel::Unknown); // case counts
}

// A code with no entry falls back to "Unknown error: n". Of the codes tried, only 19 and -1 call
// for a device reset.
TEST(Engine, ErrorTexts) {
    EXPECT_EQ(DataqErrorText(0), "No Error");
    EXPECT_EQ(DataqErrorText(14), "Scan List Length Error");
    EXPECT_EQ(DataqErrorText(19), "Device not opened for function requiring it");
    EXPECT_EQ(DataqErrorText(8001), "Failed to allocate maximum data buffer for the device.");
    EXPECT_EQ(DataqErrorText(-1), "Failed/uninitialized link to specified device driver.");
    EXPECT_EQ(DataqErrorText(17), "Unknown error: 17");
    for (int code : {-2, 0, 1, 18, 20, 888})
        EXPECT_FALSE(NeedsDeviceReset(code)) << code;
    EXPECT_TRUE(NeedsDeviceReset(19));
    EXPECT_TRUE(NeedsDeviceReset(-1));

    TSampler s("COM3", 38400, "158");
    s.AddControlError("19");
    s.AddControlError("17");
    // Text that is not a number is stored as code 99, and each error text has its code appended in
    // parentheses.
    s.AddControlError("bad");
    ASSERT_EQ(s.ControlErrorCount(), 3);
    EXPECT_EQ(s.ControlErrorText(0), "Device not opened for function requiring it (19)");
    EXPECT_EQ(s.ControlErrorText(1), "Unknown error: 17 (17)");
    EXPECT_EQ(s.ControlErrorCode(2), 99);
    EXPECT_EQ(s.ControlErrorText(2), "Unknown error: 99 (99)");
}

// A new sampler has no channels, answers -1 for a slot it does not have, and reports a ±10 V
// range.
TEST(Engine, SlotsPortsAndRanges) {
    TSampler s("COM12", 38400, "155");
    EXPECT_EQ(s.ChannelCount, 0);
    EXPECT_EQ(s.ChannelOf(0), -1);
    EXPECT_EQ(s.GainCodeOf(8), -1);
    double lo = 0, hi = 0;
    s.ValueRange(lo, hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
    // Model 155 has four channels, so slot 8 is dropped and the count stays at the two slots set
    // after it.
    s.SetChannel(8, 8, 1); // ignored
    s.SetChannel(0, 0, 104);
    s.SetChannel(1, 1, 105);
    EXPECT_EQ(s.ChannelCount, 2);
    s.ValueRange(lo, hi);
    // ±6.25 is what RangeVolts gives for gain code 104, the code set on slot 0.
    EXPECT_EQ(lo, -6.25);
    EXPECT_EQ(hi, 6.25);
    // The port number is read from the digits after "COM" anywhere in the name; a name with no
    // such digits gives 1.
    EXPECT_EQ(s.PortNumber(), 12);
    EXPECT_EQ(TSampler("Demo port", 38400, "Demo").PortNumber(), 1);
    EXPECT_EQ(TSampler("COM??", 38400, "158").PortNumber(), 1);
    EXPECT_EQ(TSampler("xCOM7y", 38400, "158").PortNumber(), 7);

    // The amplifier's range is its own, whatever the gain codes say.
    const auto amp = MakeAcquisitionSource("COM5", 38400, "ORVAN8D", nullptr);
    amp->Sampler().SetChannel(0, 0, 1);
    amp->ValueRange(lo, hi);
    EXPECT_EQ(lo, -6.644);
    EXPECT_EQ(hi, 6.644);
    EXPECT_FALSE(IsDataqModel(amp->Model()));
    EXPECT_TRUE(IsDataqModel(s.Model()));
    EXPECT_EQ(s.TimingMethod(), "DATAQ");
}

// Scans per event is the rate multiplied by an interval in seconds. For example, 100 Hz × 0.25 s
// gives 25, and 8 channels use the 400 ms interval, giving 40. Runs longer than an hour use 0.5 s,
// so 300 Hz gives 150. An interval of 30 s at 300 Hz is capped at 1600, and 10 Hz × 0.01 s is
// raised to 1.
TEST(Engine, PacingRule) {
    struct Case {
        int64_t seconds;
        int channels;
        double rate;
        int ms4, ms8, scans;
    } cases[] = {
        {36, 4, 100, 250, 250, 25},   // event point 100
        {3600, 8, 100, 250, 400, 40}, // the 8-channel interval
        {3600, 2, 100, 300, 400, 30}, // 2 channels go with 4
        {3601, 4, 100, 250, 250, 50}, // longer than an hour: 0.5 s
        {7200, 8, 300, 250, 250, 150},
        {3600, 4, 300, 30000, 500, 1600}, // more than a block can carry
        {3600, 4, 10, 10, 10, 1},         // never an event of no scans
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScansPerEvent(c.seconds, c.channels, c.rate, c.ms4, c.ms8), c.scans)
            << c.seconds << " s, " << c.channels << " ch";
}

TEST(Engine, StartFailures) {
    TSimulatedDataq sim("158");
    TSampler s("COM4", 38400, "158");
    s.AttachControl(&sim);
    // With no channel set, the start fails before the control is called even once.
    s.StartAcquisition(true, 100, 100);
    EXPECT_EQ(s.LastError, "No channels defined");
    EXPECT_FALSE(s.Running);
    EXPECT_TRUE(sim.Calls().isEmpty());

    // A DATAQ device without its control does not start; the demo needs none and gets none.
    const auto none = MakeAcquisitionSource("COM4", 38400, "158", nullptr);
    none->Sampler().SetChannel(0, 0, none->Sampler().DefaultGainCode());
    TNullSink sink;
    // A default start request on a DATAQ source without a control fails, and later reads return -1
    // with their own message.
    EXPECT_FALSE(none->Start(TSourceStart{}, sink));
    EXPECT_EQ(none->Sampler().LastError, "DataqSdk not defined");
    EXPECT_EQ(none->ReadBlock(100, 1), -1);
    EXPECT_EQ(none->Sampler().LastError, "DataqSdk object not defined");
    none->Stop(); // no control: nothing happens
    const auto demo = MakeAcquisitionSource("", 38400, "Demo", &sim);
    EXPECT_EQ(demo->Sampler().Control(), nullptr);
}

TEST(Engine, DemoSourceBlocksFollowTheWallClock) {
    DemoParts parts(4);
    auto& [clock, control, demo, s, sink] = parts;
    clock.set(5000);
    ASSERT_TRUE(demo->Start(Request(200, 100), sink));
    ASSERT_TRUE(s.Running);
    EXPECT_EQ(s.LastError, "");
    EXPECT_TRUE(control.Calls().isEmpty()); // the demo never talks to the control
    EXPECT_EQ(s.ElapsedSeconds(12345), 0.0);

    clock.advance(500);
    EXPECT_DOUBLE_EQ(s.ElapsedSeconds(0), 0.5);
    // 500 ms at 100 Hz gives 50 scans, fewer than the 200 asked for. The block times step by 1/100
    // s from 0.
    ASSERT_EQ(demo->ReadBlock(200, 4), 50);
    EXPECT_EQ(s.SampleCount(), 50);
    ASSERT_EQ(s.BlockTimeCount(), 50);
    EXPECT_DOUBLE_EQ(s.BlockTime(0), 0.0);
    EXPECT_DOUBLE_EQ(s.BlockTime(49), 0.49);
    // Rows 0 and 2: a 6 Hz sine of 16384 counts at ±5 V; rows 1 and 3: noise within ±1.25 V.
    for (int ch : {0, 2}) {
        const auto v = Volts(s, ch, 50);
        for (int i = 0; i < 50; ++i) {
            // 12π·0.01·i is 2π·6·(i/100): a 6 Hz sine sampled at 100 Hz with an amplitude of 16384
            // counts, converted on the ±5 V scale.
            const double raw = std::nearbyint(std::sin(12 * M_PI * 0.01 * i) * 16384);
            EXPECT_FLOAT_EQ(v[size_t(i)], float(RawToVolts(raw, 5, -5))) << ch << "/" << i;
        }
    }
    for (int ch : {1, 3}) {
        const auto v = Volts(s, ch, 50);
        bool varies = false;
        for (float x : v) {
            EXPECT_GE(x, -1.25f);
            EXPECT_LT(x, 1.25f);
            varies |= x != v[0];
        }
        EXPECT_TRUE(varies);
    }

    // The rate is measured against the clock: 100 more scans in 500 ms make 150 in 1 s.
    clock.advance(500);
    ASSERT_EQ(demo->ReadBlock(400, 4), 100);
    EXPECT_EQ(s.SampleCount(), 150);
    // The times of the second block start where the first read left off, at 0.5 s, and step by
    // 1/150 s. An index past the end returns the last block time.
    EXPECT_NEAR(s.BlockTime(0), 0.5, 1e-12);
    EXPECT_NEAR(s.BlockTime(1), 0.5 + 1.0 / 150, 1e-12);
    EXPECT_NEAR(s.LastBlockTime(), 0.5 + 99.0 / 150, 1e-12);
    EXPECT_EQ(s.BlockTime(1000), s.LastBlockTime());

    s.AddControlError("5"); // the demo ignores its control, but the list is kept
    s.CountOverrun();
    clock.advance(250);
    demo->Stop();
    EXPECT_FALSE(s.Running);
    // 500 + 500 + 250 ms passed between Start and Stop.
    EXPECT_EQ(s.RunMilliseconds(), 1250);
    EXPECT_EQ(s.Overruns, 1);
    EXPECT_EQ(s.ControlErrorCount(), 1);

    // The next start clears what the last run left.
    ASSERT_TRUE(demo->Start(Request(200, 100), sink));
    EXPECT_EQ(s.SampleCount(), 0);
    EXPECT_EQ(s.Overruns, 0);
    EXPECT_EQ(s.ControlErrorCount(), 0);
    EXPECT_EQ(s.LastBlockTime(), 0);
}

TEST(Engine, DemoWithTwoChannelsAndNoTimeYet) {
    DemoParts parts(2);
    auto& [clock, control, demo, s, sink] = parts;
    ASSERT_TRUE(demo->Start(Request(100, 100), sink));
    // No time has passed: the requested rate stands in for the measured one.
    ASSERT_EQ(demo->ReadBlock(21, 2), 10);
    EXPECT_NEAR(s.BlockTime(9), 0.09, 1e-12);
    const auto sine = Volts(s, 0, 10);
    EXPECT_FLOAT_EQ(sine[5],
                    float(RawToVolts(std::nearbyint(std::sin(12 * M_PI * 0.05) * 16384), 5, -5)));
    // A request for zero scans returns 0 and adds nothing.
    EXPECT_EQ(demo->ReadBlock(0, 2), 0);
    EXPECT_EQ(s.SampleCount(), 10);
}

// Asked for by the settings, the demo draws a made-up insect on each channel: the log names the
// seed, and that seed's insects give the volts recorded, to the demo's resolution.
TEST(Engine, DemoDrawsMadeUpInsectsWhenTheSettingsAskForThem) {
    // Writes the DemoSignal option when built and writes SineAndNoise back when destroyed, so
    // later tests see the default.
    struct ScopedDemoSignal {
        explicit ScopedDemoSignal(TDemoSignal s) { Write(s); }
        ~ScopedDemoSignal() { Write(TDemoSignal::SineAndNoise); }
        static void Write(TDemoSignal s) {
            TStRegIni ini(SettingsFileName());
            ini.SetCurrentSection("Options");
            ini.WriteInteger("DemoSignal", int(s));
        }
    } epg(TDemoSignal::Epg);
    DemoParts parts(2);
    auto& [clock, control, demo, s, sink] = parts;
    ASSERT_TRUE(demo->Start(Request(100, 100), sink));
    const QStringList described = demo->Describe();
    ASSERT_EQ(described.size(), 2);
    EXPECT_EQ(described[0], "Demo device");
    const QRegularExpressionMatch m =
        QRegularExpression("^EPG-like signal of made-up insects \\(seed (\\d+)\\), one a channel$")
            .match(described[1]);
    ASSERT_TRUE(m.hasMatch()) << described[1].toStdString();
    clock.advance(1000);
    ASSERT_EQ(demo->ReadBlock(200, 2), 100);
    for (int ch : {0, 1}) {
        // A synthesiser built from the seed named in the description and the channel number gives
        // the expected trace. The tolerance is half a count on the ±5 V scale: 0.5·5/32768 plus a
        // small margin.
        TEpgSynth insect(m.captured(1).toULongLong(), ch);
        std::vector<float> expected(100);
        insect.Generate(expected.data(), 100);
        const std::vector<float> v = Volts(s, ch, 100);
        for (size_t i = 0; i < v.size(); ++i)
            ASSERT_NEAR(v[i], expected[i], 0.5 * 5 / 32768 + 1e-6) << ch << "/" << i;
    }
    demo->Stop();

    // The settings are read at every start: the sine and noise are back.
    ScopedDemoSignal::Write(TDemoSignal::SineAndNoise);
    ASSERT_TRUE(demo->Start(Request(100, 100), sink));
    EXPECT_EQ(demo->Describe(), QStringList{"Demo device"});
    clock.advance(100);
    ASSERT_EQ(demo->ReadBlock(20, 2), 10);
    EXPECT_FLOAT_EQ(Volts(s, 0, 10)[5],
                    float(RawToVolts(std::nearbyint(std::sin(12 * M_PI * 0.05) * 16384), 5, -5)));
}

TEST(Engine, GetVoltsFillsFromTheNewestBackwards) {
    TSimulatedDataq control;
    const auto source = MakeAcquisitionSource("COM5", 38400, "ORVAN8D", &control);
    TSampler& amp = source->Sampler();
    Configure(amp, 8);
    for (int i = 0; i < 30; ++i)
        amp.AddVolts(3, i / 1000.0);
    amp.AddVolts(4, 0.0025); // halves go to the even neighbour
    amp.AddVolts(4, 0.0035);
    amp.AddVolts(4, -0.0015);
    std::vector<float> v(50, -7.0f);
    // 30 values were stored and 50 were asked for, so the newest 30 fill v[20..49] ending with
    // 0.029, and v[19] keeps its -7.
    EXPECT_EQ(amp.GetVolts(3, 50, v.data(), 50), 30);
    EXPECT_EQ(v[19], -7.0f);
    EXPECT_FLOAT_EQ(v[20], 0.0f);
    EXPECT_FLOAT_EQ(v[49], 0.029f);
    // With an array of only 10, the newest 10 are written and the newest one lands in the last
    // slot.
    EXPECT_EQ(amp.GetVolts(3, 50, v.data(), 10), 10); // never past the array
    EXPECT_FLOAT_EQ(v[9], 0.029f);
    // A slot outside 0..7 returns 0 and writes nothing.
    EXPECT_EQ(amp.GetVolts(8, 5, v.data(), 50), 0);
    EXPECT_EQ(amp.GetVolts(-1, 5, v.data(), 50), 0);
    EXPECT_EQ(amp.GetVolts(4, 3, v.data(), 3), 3);
    EXPECT_FLOAT_EQ(v[0], 0.002f);
    EXPECT_FLOAT_EQ(v[1], 0.004f);
    EXPECT_FLOAT_EQ(v[2], -0.002f);
    EXPECT_EQ(amp.ElapsedSeconds(250), 2.5);
}
