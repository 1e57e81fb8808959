#include "AcquisitionSource.h"

#include "DataqSdk.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanPace.h"
#include "OrvanPort.h"

#include <QObject>
#include <QTimer>

bool IAcquisitionSource::Start(int32_t eventPoint, double rate) {
    sampler_->StartAcquisition(true, eventPoint, rate);
    return sampler_->Running;
}

void IAcquisitionSource::Stop() {
    sampler_->StopAcquisition();
}

int IAcquisitionSource::ReadBlock(int count, int) {
    return sampler_->ReadBlock(count);
}

namespace {

// Sine and noise made up on the spot; the run's timer asks for a block every block period.
class TDemoSource : public IAcquisitionSource {
public:
    explicit TDemoSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {}
    QStringList Describe() const override { return {"Demo device"}; }
    bool RaisesPriority() const override { return false; }
    bool PacedByTimer() const override { return true; }
    bool IgnoresControlErrors() const override { return true; }
    QString ReadyText() const override { return QStringLiteral("Ready to measure (demo)"); }
};

class TDataqSource : public IAcquisitionSource {
public:
    explicit TDataqSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {}
    void DiscardBlock() override {
        TDataqSdk* c = sampler_->Control();
        if (!c) return;
        try {
            c->GetData();
        } catch (const std::exception&) {
            // The block is dropped either way.
        }
    }
    QStringList Describe() const override {
        const TDataqSdk* c = sampler_->Control();
        return {Format("ID: %d, serial: %s, rev : %d", int(c->InfoBoardID()), c->InfoSerial(),
                       int(c->InfoRev()))};
    }
    // Scans held over the run's length by the PC clock: a device that runs slow or fast shows.
    double MeasuredRate(double requested) const override {
        const double seconds = sampler_->RunMilliseconds() / 1000.0;
        return seconds > 0 ? double(sampler_->SampleCount()) / seconds : requested;
    }
    bool MeasuresRate() const override { return true; }
    bool StopsOnControlError() const override { return true; }
    bool UsesDriverProcess() const override { return true; }
    bool PortBeyondDriver(int port) const override { return port > 16; }
    QString VariantLine() const override {
        if (sampler_->Model() != DeviceModel::DI710) return {};
        return Format("DI-710 model            : %s", sampler_->PglModel ? "PGL" : "PGH");
    }
};

// The amplifier: the owner of its port reads the stream on its own thread and hands over whole
// frames; the loop takes them here, on the thread of the run, and gives the engine each block's
// volts and times before the run sees it, so a block is only counted in ReadBlock.
class TOrvanSource : public IAcquisitionSource {
public:
    explicit TOrvanSource(std::unique_ptr<TSampler> s)
        : IAcquisitionSource(std::move(s)), port_(TOrvanPort::For(sampler_->PortNumber())) {
        QObject::connect(&silenceTimer_, &QTimer::timeout, &context_, [this] { checkSilence(); });
    }
    ~TOrvanSource() override {
        // The port's owner closes the stream on its own time; nobody waits for it here.
        if (sampler_->Running) port_.StopStream();
    }
    int ReadBlock(int count, int channels) override { return channels > 0 ? count / channels : 0; }
    double DetailRange() const override { return 6.144; }
    double FixedRate() const override { return 100; }
    bool HasAcquisitionLoop() const override { return true; }

    void StartStream(const StreamHooks& h) override {
        hooks_ = h;
        loop_ = TOrvanLoop();
        loop_.DataHandler = h.dataHandler;
        loop_.Pending = h.pendingChannel;
        loop_.Displayed = h.displayedChannel;
        loop_.StatusLines = h.statusLines;
        loop_.SelectChannel = [this](int channel) {
            port_.Send(orvan::ChannelSelectCommand(channel));
        };
        loop_.Begin(*sampler_);
        silentSeconds_ = 0;
        lostReported_ = false;
        port_.StartStream([this] {
            QMetaObject::invokeMethod(
                &context_, [this] { drain(); }, Qt::QueuedConnection);
        });
        silenceTimer_.start(orvan::RealMs(kSilenceCheckMs));
    }
    void Stop() override {
        // The reader stops the stream and closes the port on its own time: a silent amplifier
        // keeps it waiting for the "OK" of its Stop for most of a second, and STOP's question
        // need not wait for that.
        IAcquisitionSource::Stop();
        sampler_->Running = false;
        silenceTimer_.stop();
        port_.StopStream();
    }
    QStringList StopLines() const override {
        return {Format("Refused frames: %d", port_.Refused()),
                Format("Bytes outside frames: %d", port_.Skipped())};
    }
    void WhenPortFree(std::function<void()> use) override { port_.Lease(std::move(use)); }
    void QueryInfo(int channel, std::function<void(const TOrvanInfoReply&)> done) override {
        port_.Query(channel, std::move(done));
    }
    void SendCommand(const QString& command) override { port_.Send(command); }
    void SettingsDump(std::function<void(const QString&)> line,
                      std::function<void(const QStringList&)> done) override {
        port_.SettingsDump(std::move(line), std::move(done));
    }

    // Time without a data frame after which the run hears of it, on the recording's clock
    // (Clock.h), and how often that is looked at, in the amplifier's time (OrvanPace.h).
    static constexpr int kSilenceMs = 2000;
    static constexpr int kSilenceCheckMs = 250;

private:
    void drain() {
        // The data handler lets events through, and with them the next wake-up: the call that is
        // already draining takes those frames too, in order.
        if (draining_) return;
        draining_ = true;
        std::vector<orvan::Frame> frames;
        for (;;) {
            // Asked before taking: the reader sets it only after handing over its last frames.
            QString error;
            const bool lost = port_.Lost(&error);
            const bool unopened = !lost && port_.OpenFailed(&error);
            frames.clear();
            port_.Take(frames);
            for (const orvan::Frame& f : frames) {
                if (f.IsData() && silentSeconds_ > 0) {
                    const int s = silentSeconds_;
                    silentSeconds_ = 0;
                    if (hooks_.dataAgain) hooks_.dataAgain(s);
                }
                loop_.Take(*sampler_, f);
            }
            if (lost || unopened) {
                silenceTimer_.stop();
                // After a stop the stream is only closing: what happens to the port then is no
                // longer the recording's business.
                if (!lostReported_ && sampler_->Running) {
                    lostReported_ = true;
                    if (unopened) {
                        if (PortUnavailable) PortUnavailable(error);
                    } else if (DeviceLost) {
                        DeviceLost(error);
                    }
                }
                break;
            }
            if (frames.empty()) break;
        }
        draining_ = false;
    }
    void checkSilence() {
        if (!sampler_->Running) return;
        const int64_t ms = port_.MsSinceData();
        if (ms < kSilenceMs) return;
        const int seconds = int(ms / 1000);
        if (seconds == silentSeconds_) return;
        silentSeconds_ = seconds;
        if (hooks_.silent) hooks_.silent(seconds);
    }

    QObject context_; // receives the reader's wake-ups on this thread
    QTimer silenceTimer_;
    TOrvanPort& port_;
    TOrvanLoop loop_;
    StreamHooks hooks_;
    int silentSeconds_ = 0;
    bool draining_ = false;
    bool lostReported_ = false;
};

} // namespace

std::unique_ptr<IAcquisitionSource> MakeAcquisitionSource(const QString& portName, int baudRate,
                                                          const QString& modelId,
                                                          TDataqSdk* control) {
    auto sampler = std::make_unique<TSampler>(portName, baudRate, modelId);
    sampler->AttachControl(control);
    switch (sampler->Model()) {
    case DeviceModel::Demo:
        return std::make_unique<TDemoSource>(std::move(sampler));
    case DeviceModel::Orvan8d:
        return std::make_unique<TOrvanSource>(std::move(sampler));
    default:
        return std::make_unique<TDataqSource>(std::move(sampler));
    }
}
