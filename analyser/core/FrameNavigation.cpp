// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameNavigation.h"

#include "Numbers.h"
#include "Waves.h"

#include <algorithm>
#include <cmath>

namespace analyser {

// The first length strictly above the given one: 30 gives 60, 17 gives 30, and 100 or more stays
// at 100.
int NextFrameLength(int length) {
    for (int l : kFrameLengths)
        if (l > length) return l;
    return kFrameLengths.back();
}

// The mirror of NextFrameLength: the last length strictly below, so 17 gives 10, and 5 or less
// stays at 5.
int PrevFrameLength(int length) {
    for (auto it = kFrameLengths.rbegin(); it != kFrameLengths.rend(); ++it)
        if (*it < length) return *it;
    return kFrameLengths.front();
}

TFrameSpan ClampFrame(double length, double start, double minimum, double maximum) {
    if (start < minimum) start = minimum;
    double end = start + length;
    // With length 30, start 80 and range 0 to 100 the end would be 110, so the frame becomes 70 to
    // 100. A frame longer than the range keeps start at minimum and ends at maximum, so the span
    // comes out shorter than length.
    if (end > maximum) {
        end = maximum;
        start = maximum - length;
        if (start < minimum) start = minimum;
    }
    return {start, end};
}

TScaleStep ScaleForRange(int position) {
    static const TScaleStep table[] = {
        {0.25, 0.05, "0.25"}, {0.5, 0.25, "0.5"}, {1.0, 0.25, "1.0"},
        {2.5, 0.5, "2.5"},    {5.0, 1.0, "5.0"},  {10.0, 2.5, "10"},
    };
    // The clamp takes out-of-range positions to the nearest row, and subtracting kRangeMin turns
    // position 1 into index 0.
    return table[std::clamp(position, kRangeMin, kRangeMax) - kRangeMin];
}

int64_t NearestSample(const TPlotVector& times, double x) {
    // Adapts the vector to the accessor that NearestSampleBy expects.
    return NearestSampleBy(int64_t(times.size()), x, [&](int64_t i) { return times[size_t(i)]; });
}

QString FractionMoveHint(int tag, int frameLength) {
    // The step is tenths of the frame: tag -5 with a 30 s frame gives "Move 15.0 sec backwards";
    // only the sign of the tag picks the direction.
    const double step = frameLength * std::abs(tag) / 10.0;
    return Format(tag < 0 ? "Move %.1f sec backwards" : "Move %.1f sec forwards", step);
}

QString SecondsMoveHint(int tag) {
    return tag < 0 ? QStringLiteral("Move 1 sec backwards") : QStringLiteral("Move 1 sec forwards");
}

TKeyAction MapKey(int key, Qt::KeyboardModifiers modifiers, bool hasSamples) {
    TKeyAction a;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // The track bar keys are mapped and consumed whether or not there are samples; every other key
    // needs them.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        a.command = shift ? KeyCommand::RangeBar : KeyCommand::OffsetBar;
        a.amount = key == Qt::Key_Up ? 1 : -1;
        a.consume = true;
        return a;
    }
    if (!hasSamples) return a;

    // Ctrl alone gives 0.5, Shift alone 0.01, and neither or both give 0.1. For MoveCursor the
    // step is in seconds, for MoveFrame it is a fraction of the frame.
    double step = 0.1;
    if (ctrl && !shift)
        step = 0.5;
    else if (shift && !ctrl)
        step = 0.01;

    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        a.command = shift ? KeyCommand::MoveCursor : KeyCommand::MoveFrame;
        a.amount = key == Qt::Key_Left ? -step : step;
        a.focusDetail = true;
        break;
    case Qt::Key_Home:
        a.command = shift ? KeyCommand::CursorToFrameStart : KeyCommand::FocusDetail;
        a.focusDetail = true;
        break;
    case Qt::Key_End:
        a.command = shift ? KeyCommand::CursorToFrameEnd : KeyCommand::FocusDetail;
        a.focusDetail = true;
        break;
    case Qt::Key_D:
        // Plain D maps to nothing; only Ctrl+D deletes a row.
        if (ctrl) a.command = KeyCommand::DeleteRow;
        break;
    case Qt::Key_E:
        a.command = KeyCommand::EditValue;
        break;
    case Qt::Key_F:
        a.command = KeyCommand::Filter;
        break;
    case Qt::Key_O:
        a.command = KeyCommand::Smooth;
        break;
    case Qt::Key_T:
        a.command = KeyCommand::Spectrum;
        break;
    default: {
        const int slot = TWaves::WaveFromFunctionKey(key);
        // Keys not listed above become a mark only when WaveFromFunctionKey gives a positive slot;
        // otherwise the action stays None.
        if (slot > 0) {
            a.command = KeyCommand::Mark;
            a.slot = slot;
        }
    }
    }
    return a;
}

} // namespace analyser
