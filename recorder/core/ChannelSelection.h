// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which channel the detail chart shows, and the change the user asked for while a recording runs.
// During a run the chart switches at the end of a block, never inside one; with the amplifier the
// choice also goes to the amplifier, and the amplifier's status frames since the last switch
// give the channel's label. The recording run keeps this value; the window reads it and asks to
// change it.

#include <QStringList>

namespace recorder {

struct TChannelSelection {
    // The channel shown, 1 ... 8.
    int displayed = 1;
    // The channel asked for and not yet shown (an index, 0 ... 7), -1 for none.
    int pending = -1;
    // The amplifier's status frames since the last switch, oldest first.
    QStringList statusLines;

    // Asks for channel (1 ... 8) to be shown at the next block's end.
    void Ask(int channel) { pending = channel - 1; }
    bool HasPending() const { return pending >= 0; }
    // The pending channel becomes the shown one; its number, or 0 when none was pending.
    int TakePending() {
        if (pending < 0) return 0;
        displayed = pending + 1;
        pending = -1;
        return displayed;
    }
};

} // namespace recorder
