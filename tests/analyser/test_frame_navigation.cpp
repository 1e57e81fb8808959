// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameNavigation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace analyser;

// The lengths move along a fixed ladder and stop at its ends: 30 goes up to 60, 60 to 100, and 100
// stays; 30 goes down to 10, 10 to 5, and 5 stays.
TEST(FrameNavigation, FrameLengthSteps) {
    EXPECT_EQ(NextFrameLength(30), 60);
    EXPECT_EQ(NextFrameLength(60), 100);
    EXPECT_EQ(NextFrameLength(100), 100);
    EXPECT_EQ(PrevFrameLength(10), 5);
    EXPECT_EQ(PrevFrameLength(5), 5);
    EXPECT_EQ(PrevFrameLength(30), 10);
}

TEST(FrameNavigation, ClampFrameToTheHour) {
    struct Case {
        double length, start, min, max, wantStart, wantEnd;
    };
    // The frame keeps its length and slides inside [min, max]. For example, length 100 from 3900
    // in [0, 3600] slides back to 3500..3600. Only when the hour is shorter than the frame is the
    // span cut, giving 0..40 here.
    const Case cases[] = {
        {30, 100, 0, 3600, 100, 130},
        {30, -20, 0, 3600, 0, 30},             // before the hour
        {100, 3900, 0, 3600, 3500, 3600},      // past the end
        {60, 3570, 0, 3600, 3540, 3600},       // longer frame at the end
        {100, 7150, 3600, 7200, 7100, 7200},   // hour 2
        {30, 7199.5, 7200, 10800, 7200, 7230}, // just before hour 3
        {100, 50, 0, 40, 0, 40},               // an hour shorter than the frame
    };
    for (const auto& c : cases) {
        const TFrameSpan s = ClampFrame(c.length, c.start, c.min, c.max);
        EXPECT_EQ(s.start, c.wantStart) << c.start;
        EXPECT_EQ(s.end, c.wantEnd) << c.start;
    }
}

TEST(FrameNavigation, ScaleTable) {
    // The range index picks a row of the scale table, so 1 gives a half range of 0.25 shown in
    // steps of 0.05.
    EXPECT_EQ(ScaleForRange(1).halfRange, 0.25);
    EXPECT_EQ(ScaleForRange(1).increment, 0.05);
    EXPECT_STREQ(ScaleForRange(6).label, "10");
    EXPECT_EQ(ScaleForRange(5).halfRange, 5.0);
    EXPECT_EQ(ScaleForRange(0).halfRange, 0.25); // out of range takes the nearest end
    EXPECT_EQ(ScaleForRange(9).halfRange, 10.0);
}

// Only times between the first and last sample find a sample. 10.014 lies 0.004 from 10.01 and
// 0.006 from 10.02, so it picks index 1. A lone sample gives -1 even at its own time.
TEST(FrameNavigation, NearestSample) {
    const TPlotVector t = {10.0, 10.01, 10.02, 10.03};
    EXPECT_EQ(NearestSample(t, 10.0), 0);
    EXPECT_EQ(NearestSample(t, 10.03), 3);
    EXPECT_EQ(NearestSample(t, 10.014), 1);
    EXPECT_EQ(NearestSample(t, 10.016), 2);
    EXPECT_EQ(NearestSample({1.0, 2.0}, 1.5), 0); // a tie goes to the earlier sample
    EXPECT_EQ(NearestSample(t, 9.99), -1);
    EXPECT_EQ(NearestSample(t, 10.04), -1);
    EXPECT_EQ(NearestSample({5.0}, 5.0), -1);
    EXPECT_EQ(NearestSample({}, 0.0), -1);
}

// The fraction hint moves by a tenth of the frame per step, shown to one decimal: -5 steps of a 30
// s frame give 15.0 s backwards. The sign picks the direction word.
TEST(FrameNavigation, MoveHints) {
    EXPECT_EQ(FractionMoveHint(-5, 30), "Move 15.0 sec backwards");
    EXPECT_EQ(FractionMoveHint(-1, 30), "Move 3.0 sec backwards");
    EXPECT_EQ(FractionMoveHint(1, 5), "Move 0.5 sec forwards");
    EXPECT_EQ(FractionMoveHint(5, 100), "Move 50.0 sec forwards");
    EXPECT_EQ(SecondsMoveHint(-1), "Move 1 sec backwards");
    EXPECT_EQ(SecondsMoveHint(1), "Move 1 sec forwards");
    // The decimal separator follows the current locale.
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FractionMoveHint(-1, 5), "Move 0,5 sec backwards");
}

TEST(FrameNavigation, KeyMap) {
    using K = KeyCommand;
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers both = shift | ctrl;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool samples;
        K command;
        double amount;
        bool focusDetail;
    };
    // Without samples only Up and Down act; Shift turns the offset bar into the range bar. The
    // arrow amounts depend on the modifiers: plain Left moves the frame -0.1, while Shift moves
    // the cursor instead.
    const Case cases[] = {
        {Qt::Key_Up, none, false, K::OffsetBar, 1, false},
        {Qt::Key_Down, none, true, K::OffsetBar, -1, false},
        {Qt::Key_Up, shift, false, K::RangeBar, 1, false},
        {Qt::Key_Down, both, true, K::RangeBar, -1, false},
        {Qt::Key_Left, none, false, K::None, 0, false}, // nothing before a file is loaded
        {Qt::Key_F2, none, false, K::None, 0, false},
        {Qt::Key_Left, none, true, K::MoveFrame, -0.1, true},
        {Qt::Key_Right, ctrl, true, K::MoveFrame, 0.5, true},
        {Qt::Key_Right, shift, true, K::MoveCursor, 0.01, true},
        {Qt::Key_Left, both, true, K::MoveCursor, -0.1, true},
        {Qt::Key_Home, none, true, K::FocusDetail, 0, true},
        {Qt::Key_Home, shift, true, K::CursorToFrameStart, 0, true},
        {Qt::Key_End, shift, true, K::CursorToFrameEnd, 0, true},
        {Qt::Key_End, ctrl, true, K::FocusDetail, 0, true},
        {Qt::Key_D, none, true, K::None, 0, false},
        {Qt::Key_D, ctrl, true, K::DeleteRow, 0, false},
        {Qt::Key_E, none, true, K::EditValue, 0, false},
        {Qt::Key_E, ctrl, true, K::EditValue, 0, false},
        {Qt::Key_F, ctrl, true, K::Filter, 0, false},
        {Qt::Key_O, shift, true, K::Smooth, 0, false},
        {Qt::Key_T, none, true, K::Spectrum, 0, false},
        {Qt::Key_X, none, true, K::None, 0, false},
    };
    for (const auto& c : cases) {
        const TKeyAction a = MapKey(c.key, c.mods, c.samples);
        EXPECT_EQ(a.command, c.command) << c.key << " " << int(c.mods);
        EXPECT_DOUBLE_EQ(a.amount, c.amount) << c.key << " " << int(c.mods);
        EXPECT_EQ(a.focusDetail, c.focusDetail) << c.key << " " << int(c.mods);
        // Only Up and Down are consumed, whatever the modifiers or the command.
        EXPECT_EQ(a.consume, c.key == Qt::Key_Up || c.key == Qt::Key_Down) << c.key;
    }
    // Ctrl with F1 to F12 marks into slots 1 to 12, one slot per key.
    for (int k = 0; k < 12; ++k) {
        const TKeyAction a = MapKey(Qt::Key_F1 + k, Qt::ControlModifier, true);
        EXPECT_EQ(a.command, K::Mark);
        EXPECT_EQ(a.slot, k + 1);
    }
}

// Each key down is handled and remembered. An up is handled only when no down of that key is
// waiting, and each up uses up one remembered down.
TEST(FrameNavigation, KeyUpIsHandledOnlyWithoutItsKeyDown) {
    TKeyUpDownRule r;
    EXPECT_TRUE(r.KeyUp(Qt::Key_Return)); // its down went to a dialog
    // Ctrl let go before Right: neither up is handled, so the frame moves once.
    EXPECT_TRUE(r.KeyDown(Qt::Key_Control));
    EXPECT_TRUE(r.KeyDown(Qt::Key_Right));
    // Control's down was seen, so its up is not handled, and the frame moves once.
    EXPECT_FALSE(r.KeyUp(Qt::Key_Control));
    EXPECT_FALSE(r.KeyUp(Qt::Key_Right));
    // Auto-repeat comes as up, down, up, down ...: each down once, no up.
    EXPECT_TRUE(r.KeyDown(Qt::Key_F2));
    EXPECT_FALSE(r.KeyUp(Qt::Key_F2));
    EXPECT_TRUE(r.KeyDown(Qt::Key_F2));
    EXPECT_FALSE(r.KeyUp(Qt::Key_F2));
    // The previous up already used the down, so this second up counts as one whose down went
    // elsewhere.
    EXPECT_TRUE(r.KeyUp(Qt::Key_F2)); // a second up without a down
}
