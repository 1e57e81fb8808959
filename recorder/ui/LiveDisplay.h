// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live display of a recording: one strip per channel and the time scale below them, drawn
// from the display memory. Each strip draws into a picture of its own, so a block only adds its
// new line segments and a repaint of the window costs one copy of the picture.

#include "DisplayMemory.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace recorder {

class TLiveDisplay;

// A channel strip: the picture of its line, drawn by TLiveDisplay.
class TStripBox : public QWidget {
public:
    TStripBox(TLiveDisplay& display, int channel, QWidget* parent);
    int Channel() const { return channel_; }
    QImage& Picture() { return picture_; }
    bool RedrawPending = false;
    bool HasLast = false;
    QPoint Last;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TLiveDisplay& display_;
    int channel_;
    QImage picture_;
};

// The time scale below the strips.
class TScaleBox : public QWidget {
public:
    TScaleBox(TLiveDisplay& display, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TLiveDisplay& display_;
};

class TLiveDisplay : public TDisplayMemory {
public:
    // Channel 1 black, 2 blue, 3 red, 4 green, then again.
    static QColor ChannelColour(int channel);
    static constexpr int kMargin = 4;

    void AttachStrips(const std::vector<TStripBox*>& strips, TScaleBox* scale);
    const std::vector<TStripBox*>& Strips() const { return strips_; }
    // The requested recording time, which ends the scale when it comes before t1.
    void SetRequestedSeconds(double s) { requested_ = s; }
    void SetValueRange(double vmin, double vmax);
    double T0() const { return t0_; }
    double T1() const { return t1_; }
    double Te() const { return std::min(t1_, requested_); }
    // The strip window back to 0 .. 600 s, every strip emptied, the scale repainted.
    void ResetWindow();
    // While a run goes on, paint events only show the pictures; otherwise they redraw them.
    bool Running = false;

    // Draws points from .. Count()-1 onto every strip.
    void DrawNew(int64_t from);
    // When newest is past t1 the window moves on by 30 s and every strip waits for a redraw.
    bool MoveWindow(double newest);
    // Redraws the first strip that waits for it; at most one.
    void RedrawOnePending();
    // Redraws a strip's picture from the display memory (the caller repaints the widget).
    void FullRedraw(TStripBox& s);
    void RedrawAll();
    void PaintScale(QPainter& p, int width, int height) const;
    double VMin() const { return vmin_; }
    double VMax() const { return vmax_; }
    // The value scale of a strip, over its left end: the top and the bottom of the input range,
    // each with a tick and its value in volts, and a tick at 0 V. Painted over the picture, so the
    // line keeps the whole width. The texts, top first; a strip too low for two gets the range in
    // one ("±5 V"), one too low for any text none.
    QStringList ValueScaleTexts(int stripHeight) const;
    void PaintValueScale(QPainter& p, int width, int height) const;

private:
    // Draws onto the picture and returns the part that changed.
    QRect drawRange(TStripBox& s, int64_t from, int64_t to);

    double t0_ = 0, t1_ = 600, requested_ = 36;
    double vmin_ = -10, vmax_ = 10;
    std::vector<TStripBox*> strips_;
    TScaleBox* scale_ = nullptr;
    std::vector<QPoint> line_; // reused for the segments of one strip
};

} // namespace recorder
