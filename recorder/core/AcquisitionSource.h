// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One contract for everything a recording can read from: the demo source, a DATAQ device through
// its control, and the amplifier on a serial port. A source is started with what the run asks
// for and the sink that hears of its blocks; each kind brings its blocks its own way (the demo
// its timer, a DATAQ device its control's events, the amplifier the reader of its port) and all
// of them reach the run through that one sink. What differs between the kinds is a traits value
// the source fills, so the run and the window never ask which kind they hold.

#include "ChannelSelection.h"
#include "DeviceModel.h"
#include "acqclasses.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace recorder {

class TDataqSdk;
struct TOrvanInfoReply;

// Where a source delivers. A source without a thread of its own calls on the thread that started
// it; one whose data come from a thread of its own calls from TSourceStart::context's thread (or
// from that thread of its own): the sink takes each call to where it belongs.
class IBlockSink {
public:
    virtual ~IBlockSink() = default;
    // A block of `count` samples of all channels together waits in the source (ReadBlock).
    virtual void Block(int count) = 0;
    // The device lost data of its own (its buffer ran over).
    virtual void Overrun() = 0;
    // The device's control reported an error.
    virtual void ControlError(int32_t code) = 0;
    // The device went away during the run (unplugged, switched off), with the system's text.
    virtual void DeviceLost(const QString& systemText) = 0;
    // The port could not be opened for the run, with the system's text.
    virtual void PortUnavailable(const QString& systemText) = 0;
    // No data for `seconds` whole seconds: from the first report on, once a second.
    virtual void Silent(int seconds) = 0;
    // Data again after about `seconds` of silence.
    virtual void DataAgain(int seconds) = 0;
    // A line for the measurement log about the data (a frame the device lost, with its time).
    virtual void LogLine(const QString& /*line*/) {}
    // A source that was still starting when Start returned (IAcquisitionSource::Starting) has
    // its answer: it runs, or its engine's LastError says why not.
    virtual void StartDone() {}
};

// A sink that hears nothing: for whoever reads a source's blocks itself (a test, a benchmark),
// and the base of a sink that wants only some of the calls.
class TNullSink : public IBlockSink {
public:
    void Block(int) override {}
    void Overrun() override {}
    void ControlError(int32_t) override {}
    void DeviceLost(const QString&) override {}
    void PortUnavailable(const QString&) override {}
    void Silent(int) override {}
    void DataAgain(int) override {}
};

// What the run asks of a source when it starts one.
struct TSourceStart {
    // Samples of all channels together in one block.
    int32_t eventPoint = 0;
    // Samples per second and channel.
    double rate = 100;
    // The run's channel selection; a source that switches channels itself (the amplifier)
    // reads and updates it.
    TChannelSelection* selection = nullptr;
    // An object living on the run's own thread: a source whose data come from a thread of its
    // own hands its blocks to the sink there, never on the window's thread. Null: on the
    // thread that started it.
    QObject* context = nullptr;
};

// What a kind of source is like.
struct TSourceTraits {
    // The rate per channel it always records at, whatever the options say; 0 when it takes the
    // rate it is given.
    double fixedRate = 0;
    // Whether the rate it reaches is a property of the hardware, measured and reported.
    bool measuresRate = false;
    // Whether the process priority is raised while it records (the demo gains nothing by it).
    bool raisesPriority = true;
    // Whether its blocks come from a timer of its own (nothing else produces them).
    bool pacedByTimer = false;
    // What an error of its control does to a run: ends it, is only logged, or cannot happen.
    enum class ControlErrors { StopRun, Ignored, None };
    ControlErrors controlErrors = ControlErrors::StopRun;
    // Whether it streams on its own once started, announcing itself in the log as such (the
    // amplifier), instead of being set up and checked by the run's start.
    bool streams = false;
    // Whether a driver program of its own may hold the port and is ended before the first use;
    // and the highest port number that driver reaches (0 for any).
    bool usesDriverProcess = false;
    int driverPortLimit = 0;
    // Half the span of the detail chart's value axis at the start of a recording.
    double detailRange = 5;
    // How messages name the device ("No data from the amplifier for 3 s", "Amplifier lost").
    QString deviceNoun = QStringLiteral("the device");
    QString deviceTitle = QStringLiteral("Device");
    // The status message once the device is chosen and ready.
    QString readyText = QStringLiteral("Ready to measure");
    // The title of its measurement in the log ("Orvan8d measurement starts ...").
    QString measurementTitle = QStringLiteral("Measurement");
    // Whether it has a channel label, windows and exchanges of its own between recordings (the
    // amplifier's information and settings).
    bool hasDeviceInformation = false;
};

// The device's own exchanges between recordings (its information and settings), for a source
// that has them (the amplifier); answered on the thread that asked.
class IDeviceInformation {
public:
    virtual ~IDeviceInformation() = default;
    virtual void QueryInfo(int channel, std::function<void(const TOrvanInfoReply&)> done) = 0;
    virtual void SendCommand(const QString& command) = 0;
    virtual void SettingsDump(std::function<void(const QString&)> line,
                              std::function<void(const QStringList&)> done) = 0;
};

// A source whose blocks come from a timer of its own (the demo).
class ITimerPaced {
public:
    virtual ~ITimerPaced() = default;
    // The timer that paces its blocks.
    virtual QTimer* BlockTimer() = 0;
    // One tick of that timer: the block of the points due since the last tick.
    virtual void Tick() = 0;
};

class IAcquisitionSource {
public:
    virtual ~IAcquisitionSource() = default;
    IAcquisitionSource(const IAcquisitionSource&) = delete;
    IAcquisitionSource& operator=(const IAcquisitionSource&) = delete;

    DeviceModel Model() const { return sampler_->Model(); }
    // The engine behind the source: the channel slots, the newest block, the counters.
    TSampler& Sampler() { return *sampler_; }
    const TSampler& Sampler() const { return *sampler_; }
    bool Running() const { return sampler_->Running; }
    const TSourceTraits& Traits() const { return traits_; }

    // Starts the flow of blocks into `sink`; false with the engine's LastError when the source
    // did not start. The sink must outlive the run.
    virtual bool Start(const TSourceStart& request, IBlockSink& sink) = 0;
    // Whether the start still waits for the device's answer (the window never waits for a
    // device); the sink hears StartDone when it comes.
    virtual bool Starting() const { return false; }
    virtual void Stop();
    // Takes the block of `count` samples (all channels together, over `channels` channels) into
    // the engine: the scans per channel, or -1 with the engine's LastError set.
    virtual int ReadBlock(int count, int channels) = 0;
    // Scans fetched from the device that a block could not take yet (a device that sent more
    // than a block's worth at once): the next ReadBlock takes them, oldest first.
    virtual int Waiting() const { return 0; }
    // Lines for the measurement log once the source runs: what it is.
    virtual QStringList Describe() const { return {}; }
    // A line for the measurement log about the model's variant, empty when it has none.
    virtual QString VariantLine() const { return {}; }
    // The volts the channels span, for the strips.
    virtual void ValueRange(double& min, double& max) const { sampler_->ValueRange(min, max); }
    // The sample rate the source reached in its last run, for the header and the statistics;
    // `requested` when it has no clock of its own to measure against.
    virtual double MeasuredRate(double requested) const { return requested; }
    // The rate per channel the device will really make when asked for `requested` (a device
    // whose clock is divided down makes the nearest rate it can): the rate the run records,
    // plans and converts at.
    virtual double RateFor(double requested) { return requested; }
    // Lines for the log when the run stops: what the source refused or could not place.
    virtual QStringList StopLines() const { return {}; }
    // Scans the device lost since the last call (kept as gaps), a line each for the log; safe
    // from any thread.
    virtual QStringList TakeLossLines() { return {}; }

    // Runs `use` as soon as nothing of the source's holds its port (at once for a source without
    // one), for whoever opens the port itself: the device scan, the terminal.
    virtual void WhenPortFree(std::function<void()> use) { use(); }

    // What only some kinds have, asked once: null for a source without it.
    virtual IDeviceInformation* DeviceInformation() { return nullptr; }
    virtual ITimerPaced* TimerPacing() { return nullptr; }

protected:
    IAcquisitionSource(std::unique_ptr<TSampler> sampler, TSourceTraits traits)
        : sampler_(std::move(sampler)), traits_(std::move(traits)) {}
    std::unique_ptr<TSampler> sampler_;
    TSourceTraits traits_;
};

// The source for a model id from the device list, bound to the control (not owned; the DATAQ
// devices go through it).
std::unique_ptr<IAcquisitionSource> MakeAcquisitionSource(const QString& portName, int baudRate,
                                                          const QString& modelId,
                                                          TDataqSdk* control);

} // namespace recorder
