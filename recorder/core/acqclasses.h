// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The acquisition engine: the channel slots of the selected device, the stores of the samples
// and the time stamps of the newest block, and the bookkeeping of a run (counters, control
// errors, start and stop times). It stores channels and nothing else: how a device is set up,
// started and read is its source's business (AcquisitionSource.h), which also tells the engine
// how its counts become volts and how its time runs.

#include "DeviceModel.h"
#include "UIntList.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

namespace recorder {

class TDataqSdk;
class TDataqBlock;

// Half the span in volts of gain code `code`; pgl picks the DI-710 low-gain column. 0 for codes
// that name no range.
double RangeVolts(int code, bool pgl);
// A signed 16-bit count in volts for an input range of min .. max.
inline double RawToVolts(double raw, double max, double min) {
    return (max - min) * raw / 65536.0 + (max + min) / 2.0;
}
QString DataqErrorText(int code);
// The codes after which the device has to be reconnected.
inline bool NeedsDeviceReset(int code) {
    return code == 19 || code == -1;
}

// How many scans one data event brings: the update interval (the 8-channel one for 8 channels,
// the 4-channel one otherwise; 500 ms for recordings longer than an hour) times the rate.
// Kept within 1 .. kMaxScansPerBlock: the data handler takes no more than that per block, so a
// longer event would silently lose samples, and an event of no scans would never come.
int ScansPerEvent(int64_t requestedSeconds, int channels, double sampleRate, int dataReqTime4ms,
                  int dataReqTime8ms);
constexpr int kMaxScansPerBlock = 1600;

class TSampler {
public:
    TSampler(const QString& portName, int baudRate, const QString& modelId);
    ~TSampler();
    TSampler(const TSampler&) = delete;
    TSampler& operator=(const TSampler&) = delete;

    // Model tables (DeviceModel.h), usable without an engine.
    static int MaxChannels(const QString& modelId) { return ModelMaxChannels(ParseModel(modelId)); }
    static int DefaultGainCode(const QString& modelId, bool pgl) {
        return ModelDefaultGainCode(ParseModel(modelId), pgl);
    }
    static int MaxChannels(DeviceModel m) { return ModelMaxChannels(m); }
    static int DefaultGainCode(DeviceModel m, bool pgl) { return ModelDefaultGainCode(m, pgl); }

    // The control of a DATAQ device, which its source drives; not owned: attach it after
    // creation, detach it before freeing the engine.
    void AttachControl(TDataqSdk* control) { control_ = control; }
    TDataqSdk* Control() const { return control_; }

    void SetChannel(int slot, int channel, int gainCode);
    int ChannelOf(int slot) const;
    int GainCodeOf(int slot) const;
    int DefaultGainCode() const { return DefaultGainCode(model_, PglModel); }
    void ClearData();

    // The checks before a run (a control to drive, channels to record) and a fresh start of the
    // counters; false with LastError set.
    bool PrepareRun(bool clearData);
    // The run has started: Running, and the start time.
    void MarkStarted();
    // Both, for a source that has no device to start.
    void StartAcquisition(bool clearData, int32_t eventPoint, double sampleRate);
    // The stop time, and Running no more.
    void StopAcquisition();
    // Stores a block of counts, channel row by scan, with time stamps that run on from the last
    // block at the rate measured by ElapsedSeconds (`fallbackRate` while that gives none); the
    // scans per channel, or -1 with LastError set for an empty block.
    int StoreBlock(const TDataqBlock& block, double fallbackRate);

    // How the engine's time runs: by the clock since the start (a source that makes its samples
    // up as the time comes), or by the scans stored at a rate (0: a rate nobody knows, no time).
    void TimeByClock() { byClock_ = true; }
    void TimeByScans(double scansPerSecond) {
        byClock_ = false;
        scanRate_ = scansPerSecond;
    }
    // The newest `count` samples of a channel in volts into values[0 .. count-1] (newest last),
    // at most `capacity`; returns how many were written. Counts stored by StoreBlock become
    // volts by the range of the channel's gain code; values stored by AddVolts are millivolts.
    int GetVolts(int channel, int count, float* values, int capacity) const;
    void ValueRange(double& min, double& max) const;
    double ElapsedSeconds(int64_t scans) const;
    // Where the next block's first time stamp falls.
    double RunningTime() const { return runningTime_; }
    // Scans since ClearData.
    int64_t SampleCount() const;
    int PortNumber() const;

    double BlockTime(int64_t index) const;
    double LastBlockTime() const;
    int64_t BlockTimeCount() const { return int64_t(blockTimes_.size()); }
    void ClearBlockTimes() { blockTimes_.clear(); }
    void AddBlockTime(double seconds) { blockTimes_.push_back(seconds); }
    // Stores volts as whole millivolts: the channel holds millivolts from then on.
    void AddVolts(int channel, double volts);
    // Stores the placeholder of a lost scan on a channel: GetVolts gives kLostSample for it.
    void AddLost(int channel);

    // A count no device sends (counts from the devices' 14-bit values are multiples of four):
    // a block row holding it marks a scan the device lost, which GetVolts gives as kLostSample.
    static constexpr int32_t kLostCount = INT16_MAX;

    void CountOverrun() { ++Overruns; }
    void AddControlError(const QString& code) { controlErrors_ << code; }
    int ControlErrorCount() const { return int(controlErrors_.size()); }
    int ControlErrorCode(int index) const;
    QString ControlErrorText(int index) const;
    double RunMilliseconds() const { return double(stopTick_ - startTick_); }

    DeviceModel Model() const { return model_; }
    QString TimingMethod() const { return QStringLiteral("DATAQ"); }
    const QString& ModelId() const { return modelId_; }
    const QString& PortName() const { return portName_; }
    int BaudRate() const { return baudRate_; }
    uint32_t StartTick() const { return startTick_; }
    // The amplifier loop stamps its own start and last frame.
    void SetStartTick(uint32_t t) { startTick_ = t; }
    void SetStopTick(uint32_t t) { stopTick_ = t; }

    QString LastError;
    // Set and cleared on the window's thread, read where blocks are stored too.
    std::atomic<bool> Running{false};
    int ChannelCount = 0;
    int32_t Overruns = 0;
    bool PglModel = false;

    // Samples of a channel the store holds in memory (the newest ones).
    int64_t HeldSamples(int channel) const {
        return channel >= 0 && channel <= 7 ? stores_[channel].list.Count() : 0;
    }

    // Samples a store keeps back from earlier blocks; the newest block is always kept whole.
    static constexpr int64_t kRetainedSamples = 1600;

private:
    // One channel's samples: the newest ones in a list, plus how many were dropped before them,
    // so that a day-long recording keeps a fixed amount of memory while the count stays exact.
    struct Store {
        TIntList list;
        int64_t dropped = 0;
        int64_t Count() const { return dropped + list.Count(); }
        void Clear() {
            list.Clear();
            dropped = 0;
        }
        // Makes room before new samples arrive; amortised so that most blocks move nothing.
        void Trim() {
            if (list.Count() >= 2 * kRetainedSamples) {
                const int64_t n = list.Count() - kRetainedSamples;
                list.DropFirst(n);
                dropped += n;
            }
        }
    };

    uint32_t ticks() const;

    struct Slot {
        int channel = -1;
        int gain = 0;
    };
    Slot slots_[8];
    Store stores_[8];
    bool millivolts_[8] = {};
    std::vector<double> blockTimes_;
    QStringList controlErrors_;
    TDataqSdk* control_ = nullptr;
    QString portName_;
    QString modelId_;
    int baudRate_ = 38400;
    DeviceModel model_;
    bool byClock_ = false;
    double scanRate_ = 0;
    uint32_t startTick_ = 0;
    uint32_t stopTick_ = 0;
    double runningTime_ = 0;
};

} // namespace recorder
