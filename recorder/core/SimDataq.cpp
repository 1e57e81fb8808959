// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimDataq.h"

#include "Clock.h"
#include "DataqModels.h"
#include "Numbers.h"
#include "acqclasses.h"

#include <algorithm>
#include <cmath>

namespace recorder {

namespace {
// Builds the comma-joined text that the call log records for a list, e.g. {0, 1, 3} gives "0,1,3".
QString Join(const QVector<int32_t>& v) {
    QStringList s;
    for (int32_t x : v)
        s << QString::number(x);
    return s.join(',');
}

// The highest code the model's control takes (the DI-155's codes arrive less 100).
int MaxGainCode(const QString& model) {
    // An unknown model gives -1, so Start rejects every gain code for it, even 0, with code 11.
    const dataq::TDataqModel* m = dataq::ModelOf(ParseModel(model));
    return m ? m->MaxReceivedGainCode() : -1;
}
} // namespace

// A non-empty model given here pins the model whatever the device ID names. The 10 ms timer drives
// Poll, which both makes scans and delivers queued errors.
TSimulatedDataq::TSimulatedDataq(const QString& model) : fixedModel_(model), model_(model) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
}

TSimulatedDataq::~TSimulatedDataq() {
    timer_.stop();
}

void TSimulatedDataq::SetDeviceDriver(const QString& driver) {
    calls_ << "DeviceDriver=" + driver;
}

void TSimulatedDataq::SetDeviceID(const QString& id) {
    calls_ << "DeviceID=" + id;
    deviceId_ = id;
    // "COM4 158 38400": the second word names the model.
    const QStringList words = id.split(' ', Qt::SkipEmptyParts);
    const QString named = words.size() >= 2 ? words[1] : QString();
    model_ = fixedModel_.isEmpty() ? named : fixedModel_;
    opened_ = words.size() >= 2 && words[0].startsWith("COM") && named == model_ &&
              TSampler::MaxChannels(model_) > 0;
}

void TSimulatedDataq::SetADChannelCount(int16_t count) {
    calls_ << "ADChannelCount=" + QString::number(count);
    channelCount_ = count;
}

void TSimulatedDataq::SetMaxBurstRate(double rate) {
    calls_ << "MaxBurstRate=" + FormatGeneral(rate, '.');
    maxBurst_ = rate;
}

void TSimulatedDataq::SetEventPoint(int32_t samples) {
    calls_ << "EventPoint=" + QString::number(samples);
    eventPoint_ = samples;
}

void TSimulatedDataq::SetSampleRate(double rate) {
    calls_ << "SampleRate=" + FormatGeneral(rate, '.');
    // The device divides its base clock by a whole number for the throughput of all channels
    // together and never goes past its burst rate; the rate it reports back is what that gives.
    const int ch = std::max(1, channelCount_);
    // The whole-number divisor applies to all channels together, so the throughput is capped at
    // the burst rate before dividing. If rounding made the divisor too small and the burst rate is
    // exceeded, the next divisor is used. A rate of 0, a negative rate or NaN leaves actualRate_
    // at 0, which Start rejects with code 13.
    double throughput = rate * ch;
    if (maxBurst_ > 0) throughput = std::min(throughput, maxBurst_);
    if (!(throughput > 0)) {
        actualRate_ = 0;
        return;
    }
    const double divisor = std::max(1.0, std::round(kBaseClockHz / throughput));
    actualRate_ = kBaseClockHz / (divisor * ch);
    if (maxBurst_ > 0 && actualRate_ * ch > maxBurst_)
        actualRate_ = kBaseClockHz / ((divisor + 1) * ch);
}

void TSimulatedDataq::SetADChannelList(const QVector<int32_t>& channels) {
    calls_ << "ADChannelList=" + Join(channels);
    channels_ = channels;
}

void TSimulatedDataq::SetADGainList(const QVector<int32_t>& gains) {
    calls_ << "ADGainList=" + Join(gains);
    gains_ = gains;
}

// With an event point of 1000 this is 8192; with 3000 it is 12000.
int TSimulatedDataq::BufferCapacity() const {
    // Room for four events or 8192 samples, whichever is more.
    return std::max(4 * eventPoint_, 8192);
}

// Errors are queued rather than raised here, so they arrive on a later Poll, as a device's would.
// Starting the timer makes sure that Poll runs even when no scan is under way.
void TSimulatedDataq::fail(int32_t code) {
    pendingErrors_.push_back(code);
    timer_.start();
}

// The order of the checks decides which code is reported: -1 for not opened, 14 for the channel
// count, 11 for the lists, 13 for the event point or rate, and 21 when already scanning.
void TSimulatedDataq::Start() {
    calls_ << "Start";
    if (!opened_) return fail(-1);
    const int maxCh = TSampler::MaxChannels(model_);
    if (channelCount_ < 1 || channelCount_ > maxCh) return fail(14);
    if (channels_.size() != channelCount_ || gains_.size() != channelCount_) return fail(11);
    for (int i = 0; i < channelCount_; ++i)
        if (channels_[i] < 0 || channels_[i] >= maxCh || gains_[i] < 0 ||
            gains_[i] > MaxGainCode(model_))
            return fail(11);
    if (eventPoint_ < 1 || !(actualRate_ > 0)) return fail(13);
    if (scanning_) return fail(21);
    pending_.clear();
    scansMade_ = 0;
    samplesSinceEvent_ = 0;
    overruns_ = 0;
    startTick_ = Clock().tickCount();
    scanning_ = true;
    timer_.start();
}

void TSimulatedDataq::Stop() {
    calls_ << "Stop";
    scanning_ = false;
    // The timer keeps running while errors wait, so they are still delivered after the stop.
    if (pendingErrors_.empty()) timer_.stop();
}

// Hands over every pending scan at once as one block, with the channels as rows and the scans as
// columns. An empty buffer gives an empty block.
TDataqBlock TSimulatedDataq::GetData() {
    if (!opened_) throw EDataqError("GetData: device not opened");
    if (pending_.empty()) return {};
    const int rows = int(pending_.front().size());
    TDataqBlock b(rows, int(pending_.size()));
    for (int s = 0; s < b.Scans(); ++s)
        for (int r = 0; r < rows; ++r)
            b.Set(r, s, pending_[size_t(s)][size_t(r)]);
    pending_.clear();
    return b;
}

int16_t TSimulatedDataq::InfoBoardID() const {
    const dataq::TDataqModel* m = dataq::ModelOf(ParseModel(model_));
    return int16_t(m ? m->boardId : 0);
}

QString TSimulatedDataq::Describe() const {
    // Every report of this device says that its data are made up.
    const dataq::TDataqModel* m = dataq::ModelOf(ParseModel(model_));
    return (m ? QString::fromLatin1(m->name) : "DI-" + model_) + " (simulated)";
}

QString TSimulatedDataq::InfoSerial() const {
    return "SIM" + model_ + "-000123";
}

void TSimulatedDataq::InjectControlError(int32_t code) {
    fail(code);
}

// For channel 1 the amplitude is 8192 and the frequency 1 Hz. At scan 25 and a rate of 100, t is
// 0.25 s and the sine is 1, which gives 8192.
int32_t TSimulatedDataq::CountAt(int channel, int64_t scan, double rate) {
    const double t = rate > 0 ? double(scan) / rate : 0;
    const double amplitude = 4096.0 * (1 + channel % 4);
    const double freq = 0.5 * (channel + 1);
    return int32_t(RoundHalfEven(std::sin(2 * M_PI * freq * t) * amplitude));
}

void TSimulatedDataq::Poll() {
    if (scanning_) {
        // 250 ms after Start at 100 scans/s, 25 scans are due; only the ones not yet made are
        // added.
        const int64_t due = Trunc(double(Clock().tickCount() - startTick_) * actualRate_ / 1000.0);
        for (; scansMade_ < due; ++scansMade_) {
            std::vector<int32_t> scan(static_cast<size_t>(channelCount_));
            for (int r = 0; r < channelCount_; ++r)
                scan[size_t(r)] = CountAt(channels_[r], scansMade_, actualRate_);
            pending_.push_back(std::move(scan));
            samplesSinceEvent_ += channelCount_;
        }
        // Nobody fetched in time: the oldest scans are lost, once per overflow.
        const size_t maxScans = size_t(std::max(1, BufferCapacity() / channelCount_));
        if (pending_.size() > maxScans) {
            pending_.erase(pending_.begin(), pending_.begin() + (pending_.size() - maxScans));
            ++overruns_;
            if (OnOverRun) OnOverRun();
        }
    }
    raiseDue();
    if (!scanning_ && pendingErrors_.empty()) timer_.stop();
}

void TSimulatedDataq::raiseDue() {
    // Errors go first. A code that needs a reset ends scanning, so no data event follows in the
    // same poll.
    while (!pendingErrors_.empty()) {
        const int32_t code = pendingErrors_.front();
        pendingErrors_.pop_front();
        if (NeedsDeviceReset(code)) scanning_ = false;
        if (OnControlError) OnControlError(code);
    }
    // One event is raised per full event point of samples, counted over all channels. With an
    // event point of 400, 4 channels and 250 scans, 1000 samples give two events and carry 200
    // over.
    while (scanning_ && eventPoint_ > 0 && samplesSinceEvent_ >= eventPoint_) {
        samplesSinceEvent_ -= eventPoint_;
        if (OnNewData) OnNewData(int16_t(eventPoint_));
    }
}

} // namespace recorder
