// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveDisplay.h"

#include "Numbers.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace recorder {

// ---- strip and scale widgets ----

TStripBox::TStripBox(TLiveDisplay& display, int channel, QWidget* parent)
    : QWidget(parent), display_(display), channel_(channel) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setProperty("tag", channel);
}

void TStripBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture_.fill(Qt::white);
    HasLast = false;
    // A new size needs a new picture; during a run it comes with a later block.
    if (display_.Running)
        RedrawPending = true;
    else
        display_.FullRedraw(*this);
}

void TStripBox::paintEvent(QPaintEvent* e) {
    // Outside a run a repaint redraws from the display memory, so the strip follows any change
    // of the scale; during a run the picture is kept up to date block by block.
    if (!display_.Running && picture_.size() == size()) display_.FullRedraw(*this);
    QPainter p(this);
    if (picture_.size() == size())
        p.drawImage(e->rect(), picture_, e->rect());
    else
        p.fillRect(e->rect(), Qt::white);
    display_.PaintValueScale(p, width(), height());
}

TScaleBox::TScaleBox(TLiveDisplay& display, QWidget* parent) : QWidget(parent), display_(display) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScaleBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    display_.PaintScale(p, width(), height());
}

// ---- display memory ----

QColor TLiveDisplay::ChannelColour(int channel) {
    static const QColor colours[] = {Qt::black, Qt::blue, Qt::red, QColor(0, 128, 0)};
    return colours[(std::max(channel, 1) - 1) % 4];
}

// ---- strips ----

void TLiveDisplay::AttachStrips(const std::vector<TStripBox*>& strips, TScaleBox* scale) {
    strips_ = strips;
    scale_ = scale;
}

void TLiveDisplay::SetValueRange(double vmin, double vmax) {
    vmin_ = vmin;
    vmax_ = vmax;
}

void TLiveDisplay::ResetWindow() {
    t0_ = 0;
    t1_ = 600;
    for (TStripBox* s : strips_) {
        s->Picture().fill(Qt::white);
        s->HasLast = false;
        s->RedrawPending = false;
        s->update();
    }
    if (scale_) scale_->update();
}

QRect TLiveDisplay::drawRange(TStripBox& s, int64_t from, int64_t to) {
    const double te = Te();
    QImage& pic = s.Picture();
    if (pic.isNull() || te <= t0_ || !HasMemory(s.Channel()) || vmax_ <= vmin_) return {};
    const int w = pic.width(), h = pic.height();
    const double kx = double(w - 2 * kMargin) / (te - t0_);
    const double ky = -double(h) / (vmax_ - vmin_);
    const double* t = Times();
    const float* v = Values(s.Channel());
    QPainter p;
    int xFirst = w, xLast = -1;
    // A lost scan (no number) breaks the line: what comes before it is drawn, and the line
    // starts again after it.
    auto flush = [&] {
        if (line_.size() >= 2) {
            if (!p.isActive()) {
                p.begin(&pic);
                p.setPen(QPen(ChannelColour(s.Channel()), 1));
            }
            p.drawPolyline(line_.data(), int(line_.size()));
            for (const QPoint& q : line_) {
                xFirst = std::min(xFirst, q.x());
                xLast = std::max(xLast, q.x());
            }
        }
        line_.clear();
    };
    line_.clear();
    if (s.HasLast) line_.push_back(s.Last);
    for (int64_t i = from; i < to; ++i) {
        const int x = int(RoundHalfEven((t[i] - t0_) * kx + kMargin));
        if (x > w - kMargin) break;
        if (x < kMargin) continue;
        if (std::isnan(v[i])) {
            flush();
            s.HasLast = false;
            continue;
        }
        line_.emplace_back(x, int(RoundHalfEven((v[i] - vmin_) * ky + h)));
        s.Last = line_.back();
        s.HasLast = true;
    }
    flush();
    if (xLast < 0) return {};
    return QRect(QPoint(xFirst - 1, 0), QPoint(xLast + 1, h));
}

void TLiveDisplay::DrawNew(int64_t from) {
    for (TStripBox* s : strips_) {
        const QRect dirty = drawRange(*s, from, Count());
        if (!dirty.isEmpty()) s->update(dirty);
    }
}

bool TLiveDisplay::MoveWindow(double newest) {
    if (newest <= t1_) return false;
    t0_ += 30;
    t1_ += 30;
    if (scale_) scale_->update();
    for (TStripBox* s : strips_)
        s->RedrawPending = true;
    return true;
}

void TLiveDisplay::RedrawOnePending() {
    for (TStripBox* s : strips_)
        if (s->RedrawPending) {
            FullRedraw(*s);
            s->RedrawPending = false;
            s->update();
            return;
        }
}

void TLiveDisplay::RedrawAll() {
    for (TStripBox* s : strips_) {
        FullRedraw(*s);
        s->RedrawPending = false;
        s->update();
    }
}

void TLiveDisplay::FullRedraw(TStripBox& s) {
    QImage& pic = s.Picture();
    if (pic.isNull()) return; // not laid out yet: drawn when it gets its size
    pic.fill(Qt::white);
    s.HasLast = false;
    const double te = Te();
    if (Count() <= 0 || te <= t0_ || !HasMemory(s.Channel()) || vmax_ <= vmin_) return;
    const int w = pic.width(), h = pic.height();
    const double kx = double(w - 2 * kMargin) / (te - t0_);
    const double ky = -double(h) / (vmax_ - vmin_);
    const double* t = Times();
    const float* v = Values(s.Channel());
    auto col = [&](int64_t i) { return int(RoundHalfEven((t[i] - t0_) * kx + kMargin)); };
    auto row = [&](float value) { return int(RoundHalfEven((value - vmin_) * ky + h)); };
    // Fewer points than columns up to the newest one: every point is drawn.
    if (Count() < col(Count() - 1) - kMargin) {
        drawRange(s, 0, Count());
        return;
    }

    // Otherwise one pass with the lowest and highest value of each column.
    // Lost scans (no number) are left out of a column's extremes; a column of nothing else
    // has none.
    int64_t i = std::lower_bound(t, t + Count(), t0_) - t;
    if (i >= Count()) return;
    int vcol = col(i);
    float lo = v[i], hi = v[i];
    line_.clear();
    for (++i; i < Count() && t[i] <= te; ++i) {
        const int e = col(i);
        if (e == vcol && i != Count() - 1) {
            if (!std::isnan(v[i])) {
                lo = std::isnan(lo) ? v[i] : std::min(lo, v[i]);
                hi = std::isnan(hi) ? v[i] : std::max(hi, v[i]);
            }
            continue;
        }
        const int x2 = std::max(e - 1, vcol);
        if (vcol >= kMargin && !std::isnan(lo)) {
            line_.emplace_back(vcol, row(lo));
            line_.emplace_back(x2, row(hi));
        }
        lo = hi = v[i];
        vcol = e;
    }
    if (line_.empty()) return;
    s.Last = line_.back();
    s.HasLast = true;
    QPainter p(&pic);
    p.setPen(QPen(ChannelColour(s.Channel()), 1));
    if (line_.size() == 1)
        p.drawPoint(line_.front());
    else
        p.drawPolyline(line_.data(), int(line_.size()));
}

void TLiveDisplay::PaintScale(QPainter& p, int width, int height) const {
    p.fillRect(0, 0, width, height, Qt::white);
    const double te = Te();
    if (te == t0_) return;
    const int left = 32, right = width - kMargin;
    const double scale = double(right - left) / (te - t0_);
    const double step = std::max(1.0, (te - t0_) / 6);
    QFont f("Arial");
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(left, 2, right, 2);
    const QFontMetrics fm(f);
    // The unit, in the margin left of the scale, under the channel buttons.
    p.drawText(QRect(2, 6, left - 8, fm.height()), Qt::AlignLeft | Qt::AlignTop, "t (s)");
    for (double t = t0_; t <= te + 1e-9; t += step) {
        const int64_t label = RoundHalfEven(t);
        const int x = int(RoundHalfEven((double(label) - t0_) * scale + left));
        p.drawLine(x, 2, x, 6);
        const QString text = QString::number(label);
        const int tw = fm.horizontalAdvance(text);
        int lx = std::max(left, x - tw / 2);
        if (lx + tw > right) lx = right - tw;
        p.drawText(QRect(lx, 6, tw, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

namespace {

QFont ValueScaleFont() {
    QFont f("Arial");
    f.setPointSize(8);
    return f;
}

QString VoltsText(double v) {
    const QString n = FormatGeneral(std::abs(v) < 1e-9 ? 0.0 : v);
    return (v > 1e-9 ? QStringLiteral("+") : QString()) + n + QStringLiteral(" V");
}

} // namespace

QStringList TLiveDisplay::ValueScaleTexts(int stripHeight) const {
    if (vmax_ <= vmin_) return {};
    const int line = QFontMetrics(ValueScaleFont()).height();
    if (stripHeight >= 2 * line + 2) return {VoltsText(vmax_), VoltsText(vmin_)};
    if (stripHeight < line) return {};
    // Too low for two: the range in one text at the top.
    if (vmin_ == -vmax_) return {QChar(0x00B1) + VoltsText(vmax_).mid(1)};
    return {FormatGeneral(vmin_) + QStringLiteral(" to ") + VoltsText(vmax_)};
}

void TLiveDisplay::PaintValueScale(QPainter& p, int width, int height) const {
    const QStringList texts = ValueScaleTexts(height);
    if (texts.isEmpty() || width < 80) return;
    const QFont f = ValueScaleFont();
    const QFontMetrics fm(f);
    p.setFont(f);
    // Where each value lies on the strip, as the line is drawn: vmax at the top, vmin at the
    // bottom; the texts stay inside the strip.
    const double ky = -double(height) / (vmax_ - vmin_);
    auto y = [&](double v) { return int(RoundHalfEven((v - vmin_) * ky + height)); };
    p.setPen(QPen(QColor(64, 64, 64), 1));
    // 0 V gets its tick only: a text there would sit on the line, which mostly runs near it.
    if (vmin_ < 0 && vmax_ > 0) p.drawLine(0, y(0), 5, y(0));
    std::vector<std::pair<int, QString>> marks = {{0, texts.front()}};
    if (texts.size() > 1) marks.emplace_back(height - 1, texts.back());
    for (const auto& [at, text] : marks) {
        const int tw = fm.horizontalAdvance(text);
        const int top = std::clamp(at - fm.height() / 2, 0, height - fm.height());
        p.drawLine(0, at, 5, at);
        const QRect box(7, top, tw + 2, fm.height());
        p.fillRect(box, Qt::white);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

} // namespace recorder
