// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip over the detail chart: the frame's start in green in the middle, the six move buttons
// to both sides of it and the frame length with its two buttons at the right. It shows what it is
// told and says which button was clicked; the detail panel moves the frame.

#include <QWidget>

class QLabel;
class QPushButton;

namespace analyser {

class TFrameStrip : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStrip(QWidget* parent);

    QLabel* labFrameMin() const { return frameMin_; }
    QPushButton* bnFramePrev5() const { return moves_[0]; }
    QPushButton* bnFramePrev1() const { return moves_[1]; }
    QPushButton* bnFramePrevFix1() const { return moves_[2]; }
    QPushButton* bnFrameNextFix1() const { return moves_[3]; }
    QPushButton* bnFrameNext1() const { return moves_[4]; }
    QPushButton* bnFrameNext5() const { return moves_[5]; }
    QLabel* labFrameSize() const { return frameSize_; }
    QPushButton* bnPrevFrameLen() const { return prevLen_; }
    QLabel* labFrameLen() const { return frameLen_; }
    QPushButton* bnNextFrameLen() const { return nextLen_; }

    void ShowFrameStart(double start);
    void ShowFrameLength(int seconds);
    // The hints of the move buttons say how far they go with a frame of this length.
    void UpdateMoveHints(int frameLength);
    // The frame start in the middle, the move buttons to both sides. The gaps shrink when the
    // strip is too narrow for the full ones.
    void Arrange();

signals:
    // A move button, with Shift held or not.
    void moveClicked(QPushButton* button, bool shift);
    void shorterClicked();
    void longerClicked();

private:
    QLabel* frameMin_ = nullptr;
    QPushButton* moves_[6] = {};
    QLabel* frameSize_ = nullptr;
    QPushButton* prevLen_ = nullptr;
    QLabel* frameLen_ = nullptr;
    QPushButton* nextLen_ = nullptr;
};

} // namespace analyser
