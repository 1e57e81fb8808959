// SPDX-License-Identifier: GPL-3.0-or-later
// One data block of 8 channels at 300 Hz (half a second, 150 scans) through the engine: the
// DATAQ source's ReadBlock from the control, then GetVolts for every channel. Yardstick: copying
// the same counts into floats.

#include "AcquisitionSource.h"
#include "Clock.h"
#include "DataqSdk.h"
#include "acqclasses.h"

#include <benchmark/benchmark.h>

using namespace recorder;

namespace {
constexpr int kChannels = 8;
constexpr int kScans = 150;

// A control that hands out the same prepared block on every call.
class FixedBlockControl : public TDataqSdk {
public:
    // Fills every row and scan with a count (s * 97 + r * 1013) % 65536 - 32768. The sum is at
    // most 149 * 97 + 7 * 1013 = 21544, so the modulo never wraps and the counts stay between
    // -32768 and -11224. For example, row 1, scan 2 gives 1207 - 32768 = -31561.
    FixedBlockControl() : block_(kChannels, kScans) {
        for (int r = 0; r < kChannels; ++r)
            for (int s = 0; s < kScans; ++s)
                block_.Set(r, s, (s * 97 + r * 1013) % 65536 - 32768);
    }
    void SetDeviceDriver(const QString&) override {}
    void SetDeviceID(const QString&) override {}
    void SetADChannelCount(int16_t) override {}
    void SetMaxBurstRate(double) override {}
    void SetEventPoint(int32_t) override {}
    void SetSampleRate(double) override {}
    double SampleRate() const override { return 300; }
    void SetADChannelList(const QVector<int32_t>&) override {}
    void SetADGainList(const QVector<int32_t>&) override {}
    void Start() override {}
    void Stop() override {}
    // Returns the prepared block by value, so every read sees the same counts however many times
    // the loop runs.
    TDataqBlock GetData() override { return block_; }
    int16_t InfoBoardID() const override { return 710; }
    QString InfoSerial() const override { return {}; }
    int16_t InfoRev() const override { return 0; }
    const TDataqBlock& Block() const { return block_; }

private:
    TDataqBlock block_;
};

void BM_ReadBlockAndGetVolts(benchmark::State& state) {
    FixedBlockControl control;
    const auto source = MakeAcquisitionSource("COM2", 38400, "710", &control);
    TSampler& s = source->Sampler();
    s.PglModel = true;
    for (int i = 0; i < kChannels; ++i)
        s.SetChannel(i, i, 0);
    TNullSink sink;
    TSourceStart start;
    // One event is the whole block: 8 channels times 150 scans, 1200 values.
    start.eventPoint = kChannels * kScans;
    start.rate = 300;
    source->Start(start, sink);
    // 1600 floats is room for more than the 150 scans one channel yields per block, and its size
    // is passed to GetVolts as the limit.
    std::vector<float> volts(1600);
    for (auto _ : state) {
        const int n = source->ReadBlock(kChannels * kScans, kChannels);
        for (int ch = 0; ch < kChannels; ++ch)
            s.GetVolts(ch, n, volts.data(), int(volts.size()));
        benchmark::DoNotOptimize(volts.data());
    }
    // The rate divides this by the elapsed seconds and the inversion turns it into microseconds
    // per channel. For example, 125000 iterations in 1 s give 1.0 per second, inverted to 1 µs.
    state.counters["us_per_channel"] =
        benchmark::Counter(double(state.iterations()) * kChannels * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadBlockAndGetVolts);

void BM_Yardstick_CopyCountsToFloats(benchmark::State& state) {
    FixedBlockControl control;
    std::vector<float> volts(1600);
    for (auto _ : state) {
        const TDataqBlock b = control.GetData();
        for (int ch = 0; ch < kChannels; ++ch) {
            const int32_t* row = b.Row(ch);
            for (int s = 0; s < kScans; ++s)
                volts[size_t(s)] = float(row[s]) * (20.0f / 65536);
            benchmark::DoNotOptimize(volts.data());
        }
    }
    state.counters["us_per_channel"] =
        benchmark::Counter(double(state.iterations()) * kChannels * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Yardstick_CopyCountsToFloats);
} // namespace
