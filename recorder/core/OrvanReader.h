#pragma once
// The amplifier's port, read on a thread of its own while it streams.
//
// Why a thread rather than the port's asynchronous reads on the window's thread: the link's
// protocol is written as blocking calls (Open swallows leftovers and waits for the "OK" of a
// Stop, a command is followed by a 100 ms pause, StopStream waits up to 0.7 s for its "OK" on a
// silent port), and those waits are part of how the amplifier is spoken to. On the window's
// thread each of them would freeze the window, and every frame would cost a trip through its
// event loop, where a long repaint or a modal box would hold up the reading. A thread that owns
// the port keeps the link's calls as they are, reads whatever the window is doing, and hands over
// whole frames in batches; the window's thread only ever waits for the lock around the batch.

#include "OrvanFrames.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

class TOrvanReader {
public:
    TOrvanReader();
    ~TOrvanReader(); // stops and waits for the thread
    TOrvanReader(const TOrvanReader&) = delete;
    TOrvanReader& operator=(const TOrvanReader&) = delete;

    // Opens COM<port>, starts the stream and reads it until Stop. `wake` is called on the reader's
    // thread when frames (or the loss of the device) wait and nobody has been woken for them yet;
    // it should only post a call of Take to the thread that consumes them.
    void Start(int portNumber, std::function<void()> wake);
    // Asks the thread to stop the stream and close the port, without waiting for it.
    void Stop();
    // Waits until the thread has let go of the port.
    void Wait();
    // Whether the thread still holds the port (streaming or closing it).
    bool HoldsPort() const;

    // A command for the amplifier, sent between two reads.
    void Send(const QString& command);
    // The frames received since the last call, oldest first, appended to `out`.
    void Take(std::vector<orvan::Frame>& out);
    // Set once the device went away; `error` gets the system's text for it.
    bool Lost(QString* error = nullptr) const;
    // Frames refused for their content and bytes outside any frame, so far.
    int64_t Refused() const { return refused_; }
    int64_t Skipped() const { return skipped_; }
    // Milliseconds since the last data frame came, or since Start before the first, on the
    // recording's clock (Clock.h): a test that drives that clock makes the amplifier fall silent
    // for seconds in no time, and sees no silence while it holds the clock.
    int64_t MsSinceData() const;

    // A frame begun and not completed within this time is given up (a whole frame takes under
    // 2 ms at the amplifier's speed).
    static constexpr int kIncompleteMs = 50;

private:
    void run(const QString& devicePath, int portNumber);
    void publish(std::vector<orvan::Frame>& frames, const orvan::TFrameParser& parser);
    static int64_t nowMs();

    std::unique_ptr<QThread> thread_;
    std::function<void()> wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> woken_{false};
    std::atomic<int64_t> lastDataMs_{0};
    std::atomic<int64_t> refused_{0}, skipped_{0};

    mutable std::mutex mutex_; // guards what follows
    std::vector<orvan::Frame> frames_;
    std::vector<QString> commands_;
    bool lost_ = false;
    QString lostError_;
};
