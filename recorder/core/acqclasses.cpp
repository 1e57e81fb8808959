// SPDX-License-Identifier: GPL-3.0-or-later
#include "acqclasses.h"

#include "Clock.h"
#include "DataqModels.h"
#include "DataqSdk.h"
#include "HourFile.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace recorder {

// Holds the engine's conversion and error-text helpers and the body of TSampler. TSampler maps
// eight slots to a channel and gain code each, and keeps one sample store per channel. A run calls
// PrepareRun and then MarkStarted, or StartAcquisition for both. Device blocks then pass through
// StoreBlock, which stamps each scan with a time and appends the counts. Other sources store
// through AddVolts and AddLost instead. GetVolts reads the newest samples back as volts, using
// either the channel's gain range or its millivolt flag. For codes 10 .. 99, for example, code 12
// gives 64 / 4 = 16 V.
double RangeVolts(int code, bool pgl) {
    // Codes 10 .. 99 are a scale of their own, halving from +-64 V, which no DATAQ variant uses;
    // every other code is a DATAQ range (the demo draws at code 1's +-5 V).
    if (code >= 10 && code <= 99) return 64.0 / std::ldexp(1.0, code - 10);
    return dataq::GainCodeVolts(code, pgl);
}

// Any code not listed becomes "Unknown error: " plus the number. This includes the 99 that
// ControlErrorCode returns for an entry it cannot read.
QString DataqErrorText(int code) {
    switch (code) {
    case 0:
        return "No Error";
    case 1:
        return "Driver Error";
    case 2:
        return "Communication Error";
    case 3:
        return "Reset Error";
    case 4:
        return "Error closing data acquisition device, or unable to claim parallel port";
    case 5:
        return "Information Error";
    case 6:
        return "Digital Out Error";
    case 7:
        return "Analog Out Error";
    case 8:
        return "Mode Error";
    case 9:
        return "Start Scan Error";
    case 10:
        return "Stop Scan Error";
    case 11:
        return "Input Scan List Error";
    case 12:
        return "Output Scan List Error";
    case 13:
        return "Burst Error";
    case 14:
        return "Scan List Length Error";
    case 19:
        return "Device not opened for function requiring it";
    case 20:
        return "Error Code Invalid";
    case 21:
        return "Device already open error";
    case 888:
        return "Failed to allocate array for return variant.";
    case 3000:
        return "Failed to set up the monitoring process (stream feature only).";
    case 8000:
        return "Failed to allocate minimum data buffer for the device.";
    case 8001:
        return "Failed to allocate maximum data buffer for the device.";
    case -1:
        return "Failed/uninitialized link to specified device driver.";
    default:
        return "Unknown error: " + QString::number(code);
    }
}

int ScansPerEvent(int64_t requestedSeconds, int channels, double sampleRate, int dataReqTime4ms,
                  int dataReqTime8ms) {
    double interval = 0.5;
    if (requestedSeconds <= 3600)
        interval = (channels == 8 ? dataReqTime8ms : dataReqTime4ms) / 1000.0;
    // Example: 100 scans/s at 250 ms gives 25 scans. 10000 scans/s at 0.5 s gives 5000, which is
    // clamped to 1600. 1 scan/s at 250 ms truncates to 0, which is raised to 1.
    const int64_t scans = Trunc(sampleRate * interval);
    return int(std::clamp<int64_t>(scans, 1, kMaxScansPerBlock));
}

TSampler::TSampler(const QString& portName, int baudRate, const QString& modelId)
    : portName_(portName), modelId_(modelId), baudRate_(baudRate), model_(ParseModel(modelId)) {}

TSampler::~TSampler() = default;

// A slot outside 0 .. 7 is ignored. ChannelCount is recounted over all slots, so setting channel
// -1 frees a slot, and two slots with the same channel count twice.
void TSampler::SetChannel(int slot, int channel, int gainCode) {
    if (slot < 0 || slot > 7) return;
    slots_[slot] = Slot{channel, gainCode};
    ChannelCount = int(std::count_if(std::begin(slots_), std::end(slots_),
                                     [](const Slot& s) { return s.channel != -1; }));
}

int TSampler::ChannelOf(int slot) const {
    return slot >= 0 && slot <= 7 ? slots_[slot].channel : -1;
}

int TSampler::GainCodeOf(int slot) const {
    return slot >= 0 && slot <= 7 ? slots_[slot].gain : -1;
}

// Dropped counts are cleared too, so SampleCount restarts at 0; runningTime_ is reset by
// PrepareRun, not here.
void TSampler::ClearData() {
    for (auto& s : stores_)
        s.Clear();
    blockTimes_.clear();
}

// The tick count is cut to 32 bits; differences taken as uint32_t, as ElapsedSeconds does, stay
// right across one wrap.
uint32_t TSampler::ticks() const {
    return uint32_t(Clock().tickCount());
}

bool TSampler::PrepareRun(bool clearData) {
    LastError.clear();
    // Only the channel count is checked here. Because it comes before ClearData, a refused run
    // keeps the stored data.
    if (ChannelCount == 0) {
        LastError = "No channels defined";
        return false;
    }
    if (clearData) ClearData();
    controlErrors_.clear();
    Overruns = 0;
    runningTime_ = 0;
    return true;
}

void TSampler::MarkStarted() {
    Running = true;
    startTick_ = ticks();
}

void TSampler::StartAcquisition(bool clearData, int32_t, double) {
    if (PrepareRun(clearData)) MarkStarted();
}

void TSampler::StopAcquisition() {
    stopTick_ = ticks();
    Running = false;
}

double TSampler::ElapsedSeconds(int64_t scans) const {
    // With the clock, the scan count is ignored.
    if (byClock_) return double(uint32_t(ticks() - startTick_)) / 1000.0;
    // A rate nobody knows yields no time rather than an endless one.
    return scanRate_ > 0 ? double(scans) / scanRate_ : 0;
}

// Counts channel 0's store, dropped samples included.
int64_t TSampler::SampleCount() const {
    return stores_[0].Count();
}

int TSampler::StoreBlock(const TDataqBlock& block, double fallbackRate) {
    if (block.DimensionCount() == 0) {
        LastError = "No data (dimension count=0)";
        return -1;
    }
    // blockTimes_ only ever holds the newest block's stamps.
    blockTimes_.clear();
    const int scans = block.Scans();
    // n counts channel 0's scans before this block plus this block's. Example: 900 stored plus 100
    // new over 10 s of elapsed time give 100 scans/s, so dt = 0.01 s.
    const int64_t n = SampleCount() + scans;
    const double e = ElapsedSeconds(n);
    double rate = e > 0 ? double(n) / e : 0;
    if (rate == 0) rate = fallbackRate;
    const double dt = rate > 0 ? 1.0 / rate : 0;
    blockTimes_.reserve(size_t(scans));
    for (int r = 0; r < block.Rows(); ++r) {
        // Stamps are made once per block, on row 0, whether or not that row's slot has a channel.
        if (r == 0)
            for (int s = 0; s < scans; ++s) {
                blockTimes_.push_back(runningTime_);
                runningTime_ += dt;
            }
        // A row index is a slot index, which ChannelOf turns into the channel that receives the
        // row.
        const int ch = ChannelOf(r);
        // Rows without a configured channel have nowhere to go.
        if (ch < 0 || ch > 7) continue;
        Store& store = stores_[ch];
        // Trimming before the append keeps the whole new block, however large.
        store.Trim();
        // The channel is read as counts from now on, even if AddVolts marked it before.
        millivolts_[ch] = false;
        const int32_t* row = block.Row(r);
        for (int s = 0; s < scans; ++s)
            store.list.Add(int64_t(row[s]));
    }
    return scans;
}

// Copies backwards from the newest sample, so the newest lands at values[count - 1]. With 3 stored
// and count 5, only values[2 .. 4] are written and 3 is returned. A negative count writes nothing.
int TSampler::GetVolts(int channel, int count, float* values, int capacity) const {
    if (channel < 0 || channel > 7 || !values) return 0;
    count = std::min(count, capacity);
    const TIntList& list = stores_[channel].list;
    const TIntList::Item* items = list.Data();
    int64_t src = list.Count() - 1;
    int dst = count - 1;
    int written = 0;
    // The placeholder of a lost scan is the same marker in both units.
    if (millivolts_[channel]) {
        for (; src >= 0 && dst >= 0; --src, --dst, ++written)
            values[dst] = items[src].value == kLostCount ? kLostSample
                                                         : float(double(items[src].value) / 1000.0);
    } else {
        const double r = RangeVolts(GainCodeOf(channel), PglModel);
        // Example: a range of +-10 V gives 20 / 65536 V per count, so the count 16384 is 5 V.
        const double scale = 2 * r / 65536.0;
        // RawToVolts(v, r, -r) with the offset (r + -r) / 2, which is always 0.
        for (; src >= 0 && dst >= 0; --src, --dst, ++written)
            values[dst] = items[src].value == kLostCount ? kLostSample
                                                         : float(scale * double(items[src].value));
    }
    return written;
}

// Both limits start at 0, so the span always includes 0. With no used slot, or only ranges of 0,
// it falls back to gain code 0's range.
void TSampler::ValueRange(double& min, double& max) const {
    min = 0;
    max = 0;
    for (const Slot& s : slots_) {
        if (s.channel == -1) continue;
        const double r = RangeVolts(s.gain, PglModel);
        min = std::min(min, -r);
        max = std::max(max, r);
    }
    if (min == max) {
        min = -RangeVolts(0, PglModel);
        max = RangeVolts(0, PglModel);
    }
}

// Takes the digits right after the first "COM", ignoring anything after them, so "COM12x" gives
// 12. Without such digits it gives 1.
int TSampler::PortNumber() const {
    const auto at = portName_.indexOf("COM");
    if (at < 0) return 1;
    int64_t n = 0;
    static const QRegularExpression digits(QStringLiteral("^\\d+"));
    const auto m = digits.match(portName_.mid(at + 3));
    if (!m.hasMatch() || !ParseInt(m.captured(0), n)) return 1;
    return int(n);
}

namespace {
// Stamps are kept to 15 significant digits, as their decimal text would hold them.
double To15Digits(double v) {
    char buf[40];
    // A failed parse leaves out at v, so the stamp then comes back unchanged.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double out = v;
    std::from_chars(buf, r.ptr, out);
    return out;
}
} // namespace

// The index is clamped into the newest block, so a too-large index gives its last stamp; an empty
// list gives 0.
double TSampler::BlockTime(int64_t index) const {
    if (blockTimes_.empty()) return 0;
    if (index < 0) index = 0;
    index = std::min<int64_t>(index, int64_t(blockTimes_.size()) - 1);
    return To15Digits(blockTimes_[size_t(index)]);
}

double TSampler::LastBlockTime() const {
    return blockTimes_.empty() ? 0 : To15Digits(blockTimes_.back());
}

void TSampler::AddVolts(int channel, double volts) {
    if (channel < 0 || channel > 7) return;
    stores_[channel].Trim();
    millivolts_[channel] = true;
    // Rounds half to even, so a value exactly between two millivolts goes to the even one. The
    // flag covers the whole channel, so counts stored before are read as millivolts too.
    stores_[channel].list.Add(RoundHalfEven(volts * 1000));
}

// The millivolt flag is left as it is; the marker reads back as kLostSample in either unit.
void TSampler::AddLost(int channel) {
    if (channel < 0 || channel > 7) return;
    stores_[channel].Trim();
    stores_[channel].list.Add(kLostCount);
}

int TSampler::ControlErrorCode(int index) const {
    // An index out of range or a text that is not a number both give 99.
    if (index < 0 || index >= controlErrors_.size()) return 99;
    int64_t code = 0;
    return ParseInt(controlErrors_[index], code) ? int(code) : 99;
}

QString TSampler::ControlErrorText(int index) const {
    const int code = ControlErrorCode(index);
    // Example: code 2 gives "Communication Error (2)".
    return DataqErrorText(code) + " (" + QString::number(code) + ")";
}

} // namespace recorder
