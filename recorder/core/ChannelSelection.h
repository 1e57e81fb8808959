// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which channel the detail chart shows, and the change the user asked for while a recording runs.
// During a run the chart switches at the end of a block, never inside one; with the amplifier the
// choice also goes to the amplifier, and the amplifier's status frames since the last switch
// give the channel's label. The recording run keeps this value; the window reads it and asks to
// change it.

#include <QStringList>
#include <atomic>
#include <mutex>

namespace recorder {

// During an amplifier recording the loop on the run's own thread reads and sets the pending
// choice and adds to the status lines while the window asks and reads: both go through the lock.
struct TChannelSelection {
    // The channel shown, 1 ... 8.
    std::atomic<int> displayed{1};
    // Guards pending and statusLines.
    mutable std::mutex mutex;
    // The channel asked for and not yet shown (an index, 0 ... 7), -1 for none.
    int pending = -1;
    // The amplifier's status frames since the last switch, oldest first.
    QStringList statusLines;

    // Asks for channel (1 ... 8) to be shown at the next block's end.
    void Ask(int channel) {
        std::lock_guard<std::mutex> lock(mutex);
        pending = channel - 1;
    }
    void ClearPending() {
        std::lock_guard<std::mutex> lock(mutex);
        pending = -1;
    }
    bool HasPending() const {
        std::lock_guard<std::mutex> lock(mutex);
        return pending >= 0;
    }
    // The pending channel becomes the shown one; its number, or 0 when none was pending.
    int TakePending() {
        std::lock_guard<std::mutex> lock(mutex);
        if (pending < 0) return 0;
        displayed = pending + 1;
        pending = -1;
        return displayed;
    }
    QStringList StatusLines() const {
        std::lock_guard<std::mutex> lock(mutex);
        return statusLines;
    }
    void SetStatusLines(const QStringList& lines) {
        std::lock_guard<std::mutex> lock(mutex);
        statusLines = lines;
    }
    void ClearStatusLines() { SetStatusLines({}); }
};

} // namespace recorder
