// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DATAQ acquisition control as the recorder sees it: the properties the engine sets before a
// scan, the methods that start and stop it and fetch data, what it reports about the device, and
// its events. Behind it stand the drivers that speak each model's own serial protocol
// (DataqSerial.h) and, for devices configured as simulated, a device in software (SimDataq.h);
// a binding to the vendor's own control can take their place on Windows without touching the
// engine. MakeDataqControl (DataqSerial.h) picks the one for a device.

#include "ZorErrors.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;

namespace recorder {

// What GetData hands back: a two-dimensional array of counts, channel row by scan, or nothing
// ("no dimensions") when there is no data.
class TDataqBlock {
public:
    TDataqBlock() = default;
    TDataqBlock(int rows, int scans) : rows_(rows), scans_(scans), values_(size_t(rows) * scans) {}

    // 2 for an array, 0 for the empty result.
    int DimensionCount() const { return rows_ > 0 ? 2 : 0; }
    int Rows() const { return rows_; }
    int Scans() const { return scans_; }
    int32_t At(int row, int scan) const { return values_[size_t(row) * scans_ + scan]; }
    void Set(int row, int scan, int32_t v) { values_[size_t(row) * scans_ + scan] = v; }
    const int32_t* Row(int row) const { return values_.data() + size_t(row) * scans_; }
    int32_t* Row(int row) { return values_.data() + size_t(row) * scans_; }

private:
    int rows_ = 0;
    int scans_ = 0;
    std::vector<int32_t> values_;
};

// A call the control refuses; the engine turns it into "Error: " and the message.
class EDataqError : public EZorError {
public:
    using EZorError::EZorError;
};

class TDataqSdk {
public:
    virtual ~TDataqSdk() = default;

    // Configuration, set by the engine in exactly this order before Start.
    virtual void SetDeviceDriver(const QString& driver) = 0;
    virtual void SetDeviceID(const QString& id) = 0;
    virtual void SetADChannelCount(int16_t count) = 0;
    virtual void SetMaxBurstRate(double rate) = 0;
    virtual void SetEventPoint(int32_t samples) = 0;
    // The requested rate per channel; reading it back gives the rate the device really uses.
    virtual void SetSampleRate(double rate) = 0;
    virtual double SampleRate() const = 0;
    virtual void SetADChannelList(const QVector<int32_t>& channels) = 0;
    virtual void SetADGainList(const QVector<int32_t>& gains) = 0;

    virtual void Start() = 0;
    // The same start without waiting for the device: `done` is called with an empty text once
    // it runs, or with why it did not start, on the thread that asked. A control that cannot
    // start without waiting answers before it returns.
    virtual void BeginStart(std::function<void(const QString& error)> done) {
        try {
            Start();
        } catch (const std::exception& e) {
            done(ExceptionText(e));
            return;
        }
        done(QString());
    }
    virtual void Stop() = 0;
    // Everything gathered since the previous call.
    virtual TDataqBlock GetData() = 0;
    // From the next start on, the events (and the answer of BeginStart) are raised on the thread
    // `context` lives on, for a control that reads its device on a thread of its own; null:
    // on the thread that started it. A control driven by the starting thread's timers ignores it.
    virtual void SetEventContext(QObject* /*context*/) {}

    virtual int16_t InfoBoardID() const = 0;
    virtual QString InfoSerial() const = 0;
    virtual int16_t InfoRev() const = 0;

    // What stands behind the control, for the device report and the measurement log.
    // True for the device in software: its data are synthetic and every report says so.
    virtual bool Simulated() const { return false; }
    // One line naming the device as it really is ("DI-158 on COM5, serial 5610012301, firmware
    // 65" or "DI-158 (simulated)"); empty before Start for a device that has not answered yet.
    virtual QString Describe() const { return {}; }
    // Lines for the measurement log after Start (the device, the rate it makes and why) and at
    // the end of a run (bytes refused for a broken sync pattern).
    virtual QStringList StartLogLines() const { return {}; }
    virtual QStringList EndLogLines() const { return {}; }
    // One line for each place where the device's stream lost scans since the previous call,
    // oldest first: which scan of the run, its time and how many were lost (each lost scan is in
    // the data as a placeholder scan, TSampler::kLostCount in every channel, so that time is
    // kept). For the measurement log while the run goes on; empty for a control that loses none.
    virtual QStringList TakeLossLines() { return {}; }
    // Milliseconds since the device last sent data, on the recording's clock, for a watch on
    // silence; -1 for a control that cannot tell (its events are its own watch).
    virtual int64_t MsSinceData() const { return -1; }

    // Events; whoever holds the control attaches them and detaches them before it goes away.
    std::function<void(int16_t count)> OnNewData;
    std::function<void()> OnOverRun;
    std::function<void(int32_t code)> OnControlError;
    // Raised once when the device went away while scanning (cable pulled, port closed), with
    // the system's text; every sample received before it has been announced by OnNewData.
    std::function<void(const QString& error)> OnDeviceLost;

    void DetachEvents() {
        OnNewData = nullptr;
        OnOverRun = nullptr;
        OnControlError = nullptr;
        OnDeviceLost = nullptr;
    }
};

} // namespace recorder
