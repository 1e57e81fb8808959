// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionSource.h"

#include "DataqSdk.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanPace.h"
#include "OrvanPort.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace recorder {

void IAcquisitionSource::Stop() {
    sampler_->StopAcquisition();
}

namespace {

TSourceTraits DemoTraits() {
    TSourceTraits t;
    t.raisesPriority = false;
    t.pacedByTimer = true;
    t.controlErrors = TSourceTraits::ControlErrors::Ignored;
    t.readyText = QStringLiteral("Ready to measure (demo)");
    t.deviceNoun = QStringLiteral("the demo device");
    t.deviceTitle = QStringLiteral("Demo device");
    return t;
}

TSourceTraits DataqTraits() {
    TSourceTraits t;
    t.measuresRate = true;
    t.controlErrors = TSourceTraits::ControlErrors::StopRun;
    t.usesDriverProcess = true;
    // The vendor's driver reaches COM1 to COM16 only.
    t.driverPortLimit = 16;
    t.deviceNoun = QStringLiteral("the DATAQ device");
    t.deviceTitle = QStringLiteral("DATAQ device");
    return t;
}

TSourceTraits OrvanTraits() {
    TSourceTraits t;
    t.fixedRate = 100;
    t.controlErrors = TSourceTraits::ControlErrors::None;
    t.streams = true;
    t.detailRange = 6.144;
    t.measurementTitle = QStringLiteral("Orvan8d measurement");
    t.hasDeviceInformation = true;
    t.deviceNoun = QStringLiteral("the amplifier");
    t.deviceTitle = QStringLiteral("Amplifier");
    return t;
}

// Sine and noise made up on the spot; its own timer asks for a block every block period, of the
// points due since the last tick by the clock.
class TDemoSource : public IAcquisitionSource {
public:
    explicit TDemoSource(std::unique_ptr<TSampler> s)
        : IAcquisitionSource(std::move(s), DemoTraits()) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    bool Start(const TSourceStart& r, IBlockSink& sink) override {
        sink_ = &sink;
        rate_ = r.rate;
        if (!sampler_->PrepareRun(true)) return false;
        sampler_->TimeByClock();
        sampler_->MarkStarted();
        const int channels = std::max(1, sampler_->ChannelCount);
        timer_.setInterval(int(RoundHalfEven(r.eventPoint / channels * 1000.0 / r.rate)));
        lastTick_ = 0;
        timer_.start();
        return true;
    }
    void Stop() override {
        timer_.stop();
        IAcquisitionSource::Stop();
    }
    int ReadBlock(int count, int) override {
        if (!sampler_->Control()) {
            sampler_->LastError = "DataqSdk object not defined";
            return -1;
        }
        return sampler_->StoreBlock(block(count), rate_);
    }
    QStringList Describe() const override { return {"Demo device"}; }
    QTimer* BlockTimer() override { return &timer_; }
    void Tick() override {
        if (!sink_ || !sampler_->Running) return;
        const double e = sampler_->ElapsedSeconds(0);
        const int64_t k = Trunc(rate_ * (e - lastTick_));
        lastTick_ = e;
        // A tick that comes very late brings no more than one block can take.
        if (k > 0)
            sink_->Block(int(std::min<int64_t>(k, kMaxScansPerBlock) * sampler_->ChannelCount));
    }

private:
    // The samples due: even rows a 6 Hz sine of 16384 counts, odd rows noise, at the rate the
    // clock shows so far.
    TDataqBlock block(int sampleCount) {
        const int channels = sampler_->ChannelCount;
        const int n = channels > 0 ? std::max(0, sampleCount) / channels : 0;
        const int64_t total = sampler_->SampleCount() + n;
        const double e = sampler_->ElapsedSeconds(total);
        double rate = e > 0 ? double(total) / e : 0;
        if (rate == 0) rate = rate_;
        const double dt = rate > 0 ? 1.0 / rate : 0;
        TDataqBlock b(channels, n);
        std::uniform_int_distribution<int32_t> noise(-8192, 8191);
        for (int r = 0; r < channels; ++r) {
            int32_t* row = b.Row(r);
            double t = sampler_->RunningTime();
            for (int s = 0; s < n; ++s, t += dt)
                row[s] = r % 2 == 0 ? int32_t(RoundHalfEven(std::sin(12 * M_PI * t) * 16384))
                                    : noise(random_);
        }
        return b;
    }

    QTimer timer_;
    IBlockSink* sink_ = nullptr;
    double rate_ = 100;
    double lastTick_ = 0;
    std::mt19937 random_{std::random_device{}()};
};

// A DATAQ device: its control raises the events, which this source passes on to the sink, and
// a control that can tell how long the device has been silent is watched for silence.
class TDataqSource : public IAcquisitionSource {
public:
    explicit TDataqSource(std::unique_ptr<TSampler> s)
        : IAcquisitionSource(std::move(s), DataqTraits()) {
        QObject::connect(&silenceTimer_, &QTimer::timeout, [this] { checkSilence(); });
    }
    ~TDataqSource() override {
        if (attached_ && sampler_->Control()) sampler_->Control()->DetachEvents();
    }
    bool Start(const TSourceStart& r, IBlockSink& sink) override {
        if (TDataqSdk* c = sampler_->Control()) {
            c->OnNewData = [this, &sink](int16_t count) {
                if (silentSeconds_ > 0) {
                    const int s = silentSeconds_;
                    silentSeconds_ = 0;
                    sink.DataAgain(s);
                }
                // A device on its own protocol announces data whenever they come, also while
                // the run handles a block and lets events through: that block fetches them
                // once it is done, instead of their being thrown away as an overrun.
                const TDataqSdk* ctl = sampler_->Control();
                if (ctl && !ctl->Simulated()) {
                    if (inBlock_) {
                        announced_ = true;
                        return;
                    }
                    inBlock_ = true;
                    sink.Block(count);
                    while (announced_ && sampler_->Running) {
                        announced_ = false;
                        sink.Block(count);
                    }
                    inBlock_ = false;
                    return;
                }
                sink.Block(count);
            };
            c->OnOverRun = [&sink] { sink.Overrun(); };
            c->OnControlError = [&sink](int32_t code) { sink.ControlError(code); };
            c->OnDeviceLost = [this, &sink](const QString& text) {
                silenceTimer_.stop();
                if (sampler_->Running) sink.DeviceLost(text);
            };
            attached_ = true;
        }
        sink_ = &sink;
        silentSeconds_ = 0;
        held_ = TDataqBlock();
        inBlock_ = announced_ = false;
        if (!sampler_->PrepareRun(true)) return false;
        TDataqSdk& c = *sampler_->Control();
        try {
            configure(c, r.eventPoint, r.rate);
        } catch (const std::exception& e) {
            sampler_->LastError = ExceptionText(e);
            return false;
        }
        // Running before the start: a device may announce its first block within it. A device
        // spoken to over its port answers later; the window goes on meanwhile.
        sampler_->Running = true;
        starting_ = true;
        c.BeginStart([this, &c](const QString& error) {
            starting_ = false;
            if (!error.isEmpty()) {
                // A device that does not start (not there, not answering): no run begins.
                sampler_->Running = false;
                sampler_->LastError = error;
            } else {
                sampler_->MarkStarted();
                if (c.MsSinceData() >= 0) silenceTimer_.start(kSilenceCheckMs);
            }
            if (sink_) sink_->StartDone();
        });
        return sampler_->Running || starting_;
    }
    bool Starting() const override { return starting_; }
    void Stop() override {
        silenceTimer_.stop();
        IAcquisitionSource::Stop();
        if (TDataqSdk* c = sampler_->Control()) c->Stop();
    }
    double RateFor(double requested) override {
        // A simulated device keeps the requested rate and has its rate measured, as always.
        TDataqSdk* c = sampler_->Control();
        if (!c || c->Simulated() || sampler_->ChannelCount == 0) return requested;
        c->SetADChannelCount(int16_t(sampler_->ChannelCount));
        c->SetSampleRate(requested);
        const double made = c->SampleRate();
        return made > 0 ? made : requested;
    }
    QStringList StopLines() const override {
        const TDataqSdk* c = sampler_->Control();
        return c ? c->EndLogLines() : QStringList();
    }
    int ReadBlock(int count, int) override {
        TDataqSdk* c = sampler_->Control();
        if (!c) {
            sampler_->LastError = "DataqSdk object not defined";
            return -1;
        }
        (void)count; // the control hands over everything gathered since the last call
        try {
            TDataqBlock block = c->GetData();
            if (c->Simulated()) return sampler_->StoreBlock(block, c->SampleRate());
            // A device on its own protocol: more than a block can take (a backlog after a
            // silence) is handed on a block at a time, and an announcement whose data an
            // earlier block already took brings nothing, not an error.
            append(block);
            if (held_.Scans() == 0) return 0;
            const int scans = std::min(held_.Scans(), kMaxScansPerBlock);
            const int rest = held_.Scans() - scans;
            const int stored = sampler_->StoreBlock(take(scans), c->SampleRate());
            if (rest > 0 && sink_) {
                IBlockSink* sink = sink_;
                const int samples = std::min(rest, kMaxScansPerBlock) * held_.Rows();
                QTimer::singleShot(0, &context_, [this, sink, samples] {
                    if (sampler_->Running && held_.Scans() > 0) sink->Block(samples);
                });
            }
            return stored;
        } catch (const std::exception& e) {
            sampler_->LastError = "Error: " + QString::fromStdString(e.what());
            return -1;
        }
    }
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
        QStringList lines{Format("ID: %d, serial: %s, rev : %d", int(c->InfoBoardID()),
                                 c->InfoSerial(), int(c->InfoRev()))};
        // What really stands behind the control: the device and the rate it makes, or that it
        // is a device in software.
        lines << c->StartLogLines();
        return lines;
    }
    // A device spoken to over its own protocol records at the rate its clock and divisor make,
    // which it reports; a simulated one has the scans held over the run's length by the PC
    // clock, so that one running slow or fast shows.
    double MeasuredRate(double requested) const override {
        const TDataqSdk* c = sampler_->Control();
        if (c && !c->Simulated() && c->SampleRate() > 0) return c->SampleRate();
        const double seconds = sampler_->RunMilliseconds() / 1000.0;
        return seconds > 0 ? double(sampler_->SampleCount()) / seconds : requested;
    }
    QString VariantLine() const override {
        if (sampler_->Model() != DeviceModel::DI710) return {};
        return Format("DI-710 model            : %s", sampler_->PglModel ? "PGL" : "PGH");
    }

    static constexpr int kSilenceMs = 2000;
    static constexpr int kSilenceCheckMs = 250;

private:
    void checkSilence() {
        const TDataqSdk* c = sampler_->Control();
        if (!sampler_->Running || !sink_ || !c) return;
        const int64_t ms = c->MsSinceData();
        if (ms < kSilenceMs) return;
        const int seconds = int(ms / 1000);
        if (seconds == silentSeconds_) return;
        silentSeconds_ = seconds;
        sink_->Silent(seconds);
    }

    // The control's properties in the order the control wants them; the engine's time then runs
    // by the rate the device really makes.
    void configure(TDataqSdk& c, int32_t eventPoint, double rate) {
        const TSampler& s = *sampler_;
        const DeviceModel model = s.Model();
        c.SetDeviceDriver(QString());
        c.SetDeviceID(s.PortName() + ' ' + s.ModelId() + ' ' + QString::number(s.BaudRate()));
        QVector<int32_t> channels, gains;
        for (int i = 0; i < s.ChannelCount; ++i) {
            channels << s.ChannelOf(i);
            const int g = s.GainCodeOf(i);
            // The DI-155's gains are numbered from 0 on the device, from 100 in the options.
            gains << (model == DeviceModel::DI155 && g >= 100 ? g - 100 : g);
        }
        c.SetADChannelCount(int16_t(s.ChannelCount));
        double burst = s.BaudRate() / 32;
        if (model == DeviceModel::DI710)
            burst = 2400;
        else if (model == DeviceModel::DI149 || model == DeviceModel::DI155)
            burst = 5000 / s.ChannelCount;
        c.SetMaxBurstRate(burst);
        c.SetEventPoint(eventPoint);
        c.SetSampleRate(rate);
        c.SetADChannelList(channels);
        c.SetADGainList(gains);
        sampler_->TimeByScans(c.SampleRate());
    }

    // Scans fetched from the device and not yet handed to the engine.
    void append(const TDataqBlock& b) {
        if (b.DimensionCount() == 0 || b.Scans() == 0) return;
        if (held_.Scans() == 0) {
            held_ = b;
            return;
        }
        TDataqBlock joined(b.Rows(), held_.Scans() + b.Scans());
        for (int r = 0; r < b.Rows() && r < held_.Rows(); ++r) {
            std::copy(held_.Row(r), held_.Row(r) + held_.Scans(), joined.Row(r));
            std::copy(b.Row(r), b.Row(r) + b.Scans(), joined.Row(r) + held_.Scans());
        }
        held_ = std::move(joined);
    }
    TDataqBlock take(int scans) {
        if (scans >= held_.Scans()) return std::exchange(held_, TDataqBlock());
        TDataqBlock first(held_.Rows(), scans), rest(held_.Rows(), held_.Scans() - scans);
        for (int r = 0; r < held_.Rows(); ++r) {
            std::copy(held_.Row(r), held_.Row(r) + scans, first.Row(r));
            std::copy(held_.Row(r) + scans, held_.Row(r) + held_.Scans(), rest.Row(r));
        }
        held_ = std::move(rest);
        return first;
    }

    bool attached_ = false;
    QTimer silenceTimer_;
    QObject context_; // the follow-up blocks of a backlog are handed on from here
    IBlockSink* sink_ = nullptr;
    int silentSeconds_ = 0;
    bool inBlock_ = false, announced_ = false;
    bool starting_ = false;
    TDataqBlock held_;
};

// The amplifier: the owner of its port reads the stream on its own thread and hands over whole
// frames; the loop takes them here, on the thread of the run, and gives the engine each block's
// volts and times before the run sees it, so a block is only counted in ReadBlock.
class TOrvanSource : public IAcquisitionSource {
public:
    explicit TOrvanSource(std::unique_ptr<TSampler> s)
        : IAcquisitionSource(std::move(s), OrvanTraits()),
          port_(TOrvanPort::For(sampler_->PortNumber())) {
        // A frame every 10 ms of the amplifier's own time, whatever the computer's clock says.
        sampler_->TimeByScans(100);
        QObject::connect(&silenceTimer_, &QTimer::timeout, &context_, [this] { checkSilence(); });
    }
    ~TOrvanSource() override {
        // The port's owner closes the stream on its own time; nobody waits for it here.
        if (sampler_->Running) port_.StopStream();
        port_.ForgetConsumer();
    }
    int ReadBlock(int count, int channels) override { return channels > 0 ? count / channels : 0; }
    void ValueRange(double& min, double& max) const override {
        min = -6.644;
        max = 6.644;
    }

    bool Start(const TSourceStart& r, IBlockSink& sink) override {
        sink_ = &sink;
        loop_ = TOrvanLoop();
        loop_.DataHandler = [this](int count) { sink_->Block(std::min(count, 32767)); };
        TChannelSelection* selection = r.selection;
        if (selection) {
            loop_.Pending = &selection->pending;
            loop_.Displayed = [selection] { return selection->displayed - 1; };
            loop_.StatusLines = &selection->statusLines;
        }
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
        return true;
    }
    void Stop() override {
        // The owner of the port stops the stream and closes the port on its own time: a silent
        // amplifier keeps it waiting for the "OK" of its Stop for most of a second, and STOP's
        // question need not wait for that.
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
        if (draining_ || !sink_) return;
        draining_ = true;
        std::vector<orvan::Frame> frames;
        for (;;) {
            // Asked before taking: the owner sets it only after handing over its last frames.
            QString error;
            const bool lost = port_.Lost(&error);
            const bool unopened = !lost && port_.OpenFailed(&error);
            frames.clear();
            port_.Take(frames);
            for (const orvan::Frame& f : frames) {
                if (f.IsData() && silentSeconds_ > 0) {
                    const int s = silentSeconds_;
                    silentSeconds_ = 0;
                    sink_->DataAgain(s);
                }
                loop_.Take(*sampler_, f);
            }
            if (lost || unopened) {
                silenceTimer_.stop();
                // After a stop the stream is only closing: what happens to the port then is no
                // longer the recording's business.
                if (!lostReported_ && sampler_->Running) {
                    lostReported_ = true;
                    if (unopened)
                        sink_->PortUnavailable(error);
                    else
                        sink_->DeviceLost(error);
                }
                break;
            }
            if (frames.empty()) break;
        }
        draining_ = false;
    }
    void checkSilence() {
        if (!sampler_->Running || !sink_) return;
        const int64_t ms = port_.MsSinceData();
        if (ms < kSilenceMs) return;
        const int seconds = int(ms / 1000);
        if (seconds == silentSeconds_) return;
        silentSeconds_ = seconds;
        sink_->Silent(seconds);
    }

    QObject context_; // receives the owner's wake-ups on this thread
    QTimer silenceTimer_;
    TOrvanPort& port_;
    TOrvanLoop loop_;
    IBlockSink* sink_ = nullptr;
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

} // namespace recorder
