// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The amplifier's serial port and the one thread that owns it, between recordings and during them.
//
// Everything that speaks to the amplifier goes through this owner as a job: the stream of a
// recording, the information query of gains and resistances, a channel selection, the settings
// dump. The jobs run one after another on the owner's thread, so two of them never fight over the
// port: a START pressed while an information query holds the port starts streaming as soon as
// the query is done, instead of failing to open the port and looking like a silent amplifier.
// Whoever needs the port for itself (the device scan probes every port, the terminal opens it)
// takes a lease: it is handed the port once no job runs, and no job starts while it holds it.
//
// Why a thread rather than the port's asynchronous reads on the window's thread: the link's
// protocol is written as blocking calls (Open swallows leftovers and waits for the "OK" of a
// Stop, a command is followed by a 100 ms pause, StopStream waits up to 0.7 s for its "OK" on a
// silent port), and those waits are part of how the amplifier is spoken to. On the window's
// thread each of them would freeze the window, and every frame would cost a trip through its
// event loop, where a long repaint or a modal box would hold up the reading. The owner's thread
// keeps the link's calls as they are, reads whatever the window is doing, and hands over whole
// frames in batches and replies as calls on the window's thread; the window's thread only ever
// waits for the lock around a batch.
//
// There is one owner per port number for the life of the program (For), whatever device is
// chosen meanwhile: a job still closing the port for an earlier choice is simply ahead in the
// queue.

#include "OrvanFrames.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace recorder {

// What an information query brought back.
struct TOrvanInfoReply {
    bool opened = false;
    QString error; // the system's text when the port did not open
    QString gainList, resistanceList;
    // The conversation, line by line, as the information window shows it.
    QStringList log;
    // Whether every command was answered (the channel selection never is).
    bool complete = false;
};

class TOrvanPort {
public:
    // The owner of COM<portNumber>, made on first use on the calling thread (the window's).
    static TOrvanPort& For(int portNumber);
    // Ends every owner's thread once its current job is over; the program calls it on its way
    // out.
    static void ShutdownAll();

    explicit TOrvanPort(int portNumber);
    ~TOrvanPort(); // ends the thread after the current job
    TOrvanPort(const TOrvanPort&) = delete;
    TOrvanPort& operator=(const TOrvanPort&) = delete;

    int PortNumber() const { return number_; }

    // ---- jobs between recordings; each answer comes as a call on the owner's first thread ----

    // Gain and resistance of every channel ("Gain", "GR"), then the selection of channel + 1 when
    // channel >= 0; within waitMs of the query's start, a command without its reply is sent again
    // every kTickMs.
    void Query(int channel, std::function<void(const TOrvanInfoReply&)> done, int waitMs = 1000);
    // The settings dump (OrvanStatus.h): each line as it comes, then the status frames seen.
    void SettingsDump(std::function<void(const QString& line)> line,
                      std::function<void(const QStringList& statusLines)> done);
    // A command: between two reads of a running stream, or else opening the port for it.
    void Send(const QString& command);
    // Runs `use` on the owner's first thread as soon as no job runs (at once when none does, even
    // with jobs queued: they wait for it); no job starts until it returns. Leases waiting for a
    // job go before the jobs queued behind it.
    void Lease(std::function<void()> use);
    // Whether a job runs or waits.
    bool Busy() const;
    // Waits until no job runs or waits, at most ms; for tests and for the program's exit.
    bool WaitIdle(int ms) const;

    static constexpr int kTickMs = 250;

    // ---- the stream of a recording ----

    // Opens the port and starts the stream once the jobs ahead of it are done, and reads it
    // until StopStream. `wake` is called on the owner's thread when frames, the loss of the
    // device or the failure to open the port wait and nobody has been woken for them yet; it
    // should only post a call of Take to the thread that consumes them.
    void StartStream(std::function<void()> wake);
    // Asks the stream to stop and close the port, without waiting for it.
    void StopStream();
    // Forgets the wake-up of the consumer, which is going away: once it returns, the owner's
    // thread calls it no more.
    void ForgetConsumer();
    // Whether a stream job runs or waits.
    bool Streaming() const;
    // The frames received since the last call, oldest first, appended to `out`.
    void Take(std::vector<orvan::Frame>& out);
    // Set once the device went away; `error` gets the system's text for it.
    bool Lost(QString* error = nullptr) const;
    // Set when the stream's port did not open; `error` gets the system's text for it.
    bool OpenFailed(QString* error = nullptr) const;
    // Frames refused for their content, bytes outside any frame and data frames lost (handed
    // over as lost frames, TFrameParser), in the current stream.
    int64_t Refused() const { return refused_; }
    int64_t Skipped() const { return skipped_; }
    int64_t LostFrames() const { return lostFrames_; }
    // Milliseconds since the last data frame came, or since StartStream before the first, on the
    // recording's clock (Clock.h): a test that drives that clock makes the amplifier fall silent
    // for seconds in no time, and sees no silence while it holds the clock.
    int64_t MsSinceData() const;

    // A frame begun and not completed within this time is given up (a whole frame takes under
    // 2 ms at the amplifier's speed).
    static constexpr int kIncompleteMs = 50;

private:
    using Job = std::function<void()>;
    void post(Job job);
    void run();
    void afterJob();
    void streamJob(const QString& path, int generation);
    void publish(int generation, std::vector<orvan::Frame>& frames,
                 const orvan::TFrameParser& parser);
    void wakeConsumer();
    void reply(std::function<void()> call);
    static int64_t nowMs();

    const int number_;
    QObject context_; // lives on the owner's first thread; replies and leases run there
    std::unique_ptr<QThread> thread_;

    mutable std::mutex mutex_; // guards what follows
    mutable std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool running_ = false; // a job runs on the thread
    bool quit_ = false;
    int leases_ = 0; // leases being run: no job starts meanwhile
    std::vector<std::function<void()>> waitingLeases_;
    // The stream: which one is current (a stopped one may still be closing), its commands, its
    // frames and how it ended.
    int generation_ = 0;
    bool streamStop_ = true;
    bool streamQueued_ = false;
    std::vector<QString> commands_;
    std::vector<orvan::Frame> frames_;
    bool lost_ = false, openFailed_ = false;
    QString lostError_;

    std::mutex wakeMutex_; // held while the consumer is woken, so it can be forgotten safely
    std::function<void()> wake_;

    std::atomic<bool> woken_{false};
    std::atomic<int64_t> lastDataMs_{0};
    std::atomic<int64_t> refused_{0}, skipped_{0}, lostFrames_{0};
};

} // namespace recorder
