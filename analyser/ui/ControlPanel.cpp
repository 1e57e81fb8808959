// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlPanel.h"

#include "AnalyserCharts.h"
#include "FrameNavigation.h"
#include "Numbers.h"
#include "Waves.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

namespace analyser {

// The label connection below captures doc by reference, so the document must outlive every
// labelsChanged the panel can still receive.
TControlPanel::TControlPanel(const TAnalysisDocument& doc, QWidget* parent) : QWidget(parent) {
    scale_ = new QWidget(this);
    offset_ = new QSlider(Qt::Vertical, scale_);
    // Offset positions are tenths of a volt: position 25 becomes 2.5 V in every label and in
    // scaleChanged.
    offset_->setRange(kOffsetMin, kOffsetMax);
    offset_->setValue(0);
    offset_->setAccessibleName(QStringLiteral("Offset"));
    range_ = new QSlider(Qt::Vertical, scale_);
    // rangeTicks_ holds six labels indexed p - 1, so the loops over kRangeMin..kRangeMax rely on
    // those bounds fitting 1..6. A page step of 1 moves one scale step per click beside the
    // handle.
    range_->setRange(kRangeMin, kRangeMax);
    range_->setValue(kRangeStart);
    range_->setPageStep(1);
    range_->setAccessibleName(QStringLiteral("Range"));
    for (QSlider* s : {offset_, range_}) {
        s->setTickPosition(QSlider::TicksRight);
        // With click focus only, the sliders are not reached by Tab, and keys typed elsewhere do
        // not move them.
        s->setFocusPolicy(Qt::ClickFocus);
    }
    offset_->setTickInterval(10);
    offsetLabel_ = new QLabel(QStringLiteral("Offset 0V"), scale_);
    rangeLabel_ = new QLabel(QStringLiteral("Range 5V"), scale_);
    // The scale's numbers are written as the charts' axes and the labels under them are: with
    // the user's decimal separator.
    offsetTop_ = new QLabel(Format("%.1f", kOffsetMax / 10.0), scale_);
    offsetBottom_ = new QLabel(Format("%.1f", kOffsetMin / 10.0), scale_);
    offsetTop_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    offsetBottom_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each range position gets the label that ScaleForRange gives it, with '.' replaced by the
    // user's decimal separator.
    for (int p = kRangeMin; p <= kRangeMax; ++p)
        rangeTicks_[p - 1] = new QLabel(
            QString::fromLatin1(ScaleForRange(p).label).replace('.', DecimalSeparator()), scale_);
    // Both slider handlers rewrite their label and then emit scaleChanged through ScaleChanged.
    // For example, offset position -15 reads "Offset -1.50".
    connect(offset_, &QSlider::valueChanged, this, [this] {
        offsetLabel_->setText(Format("Offset %.2f", offset_->value() / 10.0));
        ScaleChanged();
    });
    connect(range_, &QSlider::valueChanged, this, [this] {
        rangeLabel_->setText(Format("Range %.2f", ScaleForRange(range_->value()).halfRange));
        ScaleChanged();
    });

    wave_ = new QWidget(this);
    cursorBox_ = new QGroupBox(QStringLiteral("Position"), wave_);
    left_ = NewButton(QStringLiteral("<"), cursorBox_, QStringLiteral("Cursor back"));
    left_->setToolTip(QStringLiteral("Cursor back"));
    // The Tag property holds the step direction, and a click emits it as cursorStepClicked.
    left_->setProperty("Tag", -1);
    right_ = NewButton(QStringLiteral(">"), cursorBox_, QStringLiteral("Cursor forward"));
    right_->setToolTip(QStringLiteral("Cursor forward"));
    right_->setProperty("Tag", 1);
    for (QPushButton* b : {left_, right_}) {
        // With no focus, clicking these buttons leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this,
                [this, b] { emit cursorStepClicked(b->property("Tag").toInt()); });
    }
    cursorX_ = new QLabel(cursorBox_);
    cursorY_ = new QLabel(cursorBox_);
    QFont bold = cursorX_->font();
    bold.setBold(true);
    cursorX_->setFont(bold);
    cursorY_->setFont(bold);

    waveButtons_ = new QWidget(wave_);
    const QStringList names = TWaves::DefaultWaveNames();
    // Codes 1 to 12 take the default wave names (empty if the list is shorter), and code 13 is
    // "T". Only codes 1 to 12 get an F-key label, so keys_ has twelve entries, both arrays indexed
    // k - 1.
    for (int k = 1; k <= 13; ++k) {
        QPushButton* b =
            NewButton(k <= 12 ? names.value(k - 1) : QStringLiteral("T"), waveButtons_);
        b->setObjectName(QStringLiteral("bnWave_%1").arg(k));
        b->setProperty("Tag", k);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(k <= 12 ? QStringLiteral("Mark a waveform start (F%1)").arg(k)
                              : QStringLiteral("Mark the end of the recording"));
        connect(b, &QPushButton::clicked, this, [this, k] { emit waveClicked(k); });
        waves_[k - 1] = b;
        if (k <= 12) {
            QLabel* l = new QLabel(QStringLiteral("F%1").arg(k), waveButtons_);
            l->setFont(bold);
            keys_[k - 1] = l;
        }
    }
    // II-2 and II-3 appear only once a phloem phase has been marked.
    ShowPhloemButtons(false);
    // On each label change, buttons 1 to kSlots take the document's name for codes 1 to kSlots.
    connect(&doc, &TAnalysisDocument::labelsChanged, this, [this, &doc] {
        for (int k = 0; k < TWaves::kSlots; ++k)
            waves_[size_t(k)]->setText(doc.LabelName(k + 1));
    });
}

void TControlPanel::ScaleChanged() {
    // The offset goes out in volts; the half range and tick step both come from the range
    // position's scale step.
    const TScaleStep s = ScaleForRange(range_->value());
    emit scaleChanged(offset_->value() / 10.0, s.halfRange, s.increment);
}

void TControlPanel::ShowCursorBox(bool on) {
    cursorBox_->setVisible(on);
}

void TControlPanel::ShowCursorPosition(double x, double y) {
    cursorX_->setText(Format("%.2f sec", x));
    // y is in volts and shown in millivolts, so 0.125 reads "125 mV".
    cursorY_->setText(Format("%.0f mV", y * 1000));
}

void TControlPanel::ShowPhloemButtons(bool shown) {
    // Codes 9 and 10 sit at index 8 and 9 of both arrays.
    for (int k : {9, 10}) {
        waves_[size_t(k - 1)]->setVisible(shown);
        keys_[size_t(k - 1)]->setVisible(shown);
    }
}

// Only the sign of dy counts: each wheel event moves one position, and setValue keeps the slider
// in its range. A dy of 0 still returns true, so the event counts as handled.
bool TControlPanel::WheelOnScale(QObject* control, int dy) {
    if (control != offset_ && control != range_) return false;
    auto* s = static_cast<QSlider*>(control);
    if (dy > 0)
        s->setValue(s->value() + 1);
    else if (dy < 0)
        s->setValue(s->value() - 1);
    return true;
}

void TControlPanel::Arrange() {
    const int lowerW = width();
    scale_->setGeometry(0, 0, kScaleWidth, kHeight);
    // The wave part takes the width left after the scale, or zero when the panel is narrower than
    // the scale.
    wave_->setGeometry(kScaleWidth, 0, std::max(0, lowerW - kScaleWidth), kHeight);

    const int sliderTop = 4, sliderH = 100;
    offsetTop_->setGeometry(4, sliderTop, 40, 14);
    offsetBottom_->setGeometry(4, sliderTop + sliderH - 14, 40, 14);
    offset_->setGeometry(50, sliderTop, 28, sliderH);
    offsetLabel_->setGeometry(8, sliderTop + sliderH + 4, 108, 18);
    range_->setGeometry(150, sliderTop, 28, sliderH);
    for (int p = kRangeMin; p <= kRangeMax; ++p) {
        // The highest position sits at sliderTop + 2 and the lowest 84 pixels lower, with the rest
        // spaced evenly between.
        const int y = sliderTop + 2 + (kRangeMax - p) * (sliderH - 16) / (kRangeMax - kRangeMin);
        rangeTicks_[p - 1]->setGeometry(182, y, 44, 14);
    }
    rangeLabel_->setGeometry(124, sliderTop + sliderH + 4, 104, 18);

    const int boxW = std::max(0, wave_->width() - 8);
    cursorBox_->setGeometry(4, 2, boxW, 50);
    left_->setGeometry(8, 20, 32, 24);
    right_->setGeometry(left_->geometry().right() + 1 + 8, 20, 32, 24);
    const int right = right_->geometry().right() + 1;
    // The two position labels share evenly what is left of the box after the buttons, less 32
    // pixels for the gaps.
    const int labW = std::max(0, (boxW - right - 32) / 2);
    cursorX_->setGeometry(right + 16, 22, labW, 20);
    cursorY_->setGeometry(right + 16 + labW + 8, 22, labW, 20);

    waveButtons_->setGeometry(4, 56, boxW, kHeight - 58);
    const int sw = waveButtons_->width(), sh = waveButtons_->height(), fLabH = 14;
    // Thirteen buttons with 2-pixel gaps fill the width, for example sw 600 gives size 44. If the
    // height cannot hold a square plus the F-key row, the size follows the height and the row is
    // centred. For example, sh 60 gives size 40 and offset 300 - 273 = 27.
    int size = (sw - 28) / 13, offset = 0;
    if (sh - fLabH - 6 < size) {
        size = sh - fLabH - 6;
        offset = sw / 2 - (13 * size + 26) / 2;
    }
    // However small the panel, a button is never under 8 pixels square.
    size = std::max(size, 8);
    // Small buttons get a smaller font, so that "E1e" and "F12" still fit.
    QFont waveFont = window()->font();
    int widest = 0;
    for (int k = 1; k <= 13; ++k)
        widest = std::max(widest, QFontMetrics(waveFont).horizontalAdvance(waves_[k - 1]->text()));
    QFont keyFont = waveFont;
    keyFont.setBold(true);
    widest = std::max(widest, QFontMetrics(keyFont).horizontalAdvance(QStringLiteral("F12")));
    // The fonts shrink so the widest text plus 6 pixels fits the button, but never below half
    // size. For example, size 30 with widest 40 gives 24/40 = 0.6. Both fonts start from the
    // window's font on each call, so repeated calls do not shrink them further.
    if (widest + 6 > size && widest > 0) {
        const double f = std::max(0.5, double(size - 6) / widest);
        waveFont.setPointSizeF(waveFont.pointSizeF() * f);
        keyFont.setPointSizeF(keyFont.pointSizeF() * f);
    }
    for (int k = 1; k <= 13; ++k) {
        waves_[k - 1]->setFont(waveFont);
        if (k <= 12) keys_[k - 1]->setFont(keyFont);
    }
    for (int k = 1; k <= 13; ++k) {
        // Each F-key label sits under its button, moved right by size/6 but never more than 5
        // pixels.
        const int bx = offset + (k - 1) * (size + 2);
        waves_[k - 1]->setGeometry(bx, 0, size, size);
        if (k <= 12)
            keys_[k - 1]->setGeometry(bx + std::min(5, size / 6), size + 2, size + 2, fLabH);
    }
}

} // namespace analyser
