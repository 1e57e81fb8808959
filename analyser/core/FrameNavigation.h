// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail frame and the main window's keyboard: frame lengths and clamping, the vertical
// scale table, the nearest sample to a time, the move hints and the key map. Plain functions so
// the rules can be checked without a window.

#include "PlotVector.h"

#include <QString>
#include <Qt>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace analyser {

// Frame lengths in seconds, shortest first; the frame starts at 30 s.
constexpr std::array<int, 5> kFrameLengths = {5, 10, 30, 60, 100};
constexpr int kDefaultFrameLength = 30;

int NextFrameLength(int length);
int PrevFrameLength(int length);

struct TFrameSpan {
    double start = 0;
    double end = 0;
};
// Places a frame of length at start within [minimum, maximum]: never before minimum, and a frame
// running past maximum is pulled back to end there (but still never before minimum).
TFrameSpan ClampFrame(double length, double start, double minimum, double maximum);

// The vertical scale of the detail chart for a position of the range track bar (1 to 6).
struct TScaleStep {
    double halfRange;
    double increment;
    const char* label; // beside the track bar
};
constexpr int kRangeMin = 1, kRangeMax = 6, kRangeStart = 5;
constexpr int kOffsetMin = -50, kOffsetMax = 50;
// Positions outside 1 to 6 take the nearest end.
TScaleStep ScaleForRange(int position);

// Index of the sample nearest to x (a tie goes to the earlier one), or -1 when x lies outside
// the samples or there are fewer than two. time(i) gives the time of sample i; the times ascend.
template <typename TimeAt> int64_t NearestSampleBy(int64_t n, double x, TimeAt time) {
    if (n < 2 || !(x >= time(0)) || !(x <= time(n - 1))) return -1;
    // The first i with time(i) <= x <= time(i + 1); the times ascend, so a binary search finds
    // the same i as a scan from the first sample.
    int64_t lo = 1, hi = n - 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (time(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int64_t i = lo - 1;
    const double before = x - time(i), after = time(i + 1) - x;
    return after >= before ? i : i + 1;
}
int64_t NearestSample(const TPlotVector& times, double x);

// Hints of the move buttons for a button's tag (-5, -1, +1, +5) and the frame length.
QString FractionMoveHint(int tag, int frameLength);
QString SecondsMoveHint(int tag);

// What a key does in the main window.
enum class KeyCommand {
    None,
    OffsetBar,          // amount: +1 or -1 positions
    RangeBar,           // amount: +1 or -1 positions
    MoveFrame,          // amount: fraction of the frame
    MoveCursor,         // amount: seconds
    CursorToFrameStart, //
    CursorToFrameEnd,   //
    FocusDetail,        // Home or End without Shift: nothing moves
    DeleteRow,
    EditValue,
    Filter,
    Smooth,
    Spectrum,
    Mark, // slot: label slot 1 to 12
};

struct TKeyAction {
    KeyCommand command = KeyCommand::None;
    double amount = 0;
    int slot = 0;
    // After the frame and cursor keys the detail chart takes the focus and the strip repaints.
    bool focusDetail = false;
    // Only the track bar keys are taken away from the control that has the focus.
    bool consume = false;
};

// The key map; hasSamples tells whether the detail chart's raw series holds samples (without
// them only the track bar keys work).
TKeyAction MapKey(int key, Qt::KeyboardModifiers modifiers, bool hasSamples);

// A key is handled when it goes down; on its way up only when its own down was not seen here
// (it went to another window, a dialog that has just closed). The downs are remembered per key:
// a modifier let go before the key it modifies must not make that key's up count as unseen,
// or one press of Ctrl+Right would move the frame twice.
class TKeyUpDownRule {
public:
    // Both return whether the key is to be handled now.
    bool KeyDown(int key) {
        if (std::find(down_.begin(), down_.end(), key) == down_.end()) down_.push_back(key);
        return true;
    }
    bool KeyUp(int key) {
        const auto it = std::find(down_.begin(), down_.end(), key);
        if (it == down_.end()) return true;
        down_.erase(it);
        return false;
    }

private:
    std::vector<int> down_;
};

} // namespace analyser
