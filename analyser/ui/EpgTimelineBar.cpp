// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgTimelineBar.h"
#include "DraftBand.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace analyser {

namespace {
// Draws one recording as a coloured band with hatched draft stretches, an optional legend and time
// axis, and an outlined detail frame. Each setter stores its value and repaints. Painting maps
// times linearly onto BandRect, and TimeAt inverts that mapping, so clicks land on the times
// drawn. Folding moves the band up to kFoldedBandTop and drops the legend and axis.
constexpr int kLeft = 4, kRight = 4, kLegendTop = 2, kBandTop = 17, kBandHeight = 12;
constexpr int kFoldedBandTop = 2;
} // namespace

TEpgTimelineBar::TEpgTimelineBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbTimeline"));
    setAccessibleName(QStringLiteral("Waveform timeline"));
    setToolTip(QStringLiteral("Waveform timeline of the whole recording: click to go to a time; "
                              "right-click to save it as a picture"));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
}

void TEpgTimelineBar::SetBand(const TEpgBand& band,
                              const std::vector<std::pair<double, double>>& drafted) {
    band_ = band;
    drafted_ = drafted;
    update();
}

void TEpgTimelineBar::SetRange(double t0, double t1) {
    t0_ = t0;
    // Keeps the range at least one second wide so the divisions by t1_ - t0_ here, in TimeAt and
    // in paintEvent never divide by zero; SetRange(5, 5) gives 5 to 6.
    t1_ = std::max(t1, t0 + 1);
    update();
}

void TEpgTimelineBar::SetFolded(bool folded) {
    // Skips the repaint when the state is unchanged.
    if (folded == folded_) return;
    folded_ = folded;
    update();
}

void TEpgTimelineBar::SetFrame(double start, double end) {
    if (start == frameStart_ && end == frameEnd_) return;
    frameStart_ = start;
    frameEnd_ = end;
    update();
}

QRectF TEpgTimelineBar::BandRect() const {
    return QRectF(kLeft, folded_ ? kFoldedBandTop : kBandTop,
                  std::max(10, width() - kLeft - kRight), kBandHeight);
}

double TEpgTimelineBar::TimeAt(int x) const {
    const QRectF r = BandRect();
    // With the band at left 4 and width 200, x = 104 gives f = 0.5, the middle of the range; x
    // left of the band clamps to t0_.
    const double f = std::clamp((x - r.left()) / r.width(), 0.0, 1.0);
    return t0_ + f * (t1_ - t0_);
}

void TEpgTimelineBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF band = BandRect();
    if (!folded_)
        DrawEpgLegend(p, QRectF(kLeft, kLegendTop, band.width(), kBandTop - kLegendTop), {band_});
    // Order matters: the white ground, then the band, then the hatching over it, and the grey
    // outline last.
    p.fillRect(band, Qt::white);
    DrawEpgBand(p, band, band_, t0_, t1_);
    HatchDraftedStretches(p, band, drafted_, t0_, t1_);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(band);
    if (!folded_)
        DrawEpgTimeAxis(
            p, QRectF(band.left(), band.bottom() + 1, band.width(), height() - band.bottom() - 1),
            t0_, t1_);
    // The detail frame: at least three pixels wide so that a 10 s frame of 24 h stays visible.
    if (frameEnd_ > frameStart_) {
        const double x0 = band.left() + (frameStart_ - t0_) / (t1_ - t0_) * band.width();
        double x1 = band.left() + (frameEnd_ - t0_) / (t1_ - t0_) * band.width();
        x1 = std::max(x1, x0 + 3);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        // The frame stands 2 pixels above and below the band, so it shows around the colours.
        p.drawRect(QRectF(x0, band.top() - 2, x1 - x0, band.height() + 4));
    }
}

void TEpgTimelineBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onClick) onClick(TimeAt(e->position().toPoint().x()));
}

void TEpgTimelineBar::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save timeline picture..."));
    // exec returns null when the menu is dismissed, so nothing is saved then.
    if (menu.exec(e->globalPos()) == save && onSavePicture) onSavePicture();
}

} // namespace analyser
