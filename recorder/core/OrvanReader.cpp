/*
 * Runs one stream of the amplifier on a thread that owns the port. Start ends and joins any
 * earlier thread, resets the counters and shared queues, and launches run, which opens the link,
 * starts the stream and loops until stop_ is set. Each pass sends the queued commands, reads what
 * the link has, feeds the parser, gives up a frame left incomplete past kIncompleteMs, and
 * publishes finished frames under mutex_. Take empties that batch on the consumer's thread, and
 * woken_ keeps wake to one call per batch until Take clears it. The loop ends on Stop or on the
 * loss of the device, then stops the stream and closes the port.
 */
#include "OrvanReader.h"

#include "Clock.h"
#include "ComPorts.h"
#include "OrvanLink.h"

#include <QElapsedTimer>
#include <QThread>

TOrvanReader::TOrvanReader() = default;

TOrvanReader::~TOrvanReader() {
    Stop();
    Wait();
}

int64_t TOrvanReader::nowMs() {
    return Clock().tickCount();
}

void TOrvanReader::Start(int portNumber, std::function<void()> wake) {
    // A Start on a running reader first ends that thread, so only one thread holds the port, and
    // the fields below are reset only once no thread can touch them.
    Stop();
    Wait();
    stop_ = false;
    woken_ = false;
    refused_ = 0;
    skipped_ = 0;
    // Silence is counted from Start, so after three seconds of a port that sends no data frame
    // MsSinceData gives about 3000.
    lastDataMs_ = nowMs();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.clear();
        commands_.clear();
        lost_ = false;
        lostError_.clear();
    }
    // Set only after the old thread is joined, so that thread never calls the new consumer.
    wake_ = std::move(wake);
    // The port table lives in the settings: read here, not on the reader's thread.
    const QString path = ComPortPath(portNumber);
    // The lambda captures this, so the reader must outlive the thread; the destructor's Stop and
    // Wait see to that.
    thread_.reset(QThread::create([this, path, portNumber] { run(path, portNumber); }));
    thread_->setObjectName(QStringLiteral("amplifier reader"));
    thread_->start();
}

void TOrvanReader::Stop() {
    stop_ = true;
}

void TOrvanReader::Wait() {
    if (thread_) thread_->wait();
    thread_.reset();
}

bool TOrvanReader::HoldsPort() const {
    // isFinished stays false while run stops the stream and closes the port, so the closing steps
    // count as holding it.
    return thread_ && !thread_->isFinished();
}

void TOrvanReader::Send(const QString& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command);
}

void TOrvanReader::Take(std::vector<orvan::Frame>& out) {
    // Cleared before taking: frames that come in meanwhile wake the consumer again.
    woken_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty out takes the whole buffer by swap, without moving frames one by one; otherwise
    // they are moved behind what out already holds.
    if (out.empty()) {
        out.swap(frames_);
    } else {
        out.insert(out.end(), std::make_move_iterator(frames_.begin()),
                   std::make_move_iterator(frames_.end()));
        frames_.clear();
    }
}

bool TOrvanReader::Lost(QString* error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) *error = lostError_;
    return lost_;
}

int64_t TOrvanReader::MsSinceData() const {
    return nowMs() - lastDataMs_;
}

void TOrvanReader::publish(std::vector<orvan::Frame>& frames, const orvan::TFrameParser& parser) {
    // The parser's running totals are stored even when no frame came, so a pass of rejected bytes
    // still shows in the counts.
    refused_ = parser.Refused();
    skipped_ = parser.Skipped();
    if (frames.empty()) return;
    // Only a data frame resets the silence; status frames alone leave MsSinceData growing.
    for (const orvan::Frame& f : frames)
        if (f.IsData()) {
            lastDataMs_ = nowMs();
            break;
        }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.insert(frames_.end(), std::make_move_iterator(frames.begin()),
                       std::make_move_iterator(frames.end()));
    }
    frames.clear();
    // exchange returns the earlier value: the first batch after a Take calls wake, and later ones
    // only add to frames_ until the consumer takes them.
    if (!woken_.exchange(true) && wake_) wake_();
}

void TOrvanReader::run(const QString& devicePath, int portNumber) {
    // The link is made here so that the port belongs to this thread.
    OrvanLink link;
    link.OpenAt(devicePath, portNumber);
    link.StartStream();
    orvan::TFrameParser parser;
    std::vector<orvan::Frame> frames;
    QElapsedTimer incomplete;
    while (!stop_) {
        std::vector<QString> commands;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Commands are taken under the lock and sent outside it, so Send never waits while the
            // link pauses after a command.
            commands.swap(commands_);
        }
        for (const QString& c : commands)
            link.SendCommand(c);

        if (!link.IsOpen()) {
            // A port that did not open gives nothing: the amplifier is silent as far as the
            // recording can tell, and the consumer says so.
            QThread::msleep(20);
            continue;
        }
        const QByteArray bytes = link.ReadAvailable(20);
        parser.Feed(bytes.constData(), bytes.size(), frames);
        // The timer runs only while the parser holds part of a frame: it starts on the first such
        // pass, and if the frame is still partial 50 ms later it is given up and the timer
        // cleared.
        if (!parser.HasIncomplete())
            incomplete.invalidate();
        else if (!incomplete.isValid())
            incomplete.start();
        else if (incomplete.hasExpired(kIncompleteMs)) {
            parser.DropIncomplete(frames);
            incomplete.invalidate();
        }
        // Published after the drop, so whatever DropIncomplete put into frames goes out in the
        // same batch.
        publish(frames, parser);

        if (link.DeviceLost()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                lost_ = true;
                lostError_ = link.ErrorText();
            }
            // With a wake-up still pending no second one is sent: lost_ is already set when that
            // consumer looks.
            if (!woken_.exchange(true) && wake_) wake_();
            break;
        }
    }
    // Reached on Stop and on loss alike, so the port is always released by this thread before
    // HoldsPort turns false.
    link.StopStream();
    link.Close();
}
