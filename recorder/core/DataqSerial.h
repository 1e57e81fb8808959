// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real DATAQ device on its serial port, behind the DATAQ control interface: the model's own
// protocol (DataqProtocol.h, where the facts and their sources are written down) spoken by a
// reader thread that owns the port. This is the driver for Linux and every other system where
// the device shows up as a serial port; on Windows a binding to the vendor's control can stand
// behind the same interface instead, as a seam of its own, without changing the engine.
//
// Threads. The object lives on its owner's thread (the window's); the port lives on a thread of
// its own, which opens it, asks the device who it is, configures it, starts it, reads the stream
// and stops it. The owner's thread never waits on the port: Stop only asks the thread to stop,
// and the destructor waits at most a few milliseconds before leaving the thread to finish on its
// own (it then touches nothing but its own shared state). Decoded scans are handed over in
// batches; OnNewData, OnOverRun, OnDeviceLost and the answer of BeginStart are raised from the
// event loop of the owner's thread, or of the thread SetEventContext names (a recording's own
// thread, so that its blocks are stored whatever the window is doing), one after another. The one
// wait is Start's, which has to answer whether the device started: a device that answers takes a
// few milliseconds, one that does not is given up after kReplyMs for its first question. BeginStart
// is the same start without the wait.

#include "DataqProtocol.h"
#include "DataqSdk.h"
#include "acqdataq.h"

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace recorder {

class TDataqSerial : public TDataqSdk {
public:
    // The device the list names: its model, COM number and the device path the port table gives
    // for it (looked up here, on the owner's thread, when empty).
    TDataqSerial(DeviceModel model, int portNumber, const QString& devicePath = QString());
    ~TDataqSerial() override;
    TDataqSerial(const TDataqSerial&) = delete;
    TDataqSerial& operator=(const TDataqSerial&) = delete;

    void SetDeviceDriver(const QString& driver) override;
    void SetDeviceID(const QString& id) override;
    void SetADChannelCount(int16_t count) override;
    void SetMaxBurstRate(double rate) override;
    void SetEventPoint(int32_t samples) override;
    void SetSampleRate(double rate) override;
    double SampleRate() const override { return plan_.perChannelHz; }
    void SetADChannelList(const QVector<int32_t>& channels) override;
    void SetADGainList(const QVector<int32_t>& gains) override;

    // Opens the port, asks the device for its name, firmware and serial number, maps the gains
    // and the rate onto it, configures and starts it. Throws EDataqError naming the device, the
    // port and what went wrong (a port that does not open, a device that does not answer or
    // answers as another model, a range the device does not have); nothing is started then.
    void Start() override;
    // The same without waiting: `done` is called on the owner's thread with an empty text once
    // the device streams, or with the message Start would throw.
    void BeginStart(std::function<void(const QString& error)> done) override;
    // Asks the reader to stop the device and let go of the port; returns at once. Scans that
    // arrive meanwhile are still handed over.
    void Stop() override;
    TDataqBlock GetData() override;
    void SetEventContext(QObject* context) override { eventContext_ = context; }

    int16_t InfoBoardID() const override;
    QString InfoSerial() const override;
    int16_t InfoRev() const override;
    QString Describe() const override;
    QStringList StartLogLines() const override;
    QStringList EndLogLines() const override;

    // The DI-710's range column as the recorder shows it (true: PGL). Unset, the driver takes
    // the one the device's serial number names, as the device selection does.
    void SetRecorderPgl(bool pgl) { pgl_ = pgl ? 1 : 0; }
    // Why the configuration cannot run on this model, as far as it is known before the device
    // has answered (a model the driver does not speak, too many channels, no rate); empty: none.
    QString ConfigurationError() const;

    bool Scanning() const { return scanning_.load(); }
    DeviceModel Model() const { return model_; }
    int PortNumber() const { return port_; }
    QString DevicePath() const { return path_; }
    // What the device answered: its name, firmware and serial number reply.
    QString ReportedName() const;
    QString Firmware() const;
    // Bytes refused for a broken sync pattern, and the times the stream lost its sync, since
    // the last Start.
    int64_t RefusedBytes() const;
    int64_t SyncLosses() const;
    // Scans the stream lost, each handed over as a placeholder scan (TSampler::kLostCount in
    // every channel) in its place, since the last Start; and where they were, taken once: the
    // scan of the run (placeholders counted) at which each stretch of losses begins.
    int64_t LostScans() const;
    std::vector<dataq::TScanLoss> TakeScanLosses();
    // The same as lines for the measurement log: "Scan 1234 (12.34 s): 1 scan lost in the
    // stream, kept as a gap".
    QStringList TakeLossLines() override;
    // Milliseconds since the last scan came, or since Start before the first, on the
    // recording's clock (Clock.h), for a silence watchdog.
    int64_t MsSinceData() const override;
    // Every write to the port since the last Start, in order.
    QList<QByteArray> SentBytes() const;
    // Samples of all channels the driver keeps for GetData before the oldest are dropped and
    // OnOverRun raised.
    int64_t BufferCapacity() const;

    // How long a question may stay unanswered, and how long Start waits in all.
    static constexpr int kReplyMs = 300;
    static constexpr int kStartDeadlineMs = 4000;

    struct Shared; // what the reader thread and the owner share

private:
    QString label() const;
    void deliver();
    void letGoOfPreviousThread();

    DeviceModel model_;
    int port_;
    QString path_;
    int channelCount_ = 0;
    double maxBurst_ = 0;
    int32_t eventPoint_ = 0;
    double requestedRate_ = 0;
    dataq::RatePlan plan_;
    QVector<int32_t> channels_, gains_;
    int pgl_ = -1;
    std::atomic<bool> scanning_{false};

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> guard_; // queued deliveries are sent to it without a context
    QObject* eventContext_ = nullptr;
    // What a queued delivery finds: this object, or nothing once it has gone. Held while
    // delivering and while the owner's side below is changed from another thread (recursive:
    // a delivery's own event fetches the data).
    struct Gate {
        std::recursive_mutex mutex;
        TDataqSerial* owner = nullptr;
    };
    std::shared_ptr<Gate> gate_;
    std::function<void(const QString&)> startDone_;
    std::deque<int16_t> pending_; // scans waiting for GetData, channel by channel
    int64_t droppedScans_ = 0;    // dropped from the front when nobody fetched: placeholders
    int64_t samplesSinceEvent_ = 0;
    bool lostAnnounced_ = false;
};

// The control for an entry of the device list: the device in software for a DATAQ entry that came
// from section "SimulatedDevices", whatever model and port it names; every other entry, found by
// the scan or named in section "SerialDevices", is spoken to with its model's serial protocol. A
// model the driver does not speak still gets the serial driver, whose Start refuses it: never a
// simulation under a real device's name. `pgl`: the DI-710 column the recorder shows.
std::unique_ptr<TDataqSdk> MakeDataqControl(const TDeviceEntry& entry, bool pgl = false);

// Asks the device on COM<port> (at devicePath) who it is in its family's protocol: stop, then
// name, firmware and serial number, each allowed TDataqSerial::kReplyMs. A model the list does
// not know is tried in both families. Blocks its caller (the device scan does this on purpose,
// under a busy cursor); empty when nothing answered.
DataqIdentity QueryDataqIdentity(int port, const QString& devicePath, DeviceModel hint);

} // namespace recorder
