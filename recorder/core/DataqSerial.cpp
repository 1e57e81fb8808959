// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataqSerial.h"

#include "Clock.h"
#include "ComPorts.h"
#include "DeviceScan.h"
#include "Numbers.h"
#include "SimDataq.h"
#include "acqclasses.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace recorder {

using namespace dataq;

// ---- what the reader thread and the owner share ---------------------------------------------

struct TDataqSerial::Shared {
    enum class Phase { Starting, Running, Failed, Finished };

    // Set before the thread starts; read-only afterwards.
    DeviceModel model = DeviceModel::Unknown;
    QString path, label;
    int port = -1;
    int channels = 0;
    QVector<int32_t> deviceChannels, recorderGains;
    int pgl = -1; // -1: as the device's serial number says
    RatePlan plan;
    // The reader of the previous start, which may still be letting go of the port.
    std::shared_ptr<Shared> previous;

    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastDataMs{0};
    std::atomic<int64_t> refused{0}, losses{0};

    std::mutex mutex; // guards what follows
    std::condition_variable changed;
    Phase phase = Phase::Starting;
    bool finished = false; // the thread has let go of the port
    QString failure;
    QString name, firmware, serial;
    QList<QByteArray> sent;
    std::vector<int16_t> counts;
    // Scans the stream lost and the decoder put placeholders for, not yet taken for the log.
    std::vector<TScanLoss> scanLosses;
    int64_t lostScans = 0;
    bool lost = false;
    QString lostText;
    bool woken = false;
    std::function<void()> wake; // posts a delivery to the owner; cleared when it goes away

    void setPhase(Phase p, const QString& why = QString()) {
        std::function<void()> w;
        {
            std::lock_guard<std::mutex> lock(mutex);
            phase = p;
            if (!why.isEmpty()) failure = why;
            if (!woken && wake) {
                woken = true;
                w = wake;
            }
            // Posting under the lock: the owner clears `wake` under it before it goes away.
            if (w) w();
        }
        changed.notify_all();
    }
    void publish(std::vector<int16_t>& batch) {
        if (!batch.empty()) lastDataMs = Clock().tickCount();
        std::lock_guard<std::mutex> lock(mutex);
        if (!batch.empty()) {
            counts.insert(counts.end(), batch.begin(), batch.end());
            batch.clear();
        } else if (!lost) {
            return;
        }
        if (!woken && wake) {
            woken = true;
            wake();
        }
    }
};

namespace {

using Phase = TDataqSerial::Shared::Phase;

// The port as the reader thread sees it: what came in and was not used yet, writes recorded.
class Link {
public:
    Link(TDataqSerial::Shared& s) : s_(s) {}

    // A port still held by the reader of a previous start (it lets go within a tenth of a
    // second) is tried again for a while.
    bool open(QString* error) {
        QElapsedTimer t;
        t.start();
        while (!OpenComPortAt(port_, s_.path, s_.port, 38400, error)) {
            if (port_.error() == QSerialPort::DeviceNotFoundError || t.elapsed() > 500 || s_.stop)
                return false;
            QThread::msleep(20);
        }
        port_.clear(QSerialPort::AllDirections);
        return true;
    }
    void close() {
        if (port_.isOpen()) port_.close();
    }
    bool lost() const { return lost_; }
    QString lostText() const { return lostText_; }

    void write(const QByteArray& bytes) {
        {
            std::lock_guard<std::mutex> lock(s_.mutex);
            s_.sent << bytes;
        }
        if (!port_.isOpen() || lost_) return;
        if (port_.write(bytes) != bytes.size()) markLost();
        port_.waitForBytesWritten(50);
    }
    // Reads what is there, waiting up to waitMs for something.
    void pump(int waitMs) {
        if (!port_.isOpen() || lost_) return;
        if (port_.bytesAvailable() == 0) port_.waitForReadyRead(waitMs);
        inbox += port_.readAll();
        const auto e = port_.error();
        if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError)
            markLost();
        else if (e != QSerialPort::NoError)
            port_.clearError();
    }
    // Waits until `n` bytes are in, within timeoutMs.
    bool waitFor(int n, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (inbox.size() < n && !lost_ && t.elapsed() < timeoutMs)
            pump(int(std::max<qint64>(1, std::min<qint64>(10, timeoutMs - t.elapsed()))));
        return inbox.size() >= n;
    }
    // A reply: up to its CR (or LF), or what came until the device paused; empty when nothing
    // came within timeoutMs.
    QByteArray readReply(int timeoutMs) {
        QElapsedTimer t, quiet;
        t.start();
        while (inbox.isEmpty() && !lost_ && t.elapsed() < timeoutMs)
            pump(5);
        quiet.start();
        qsizetype seen = 0;
        while (!lost_ && t.elapsed() < timeoutMs + 200) {
            const qsizetype cr = inbox.indexOf('\r'), lf = inbox.indexOf('\n');
            const qsizetype end = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
            if (end >= 0) {
                QByteArray line = inbox.left(end);
                inbox.remove(0, end + 1);
                // A CR LF pair ends one line.
                if (!inbox.isEmpty() && inbox[0] == '\n') inbox.remove(0, 1);
                return line;
            }
            if (inbox.isEmpty()) return {};
            if (inbox.size() != seen) {
                seen = inbox.size();
                quiet.restart();
            } else if (quiet.elapsed() > 50) {
                break;
            }
            pump(5);
        }
        QByteArray all = inbox;
        inbox.clear();
        return all;
    }
    // Throws away everything until the device has been quiet for quietMs (at most limitMs).
    void drain(int quietMs, int limitMs) {
        QElapsedTimer t, quiet;
        t.start();
        quiet.start();
        while (!lost_ && t.elapsed() < limitMs && quiet.elapsed() < quietMs) {
            const qsizetype before = inbox.size();
            pump(5);
            if (inbox.size() != before) quiet.restart();
            inbox.clear();
        }
    }

    QByteArray inbox;

private:
    void markLost() {
        lost_ = true;
        lostText_ = port_.errorString();
    }
    TDataqSerial::Shared& s_;
    QSerialPort port_;
    bool lost_ = false;
    QString lostText_;
};

QString RangeText(double v) {
    return Format("+/- %.2f V", v);
}

// Talks the device through open, identity, configuration and start. An empty result: streaming.
QString StartDevice(TDataqSerial::Shared& s, Link& link) {
    const TDataqModel* t = ModelOf(s.model);
    if (!t) return Format("%s: this model is not supported by the serial driver", s.label);
    QString error;
    if (!link.open(&error)) return Format("%s: the port does not open: %s", s.label, error);
    const Family f = t->family;

    // A stream left running from before is stopped and whatever it sent thrown away; what the
    // device does with it while idle is not documented, so no answer is expected.
    for (const QByteArray& c : StopCommands(s.model))
        link.write(Framed(f, c));
    link.drain(60, 400);
    if (link.lost()) return Format("%s: the port went away: %s", s.label, link.lostText());

    // Identity: each question must be answered, or the device is not what the list says.
    QStringList answers;
    for (const QByteArray& q : IdentityCommands(s.model)) {
        link.write(Framed(f, q));
        const QByteArray echo = EchoOf(f, q);
        if (!echo.isEmpty()) {
            if (!link.waitFor(int(echo.size()), TDataqSerial::kReplyMs))
                return Format("%s did not answer: no echo of the command %s within %d ms", s.label,
                              QString::fromLatin1(q), TDataqSerial::kReplyMs);
            if (!link.inbox.startsWith(echo))
                return Format("%s did not answer the protocol: %s was echoed as [%s]", s.label,
                              QString::fromLatin1(q),
                              QString::fromLatin1(link.inbox.left(echo.size()).toHex(' ')));
            link.inbox.remove(0, echo.size());
        }
        const QByteArray raw = link.readReply(TDataqSerial::kReplyMs);
        const QString reply = ReplyText(q, raw);
        if (reply.isEmpty())
            return Format("%s did not answer: no reply to %s within %d ms", s.label,
                          QString::fromLatin1(q), TDataqSerial::kReplyMs);
        answers << reply;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.name = answers.value(0);
        s.firmware = answers.value(1);
        s.serial = answers.value(2);
    }
    // A name that is no model's is taken as it is (nothing documents its form); a name of
    // another model means the list's model, and so its scales, would be wrong.
    const DeviceModel reported = ParseModel(answers.value(0));
    if (reported != DeviceModel::Unknown && reported != s.model)
        return Format("%s reports itself as \"%s\", not as a %s", s.label, answers.value(0),
                      QString::fromLatin1(t->name));

    // Gains: the range of each recorder code in the variant the device says it is (the serial
    // number reply names it), except that a DI-710's column is the one the recorder shows when it
    // was told (it may be forced in the options). A range the variant does not have is refused
    // here, before anything is started, naming what the device offers.
    const TVariant& named = t->VariantFromSerial(answers.value(2));
    const TVariant& variant = s.pgl >= 0 ? t->RangeVariant(named.name, s.pgl == 1) : named;
    ScanConfig config;
    config.model = s.model;
    config.rate = s.plan;
    for (int i = 0; i < s.channels; ++i) {
        const int code = RecorderGainCode(s.model, s.recorderGains.value(i));
        const TRange* range = variant.RangeOf(code);
        if (!range) {
            const double shown = RangeVolts(code, variant.pgl);
            return Format("%s has no %s range for channel %d (gain code %d); it offers %s", s.label,
                          shown > 0 ? RangeText(shown) : QStringLiteral("such"), i + 1, code,
                          variant.RangesText());
        }
        config.channels << s.deviceChannels.value(i);
        config.gainFields << range->field;
    }

    // Configuration: the NUL family echoes every command; the other may or may not.
    for (const QByteArray& c : ConfigureCommands(config)) {
        link.write(Framed(f, c));
        const QByteArray echo = EchoOf(f, c);
        if (!echo.isEmpty()) {
            if (!link.waitFor(int(echo.size()), TDataqSerial::kReplyMs) ||
                !link.inbox.startsWith(echo))
                return Format("%s did not take the command %s (no echo within %d ms)", s.label,
                              QString::fromLatin1(c), TDataqSerial::kReplyMs);
            link.inbox.remove(0, echo.size());
        } else {
            link.readReply(100);
        }
    }
    const QByteArray start = StartCommand(s.model);
    link.write(Framed(f, start));
    if (f == Family::NulPrefixed) {
        if (!link.waitFor(int(start.size()), TDataqSerial::kReplyMs) ||
            !link.inbox.startsWith(start))
            return Format("%s did not start: no echo of %s within %d ms", s.label,
                          QString::fromLatin1(start), TDataqSerial::kReplyMs);
        link.inbox.remove(0, start.size());
    } else {
        // The answer to "start", when there is one, comes before the first scan.
        link.waitFor(int(start.size()) + 1, 100);
        if (link.inbox.startsWith(start)) {
            const qsizetype cr = link.inbox.indexOf('\r');
            link.inbox.remove(0, cr >= 0 ? cr + 1 : start.size());
        }
    }
    if (link.lost()) return Format("%s: the port went away: %s", s.label, link.lostText());
    return {};
}

void RunReader(std::shared_ptr<TDataqSerial::Shared> sp) {
    TDataqSerial::Shared& s = *sp;
    // The port has to be free before it opens again; the wait is this thread's, not the owner's.
    if (std::shared_ptr<TDataqSerial::Shared> before = std::move(s.previous)) {
        std::unique_lock<std::mutex> lock(before->mutex);
        before->changed.wait_for(lock, std::chrono::milliseconds(1000),
                                 [&] { return before->finished; });
    }
    {
        Link link(s);
        const QString failure = StartDevice(s, link);
        if (!failure.isEmpty()) {
            link.close();
            s.setPhase(Phase::Failed, failure);
        } else {
            s.setPhase(Phase::Running);
            // The padded entries of the scan list are dropped, and the bits below the model's
            // resolution (its digital inputs) cleared, as the scans are cut out.
            TScanDecoder decoder(s.plan.entries, s.channels, ModelOf(s.model)->valueBits);
            std::vector<int16_t> batch;
            bool counting = true;
            auto decode = [&] {
                decoder.Feed(link.inbox.constData(), size_t(link.inbox.size()), batch);
                link.inbox.clear();
                if (counting) {
                    s.refused = decoder.Refused();
                    s.losses = decoder.SyncLosses();
                    std::vector<TScanLoss> lost = decoder.TakeLosses();
                    if (!lost.empty()) {
                        std::lock_guard<std::mutex> lock(s.mutex);
                        s.scanLosses.insert(s.scanLosses.end(), lost.begin(), lost.end());
                        s.lostScans = decoder.LostScans();
                    }
                }
                s.publish(batch);
            };
            decode();
            while (!s.stop && !link.lost()) {
                link.pump(20);
                decode();
            }
            if (link.lost()) {
                {
                    std::lock_guard<std::mutex> lock(s.mutex);
                    s.lost = true;
                    s.lostText = link.lostText();
                }
                s.publish(batch);
            } else {
                // Scans already on their way still count; the stop's answer is not data.
                const TDataqModel* t = ModelOf(s.model);
                decode();
                counting = false;
                for (const QByteArray& c : StopCommands(s.model))
                    link.write(Framed(t->family, c));
                QElapsedTimer settle;
                settle.start();
                while (settle.elapsed() < 60 && !link.lost()) {
                    link.pump(10);
                    // The stop's echo or answer arrives at the end; the decoder refuses it.
                    decode();
                }
            }
            link.close();
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished = true;
    }
    s.setPhase(s.phase == Phase::Failed ? Phase::Failed : Phase::Finished);
}

} // namespace

// ---- the control ----------------------------------------------------------------------------

TDataqSerial::TDataqSerial(DeviceModel model, int portNumber, const QString& devicePath)
    : model_(model), port_(portNumber),
      path_(devicePath.isEmpty() ? ComPortPath(portNumber) : devicePath),
      guard_(std::make_unique<QObject>()), gate_(std::make_shared<Gate>()) {
    gate_->owner = this;
}

TDataqSerial::~TDataqSerial() {
    {
        // A delivery under way on another thread ends first; a queued one finds nobody.
        std::lock_guard<std::recursive_mutex> lock(gate_->mutex);
        gate_->owner = nullptr;
    }
    if (!shared_) return;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->wake = nullptr;
    }
    shared_->stop = true;
    // The thread holds its own reference to what it shares: it can end after this object.
}

QString TDataqSerial::label() const {
    const TDataqModel* t = ModelOf(model_);
    QString s = Format("The DATAQ %s on COM%d", t ? QString::fromLatin1(t->name) : "device", port_);
    if (!path_.isEmpty() && !path_.startsWith("COM")) s += " (" + path_ + ")";
    return s;
}

void TDataqSerial::SetDeviceDriver(const QString&) {}
void TDataqSerial::SetDeviceID(const QString&) {}

void TDataqSerial::SetADChannelCount(int16_t count) {
    channelCount_ = count;
}
void TDataqSerial::SetMaxBurstRate(double rate) {
    maxBurst_ = rate;
}
void TDataqSerial::SetEventPoint(int32_t samples) {
    eventPoint_ = samples;
}

void TDataqSerial::SetSampleRate(double rate) {
    requestedRate_ = rate;
    // The burst setting belongs to the vendor's control and has no counterpart in the serial
    // protocols; the model's own limit is what bounds the rate here.
    plan_ = PlanRate(model_, std::max(1, channelCount_), rate);
}

void TDataqSerial::SetADChannelList(const QVector<int32_t>& channels) {
    channels_ = channels;
}
void TDataqSerial::SetADGainList(const QVector<int32_t>& gains) {
    gains_ = gains;
}

QString TDataqSerial::ConfigurationError() const {
    const TDataqModel* t = ModelOf(model_);
    if (!t) return Format("%s: this model is not supported by the serial driver", label());
    if (path_.isEmpty()) return Format("%s: COM%d does not exist", label(), port_);
    if (channelCount_ < 1 || channelCount_ > t->maxChannels)
        return Format("%s: %d channels asked for, the device has %d", label(), channelCount_,
                      t->maxChannels);
    if (channels_.size() != channelCount_ || gains_.size() != channelCount_)
        return Format("%s: the channel and gain lists do not have %d entries", label(),
                      channelCount_);
    for (int32_t c : channels_)
        if (c < 0 || c >= t->maxChannels)
            return Format("%s: there is no channel %d", label(), c + 1);
    if (eventPoint_ < 1) return Format("%s: no event point", label());
    if (!plan_.valid())
        return Format("%s: no sample rate the device can make for %.2f Hz", label(),
                      requestedRate_);
    return {};
}

void TDataqSerial::letGoOfPreviousThread() {
    if (!shared_) return;
    shared_->stop = true;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake = nullptr;
}

void TDataqSerial::BeginStart(std::function<void(const QString& error)> done) {
    std::unique_lock<std::recursive_mutex> gateLock(gate_->mutex);
    std::shared_ptr<Shared> previous = shared_;
    letGoOfPreviousThread();
    pending_.clear();
    droppedScans_ = 0;
    samplesSinceEvent_ = 0;
    lostAnnounced_ = false;
    scanning_ = false;
    const QString error = ConfigurationError();
    if (!error.isEmpty()) {
        shared_.reset();
        gateLock.unlock();
        if (done) done(error);
        return;
    }
    auto s = std::make_shared<Shared>();
    s->model = model_;
    s->path = path_;
    s->port = port_;
    s->label = label();
    s->channels = channelCount_;
    s->deviceChannels = channels_;
    s->recorderGains = gains_;
    s->pgl = pgl_;
    s->plan = plan_;
    s->previous = std::move(previous);
    s->lastDataMs = Clock().tickCount();
    QObject* target = eventContext_ ? eventContext_ : guard_.get();
    std::shared_ptr<Gate> gate = gate_;
    s->wake = [target, gate] {
        QMetaObject::invokeMethod(
            target,
            [gate] {
                std::lock_guard<std::recursive_mutex> lock(gate->mutex);
                if (gate->owner) gate->owner->deliver();
            },
            Qt::QueuedConnection);
    };
    shared_ = s;
    startDone_ = std::move(done);
    // A QThread, for the port's notifiers; it deletes itself once it has let go of the port,
    // whether or not this object is still there.
    QThread* reader = QThread::create(RunReader, s);
    reader->setObjectName(QStringLiteral("DATAQ reader"));
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
}

void TDataqSerial::Start() {
    QString result;
    bool answered = false;
    BeginStart([&](const QString& e) {
        result = e;
        answered = true;
    });
    if (answered) {
        startDone_ = nullptr;
        throw EDataqError(result);
    }
    std::shared_ptr<Shared> s = shared_;
    {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->changed.wait_for(lock, std::chrono::milliseconds(kStartDeadlineMs),
                            [&] { return s->phase != Phase::Starting; });
        if (s->phase == Phase::Starting) {
            s->stop = true;
            result = Format("%s did not finish starting within %d ms", label(), kStartDeadlineMs);
        } else if (s->phase == Phase::Failed) {
            result = s->failure;
        }
    }
    startDone_ = nullptr;
    if (!result.isEmpty()) throw EDataqError(result);
    scanning_ = true;
}

void TDataqSerial::Stop() {
    std::lock_guard<std::recursive_mutex> lock(gate_->mutex);
    scanning_ = false;
    startDone_ = nullptr;
    if (shared_) shared_->stop = true;
}

void TDataqSerial::deliver() {
    std::shared_ptr<Shared> s = shared_;
    if (!s) return;
    std::vector<int16_t> counts;
    Phase phase;
    bool lost;
    QString lostText, failure;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->woken = false;
        counts.swap(s->counts);
        phase = s->phase;
        lost = s->lost;
        lostText = s->lostText;
        failure = s->failure;
    }
    if (startDone_ && phase != Phase::Starting) {
        auto done = std::move(startDone_);
        startDone_ = nullptr;
        scanning_ = phase == Phase::Running;
        done(phase == Phase::Failed ? failure : QString());
    }
    if (!counts.empty()) {
        pending_.insert(pending_.end(), counts.begin(), counts.end());
        samplesSinceEvent_ += int64_t(counts.size());
        // Nobody fetched for a long time: the oldest scans go, once per overflow.
        const int64_t cap = BufferCapacity();
        if (int64_t(pending_.size()) > cap && channelCount_ > 0) {
            int64_t drop = int64_t(pending_.size()) - cap;
            drop += (channelCount_ - drop % channelCount_) % channelCount_;
            pending_.erase(pending_.begin(), pending_.begin() + drop);
            // What was dropped comes back as placeholders, so that the scans after it keep
            // their time.
            droppedScans_ += drop / channelCount_;
            if (auto f = OnOverRun) f();
        }
        while (eventPoint_ > 0 && samplesSinceEvent_ >= eventPoint_) {
            samplesSinceEvent_ -= eventPoint_;
            if (auto f = OnNewData) f(int16_t(std::min<int32_t>(eventPoint_, INT16_MAX)));
        }
    }
    if (lost && !lostAnnounced_) {
        lostAnnounced_ = true;
        scanning_ = false;
        // What came before the loss is announced first, so that it is fetched and kept.
        if (samplesSinceEvent_ > 0) {
            const int64_t n = samplesSinceEvent_;
            samplesSinceEvent_ = 0;
            if (auto f = OnNewData) f(int16_t(std::min<int64_t>(n, INT16_MAX)));
        }
        if (auto f = OnDeviceLost) f(lostText.isEmpty() ? QStringLiteral("device lost") : lostText);
    }
}

TDataqBlock TDataqSerial::GetData() {
    std::lock_guard<std::recursive_mutex> lock(gate_->mutex);
    const int rows = std::max(1, channelCount_);
    const int held = int(pending_.size() / size_t(rows));
    const int lost = int(std::min<int64_t>(droppedScans_, INT32_MAX - held));
    const int scans = lost + held;
    if (scans == 0) return {};
    TDataqBlock b(rows, scans);
    for (int s = 0; s < lost; ++s)
        for (int r = 0; r < rows; ++r)
            b.Set(r, s, TSampler::kLostCount);
    droppedScans_ -= lost;
    auto it = pending_.begin();
    for (int s = lost; s < scans; ++s)
        for (int r = 0; r < rows; ++r)
            b.Set(r, s, *it++);
    pending_.erase(pending_.begin(), it);
    return b;
}

int64_t TDataqSerial::BufferCapacity() const {
    // A minute at the highest rate the model makes, and never less than four events.
    const TDataqModel* t = ModelOf(model_);
    return std::max<int64_t>(int64_t(4) * eventPoint_, 60 * int64_t(t ? t->maxThroughputHz : 0));
}

QString TDataqSerial::ReportedName() const {
    if (!shared_) return {};
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->name;
}
QString TDataqSerial::Firmware() const {
    if (!shared_) return {};
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->firmware;
}
QString TDataqSerial::InfoSerial() const {
    if (!shared_) return {};
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->serial;
}

int16_t TDataqSerial::InfoBoardID() const {
    const TDataqModel* t = ModelOf(model_);
    return int16_t(t ? t->boardId : 0);
}

int16_t TDataqSerial::InfoRev() const {
    bool ok = false;
    const int rev = Firmware().trimmed().toInt(&ok);
    return int16_t(ok ? rev : 0);
}

QString TDataqSerial::Describe() const {
    const TDataqModel* t = ModelOf(model_);
    QString s = Format("%s on COM%d", t ? QString::fromLatin1(t->name) : "DATAQ device", port_);
    const QString serial = InfoSerial();
    if (!serial.isEmpty()) s += Format(", serial %s, firmware %s", serial, Firmware());
    return s;
}

QStringList TDataqSerial::StartLogLines() const {
    return {"Device      : " + Describe() +
                (path_.startsWith("COM") ? QString() : " [" + path_ + "]"),
            "Sample rate : " + DescribeRate(model_, channelCount_, requestedRate_, plan_)};
}

QStringList TDataqSerial::EndLogLines() const {
    return {Format("Bytes refused for a broken sync pattern: %d (sync lost %d times)",
                   RefusedBytes(), SyncLosses()),
            Format("Scans lost in the stream and kept as gaps: %d", LostScans())};
}

std::vector<TScanLoss> TDataqSerial::TakeScanLosses() {
    if (!shared_) return {};
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->scanLosses, {});
}

QStringList TDataqSerial::TakeLossLines() {
    QStringList lines;
    const double rate = plan_.perChannelHz;
    for (const TScanLoss& l : TakeScanLosses())
        lines << Format("Scan %d (%.2f s): %d %s lost in the stream, kept as a gap", l.scan,
                        rate > 0 ? double(l.scan) / rate : 0.0, l.count,
                        l.count == 1 ? "scan" : "scans");
    return lines;
}

int64_t TDataqSerial::LostScans() const {
    if (!shared_) return 0;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->lostScans;
}

int64_t TDataqSerial::MsSinceData() const {
    return shared_ ? Clock().tickCount() - shared_->lastDataMs : 0;
}

int64_t TDataqSerial::RefusedBytes() const {
    return shared_ ? int64_t(shared_->refused) : 0;
}
int64_t TDataqSerial::SyncLosses() const {
    return shared_ ? int64_t(shared_->losses) : 0;
}

QList<QByteArray> TDataqSerial::SentBytes() const {
    if (!shared_) return {};
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->sent;
}

DataqIdentity QueryDataqIdentity(int port, const QString& devicePath, DeviceModel hint) {
    QList<DeviceModel> tries;
    if (ModelOf(hint)) {
        tries << hint;
    } else {
        // One model of each family: the identity questions are the same within a family.
        for (Family f : {Family::NulPrefixed, Family::AsciiLines})
            for (const TDataqModel& m : Models())
                if (m.family == f) {
                    tries << m.model;
                    break;
                }
    }
    for (DeviceModel m : tries) {
        TDataqSerial::Shared s;
        s.model = m;
        s.path = devicePath;
        s.port = port;
        Link link(s);
        QString error;
        if (devicePath.isEmpty() || !link.open(&error)) return {};
        const Family f = ModelOf(m)->family;
        for (const QByteArray& c : StopCommands(m))
            link.write(Framed(f, c));
        link.drain(60, 400);
        QStringList answers;
        for (const QByteArray& q : IdentityCommands(m)) {
            link.write(Framed(f, q));
            const QByteArray echo = EchoOf(f, q);
            // Tolerant here: the reply is taken with or without its echo.
            link.waitFor(1, TDataqSerial::kReplyMs);
            if (!echo.isEmpty() && link.inbox.startsWith(echo)) link.inbox.remove(0, echo.size());
            answers << ReplyText(q, link.readReply(TDataqSerial::kReplyMs));
            if (answers.first().isEmpty()) break;
        }
        link.close();
        if (!answers.first().isEmpty())
            return {answers.value(0), answers.value(1), answers.value(2)};
    }
    return {};
}

std::unique_ptr<TDataqSdk> MakeDataqControl(const TDeviceEntry& entry, bool pgl) {
    // Where the entry came from decides, never its model and port: a settings entry that names a
    // real device's model and port does not turn that device into a simulation.
    if (entry.origin == TDeviceOrigin::Simulated && IsDataqModel(entry.model) &&
        entry.model != DeviceModel::Unknown)
        return std::make_unique<TSimulatedDataq>(entry.modelId);
    auto serial = std::make_unique<TDataqSerial>(entry.model, ComNumberFromText(entry.port));
    if (const TDataqModel* t = ModelOf(entry.model);
        t && t->serialRule == SerialRule::LastDigitParity)
        serial->SetRecorderPgl(pgl);
    return serial;
}

} // namespace recorder
