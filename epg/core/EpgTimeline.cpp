// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgTimeline.h"

#include "FileReplace.h"
#include "RecordingSpan.h"
#include "ZorErrors.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace {

// Layout sizes in pixels; the picture is a legend across the top, then one row per band with its
// title in a column kTitleWidth wide on the left, each signal strip below its band, and the time
// axis at the bottom.
constexpr double kTitleWidth = 180;
constexpr double kBandHeight = 16;
constexpr double kBandGap = 6;
constexpr double kAxisHeight = 34;
constexpr double kSignalHeight = 48;
constexpr double kSignalGap = 2;
constexpr double kMargin = 10;
constexpr double kLegendSquare = 10;

// A fixed font at a fixed pixel size: EpgTimelinePictureSize measures the legend with it and
// DrawEpgTimelinePicture draws with it, so the height computed beforehand is the height drawn.
QFont PictureFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    return f;
}

struct LegendEntry {
    QString label;
    int role;
};

// One entry per distinct label over all bands, in order of first appearance, with the role of the
// first span that had it; a label with no span in any band gets no entry.
std::vector<LegendEntry> LegendEntries(const std::vector<TEpgBand>& bands) {
    std::vector<LegendEntry> entries;
    for (const TEpgBand& b : bands)
        for (const TEpgSpan& s : b.spans) {
            const QString& name = b.labels[s.label];
            if (std::none_of(entries.begin(), entries.end(),
                             [&](const LegendEntry& e) { return e.label == name; }))
                entries.push_back({name, s.role});
        }
    return entries;
}

// Lays the legend out in rows of the given width; calls place(entry, x, y) for each and returns
// the height.
template <class Place>
double LayOutLegend(const QFontMetricsF& fm, double width, const std::vector<LegendEntry>& entries,
                    Place place) {
    if (entries.empty()) return 0;
    // At least the square's height, so a small font still leaves room for the squares.
    const double rowHeight = std::max(fm.height(), kLegendSquare) + 4;
    double x = 0, y = 0;
    for (const LegendEntry& e : entries) {
        // Square, 4 px gap, text, then 14 px before the next entry: a label 30 px wide takes 58
        // px.
        const double w = kLegendSquare + 4 + fm.horizontalAdvance(e.label) + 14;
        // A row only wraps when it already holds an entry, so an entry wider than the whole width
        // still gets placed, alone on its row.
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        place(e, x, y);
        x += w;
    }
    // y is the top of the last row, so one row gives rowHeight and three rows give 3 * rowHeight.
    return y + rowHeight;
}

} // namespace

QColor EpgRoleColour(int role) {
    switch (role) {
    case erNP:
        return QColor(0xE4, 0xE4, 0xE4);
    case erPath:
        return QColor(0xE6, 0x9F, 0x00); // orange
    case erPd:
        return QColor(0x56, 0xB4, 0xE9); // sky blue
    case erII1:
        // II1 shares the pd's colour, so a pd whose first sub-phase was marked reads as the pd in
        // the band.
        return QColor(0x56, 0xB4, 0xE9); // the pd itself
    case erII2:
        return QColor(0xA9, 0xD8, 0xF4); // lighter sky blue
    case erII3:
        return QColor(0x1F, 0x6E, 0x9C); // darker sky blue
    case erE1e:
        return QColor(0xCC, 0x79, 0xA7); // reddish purple
    case erSal:
        return QColor(0xF0, 0xE4, 0x42); // yellow
    case erIng:
        return QColor(0x00, 0x9E, 0x73); // bluish green
    case erDer:
        return QColor(0xD5, 0x5E, 0x00); // vermillion
    case erXyl:
        return QColor(0x00, 0x72, 0xB2); // blue
    case erExcluded:
        return QColor(0x99, 0x99, 0x99);
    // -1 is what EpgBandFromMarks stores for a label the profile gives no role.
    case -1:
        return QColor(0xFF, 0xFF, 0xFF); // in no role: left white, framed by the band
    default: {
        // Extra roles of a profile (psyllid D, ...): black, then greys.
        static const QColor extra[] = {QColor(0, 0, 0), QColor(0x6B, 0x6B, 0x6B),
                                       QColor(0x3A, 0x3A, 0x3A)};
        // The three colours repeat: erFirstExtra + 3 is black again, like erFirstExtra.
        return extra[(role - erFirstExtra) % 3];
    }
    }
}

// Each mark that is not an end mark starts a span running to the next mark's time. Marks np@0,
// C@10, C@30, end@50 give np 0–10 and C 10–50, the two C spans merged.
TEpgBand EpgBandFromMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                          const QString& title) {
    TEpgBand band;
    band.title = title;
    band.labels = marks.labels;
    // Roles are looked up once per label; spans then take their role by label index.
    band.roles.assign(size_t(marks.labels.size()), -1);
    for (qsizetype i = 0; i < marks.labels.size(); ++i)
        band.roles[size_t(i)] = profile.RoleOf(marks.labels[i]);
    const std::vector<TEpgMark>& list = marks.marks;
    if (list.empty()) return band;
    band.start = list.front().t;
    band.end = band.start;
    // Spans never start before the end of the last one drawn, so out-of-order marks A@0, B@20,
    // C@10, D@30 give A 0–20, no B (its end 10 lies before 20), and C 20–30; spans stay in time
    // order without overlaps.
    double reached = -INFINITY; // the latest time drawn so far
    for (size_t i = 0; i < list.size(); ++i) {
        const TEpgMark& m = list[i];
        band.start = std::min(band.start, m.t); // marks out of order, of a hand-edited file
        band.end = std::max(band.end, m.t);
        // An end mark draws nothing itself; it only ends the span before it. Its time still counts
        // towards band.start and band.end.
        if (marks.IsEnd(m) || i + 1 == list.size()) continue;
        const double start = std::max(m.t, reached), end = list[i + 1].t;
        if (end <= start) continue;
        reached = end;
        if (!band.spans.empty() && band.spans.back().label == m.label &&
            band.spans.back().end == start) {
            band.spans.back().end = end; // a repeated mark goes on
            continue;
        }
        band.spans.push_back({start, end, band.roles[size_t(m.label)], m.label});
    }
    return band;
}

// Maps [t0, t1] onto the rect's columns: with 600 columns and t1 - t0 = 3600 s, column 0 shows the
// waveform at 3 s and each column covers 6 s; a span shorter than that may not show.
void DrawEpgBand(QPainter& painter, const QRectF& rect, const TEpgBand& band, double t0,
                 double t1) {
    const int columns = int(std::lround(rect.width()));
    if (columns <= 0 || !(t1 > t0)) return;
    // One colour per pixel column, the waveform at the column's middle: runs of one colour then
    // become one rectangle, whatever the number of marks.
    size_t s = 0;
    int runStart = 0, runSpan = -1;
    auto flush = [&](int end) {
        if (runSpan >= 0 && end > runStart)
            painter.fillRect(
                QRectF(rect.left() + runStart, rect.top(), end - runStart, rect.height()),
                EpgRoleColour(band.spans[size_t(runSpan)].role));
    };
    for (int c = 0; c < columns; ++c) {
        const double t = t0 + (c + 0.5) / columns * (t1 - t0);
        // Columns go forward in time and the spans are in time order, so s only moves forward: the
        // whole band takes one pass over the spans.
        while (s < band.spans.size() && band.spans[s].end <= t)
            ++s;
        // -1 where the column's time falls between spans; such a run is left unpainted.
        const int at = s < band.spans.size() && band.spans[s].start <= t ? int(s) : -1;
        // Neighbouring spans of different labels but the same colour stay one run, one rectangle.
        const bool same = at >= 0 && runSpan >= 0 &&
                          EpgRoleColour(band.spans[size_t(at)].role) ==
                              EpgRoleColour(band.spans[size_t(runSpan)].role);
        if (at == runSpan || same) continue;
        flush(c);
        runStart = c;
        runSpan = at;
    }
    flush(columns);
}

void DrawEpgSignal(QPainter& painter, const QRectF& rect, const TRecordingOverview& signal,
                   double t0, double t1) {
    // Envelope gives one column per whole pixel, the min and max of the samples in each.
    const int columns = int(std::floor(rect.width()));
    if (columns <= 0 || !(t1 > t0)) return;
    std::vector<TOverviewColumn> env;
    signal.Envelope(t0, t1, columns, env);
    float lo = 0, hi = 0;
    const bool any = EnvelopeExtent(env, lo, hi);
    const double recorded = std::min(t1, signal.Duration());
    // A flat signal would divide by zero; its columns are then drawn at the centre instead.
    const double span = hi > lo ? double(hi - lo) : 1.0;
    // Maps lo to one pixel above the bottom and hi to one pixel below the top.
    const auto y = [&](float v) {
        return rect.bottom() - 1 - double(v - lo) / span * (rect.height() - 2);
    };
    const QColor gapColour(0xe0, 0xe0, 0xe0), lineColour(0x30, 0x30, 0x30);
    for (int c = 0; c < columns; ++c) {
        const double x = rect.left() + c;
        const TOverviewColumn& col = env[size_t(c)];
        // Gap columns past the end of the recording stay white, which is where the frame stops
        // too.
        if (col.gap) {
            // Inside the recording a column without samples is a missing or unreadable hour.
            if (t0 + (c + 0.5) * (t1 - t0) / columns < recorded)
                painter.fillRect(QRectF(x, rect.top(), 1, rect.height()), gapColour);
            continue;
        }
        const double top = any && hi > lo ? y(col.hi) : rect.center().y();
        const double bottom = any && hi > lo ? y(col.lo) : rect.center().y();
        // At least one pixel high, so a column whose min equals its max still shows.
        painter.fillRect(QRectF(x, top, 1, std::max(1.0, bottom - top)), lineColour);
    }
}

// Returns the legend's height, laid out as LayOutLegend lays it out for EpgTimelinePictureSize.
double DrawEpgLegend(QPainter& painter, const QRectF& rect, const std::vector<TEpgBand>& bands) {
    const QFontMetricsF fm(painter.font());
    return LayOutLegend(
        fm, rect.width(), LegendEntries(bands), [&](const LegendEntry& e, double x, double y) {
            const QRectF square(rect.left() + x, rect.top() + y + (fm.height() - kLegendSquare) / 2,
                                kLegendSquare, kLegendSquare);
            painter.fillRect(square, EpgRoleColour(e.role));
            painter.setPen(Qt::black);
            painter.drawRect(square);
            painter.drawText(QPointF(square.right() + 4, rect.top() + y + fm.ascent()), e.label);
        });
}

void DrawEpgTimeAxis(QPainter& painter, const QRectF& rect, double t0, double t1) {
    if (!(t1 > t0)) return;
    const QFontMetricsF fm(painter.font());
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.top()));
    const double span = t1 - t0;
    // The step between ticks comes from the span, the width and the width of the widest time text,
    // so the labels have room.
    const double step =
        TimeAxisStep(span, rect.width(), fm.horizontalAdvance(QStringLiteral("00:00:00")));
    // Ticks at whole multiples of step from the first one at or after t0; the 1e-9 still gives t1
    // a tick when the sum rounds just above it.
    for (double t = std::ceil(t0 / step) * step; t <= t1 + 1e-9; t += step) {
        const double x = rect.left() + (t - t0) / span * rect.width();
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.top() + 4));
        const QString text = RecordingTimeText(t);
        const double w = fm.horizontalAdvance(text);
        // Labels near the ends are pushed inside the axis instead of being centred on their tick.
        const double left = std::clamp(x - w / 2, rect.left(), rect.right() - w);
        painter.drawText(QPointF(left, rect.top() + 5 + fm.ascent()), text);
    }
}

// Must add up to the same y as DrawEpgTimelinePicture moves through: margin, legend, gap, each
// band with its gap, each signal strip with its own gap, the axis, margin.
QSize EpgTimelinePictureSize(const std::vector<TEpgBand>& bands, int width) {
    const QFontMetricsF fm(PictureFont());
    const double legend = LayOutLegend(fm, width - 2 * kMargin, LegendEntries(bands),
                                       [](const LegendEntry&, double, double) {});
    double height = kMargin + legend + kBandGap + double(bands.size()) * (kBandHeight + kBandGap) +
                    kAxisHeight + kMargin;
    for (const TEpgBand& b : bands)
        if (b.signal) height += kSignalGap + kSignalHeight;
    return QSize(width, int(std::ceil(height)));
}

void DrawEpgTimelinePicture(QPainter& painter, const QSize& size,
                            const std::vector<TEpgBand>& bands) {
    painter.setFont(PictureFont());
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const double legend = DrawEpgLegend(
        painter, QRectF(kMargin, kMargin, size.width() - 2 * kMargin, size.height()), bands);
    // Every band is drawn on one time scale, 0 to the latest band end or signal duration, so
    // recordings of different lengths can be compared.
    double end = 0;
    for (const TEpgBand& b : bands) {
        end = std::max(end, b.end);
        if (b.signal) end = std::max(end, b.signal->Duration());
    }
    // Nothing with a length at all: an hour is shown, so no division by zero follows.
    if (!(end > 0)) end = 3600;
    const QFontMetricsF fm(painter.font());
    const double left = kMargin + kTitleWidth, right = size.width() - kMargin;
    double y = kMargin + legend + kBandGap;
    for (const TEpgBand& b : bands) {
        const QRectF band(left, y, right - left, kBandHeight);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(kMargin, y, kTitleWidth - 8, kBandHeight),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         fm.elidedText(b.title, Qt::ElideMiddle, kTitleWidth - 8));
        DrawEpgBand(painter, band, b, 0, end);
        // The frame shows where a recording ends early and makes white waveforms visible.
        const double x1 = left + std::min(b.end, end) / end * (right - left);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(left, y, x1 - left, kBandHeight));
        if (b.signal) {
            y += kBandHeight + kSignalGap;
            const QRectF strip(left, y, right - left, kSignalHeight);
            DrawEpgSignal(painter, strip, *b.signal, 0, end);
            const double xs = left + std::min(b.signal->Duration(), end) / end * (right - left);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, y, xs - left, kSignalHeight));
            y += kSignalHeight + kBandGap;
        } else {
            y += kBandHeight + kBandGap;
        }
    }
    DrawEpgTimeAxis(painter, QRectF(left, y, right - left, kAxisHeight), 0, end);
}

// The format is the suffix, case ignored; SVG gets a viewBox equal to its size, so drawing
// coordinates are pixels in both formats.
bool PictureBytes(const QString& format, QSize size, const QString& title,
                  const std::function<void(QPainter&)>& draw, QByteArray& out, QString& error) {
    const QString suffix = format.toLower();
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&bytes);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter p;
        if (!p.begin(&svg)) {
            error = QStringLiteral("the picture could not be drawn");
            return false;
        }
        draw(p);
        p.end();
    } else if (suffix == QLatin1String("png")) {
        // RGB32 has no transparency; the drawing is expected to paint its own background, as
        // DrawEpgTimelinePicture fills white first.
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        draw(p);
        p.end();
        if (!image.save(&bytes, "PNG")) {
            error = QStringLiteral("the picture could not be made");
            return false;
        }
    } else {
        error = QStringLiteral("a picture is saved as .svg or .png");
        return false;
    }
    out = bytes.data();
    return true;
}

// The picture is made in memory before the file is touched, so a failed drawing leaves an existing
// file as it was; every error is put after the path.
bool WritePictureFile(const QString& path, QSize size, const QString& title,
                      const std::function<void(QPainter&)>& draw, QString& error) {
    QByteArray bytes;
    if (!PictureBytes(QFileInfo(path).suffix(), size, title, draw, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    try {
        ReplaceFile(path, bytes);
    } catch (const EZorError& e) {
        error = path + ": " + e.text();
        return false;
    }
    return true;
}

bool EpgTimelinePictureBytes(const QString& format, const std::vector<TEpgBand>& bands,
                             QByteArray& out, QString& error, int width) {
    // The size is computed once and the same value is given to the drawing, so the canvas and the
    // layout agree.
    const QSize size = EpgTimelinePictureSize(bands, width);
    return PictureBytes(
        format, size, QStringLiteral("Waveform timeline"),
        [&](QPainter& p) { DrawEpgTimelinePicture(p, size, bands); }, out, error);
}

bool SaveEpgTimelinePicture(const QString& path, const std::vector<TEpgBand>& bands, QString& error,
                            int width) {
    const QSize size = EpgTimelinePictureSize(bands, width);
    return WritePictureFile(
        path, size, QStringLiteral("Waveform timeline"),
        [&](QPainter& p) { DrawEpgTimelinePicture(p, size, bands); }, error);
}
