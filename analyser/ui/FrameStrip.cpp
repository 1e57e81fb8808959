// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameStrip.h"

#include "AnalyserCharts.h"
#include "FrameNavigation.h"
#include "Numbers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace analyser {

// Each move button carries its step in the "Tag" property and in "Seconds" whether that step is in
// seconds. The receiver of moveClicked gets the button and can read both.
TFrameStrip::TFrameStrip(QWidget* parent) : QWidget(parent) {
    frameMin_ = new QLabel(this);
    frameMin_->setAlignment(Qt::AlignCenter);
    frameMin_->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));

    struct MoveButton {
        const char* caption;
        const char* name;
        int tag;
        bool seconds;
    };
    // The far buttons carry -5 and 5 and the near ones -1 and 1. The two buttons captioned "1"
    // carry -1 and 1 with Seconds set.
    const MoveButton moves[] = {
        {"<<", "Frame back far", -5, false}, {"<", "Frame back", -1, false},
        {"1", "One second back", -1, true},  {"1", "One second forward", 1, true},
        {">", "Frame forward", 1, false},    {">>", "Frame forward far", 5, false},
    };
    for (int i = 0; i < 6; ++i) {
        const MoveButton& m = moves[i];
        QPushButton* b =
            NewButton(QString::fromLatin1(m.caption), this, QString::fromLatin1(m.name));
        b->setProperty("Tag", m.tag);
        b->setProperty("Seconds", m.seconds);
        // While held down, a button emits clicked after 400 ms and then every 100 ms, so each
        // repeat also sends moveClicked.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] {
            // clicked carries no modifiers, so Shift is read from the application at the moment of
            // each click, repeats included.
            emit moveClicked(b, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
        moves_[i] = b;
    }
    frameSize_ = new QLabel(QStringLiteral("frame size"), this);
    frameSize_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prevLen_ = NewButton(QStringLiteral("-"), this, QStringLiteral("Shorter frame"));
    prevLen_->setToolTip(QStringLiteral("Shorter frame"));
    nextLen_ = NewButton(QStringLiteral("+"), this, QStringLiteral("Longer frame"));
    nextLen_->setToolTip(QStringLiteral("Longer frame"));
    frameLen_ = new QLabel(this);
    frameLen_->setAlignment(Qt::AlignCenter);
    connect(prevLen_, &QPushButton::clicked, this, &TFrameStrip::shorterClicked);
    connect(nextLen_, &QPushButton::clicked, this, &TFrameStrip::longerClicked);
}

void TFrameStrip::ShowFrameStart(double start) {
    frameMin_->setText(Format("%.0f", start));
}

void TFrameStrip::ShowFrameLength(int seconds) {
    frameLen_->setText(Format("%ds", seconds));
}

void TFrameStrip::UpdateMoveHints(int frameLength) {
    // Only the hints of the four frame buttons depend on the length; the two seconds buttons
    // always get the hints for -1 and 1.
    for (QPushButton* b : {moves_[0], moves_[1], moves_[4], moves_[5]})
        b->setToolTip(FractionMoveHint(b->property("Tag").toInt(), frameLength));
    moves_[2]->setToolTip(SecondsMoveHint(-1));
    moves_[3]->setToolTip(SecondsMoveHint(1));
}

void TFrameStrip::Arrange() {
    const int width = this->width();
    const int bw = 30, bh = 24, by = 3, minW = 80;
    const int captionW = frameSize_->fontMetrics().horizontalAdvance(frameSize_->text()) + 6;
    const int lengthW = captionW + 4 + 22 + 4 + 32 + 4 + 22;
    const int fixedRight = minW / 2 + 3 * bw + lengthW + 4;
    // Room for three gaps and the space before "frame size" (twice a gap).
    const int gap = std::clamp((width / 2 - fixedRight) / 5, 6, 32);
    // A narrow strip moves the middle to the left rather than cut the frame size controls.
    const int rightNeeded = minW / 2 + 3 * (gap + bw) + 2 * gap + lengthW + 4;
    // With width 800 and a 60-pixel caption, lengthW is 148, fixedRight is 282 and gap = (400 -
    // 282) / 5 = 23. That makes rightNeeded 397, so mid stays at 400. At width 600, gap clamps to
    // 6, rightNeeded is 312 and mid moves left to 288. The lower bound keeps the << button from
    // starting left of x = 0.
    const int mid = std::max(minW / 2 + 3 * (gap + bw), std::min(width / 2, width - rightNeeded));
    frameMin_->setGeometry(mid - minW / 2, by, minW, bh);
    int x = mid - minW / 2;
    // Working leftward from the frame start, the one-second button comes nearest, then < and then
    // <<.
    for (QPushButton* b : {moves_[2], moves_[1], moves_[0]}) {
        x -= gap + bw;
        b->setGeometry(x, by, bw, bh);
    }
    x = mid + minW / 2;
    for (QPushButton* b : {moves_[3], moves_[4], moves_[5]}) {
        x += gap;
        b->setGeometry(x, by, bw, bh);
        x += bw;
    }
    x += 2 * gap;
    frameSize_->setGeometry(x, by, captionW, bh);
    x += captionW + 4;
    // The 22-pixel buttons sit one pixel lower so that they are centred in the 24-pixel row.
    prevLen_->setGeometry(x, by + 1, 22, 22);
    x += 22 + 4;
    frameLen_->setGeometry(x, by, 32, bh);
    x += 32 + 4;
    nextLen_->setGeometry(x, by + 1, 22, 22);
}

} // namespace analyser
