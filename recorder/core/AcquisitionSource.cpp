#include "AcquisitionSource.h"

#include "DataqSdk.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanPace.h"
#include "OrvanReader.h"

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

// The amplifier: its reader thread owns the port and hands over whole frames; the loop takes
// them here, on the thread of the run, and gives the engine each block's volts and times before
// the run sees it, so a block is only counted in ReadBlock.
class TOrvanSource : public IAcquisitionSource {
public:
    explicit TOrvanSource(std::unique_ptr<TSampler> s) : IAcquisitionSource(std::move(s)) {
        QObject::connect(&silenceTimer_, &QTimer::timeout, &context_, [this] { checkSilence(); });
    }
    ~TOrvanSource() override {
        reader_.Stop();
        reader_.Wait();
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
            reader_.Send(orvan::ChannelSelectCommand(channel));
        };
        loop_.Begin(*sampler_);
        silentSeconds_ = 0;
        lostReported_ = false;
        reader_.Start(sampler_->PortNumber(), [this] {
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
        reader_.Stop();
    }
    QStringList StopLines() const override {
        return {Format("Refused frames: %d", reader_.Refused()),
                Format("Bytes outside frames: %d", reader_.Skipped())};
    }
    void ReleasePort() override {
        if (sampler_->Running) return;
        reader_.Stop();
        reader_.Wait();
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
            const bool lost = reader_.Lost(&error);
            frames.clear();
            reader_.Take(frames);
            for (const orvan::Frame& f : frames) {
                if (f.IsData() && silentSeconds_ > 0) {
                    const int s = silentSeconds_;
                    silentSeconds_ = 0;
                    if (hooks_.dataAgain) hooks_.dataAgain(s);
                }
                loop_.Take(*sampler_, f);
            }
            if (lost) {
                silenceTimer_.stop();
                if (!lostReported_) {
                    lostReported_ = true;
                    if (DeviceLost) DeviceLost(error);
                }
                break;
            }
            if (frames.empty()) break;
        }
        draining_ = false;
    }
    void checkSilence() {
        if (!sampler_->Running) return;
        const int64_t ms = reader_.MsSinceData();
        if (ms < kSilenceMs) return;
        const int seconds = int(ms / 1000);
        if (seconds == silentSeconds_) return;
        silentSeconds_ = seconds;
        if (hooks_.silent) hooks_.silent(seconds);
    }

    QObject context_; // receives the reader's wake-ups on this thread
    QTimer silenceTimer_;
    TOrvanReader reader_;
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
