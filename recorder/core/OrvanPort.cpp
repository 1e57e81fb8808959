// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanPort.h"

#include "Clock.h"
#include "ComPorts.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanStatus.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <map>

namespace recorder {

namespace {
std::map<int, std::unique_ptr<TOrvanPort>>& Owners() {
    static std::map<int, std::unique_ptr<TOrvanPort>> owners;
    return owners;
}

void WriteCommand(QSerialPort& port, const QString& command) {
    QByteArray bytes;
    for (QChar c : command)
        bytes += char(c.unicode() & 0xff);
    port.write(bytes + "\r\n");
    port.waitForBytesWritten(50);
}
} // namespace

TOrvanPort& TOrvanPort::For(int portNumber) {
    auto& owners = Owners();
    if (owners.empty()) qAddPostRoutine(&TOrvanPort::ShutdownAll);
    auto& owner = owners[portNumber];
    if (!owner) owner = std::make_unique<TOrvanPort>(portNumber);
    return *owner;
}

void TOrvanPort::ShutdownAll() {
    Owners().clear();
}

TOrvanPort::TOrvanPort(int portNumber) : number_(portNumber) {
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("amplifier port"));
    thread_->start();
}

TOrvanPort::~TOrvanPort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        streamStop_ = true;
        jobs_.clear();
        waitingLeases_.clear();
    }
    changed_.notify_all();
    thread_->wait();
}

int64_t TOrvanPort::nowMs() {
    return Clock().tickCount();
}

// ---- the thread and its jobs ----

void TOrvanPort::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quit_) return;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void TOrvanPort::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A lease that waits goes before the jobs behind it: the scan and the terminal would
            // otherwise wait for good behind the information timer's queries.
            changed_.wait(lock, [this] {
                return quit_ || (!jobs_.empty() && leases_ == 0 && waitingLeases_.empty());
            });
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        job();
        afterJob();
    }
}

void TOrvanPort::afterJob() {
    bool leasesWait = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        leasesWait = !waitingLeases_.empty();
    }
    changed_.notify_all();
    if (!leasesWait) return;
    reply([this] {
        std::vector<std::function<void()>> uses;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (running_) return; // handed over again after that job
            uses.swap(waitingLeases_);
            leases_ += int(uses.size());
        }
        for (const auto& use : uses) {
            use();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --leases_;
            }
            changed_.notify_all();
        }
    });
}

void TOrvanPort::reply(std::function<void()> call) {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

bool TOrvanPort::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !jobs_.empty();
}

bool TOrvanPort::WaitIdle(int ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return !running_ && jobs_.empty(); });
}

void TOrvanPort::Lease(std::function<void()> use) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a running job defers a lease; afterJob hands it over. A job that is merely queued
        // waits for the lease instead: were the lease to wait behind it, the thread would start
        // no job while a lease waits, nothing would ever run afterJob, and both would wait for
        // good. Leases already waiting for their hand-over keep their turn.
        if (running_ || !waitingLeases_.empty()) {
            waitingLeases_.push_back(std::move(use));
            return;
        }
        ++leases_;
    }
    use();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --leases_;
    }
    changed_.notify_all();
}

// ---- between recordings ----

void TOrvanPort::Query(int channel, std::function<void(const TOrvanInfoReply&)> done, int waitMs) {
    // The port table lives in the settings: read here, not on the owner's thread.
    const QString path = ComPortPath(number_);
    post([this, path, channel, done = std::move(done), waitMs] {
        auto r = std::make_shared<TOrvanInfoReply>();
        r->log << Format("Open port: COM%d", number_);
        QSerialPort port;
        QString error;
        if (!OpenComPortAt(port, path, number_, orvan::kBaud, &error)) {
            r->error = error;
            // The window shows why nothing came, not an empty page.
            r->log << "Error: " + error;
            reply([done, r] { done(*r); });
            return;
        }
        r->opened = true;
        QStringList commands{"Gain", "GR"};
        if (channel >= 0) commands << orvan::ChannelSelectCommand(channel + 1);
        auto send = [&](const QString& c) {
            r->log << "Send [" + c + "]";
            WriteCommand(port, c);
        };
        int index = 0;
        QByteArray buffer;
        QElapsedTimer waited;
        waited.start();
        send(commands[0]);
        r->log << "Wait for data";
        // Each command is sent again every tick until its reply line has come; a command with no
        // reply (the selection) is repeated until the wait runs out.
        while (index >= 0 && waited.elapsed() < waitMs) {
            QElapsedTimer tick;
            tick.start();
            qsizetype at = -1;
            while ((at = buffer.indexOf("\r\n")) < 0 && tick.elapsed() < kTickMs &&
                   waited.elapsed() < waitMs) {
                if (port.bytesAvailable() == 0) port.waitForReadyRead(10);
                // Status frames are padded with NUL bytes: they carry nothing and would cut
                // log lines.
                buffer += port.readAll().replace('\0', QByteArray());
                port.clearError();
            }
            if (at >= 0) {
                const QString line = QString::fromLatin1(buffer.left(at));
                r->log << "Received [" + line + "]";
                const QString cmd = commands.value(index).toUpper();
                r->log << Format("CmdIndex=%d, cmd=[%s]", index, cmd);
                if (cmd == "GAIN")
                    r->gainList = TextAfter(line, "G");
                else if (cmd == "GR")
                    r->resistanceList = TextAfter(line, "R");
                buffer.remove(0, at + 2);
                r->log << "Reply after parsing data [" + QString::fromLatin1(buffer) + "]";
                if (++index >= commands.size()) index = -1;
            } else if (waited.elapsed() >= waitMs) {
                break;
            }
            if (index >= 0) send(commands[index]);
        }
        r->complete = index < 0;
        if (r->complete) r->log << "Close COM port";
        port.close();
        r->log << Format("Have data, ticks elapsed: %d (CmdIndex=%d)", waited.elapsed(), index);
        reply([done, r] { done(*r); });
    });
}

void TOrvanPort::SettingsDump(std::function<void(const QString&)> line,
                              std::function<void(const QStringList&)> done) {
    const QString path = ComPortPath(number_);
    post([this, path, line = std::move(line), done = std::move(done)] {
        OrvanLink link;
        link.OpenAt(path, number_);
        auto status = std::make_shared<QStringList>();
        OrvanSettingsDump(
            link, [&](const QString& l) { reply([line, l] { line(l); }); }, *status);
        link.Close();
        reply([done, status] { done(*status); });
    });
}

void TOrvanPort::Send(const QString& command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (streamQueued_ && !streamStop_) {
            commands_.push_back(command);
            return;
        }
    }
    const QString path = ComPortPath(number_);
    post([this, path, command] {
        QSerialPort port;
        // A port that does not open takes no command; the next query says why.
        if (OpenComPortAt(port, path, number_, orvan::kBaud)) WriteCommand(port, command);
    });
}

// ---- the stream ----

void TOrvanPort::StartStream(std::function<void()> wake) {
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = ++generation_;
        streamStop_ = false;
        streamQueued_ = true;
        commands_.clear();
        frames_.clear();
        lost_ = openFailed_ = false;
        lostError_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wake_ = std::move(wake);
    }
    woken_ = false;
    refused_ = 0;
    skipped_ = 0;
    lostFrames_ = 0;
    lastDataMs_ = nowMs();
    const QString path = ComPortPath(number_);
    post([this, path, generation] { streamJob(path, generation); });
}

void TOrvanPort::StopStream() {
    std::lock_guard<std::mutex> lock(mutex_);
    streamStop_ = true;
}

void TOrvanPort::ForgetConsumer() {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    wake_ = nullptr;
}

bool TOrvanPort::Streaming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streamQueued_;
}

void TOrvanPort::Take(std::vector<orvan::Frame>& out) {
    // Cleared before taking: frames that come in meanwhile wake the consumer again.
    woken_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (out.empty()) {
        out.swap(frames_);
    } else {
        out.insert(out.end(), std::make_move_iterator(frames_.begin()),
                   std::make_move_iterator(frames_.end()));
        frames_.clear();
    }
}

bool TOrvanPort::Lost(QString* error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) *error = lostError_;
    return lost_;
}

bool TOrvanPort::OpenFailed(QString* error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) *error = lostError_;
    return openFailed_;
}

int64_t TOrvanPort::MsSinceData() const {
    return nowMs() - lastDataMs_;
}

void TOrvanPort::wakeConsumer() {
    if (woken_.exchange(true)) return;
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (wake_) wake_();
}

void TOrvanPort::publish(int generation, std::vector<orvan::Frame>& frames,
                         const orvan::TFrameParser& parser) {
    refused_ = parser.Refused();
    skipped_ = parser.Skipped();
    lostFrames_ = parser.LostFrames();
    if (frames.empty()) return;
    for (const orvan::Frame& f : frames)
        if (f.IsData()) {
            lastDataMs_ = nowMs();
            break;
        }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A stream that was stopped and replaced by a new one keeps its last frames to itself.
        if (generation == generation_)
            frames_.insert(frames_.end(), std::make_move_iterator(frames.begin()),
                           std::make_move_iterator(frames.end()));
    }
    frames.clear();
    wakeConsumer();
}

void TOrvanPort::streamJob(const QString& path, int generation) {
    auto stopped = [this, generation] {
        std::lock_guard<std::mutex> lock(mutex_);
        return quit_ || streamStop_ || generation != generation_;
    };
    auto ended = [this, generation] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_) streamQueued_ = false;
    };
    if (stopped()) {
        ended();
        return;
    }
    // The link is made here so that the port belongs to this thread.
    OrvanLink link;
    link.OpenAt(path, number_);
    if (!link.IsOpen()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation == generation_) {
                openFailed_ = true;
                lostError_ = link.ErrorText();
                streamQueued_ = false;
            }
        }
        wakeConsumer();
        return;
    }
    link.StartStream();
    orvan::TFrameParser parser;
    std::vector<orvan::Frame> frames;
    orvan::TIncompleteWatch incomplete(kIncompleteMs);
    QElapsedTimer clock;
    clock.start();
    while (!stopped()) {
        std::vector<QString> commands;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands.swap(commands_);
        }
        for (const QString& c : commands)
            link.SendCommand(c);
        // Each command holds the reader for the amplifier's pause: a frame it held before
        // waited on the reader, not on the amplifier.
        if (!commands.empty()) incomplete.Paused(clock.elapsed());

        const QByteArray bytes = link.ReadAvailable(20);
        parser.Feed(bytes.constData(), bytes.size(), frames);
        if (incomplete.Expired(parser, clock.elapsed())) parser.DoubtIncomplete();
        publish(generation, frames, parser);

        if (link.DeviceLost()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (generation == generation_) {
                    lost_ = true;
                    lostError_ = link.ErrorText();
                }
            }
            wakeConsumer();
            break;
        }
    }
    link.StopStream();
    link.Close();
    ended();
}

} // namespace recorder
