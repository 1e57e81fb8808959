// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waveform timeline above the hour chart: the recording as one band of colour per waveform,
// with its legend and time ticks, the detail frame outlined. It shows the stretch the overview
// above it shows, on the same pixel columns. Folded, only the band shows. A click goes to that
// time; the context menu saves the picture.

#include "EpgTimeline.h"

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace analyser {

class TEpgTimelineBar : public QWidget {
    Q_OBJECT
public:
    explicit TEpgTimelineBar(QWidget* parent = nullptr);

    // The band, and the stretch of the recording it is drawn over; drafted (from, to) are the
    // stretches of drafted marks, drawn hatched.
    void SetBand(const TEpgBand& band, const std::vector<std::pair<double, double>>& drafted = {});
    const std::vector<std::pair<double, double>>& Drafted() const { return drafted_; }
    void SetRange(double t0, double t1);
    // Folded, the band alone, without legend and ticks.
    void SetFolded(bool folded);
    bool Folded() const { return folded_; }
    void SetFrame(double start, double end);
    const TEpgBand& Band() const { return band_; }
    double TimeStart() const { return t0_; }
    double TimeEnd() const { return t1_; }
    // The time under x (in the widget), clamped to the range.
    double TimeAt(int x) const;
    // The band's rectangle in the widget.
    QRectF BandRect() const;

    // Called with the time the user clicked.
    std::function<void(double)> onClick;
    // Asks for a file and saves the picture; the window supplies the dialogs.
    std::function<void()> onSavePicture;

    static constexpr int kHeight = 50;
    static constexpr int kFoldedHeight = 16;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TEpgBand band_;
    std::vector<std::pair<double, double>> drafted_;
    double t0_ = 0, t1_ = 3600;
    double frameStart_ = 0, frameEnd_ = 0;
    bool folded_ = false;
};

} // namespace analyser
