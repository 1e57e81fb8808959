// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control panel under the detail chart: the vertical scale (offset and range track bars with
// their ticks) at the left, the cursor's position with its two buttons and the thirteen waveform
// buttons with their function keys beside it. It watches the document's label names; what the
// buttons mean is said by whoever listens.

#include "AnalysisDocument.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace analyser {

class TControlPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 132;
    static constexpr int kScaleWidth = 232;

    TControlPanel(const TAnalysisDocument& doc, QWidget* parent);

    QSlider* tbOffset() const { return offset_; }
    QSlider* tbRange() const { return range_; }
    QLabel* labOffset() const { return offsetLabel_; }
    QLabel* labRange() const { return rangeLabel_; }
    QGroupBox* gbCursorPos() const { return cursorBox_; }
    QPushButton* bnLeft() const { return left_; }
    QPushButton* bnRight() const { return right_; }
    QLabel* labCursorX() const { return cursorX_; }
    QLabel* labCursorY() const { return cursorY_; }
    const std::array<QPushButton*, 13>& bnWave() const { return waves_; } // bnWave_1 ... 13
    const std::array<QLabel*, 12>& labFKey() const { return keys_; }      // "F1" ... "F12"

    // The position box shows while the cursor is on.
    void ShowCursorBox(bool on);
    void ShowCursorPosition(double x, double y);
    // II-2 and II-3 with their keys' labels.
    void ShowPhloemButtons(bool shown);
    // The wheel over a track bar moves it one step (up: +1); false for other controls.
    bool WheelOnScale(QObject* control, int dy);
    // Places the scale and the waveform buttons in the panel's size.
    void Arrange();

signals:
    // The vertical scale of the detail chart: centre and half range (volts), tick step.
    void scaleChanged(double offset, double halfRange, double increment);
    void waveClicked(int code);
    // A cursor button: -1 back, +1 forward.
    void cursorStepClicked(int direction);

private:
    void ScaleChanged();

    QWidget* scale_ = nullptr;
    QSlider* offset_ = nullptr;
    QSlider* range_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QLabel* rangeLabel_ = nullptr;
    QLabel* offsetTop_ = nullptr;
    QLabel* offsetBottom_ = nullptr;
    std::array<QLabel*, 6> rangeTicks_{};
    QWidget* wave_ = nullptr;
    QGroupBox* cursorBox_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QLabel* cursorX_ = nullptr;
    QLabel* cursorY_ = nullptr;
    QWidget* waveButtons_ = nullptr;
    std::array<QPushButton*, 13> waves_{};
    std::array<QLabel*, 12> keys_{};
};

} // namespace analyser
