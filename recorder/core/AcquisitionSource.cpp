// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionSource.h"

#include "DataqModels.h"
#include "DataqSdk.h"
#include "EpgSynth.h"
#include "Numbers.h"
#include "Options.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanPace.h"
#include "OrvanPort.h"
#include "Paths.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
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

// Sine and noise made up on the spot, or, when the settings ask for it, the EPG signals of
// made-up insects; its own timer asks for a block every block period, of the points due since
// the last tick by the clock.
class TDemoSource : public IAcquisitionSource, public ITimerPaced {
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
        // New insects for every recording, one a channel, at the rate asked for.
        insects_.clear();
        if (TOptions::StoredDemoSignal(SettingsFileName()) == TDemoSignal::Epg) {
            insectSeed_ = std::uniform_int_distribution<uint32_t>()(random_);
            TEpgSynthOptions options;
            options.rate = rate_ > 0 ? rate_ : 100;
            for (int c = 0; c < channels; ++c)
                insects_.emplace_back(insectSeed_, c, options);
        }
        timer_.setInterval(int(RoundHalfEven(r.eventPoint / channels * 1000.0 / r.rate)));
        lastTick_ = 0;
        timer_.start();
        return true;
    }
    void Stop() override {
        timer_.stop();
        IAcquisitionSource::Stop();
    }
    int ReadBlock(int count, int) override { return sampler_->StoreBlock(block(count), rate_); }
    QStringList Describe() const override {
        QStringList lines{"Demo device"};
        if (!insects_.empty())
            lines << QStringLiteral("EPG-like signal of made-up insects (seed %1), one a channel")
                         .arg(insectSeed_);
        return lines;
    }
    ITimerPaced* TimerPacing() override { return this; }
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
    // clock shows so far; or each row its insect's next samples, in counts of the demo's +-5 V.
    TDataqBlock block(int sampleCount) {
        const int channels = sampler_->ChannelCount;
        const int n = channels > 0 ? std::max(0, sampleCount) / channels : 0;
        const int64_t total = sampler_->SampleCount() + n;
        const double e = sampler_->ElapsedSeconds(total);
        double rate = e > 0 ? double(total) / e : 0;
        if (rate == 0) rate = rate_;
        const double dt = rate > 0 ? 1.0 / rate : 0;
        TDataqBlock b(channels, n);
        if (!insects_.empty()) {
            std::vector<float> volts(static_cast<size_t>(n));
            for (int r = 0; r < channels && r < int(insects_.size()); ++r) {
                insects_[size_t(r)].Generate(volts.data(), n);
                int32_t* row = b.Row(r);
                for (int s = 0; s < n; ++s)
                    row[s] = int32_t(std::clamp<double>(
                        RoundHalfEven(double(volts[size_t(s)]) / 5.0 * 32768.0), -32768, 32767));
            }
            return b;
        }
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
    std::vector<TEpgSynth> insects_;
    uint32_t insectSeed_ = 0;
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
            // A device read on a thread of its own raises these there (the run's thread), one
            // after another: its blocks are stored there in the order they came, whatever the
            // window is doing. The simulated device raises them from its timer.
            c->OnNewData = [this, &sink](int16_t count) {
                if (const int s = silentSeconds_.exchange(0); s > 0) sink.DataAgain(s);
                sink.Block(count);
            };
            c->OnOverRun = [&sink] { sink.Overrun(); };
            c->OnControlError = [&sink](int32_t code) { sink.ControlError(code); };
            c->OnDeviceLost = [this, &sink](const QString& text) {
                onOwnThread([this] { silenceTimer_.stop(); });
                if (sampler_->Running) sink.DeviceLost(text);
            };
            c->SetEventContext(r.context);
            attached_ = true;
        }
        sink_ = &sink;
        silentSeconds_ = 0;
        held_ = TDataqBlock();
        if (!sampler_->Control()) {
            sampler_->LastError = "DataqSdk not defined";
            return false;
        }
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
            // The answer may come on the run's thread; the silence watch's timer is this
            // thread's.
            onOwnThread([this, &c, error] {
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
    QStringList TakeLossLines() override {
        TDataqSdk* c = sampler_->Control();
        return c ? c->TakeLossLines() : QStringList();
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
            // pause) waits here and is taken a block at a time (Waiting), and an announcement
            // whose data an earlier block already took brings nothing, not an error.
            append(block);
            if (held_.Scans() == 0) return 0;
            const int scans = std::min(held_.Scans(), kMaxScansPerBlock);
            return sampler_->StoreBlock(take(scans), c->SampleRate());
        } catch (const std::exception& e) {
            sampler_->LastError = "Error: " + QString::fromStdString(e.what());
            return -1;
        }
    }
    int Waiting() const override { return held_.Scans(); }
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
        // A model whose variant is a column of ranges the recorder shows names it.
        const dataq::TDataqModel* facts = dataq::ModelOf(sampler_->Model());
        if (!facts || facts->serialRule != dataq::SerialRule::LastDigitParity) return {};
        return Format("%s model            : %s", QString::fromLatin1(facts->name),
                      sampler_->PglModel ? "PGL" : "PGH");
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
        if (silentSeconds_.exchange(seconds) == seconds) return;
        sink_->Silent(seconds);
    }
    // Runs `call` on the thread that made the source: at once when already there.
    void onOwnThread(std::function<void()> call) {
        if (QThread::currentThread() == context_.thread())
            call();
        else
            QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
    }

    // The control's properties in the order the control wants them; the engine's time then runs
    // by the rate the device really makes.
    void configure(TDataqSdk& c, int32_t eventPoint, double rate) {
        const TSampler& s = *sampler_;
        const DeviceModel model = s.Model();
        c.SetDeviceDriver(QString());
        c.SetDeviceID(s.PortName() + ' ' + s.ModelId() + ' ' + QString::number(s.BaudRate()));
        const dataq::TDataqModel* facts = dataq::ModelOf(model);
        QVector<int32_t> channels, gains;
        for (int i = 0; i < s.ChannelCount; ++i) {
            channels << s.ChannelOf(i);
            const int g = s.GainCodeOf(i);
            // The control numbers some models' gains apart from the options (the DI-155's from
            // 0 on the device, from 100 in the options).
            const int offset = facts ? facts->gainCodeOffset : 0;
            gains << (g >= offset ? g - offset : g);
        }
        c.SetADChannelCount(int16_t(s.ChannelCount));
        c.SetMaxBurstRate(facts ? facts->BurstRate(s.ChannelCount, s.BaudRate())
                                : s.BaudRate() / 32.0);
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
    QObject context_; // lives on the thread that made the source
    IBlockSink* sink_ = nullptr;
    // Whole seconds of silence reported, 0 while data flow: the watch on this thread sets it,
    // the data (on the run's thread) clear it.
    std::atomic<int> silentSeconds_{0};
    bool starting_ = false;
    TDataqBlock held_; // scans fetched and not yet stored (the run's thread)
};

// The amplifier: the owner of its port reads the stream on its own thread and hands over whole
// frames; the loop takes them on the run's own thread (TSourceStart::context; the starting
// thread without one) and gives the engine each block's volts and times before the run sees it,
// so a block is only counted in ReadBlock.
class TOrvanSource : public IAcquisitionSource, public IDeviceInformation {
public:
    explicit TOrvanSource(std::unique_ptr<TSampler> s)
        : IAcquisitionSource(std::move(s), OrvanTraits()),
          port_(TOrvanPort::For(sampler_->PortNumber())) {
        // A frame every 10 ms of the amplifier's own time, whatever the computer's clock says.
        sampler_->TimeByScans(100);
        QObject::connect(&silenceTimer_, &QTimer::timeout, &context_, [this] { checkSilence(); });
        gate_->source = this;
    }
    ~TOrvanSource() override {
        // The port's owner closes the stream on its own time; nobody waits for it here.
        if (sampler_->Running) port_.StopStream();
        port_.ForgetConsumer();
        // A drain queued on the run's thread finds the source gone; one under way ends first.
        std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->source = nullptr;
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
        loop_.Selection = r.selection;
        loop_.LogLine = [this](const QString& line) { sink_->LogLine(line); };
        loop_.SelectChannel = [this](int channel) {
            port_.Send(orvan::ChannelSelectCommand(channel));
        };
        loop_.Begin(*sampler_);
        silentSeconds_ = 0;
        lostReported_ = false;
        QObject* target = r.context ? r.context : &context_;
        std::shared_ptr<Gate> gate = gate_;
        port_.StartStream([target, gate] {
            QMetaObject::invokeMethod(
                target,
                [gate] {
                    std::lock_guard<std::mutex> lock(gate->mutex);
                    if (gate->source) gate->source->drain();
                },
                Qt::QueuedConnection);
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
                Format("Bytes outside frames: %d", port_.Skipped()),
                Format("Lost frames (stored as gaps): %d", port_.LostFrames())};
    }
    void WhenPortFree(std::function<void()> use) override { port_.Lease(std::move(use)); }
    IDeviceInformation* DeviceInformation() override { return this; }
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
                if (f.IsData() && silentSeconds_.load() > 0)
                    if (const int s = silentSeconds_.exchange(0); s > 0) sink_->DataAgain(s);
                loop_.Take(*sampler_, f);
            }
            if (lost || unopened) {
                QMetaObject::invokeMethod(
                    &context_, [this] { silenceTimer_.stop(); }, Qt::AutoConnection);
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
        if (silentSeconds_.exchange(seconds) == seconds) return;
        sink_->Silent(seconds);
    }

    // What a queued drain finds: the source, or nothing once it has gone. Held while draining.
    struct Gate {
        std::mutex mutex;
        TOrvanSource* source = nullptr;
    };

    QObject context_; // lives on the thread that made the source: its timer, drains without a run
    QTimer silenceTimer_;
    TOrvanPort& port_;
    TOrvanLoop loop_;
    IBlockSink* sink_ = nullptr;
    // Whole seconds of silence reported, 0 while data flow: the watch on this thread sets it,
    // the drain (on the run's thread) clears it.
    std::atomic<int> silentSeconds_{0};
    bool draining_ = false; // the drain's own: frames are taken by one call at a time
    bool lostReported_ = false;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

} // namespace

std::unique_ptr<IAcquisitionSource> MakeAcquisitionSource(const QString& portName, int baudRate,
                                                          const QString& modelId,
                                                          TDataqSdk* control) {
    auto sampler = std::make_unique<TSampler>(portName, baudRate, modelId);
    // Only a DATAQ device is driven through a control.
    if (IsDataqModel(sampler->Model())) sampler->AttachControl(control);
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
