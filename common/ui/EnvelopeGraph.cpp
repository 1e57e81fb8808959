// SPDX-License-Identifier: GPL-3.0-or-later
#include "EnvelopeGraph.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The rows each pixel column of the clip rectangle receives, kept as one run per column.
class TEnvelopeRows {
public:
    explicit TEnvelopeRows(const QRect& clip)
        : clip_(clip), top_(size_t(std::max(clip.width(), 0)), INT_MAX),
          bottom_(size_t(std::max(clip.width(), 0)), INT_MIN) {}

    void add(int column, int firstRow, int lastRow) {
        if (column < clip_.left() || column > clip_.right()) return;
        firstRow = std::max(firstRow, clip_.top());
        lastRow = std::min(lastRow, clip_.bottom());
        if (firstRow > lastRow) return;
        const size_t i = size_t(column - clip_.left());
        if (top_[i] <= bottom_[i] && (firstRow > bottom_[i] + 1 || lastRow < top_[i] - 1))
            split_ = true;
        top_[i] = std::min(top_[i], firstRow);
        bottom_[i] = std::max(bottom_[i], lastRow);
    }

    // A column received two runs with a hole between them: one run per column cannot say that.
    bool split() const { return split_; }

    // Sets the pixels of every run directly when the painter paints into a picture in memory
    // with nothing between its pen and the pixels; false when it cannot.
    bool write(QPainter* painter, const QColor& color) const {
        QPaintDevice* device = painter->device();
        if (device->devType() != QInternal::Image) return false;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_ARGB32_Premultiplied &&
            image->format() != QImage::Format_RGB32)
            return false;
        if (painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
            painter->opacity() != 1.0 || color.alpha() != 255)
            return false;
        if (painter->hasClipping() && painter->clipRegion().rectCount() > 1) return false;
        const quint32 pixel = color.rgba();
        auto* bits = reinterpret_cast<quint32*>(image->bits());
        const qsizetype line = image->bytesPerLine() / 4;
        // Sixteen columns at a time, row by row: a row of sixteen pixels is one or two cache
        // lines, where a column at a time touches a line for every pixel.
        const int n = int(top_.size());
        for (int from = 0; from < n; from += kBlock) {
            const int width = std::min(kBlock, n - from);
            int lo = INT_MAX, hi = INT_MIN;
            for (int i = from; i < from + width; ++i) {
                lo = std::min(lo, top_[size_t(i)]);
                hi = std::max(hi, bottom_[size_t(i)]);
            }
            if (lo > hi) continue; // no rows in these columns
            quint32* row = bits + qsizetype(lo) * line + clip_.left() + from;
            const int* top = top_.data() + from;
            const int* bottom = bottom_.data() + from;
            for (int y = lo; y <= hi; ++y, row += line)
                width == kBlock ? writeBlock(row, top, bottom, y, pixel)
                                : writeColumns(row, top, bottom, width, y, pixel);
        }
        return true;
    }

    // Paints every run. Neighbouring columns mostly share their middle rows, so columns are
    // taken in groups whose common rows go into one wide rectangle, and only what each column
    // has above and below them is filled column by column: a few thousand rectangles in one call
    // for an hour at full width, where one outline of all the columns costs several times more
    // to fill.
    void fill(QPainter* painter) const {
        std::vector<QRect> rects;
        rects.reserve(top_.size() * 2 + 16);
        const int n = int(top_.size());
        auto has = [&](int i) { return top_[size_t(i)] <= bottom_[size_t(i)]; };
        for (int i = 0; i < n;) {
            if (!has(i)) {
                ++i;
                continue;
            }
            int commonTop = top_[size_t(i)], commonBottom = bottom_[size_t(i)];
            int j = i + 1;
            for (; j < n && has(j); ++j) {
                const int t = std::max(commonTop, top_[size_t(j)]);
                const int b = std::min(commonBottom, bottom_[size_t(j)]);
                // Stop where the common part would shrink below half of this column.
                if (2 * (b - t + 1) < bottom_[size_t(j)] - top_[size_t(j)] + 1) break;
                commonTop = t;
                commonBottom = b;
            }
            rects.emplace_back(QPoint(clip_.left() + i, commonTop),
                               QPoint(clip_.left() + j - 1, commonBottom));
            for (int k = i; k < j; ++k) {
                const int x = clip_.left() + k;
                if (top_[size_t(k)] < commonTop)
                    rects.emplace_back(QPoint(x, top_[size_t(k)]), QPoint(x, commonTop - 1));
                if (bottom_[size_t(k)] > commonBottom)
                    rects.emplace_back(QPoint(x, commonBottom + 1), QPoint(x, bottom_[size_t(k)]));
            }
            i = j;
        }
        painter->drawRects(rects.data(), int(rects.size()));
    }

private:
    static constexpr int kBlock = 16;

    // Row y of width columns: the pixels of the columns whose run holds y.
    static void writeColumns(quint32* row, const int* top, const int* bottom, int width, int y,
                             quint32 pixel) {
        for (int i = 0; i < width; ++i)
            if (top[i] <= y && y <= bottom[i]) row[i] = pixel;
    }

    // The same for a whole block, four pixels at a time: those outside their run keep what
    // they had.
    static void writeBlock(quint32* row, const int* top, const int* bottom, int y, quint32 pixel) {
#ifdef __SSE2__
        const __m128i at = _mm_set1_epi32(y), colour = _mm_set1_epi32(int(pixel));
        for (int k = 0; k < kBlock; k += 4) {
            auto* p = reinterpret_cast<__m128i*>(row + k);
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
            const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(t, at), _mm_cmpgt_epi32(at, b));
            const __m128i old = _mm_loadu_si128(p);
            _mm_storeu_si128(
                p, _mm_or_si128(_mm_and_si128(outside, old), _mm_andnot_si128(outside, colour)));
        }
#else
        writeColumns(row, top, bottom, kBlock, y, pixel);
#endif
    }

    QRect clip_;
    std::vector<int> top_, bottom_;
    bool split_ = false;
};

namespace {

// The pixels an aliased one-pixel pen sets along a polyline on the raster engine. It follows that
// engine's rules: end points in 1/64 pixel, rows (or columns) taken at their centres, half a pixel
// added where the line turns back or starts and ends with a cap, a pixel shared by two segments
// drawn once, a gap at a change of direction filled, a segment too short to set a pixel skipped
// by starting the next one from where it began. Only the pixel set matters here, so whether a
// pixel is set twice is not tracked. The inspect tests hold the result against the engine's own
// drawing of the same line.
class TAliasedPolyline {
public:
    TAliasedPolyline(TEnvelopeRows& rows, const QRect& device)
        : rows_(rows), xMin_(device.left() - 1), xMax_(device.right() + 2), yMin_(device.top() - 1),
          yMax_(device.bottom() + 2) {}

    void draw(const QPointF* p, int n, bool caps) {
        last_ = {-1, -1};
        if (n < 2) return;
        QPointF from = p[0];
        int segmentCaps = caps ? kCapBegin : 0;
        for (int i = 1; i < n; ++i) {
            if (caps && i == n - 1) segmentCaps |= kCapEnd;
            if (segment(from.x(), from.y(), p[i].x(), p[i].y(), segmentCaps) || i == 1 ||
                i == n - 1)
                from = p[i];
            segmentCaps = 0;
        }
    }

private:
    enum { kCapBegin = 1, kCapEnd = 2 };
    enum TDir {
        kTopToBottom = 1,
        kBottomToTop = 2,
        kLeftToRight = 4,
        kRightToLeft = 8,
        kVertical = 3,
        kHorizontal = 12
    };
    struct TPixel {
        int x, y;
        bool operator==(const TPixel&) const = default;
    };

    static int Fixed(double v) { return int(v * 64); }
    static int64_t Div16(int64_t a, int64_t b) { return a * 65536 / b; }
    static int SwapCaps(int caps) { return ((caps & kCapBegin) << 1) | ((caps & kCapEnd) >> 1); }

    // Cuts the segment to the device (with a pixel to spare); false when nothing is left.
    bool clip(double& x1, double& y1, double& x2, double& y2) {
        if (x1 < xMin_) {
            if (x2 <= xMin_) return false;
            y1 += (y2 - y1) / (x2 - x1) * (xMin_ - x1);
            x1 = xMin_;
        } else if (x1 > xMax_) {
            if (x2 >= xMax_) return false;
            y1 += (y2 - y1) / (x2 - x1) * (xMax_ - x1);
            x1 = xMax_;
        }
        if (x2 < xMin_) {
            last_.x = -1;
            y2 += (y2 - y1) / (x2 - x1) * (xMin_ - x2);
            x2 = xMin_;
        } else if (x2 > xMax_) {
            last_.x = -1;
            y2 += (y2 - y1) / (x2 - x1) * (xMax_ - x2);
            x2 = xMax_;
        }
        if (y1 < yMin_) {
            if (y2 <= yMin_) return false;
            x1 += (x2 - x1) / (y2 - y1) * (yMin_ - y1);
            y1 = yMin_;
        } else if (y1 > yMax_) {
            if (y2 >= yMax_) return false;
            x1 += (x2 - x1) / (y2 - y1) * (yMax_ - y1);
            y1 = yMax_;
        }
        if (y2 < yMin_) {
            last_.x = -1;
            x2 += (x2 - x1) / (y2 - y1) * (yMin_ - y2);
            y2 = yMin_;
        } else if (y2 > yMax_) {
            last_.x = -1;
            x2 += (x2 - x1) / (y2 - y1) * (yMax_ - y2);
            y2 = yMax_;
        }
        return true;
    }

    // One segment; false when it is so short that it set no pixel: the next one then starts
    // where this one began.
    bool segment(double rx1, double ry1, double rx2, double ry2, int caps) {
        bool moved = std::abs(rx2 - rx1) + std::abs(ry2 - ry1) >= 1.0;
        if (!clip(rx1, ry1, rx2, ry2)) {
            last_.x = -1;
            return true;
        }
        int x1 = Fixed(rx1), y1 = Fixed(ry1), x2 = Fixed(rx2), y2 = Fixed(ry2);
        const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
        // The shallow case is the steep one with x and y exchanged.
        if (!steep) {
            if (x1 == x2) return true;
            std::swap(x1, y1);
            std::swap(x2, y2);
        }
        TPixel last = last_;
        const int along = steep ? kVertical : kHorizontal;
        int dir = steep ? kTopToBottom : kLeftToRight;
        bool swapped = false;
        if (y1 > y2) {
            swapped = true;
            std::swap(y1, y2);
            std::swap(x1, x2);
            caps = SwapCaps(caps);
            dir = steep ? kBottomToTop : kRightToLeft;
        }
        const int64_t inc = Div16(x2 - x1, y2 - y1);
        int64_t x = int64_t(x1) * 1024;
        // A segment that turns straight back gets half a pixel more at the turn, but (measured
        // against the engine of Qt 6.4) only where it runs upwards or leftwards.
        if (swapped && (lastDir_ ^ along) == dir) caps |= kCapEnd;
        if (caps & kCapBegin) {
            y1 -= 32;
            x -= inc >> 1;
        }
        if (caps & kCapEnd) y2 += 32;
        int y = (y1 + 32) >> 6;
        int ys = (y2 + 32) >> 6;
        if (y != ys) {
            x += ((int64_t(y) * 64 + (inc > 0 ? 32 : 0) - y1) * inc) >> 6;
            TPixel first = orient({int(x >> 16), y}, steep);
            last = orient({int((x + int64_t(ys - y - 1) * inc) >> 16), ys - 1}, steep);
            if (swapped) std::swap(first, last);
            const bool axisAligned = std::abs(inc) < (1 << 14);
            if (last_.x >= 0) {
                if (first == last_) {
                    if (swapped) {
                        --ys;
                    } else {
                        ++y;
                        x += inc;
                    }
                } else if (lastDir_ != dir &&
                           ((axisAligned && lastAxisAligned_ && last_.x != first.x &&
                             last_.y != first.y) ||
                            std::abs(last_.x - first.x) > 1 || std::abs(last_.y - first.y) > 1)) {
                    if (swapped) {
                        ++ys;
                    } else {
                        --y;
                        x -= inc;
                    }
                }
            }
            lastDir_ = dir;
            lastAxisAligned_ = axisAligned;
            if (steep)
                steepPixels(x, inc, y, ys);
            else
                for (; y < ys; ++y, x += inc)
                    rows_.add(y, int(x >> 16), int(x >> 16));
            moved = true;
        }
        last_ = last;
        return moved;
    }

    static TPixel orient(TPixel p, bool steep) { return steep ? p : TPixel{p.y, p.x}; }

    // Rows [y, ys) of a steep segment, the row r in column (x + (r - y) * inc) >> 16: handed
    // over as one run per column.
    void steepPixels(int64_t x, int64_t inc, int y, int ys) {
        for (int r = y; r < ys;) {
            const int64_t xr = x + int64_t(r - y) * inc;
            const int64_t column = xr >> 16;
            int64_t end = ys;
            if (inc > 0)
                end = y + (((column + 1) << 16) - x + inc - 1) / inc;
            else if (inc < 0)
                end = y + (x - (column << 16)) / -inc + 1;
            end = std::clamp<int64_t>(end, r + 1, ys);
            rows_.add(int(column), r, int(end - 1));
            r = int(end);
        }
    }

    TEnvelopeRows& rows_;
    const double xMin_, xMax_, yMin_, yMax_;
    TPixel last_{-1, -1};
    int lastDir_ = kLeftToRight;
    bool lastAxisAligned_ = false;
};

} // namespace

namespace {

bool PlainOpaqueBackground(const QCustomPlot* chart, const QBrush& brush) {
    return chart->background().isNull() && brush.style() == Qt::SolidPattern &&
           brush.color().alpha() == 255;
}

// The pixels of the bottom buffer that the axis rectangle's back wall will cover, when it is
// filled with an opaque colour in that buffer at every drawing (its layer and every layer below
// it share the bottom buffer); empty otherwise. Pixels on its edges are left out where the
// picture's scale splits them.
QRect CoveredByBackWall(const QCustomPlot* chart, double devicePixelRatio) {
    const QCPAxisRect* r = chart->axisRect();
    if (!r || !r->realVisibility() || !r->layer()) return {};
    const QBrush& wall = r->backgroundBrush();
    if (wall.style() != Qt::SolidPattern || wall.color().alpha() != 255) return {};
    for (int i = 0; i <= r->layer()->index(); ++i)
        if (chart->layer(i)->mode() != QCPLayer::lmLogical) return {};
    // Each layerable is drawn clipped to the viewport moved up by one pixel.
    const QRectF px = QRectF(r->rect() & chart->viewport().translated(0, -1));
    if (px.isEmpty()) return {};
    const int left = int(std::ceil(px.left() * devicePixelRatio));
    const int top = int(std::ceil(px.top() * devicePixelRatio));
    const int right = int(std::floor((px.left() + px.width()) * devicePixelRatio));
    const int bottom = int(std::floor((px.top() + px.height()) * devicePixelRatio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The bottom buffer of a TEnvelopeChart: a picture in memory, cleared to the chart's background.
class TOpaqueBuffer : public QCPAbstractPaintBuffer {
public:
    TOpaqueBuffer(const QCustomPlot* chart, const QBrush* background, const QSize& size,
                  double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), chart_(chart), background_(background) {
        reallocateBuffer();
    }

    QCPPainter* startPainting() override { return new QCPPainter(&image_); }
    void draw(QCPPainter* painter) const override {
        if (!painter || !painter->isActive()) return;
        if (!opaque_) {
            painter->drawImage(0, 0, image_);
            return;
        }
        // Drawn over an opaque background with the usual composition, every pixel stays opaque:
        // the same bits read as a picture without alpha are copied instead of blended.
        QImage solid(image_.constBits(), image_.width(), image_.height(), image_.bytesPerLine(),
                     QImage::Format_RGB32);
        solid.setDevicePixelRatio(image_.devicePixelRatio());
        painter->drawImage(0, 0, solid);
    }
    void clear(const QColor& color) override {
        opaque_ = PlainOpaqueBackground(chart_, *background_);
        if (!opaque_) {
            image_.fill(color);
            return;
        }
        // The back wall is filled over anyway: only the margins around it are cleared.
        const QRgb px = background_->color().rgba();
        const QRect wall = CoveredByBackWall(chart_, mDevicePixelRatio) & image_.rect();
        const int w = image_.width();
        for (int y = 0; y < image_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            if (y < wall.top() || y > wall.bottom()) {
                std::fill_n(line, w, px);
            } else {
                std::fill(line, line + wall.left(), px);
                std::fill(line + wall.right() + 1, line + w, px);
            }
        }
    }
    // Whether the last clearing filled the whole picture with an opaque colour.
    bool opaque() const { return opaque_; }

protected:
    void reallocateBuffer() override {
        setInvalidated();
        image_ = QImage(mSize * mDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(mDevicePixelRatio);
        opaque_ = false;
    }

private:
    const QCustomPlot* chart_;
    const QBrush* background_;
    QImage image_;
    bool opaque_ = false;
};

// Each axis keeps pictures of its tick labels, by default at most 16, and looks them up in the
// order it draws them. With more labels in view than that (a wide chart with a label every
// 90 px), each label pushed out the one needed next, and every label was laid out and drawn anew
// at every drawing: a fifth of the time of a repaint.
void KeepTickLabelPictures(QCPAxis* axis, int count) {
    // Both members are protected: they are reached through pointers to members taken in
    // derived classes.
    struct Axis : QCPAxis {
        static auto Painter() { return &Axis::mAxisPainter; }
    };
    struct Painter : QCPAxisPainterPrivate {
        static auto Pictures() { return &Painter::mLabelCache; }
    };
    ((axis->*Axis::Painter())->*Painter::Pictures()).setMaxCost(count);
}

} // namespace

TEnvelopeChart::TEnvelopeChart(QWidget* parent) : QCustomPlot(parent) {
    // The chart makes its bottom buffer only when it has none, and keeps the ones it has.
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new TOpaqueBuffer(this, &mBackgroundBrush, viewport().size(), bufferDevicePixelRatio())));
    // Room for the labels of a 4K screen twice over.
    for (QCPAxis* axis : axisRect()->axes())
        KeepTickLabelPictures(axis, 128);
}

void TEnvelopeChart::paintEvent(QPaintEvent* event) {
    const auto* bottom =
        mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<TOpaqueBuffer*>(mPaintBuffers[0].data());
    if (!bottom || !bottom->opaque()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    // The bottom buffer already holds the background: no fill under it.
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    for (const auto& buffer : std::as_const(mPaintBuffers))
        buffer->draw(&painter);
}

TEnvelopeGraph::TEnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPGraph(keyAxis, valueAxis) {}

TEnvelopeGraph::~TEnvelopeGraph() = default;

QCPRange TEnvelopeGraph::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                       const QCPRange& inKeyRange) const {
    if (inSignDomain != QCP::sdBoth || inKeyRange != QCPRange() || mDataContainer->isEmpty())
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    // With every point in view, the envelope the drawing needs holds the range too: the one
    // pass over the points serves both.
    qsizetype begin = 0, end = 0;
    TKeyPixels axis;
    const TColumnEnvelope* e = viewEnvelope(begin, end, axis);
    if (e && begin == 0 && end == mDataContainer->size() && !e->hasNonFinite &&
        !e->columns.empty()) {
        double lo = e->columns.front().lo, hi = e->columns.front().hi;
        for (const TEnvelopeColumn& c : e->columns) {
            lo = std::min(lo, c.lo);
            hi = std::max(hi, c.hi);
        }
        foundRange = true;
        return QCPRange(lo, hi);
    }
    const QCPGraphData* p = &*mDataContainer->constBegin();
    const qsizetype n = mDataContainer->size();
    double lo[4], hi[4], bad[4] = {0, 0, 0, 0};
    std::fill(lo, lo + 4, p[0].value);
    std::fill(hi, hi + 4, p[0].value);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int j = 0; j < 4; ++j) {
            const double v = p[i + j].value;
            lo[j] = v < lo[j] ? v : lo[j];
            hi[j] = v > hi[j] ? v : hi[j];
            bad[j] += v - v;
        }
    }
    for (; i < n; ++i) {
        const double v = p[i].value;
        lo[0] = v < lo[0] ? v : lo[0];
        hi[0] = v > hi[0] ? v : hi[0];
        bad[0] += v - v;
    }
    for (int j = 1; j < 4; ++j) {
        lo[0] = std::min(lo[0], lo[j]);
        hi[0] = std::max(hi[0], hi[j]);
        bad[0] += bad[j];
    }
    // A gap or an infinity: the chart's walk knows which points to leave out.
    if (std::isnan(bad[0])) return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    foundRange = true;
    return QCPRange(lo[0], hi[0]);
}

void TEnvelopeGraph::draw(QCPPainter* painter) {
    lastFromEnvelope_ = drawFromEnvelope(painter);
    if (!lastFromEnvelope_) QCPGraph::draw(painter);
}

const TColumnEnvelope& TEnvelopeGraph::envelope(qsizetype begin, qsizetype end,
                                                const TKeyPixels& axis) const {
    const TView view{mDataContainer.data(),
                     mDataContainer->size(),
                     begin,
                     end,
                     axis.lower,
                     axis.lower + axis.size,
                     axis.left,
                     axis.width};
    if (!cached_ || !(view == view_)) {
        const QCPGraphData* points = &*mDataContainer->constBegin();
        const TSeriesView series{&points->key, &points->value,
                                 std::ptrdiff_t(sizeof(QCPGraphData) / sizeof(double)),
                                 std::ptrdiff_t(mDataContainer->size())};
        envelope_ = ComputeColumnEnvelope(series, begin, end, axis);
        view_ = view;
        cached_ = true;
        ++envelopeCount_;
    }
    return envelope_;
}

const TColumnEnvelope* TEnvelopeGraph::viewEnvelope(qsizetype& begin, qsizetype& end,
                                                    TKeyPixels& axis) const {
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis || mDataContainer->isEmpty()) return nullptr;
    if (keyAxis->orientation() != Qt::Horizontal || keyAxis->scaleType() != QCPAxis::stLinear ||
        keyAxis->rangeReversed() || keyAxis->range().size() <= 0)
        return nullptr;
    if (!mAdaptiveSampling || mLineStyle != lsLine || !mScatterStyle.isNone() ||
        mBrush.style() != Qt::NoBrush || !mSelection.isEmpty())
        return nullptr;
    if (mPen.style() != Qt::SolidLine || !mPen.isCosmetic() || mPen.widthF() > 1 ||
        mPen.brush().style() != Qt::SolidPattern || mPen.color().alpha() != 255)
        return nullptr;

    // The same stretch of points and the same decision as the chart's own thinning.
    const QCPGraphData* data = &*mDataContainer->constBegin();
    const auto first = mDataContainer->findBegin(keyAxis->range().lower);
    const auto last = mDataContainer->findEnd(keyAxis->range().upper);
    if (first == last) return nullptr;
    begin = &*first - data;
    end = begin + (last - first);
    const double span =
        std::abs(keyAxis->coordToPixel(first->key) - keyAxis->coordToPixel((last - 1)->key));
    if (2 * span + 2 >= double(INT_MAX) || double(end - begin) < double(int(2 * span + 2)))
        return nullptr;

    const QRect area = keyAxis->axisRect()->rect();
    axis = {keyAxis->range().lower, keyAxis->range().size(), double(area.left()),
            double(area.width())};
    return &envelope(begin, end, axis);
}

bool TEnvelopeGraph::drawFromEnvelope(QCPPainter* painter) {
    if (painter->modes() & QCPPainter::pmVectorized) return false;
    if (!painter->deviceTransform().isIdentity()) return false;
    applyDefaultAntialiasingHint(painter);
    if (painter->testRenderHint(QPainter::Antialiasing)) return false;
    qsizetype begin = 0, end = 0;
    TKeyPixels axis;
    const TColumnEnvelope* const found = viewEnvelope(begin, end, axis);
    if (!found) return false;
    const TColumnEnvelope& e = *found;
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    const QCPGraphData* data = &*mDataContainer->constBegin();
    const QRect area = keyAxis->axisRect()->rect();
    if (e.hasNonFinite || e.columns.empty()) return false;

    const QRect device(QPoint(0, 0),
                       QSize(painter->device()->width(), painter->device()->height()));
    QRect clip = device;
    if (painter->hasClipping()) clip &= painter->clipBoundingRect().toAlignedRect();
    const bool caps = mPen.capStyle() != Qt::FlatCap;
    const TRowsKey key{envelopeCount_,
                       valueAxis->range().lower,
                       valueAxis->range().upper,
                       int(valueAxis->scaleType()),
                       valueAxis->rangeReversed(),
                       caps,
                       area,
                       valueAxis->axisRect()->rect(),
                       device,
                       clip};
    if (!rows_ || !(key == rowsKey_)) {
        // The thinned line's points: per column of two or more points its smallest and largest
        // value, led by its first value after a stretch without points and followed by its
        // last value before one; a column of one point keeps that point.
        QVector<QPointF> line;
        line.reserve(qsizetype(e.columns.size()) * 2 + 8);
        auto add = [&](double key, double value) {
            line.append(QPointF(keyAxis->coordToPixel(key), valueAxis->coordToPixel(value)));
        };
        const double eps = e.keyWidth;
        double lastEnd = axis.toKey(e.columns.front().pixel);
        for (size_t c = 0; c < e.columns.size(); ++c) {
            const TEnvelopeColumn& col = e.columns[c];
            const double start = axis.toKey(col.pixel);
            if (col.end - col.first >= 2) {
                if (lastEnd < start - eps) add(start + eps * 0.2, data[col.first].value);
                add(start + eps * 0.25, col.lo);
                add(start + eps * 0.75, col.hi);
                if (c + 1 < e.columns.size() && data[col.end].key > start + eps * 2)
                    add(start + eps * 0.8, data[col.end - 1].value);
            } else {
                add(data[col.first].key, data[col.first].value);
            }
            lastEnd = data[col.end - 1].key;
        }
        rows_ = std::make_unique<TEnvelopeRows>(clip);
        rowsKey_ = key;
        TAliasedPolyline(*rows_, device).draw(line.constData(), int(line.size()), caps);
    }
    const TEnvelopeRows& rows = *rows_;
    // A column with a hole in it cannot be painted as one run; the line is drawn as such.
    if (rows.split()) return false;
    if (!rows.write(painter, mPen.color())) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mPen.color());
        rows.fill(painter);
    }
    return true;
}
