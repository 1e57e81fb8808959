#pragma once
// One interface for everything a recording can read from: the demo source, a DATAQ device through
// its control, and the amplifier on a serial port. Each wraps the acquisition engine that keeps
// the channel configuration and the newest block; what differs between the kinds of source is
// answered here, so the recording and its window never ask which kind they hold.

#include "DeviceModel.h"
#include "acqclasses.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TDataqSdk;
struct TOrvanInfoReply;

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

    // Starts the flow of blocks, each `eventPoint` samples of all channels together at `rate`
    // per channel; false with the engine's LastError when the source did not start. The
    // amplifier is started by its acquisition loop instead.
    virtual bool Start(int32_t eventPoint, double rate);
    virtual void Stop();
    // Takes the block of `count` samples (all channels together, over `channels` channels) into
    // the engine: the scans per channel, or -1 with the engine's LastError set.
    virtual int ReadBlock(int count, int channels);
    // Throws away a block that arrived while the previous one was still being handled, so that
    // the next one does not bring it along.
    virtual void DiscardBlock() {}
    // Lines for the measurement log once the source runs: what it is.
    virtual QStringList Describe() const { return {}; }
    // The volts the channels span, for the strips.
    void ValueRange(double& min, double& max) const { sampler_->ValueRange(min, max); }
    // Half the span of the detail chart's value axis at the start of a recording.
    virtual double DetailRange() const { return 5; }
    // The sample rate the source reached in its last run, for the header and the statistics;
    // `requested` when it has no clock of its own to measure against.
    virtual double MeasuredRate(double requested) const { return requested; }
    // The rate per channel it always records at, whatever the options say; 0 when it takes the
    // rate it is given.
    virtual double FixedRate() const { return 0; }
    // Whether the rate it reaches is a property of the hardware, worth measuring and reporting.
    virtual bool MeasuresRate() const { return false; }
    // Whether the process priority is raised while it records (the demo gains nothing by it).
    virtual bool RaisesPriority() const { return true; }
    // Whether the run paces it with a timer (nothing else produces its blocks).
    virtual bool PacedByTimer() const { return false; }
    // Whether errors of the control end a run, and whether they are ignored altogether.
    virtual bool StopsOnControlError() const { return false; }
    virtual bool IgnoresControlErrors() const { return false; }
    // Whether its recording is run by the amplifier's acquisition loop (StartStream) rather than
    // by Start.
    virtual bool HasAcquisitionLoop() const { return false; }
    // Whether a driver program of its own may hold the port and is ended before the first use.
    virtual bool UsesDriverProcess() const { return false; }
    // Whether its driver cannot reach a port of that number.
    virtual bool PortBeyondDriver(int) const { return false; }
    // The status message once the device is chosen and ready.
    virtual QString ReadyText() const { return QStringLiteral("Ready to measure"); }
    // A line for the measurement log about the model's variant, empty when it has none.
    virtual QString VariantLine() const { return {}; }

    // Raised once when the device goes away during a run (unplugged, switched off).
    std::function<void(const QString& error)> DeviceLost;
    // Raised once when the port could not be opened for a run, with the system's text.
    std::function<void(const QString& error)> PortUnavailable;

    // What a source that brings its own blocks needs from the run.
    struct StreamHooks {
        // The run's data handler, with the samples of all channels together.
        std::function<void(int count)> dataHandler;
        // The channel selection as RecordingHooks describes it.
        int* pendingChannel = nullptr;
        std::function<int()> displayedChannel;
        QStringList* statusLines = nullptr;
        // No data for `seconds` whole seconds: from the first report on, once a second.
        std::function<void(int seconds)> silent;
        // Data again after about `seconds` of silence.
        std::function<void(int seconds)> dataAgain;
    };
    // Starts a source whose blocks no event of the control brings (the amplifier's frames come
    // through its reader) and returns at once; its blocks reach the data handler, on the thread
    // that started it, until Stop.
    virtual void StartStream(const StreamHooks&) {}
    // Lines for the log when the run stops: what the source refused or could not place.
    virtual QStringList StopLines() const { return {}; }
    // Runs `use` as soon as nothing of the source's holds its port (at once for a source without
    // one), for whoever opens the port itself: the device scan, the terminal.
    virtual void WhenPortFree(std::function<void()> use) { use(); }
    // The amplifier's own exchanges between recordings, answered on this thread; a source
    // without them never answers.
    virtual void QueryInfo(int /*channel*/, std::function<void(const TOrvanInfoReply&)>) {}
    virtual void SendCommand(const QString&) {}
    virtual void SettingsDump(std::function<void(const QString&)>,
                              std::function<void(const QStringList&)>) {}

protected:
    explicit IAcquisitionSource(std::unique_ptr<TSampler> sampler) : sampler_(std::move(sampler)) {}
    std::unique_ptr<TSampler> sampler_;
};

// The source for a model id from the device list, bound to the control (not owned; the demo and
// the DATAQ devices go through it).
std::unique_ptr<IAcquisitionSource> MakeAcquisitionSource(const QString& portName, int baudRate,
                                                          const QString& modelId,
                                                          TDataqSdk* control);
