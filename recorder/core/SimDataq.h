// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A DATAQ device in software. It takes the configuration the engine sets, picks the sample rate
// it can really make from a 60 kHz base clock and its burst limit, paces itself by that rate on
// the program's clock, raises NewData every EventPoint samples, hands back everything gathered
// since the last GetData, and raises OverRun when nobody fetches before its buffer fills. Tests
// can make it raise any control error code.

#include "DataqSdk.h"

#include <QStringList>
#include <QTimer>
#include <deque>

namespace recorder {

class TSimulatedDataq : public TDataqSdk {
public:
    // model: "158", "155", "148", "149" or "710"; empty takes the model named in the device
    // identifier at Start.
    explicit TSimulatedDataq(const QString& model = QString());
    ~TSimulatedDataq() override;

    void SetDeviceDriver(const QString& driver) override;
    void SetDeviceID(const QString& id) override;
    void SetADChannelCount(int16_t count) override;
    void SetMaxBurstRate(double rate) override;
    void SetEventPoint(int32_t samples) override;
    void SetSampleRate(double rate) override;
    double SampleRate() const override { return actualRate_; }
    void SetADChannelList(const QVector<int32_t>& channels) override;
    void SetADGainList(const QVector<int32_t>& gains) override;

    void Start() override;
    void Stop() override;
    TDataqBlock GetData() override;

    int16_t InfoBoardID() const override;
    QString InfoSerial() const override;
    int16_t InfoRev() const override { return 103; }
    bool Simulated() const override { return true; }
    QString Describe() const override;
    QStringList StartLogLines() const override { return {Describe()}; }

    // Gathers the scans that are due by the clock and raises the events that are due. The
    // device's own timer calls it while scanning; tests call it after moving their clock.
    void Poll();
    // The next Poll raises ControlError with this code. 19 and -1 (device lost) also end the scan.
    void InjectControlError(int32_t code);

    bool Scanning() const { return scanning_; }
    QString Model() const { return model_; }
    // Every property set and method called, in order ("SampleRate=100", "Start", ...).
    const QStringList& Calls() const { return calls_; }
    // Samples of all channels the buffer holds before it overflows.
    int BufferCapacity() const;
    // The count the device reads on a channel at a scan: a sine of its own per channel.
    static int32_t CountAt(int channel, int64_t scan, double rate);
    // Base clock from which every sample rate is divided.
    static constexpr double kBaseClockHz = 60000.0;

private:
    void fail(int32_t code);
    void raiseDue();

    QString fixedModel_;
    QString model_;
    QString deviceId_;
    int channelCount_ = 0;
    double maxBurst_ = 0;
    int32_t eventPoint_ = 0;
    double actualRate_ = 0;
    QVector<int32_t> channels_, gains_;
    bool opened_ = false;
    bool scanning_ = false;
    int64_t startTick_ = 0;
    int64_t scansMade_ = 0;
    int64_t samplesSinceEvent_ = 0;
    std::deque<std::vector<int32_t>> pending_; // one entry per scan: a count per channel
    std::deque<int32_t> pendingErrors_;
    int overruns_ = 0;
    QStringList calls_;
    QTimer timer_;
};

} // namespace recorder
