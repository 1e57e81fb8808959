#pragma once
// The acquisition engine: the channel configuration of the selected device, start and stop of a
// DATAQ device through its control or of the built-in demo source, and the store of the samples
// and time stamps of the newest block.

#include "DeviceModel.h"
#include "UIntList.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <vector>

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

    // Model tables, usable without an engine.
    static int MaxChannels(const QString& modelId);
    static int DefaultGainCode(const QString& modelId, bool pgl);
    static int MaxChannels(DeviceModel m);
    static int DefaultGainCode(DeviceModel m, bool pgl);
    static bool IsDI710(const QString& m) { return ParseModel(m) == DeviceModel::DI710; }
    static bool IsDI155(const QString& m) { return ParseModel(m) == DeviceModel::DI155; }
    static bool IsOrvan8d(const QString& m) { return ParseModel(m) == DeviceModel::Orvan8d; }
    static bool IsDemo(const QString& m) { return ParseModel(m) == DeviceModel::Demo; }

    // The control is not owned; attach it after creation, detach it before freeing the engine.
    void AttachControl(TDataqSdk* control) { control_ = control; }
    TDataqSdk* Control() const { return control_; }

    void SetChannel(int slot, int channel, int gainCode);
    int ChannelOf(int slot) const;
    int GainCodeOf(int slot) const;
    int DefaultGainCode() const { return DefaultGainCode(model_, PglModel); }
    void ClearData();

    void StartAcquisition(bool clearData, int32_t eventPoint, double sampleRate);
    void StopAcquisition();
    // Fetches and stores one block; the scans per channel, or -1 with LastError set.
    int ReadBlock(int sampleCount);
    // The newest `count` samples of a channel in volts into values[0 .. count-1] (newest last),
    // at most `capacity`; returns how many were written.
    int GetVolts(int channel, int count, float* values, int capacity) const;
    void ValueRange(double& min, double& max) const;
    double ElapsedSeconds(int64_t scans) const;
    // Scans since ClearData.
    int64_t SampleCount() const;
    int PortNumber() const;

    double BlockTime(int64_t index) const;
    double LastBlockTime() const;
    int64_t BlockTimeCount() const { return int64_t(blockTimes_.size()); }
    void ClearBlockTimes() { blockTimes_.clear(); }
    void AddBlockTime(double seconds) { blockTimes_.push_back(seconds); }
    void AddVolts(int channel, double volts);

    void CountOverrun() { ++Overruns; }
    void AddControlError(const QString& code) { controlErrors_ << code; }
    int ControlErrorCount() const { return int(controlErrors_.size()); }
    int ControlErrorCode(int index) const;
    QString ControlErrorText(int index) const;
    double RunMilliseconds() const { return double(stopTick_ - startTick_); }

    DeviceModel Model() const { return model_; }
    bool IsDataqDevice() const { return IsDataqModel(model_); }
    bool IsOrvan() const { return model_ == DeviceModel::Orvan8d; }
    bool IsDemoSource() const { return model_ == DeviceModel::Demo; }
    QString TimingMethod() const { return QStringLiteral("DATAQ"); }
    const QString& ModelId() const { return modelId_; }
    const QString& PortName() const { return portName_; }
    int BaudRate() const { return baudRate_; }
    uint32_t StartTick() const { return startTick_; }
    // The amplifier loop stamps its own start and last frame.
    void SetStartTick(uint32_t t) { startTick_ = t; }
    void SetStopTick(uint32_t t) { stopTick_ = t; }

    QString LastError;
    bool Running = false;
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

    TDataqBlock demoBlock(int sampleCount);
    uint32_t ticks() const;

    struct Slot {
        int channel = -1;
        int gain = 0;
    };
    Slot slots_[8];
    Store stores_[8];
    std::vector<double> blockTimes_;
    QStringList controlErrors_;
    double demoRate_ = 0;
    TDataqSdk* control_ = nullptr;
    QString portName_;
    QString modelId_;
    int baudRate_ = 38400;
    DeviceModel model_;
    bool isDemo_ = false;
    bool isOrvan_ = false;
    uint32_t startTick_ = 0;
    uint32_t stopTick_ = 0;
    double runningTime_ = 0;
    std::mt19937 random_{std::random_device{}()};
};
