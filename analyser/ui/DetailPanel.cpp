// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailPanel.h"

#include "AnalyserCharts.h"
#include "ChartWidgets.h"
#include "Dialogs.h"
#include "FFTs.h"
#include "FrameStrip.h"
#include "FrmFilter.h"
#include "Inspect.h"
#include "Numbers.h"
#include "SignalOps.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

// A press within this many pixels either side of the cursor line's pixel column grabs the line for
// dragging instead of placing the cursor anew. For example, with the line at pixel 200, presses
// from 196 to 204 grab it.
constexpr double kCursorGrabPixels = 4.0;

// The samples the detail chart shows: those within its time axis range, both ends included. The
// loader adds up the sample period, so a point meant to lie on a frame edge may miss it by a
// rounding error; such a point still belongs to the frame.
TSampleSpan VisibleSpan(const TAnalysisDocument& doc, const QCPRange& range) {
    constexpr double kEdgeTolerance = 1e-6; // seconds, far below any sample period
    return doc.SamplesWithin(range.lower - kEdgeTolerance, range.upper + kEdgeTolerance);
}

// The waveform labels of the document's marks drawn over the detail chart after its series,
// while shown says so, and its drafts always.
class TWaveLabelLayer : public QCPLayerable {
public:
    // The layer holds references, not copies. Draw reads the panel's labels flag and the document
    // each time, so flipping the flag needs only a replot, and both must outlive the layer. It
    // sits on the "axes" layer, which QCustomPlot draws after the "main" layer that holds the
    // graphs.
    TWaveLabelLayer(const TAnalysisDocument& doc, const bool& shown, QCustomPlot* plot)
        : QCPLayerable(plot, QStringLiteral("axes")), doc_(doc), shown_(shown) {}

protected:
    // Text, lines and boxes drawn here are antialiased as QCP::aeOther items.
    void applyDefaultAntialiasingHint(QCPPainter* p) const override {
        applyAntialiasingHint(p, true, QCP::aeOther);
    }
    // Drawing is clipped to the axis rect, so a label near an edge is cut at the plot area and
    // never spills over the axes or tick labels.
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter* p) override {
        // Drafts under review are shown whether the marks' labels are or not.
        DrawDrafts(p, mParentPlot->xAxis, mParentPlot->yAxis);
        // Drafts are painted first, so where a draft's box and an accepted mark's label overlap,
        // the mark's label lies on top.
        if (!shown_ || doc_.Grid().IsEmpty()) return;
        QCPAxis* xa = mParentPlot->xAxis;
        QCPAxis* ya = mParentPlot->yAxis;
        const QCPRange xr = xa->range(), yr = ya->range();
        QFont f(QStringLiteral("Arial"), 10);
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::red);
        const QFontMetrics fm(f);
        // Each row gives a waveform code from gcWave, a start in seconds from gcStart and a value
        // in millivolts from gcMilliVolts, which becomes volts below. An unparsable code becomes
        // -1 and is skipped. An unparsable start or value becomes 0 and is then drawn only if 0
        // lies within the axis range.
        for (const TGridRow& r : doc_.Rows()) {
            int64_t code = 0;
            if (!ParseInt(r[gcWave], code)) code = -1;
            double t = 0, mv = 0;
            if (!ParseLocaleFloat(r[gcStart], t)) t = 0;
            if (!ParseLocaleFloat(r[gcMilliVolts], mv)) mv = 0;
            const double v = mv / 1000;
            // A label is drawn only when its point lies inside both axis ranges, ends included,
            // and its code is positive. For example, 250 mV gives 0.25 V, which shows on a y range
            // of -0.5 to 0.5 but not on 0.3 to 1.
            if (code <= 0 || t < xr.lower || t > xr.upper || v < yr.lower || v > yr.upper) continue;
            const QString text = doc_.LabelName(int(code));
            // The text is centred on the mark's time. It is placed 4 pixels below the value's
            // pixel, since screen y grows downward.
            const double x = xa->coordToPixel(t) - fm.horizontalAdvance(text) / 2.0;
            const double y = ya->coordToPixel(v) + 4;
            // The extra pixel of width keeps fractional pixel positions from clipping the last
            // glyph.
            p->drawText(QRectF(x, y, fm.horizontalAdvance(text) + 1, fm.height()),
                        Qt::AlignLeft | Qt::AlignTop, text);
        }
    }

    // A draft's label says it is one, also in grey: not bold but slanted, a question mark and its
    // confidence, in a box, over a dashed line at its start.
    void DrawDrafts(QCPPainter* p, QCPAxis* xa, QCPAxis* ya) {
        const QCPRange xr = xa->range(), yr = ya->range();
        QFont f(QStringLiteral("Arial"), 9);
        f.setItalic(true);
        p->setFont(f);
        const QFontMetrics fm(f);
        const QColor draft(170, 70, 0);
        const QRect area = mParentPlot->axisRect()->rect();
        // Unlike an accepted mark, a draft's value is clamped into the y range, so a draft whose
        // level is off the chart is still labelled at the top or bottom edge. Only its start must
        // fall within the x range.
        for (const TDraftMark& d : doc_.Drafts()) {
            int64_t code = 0;
            if (!ParseInt(d.row[gcWave], code)) code = -1;
            double mv = 0;
            if (!ParseLocaleFloat(d.row[gcMilliVolts], mv)) mv = 0;
            const double t = d.Start();
            const double v = std::clamp(mv / 1000, yr.lower, yr.upper);
            if (code <= 0 || t < xr.lower || t > xr.upper) continue;
            // The end mark code gets its own label text, because it is not one of the waveforms
            // LabelName names.
            const QString label = code == kEndMarkCode ? EndMarkLabel() : doc_.LabelName(int(code));
            // For example, label "np" with confidence 0.623 gives "np? 62%". The confidence is
            // rounded to the nearest whole percent.
            const QString text =
                QStringLiteral("%1? %2%").arg(label).arg(int(std::lround(d.confidence * 100)));
            const double px = xa->coordToPixel(t);
            p->setPen(QPen(draft, 1, Qt::DashLine));
            p->drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
            // The box is 6 pixels wider than the text, 3 on each side. It is centred on the dashed
            // line and sits 4 pixels below the value's pixel. Its outline uses the dashed pen set
            // for the line.
            const double w = fm.horizontalAdvance(text) + 6;
            const QRectF box(px - w / 2, ya->coordToPixel(v) + 4, w, fm.height() + 2);
            // The translucent white fill keeps the text readable over the trace. The brush is
            // reset afterwards so the next draft's line is not filled.
            p->setBrush(QColor(255, 255, 255, 200));
            p->drawRect(box);
            p->setBrush(Qt::NoBrush);
            p->setPen(draft);
            p->drawText(box, Qt::AlignCenter, text);
        }
    }

private:
    const TAnalysisDocument& doc_;
    const bool& shown_;
};

} // namespace

TDetailPanel::TDetailPanel(TAnalysisDocument& doc, QSharedPointer<QCPGraphDataContainer> samples,
                           QWidget* parent)
    : QWidget(parent), doc_(doc) {
    caption_ = new TVerticalCaption(QStringLiteral("DETAIL"), this);
    chart_ = new QCustomPlot(this);
    chart_->setAccessibleName(QStringLiteral("Detail chart"));
    SetupChart(chart_);
    // Time-axis ticks come from TSecondsTicker.
    chart_->xAxis->setTicker(QSharedPointer<TSecondsTicker>::create());
    // raw_ is graph 0 and processed_ graph 1. bnInspectDetailsClick picks chart_->graph(0 or 1) by
    // that order, so adding a graph before these would break it.
    raw_ = chart_->addGraph();
    raw_->setName(QStringLiteral("Details"));
    raw_->setPen(QPen(QColor(0, 0, 160), 0));
    // The series shares the container it is given. Samples later written into that container show
    // at the next replot without another setData.
    raw_->setData(samples);
    processed_ = chart_->addGraph();
    processed_->setName(QStringLiteral("Smoothed"));
    processed_->setPen(QPen(Qt::red, 0));

    // A straight line through (x, 0) and (x, 1) is an endless vertical line at x, so only x ever
    // matters. It stays hidden until SetCursorActive(true).
    cursor_ = new QCPItemStraightLine(chart_);
    cursor_->setPen(QPen(Qt::red, 1));
    cursor_->setSelectable(false);
    cursor_->point1->setCoords(0, 0);
    cursor_->point2->setCoords(0, 1);
    cursor_->setVisible(false);

    inspect_ = new QToolButton(this);
    inspect_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    inspect_->setToolTip(QStringLiteral("Inspect"));
    inspect_->setAccessibleName(QStringLiteral("Inspect detail chart"));

    // Parented to the chart, which owns it. It reads labelsShown_ by reference, so SetLabelsShown
    // needs no call on the layer.
    new TWaveLabelLayer(doc_, labelsShown_, chart_);

    connect(&doc_, &TAnalysisDocument::processedChanged, this, [this] { ShowProcessed(); });
    // Rows, drafts and label names only repaint through RedrawLabels, which does nothing while
    // labels are hidden. A change of drafts with labels hidden therefore shows at the next replot
    // from elsewhere.
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { RedrawLabels(); });
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { RedrawLabels(); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, this, [this] { RedrawLabels(); });
    connect(&doc_, &TAnalysisDocument::hourChanged, this,
            [this] { chart_->replot(QCustomPlot::rpQueuedReplot); });
    connect(chart_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { ChartMousePress(e); });
    connect(chart_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { ChartMouseMove(e); });
    // Any release ends a drag. ChartMouseMove also ends one if the button was let go outside the
    // chart.
    connect(chart_, &QCustomPlot::mouseRelease, this, [this] { draggingCursor_ = false; });
    connect(inspect_, &QToolButton::clicked, this, [this] { bnInspectDetailsClick(); });

    // Made last, so that its buttons follow the chart's in the order of the focus.
    strip_ = new TFrameStrip(this);
    connect(strip_, &TFrameStrip::moveClicked, this, &TDetailPanel::bnFrameMoveClick);
    connect(strip_, &TFrameStrip::shorterClicked, this, &TDetailPanel::bnPrevFrameLenClick);
    connect(strip_, &TFrameStrip::longerClicked, this, &TDetailPanel::bnNextFrameLenClick);
    // The strip is given the initial length and hints here, because SetFrameLength is not called
    // until the user changes the length.
    strip_->ShowFrameLength(frameLength_);
    strip_->UpdateMoveHints(frameLength_);
}

void TDetailPanel::ShowProcessed() {
    // The processed series takes the processed values at the raw samples' times.
    const TProcessedStretch& p = doc_.Processed();
    // p.first is the index of the stretch's first raw sample. For example, first 1000 with three
    // values gives keys raw.key(1000), raw.key(1001) and raw.key(1002).
    const int n = int(p.Count());
    QVector<double> keys(n), vals(n);
    const TSeriesView& raw = doc_.Samples();
    for (int i = 0; i < n; ++i) {
        keys[i] = raw.key(p.first + i);
        vals[i] = p.values[std::size_t(i)];
    }
    // The keys follow sample order, so the data is passed as already sorted.
    processed_->setData(keys, vals, true);
}

void TDetailPanel::SetView(TDetailMode mode, TProcessing kind) {
    mode_ = mode;
    processing_ = kind;
    // Only one series is ever visible. The processed data stays in its graph when hidden, and
    // viewChanged is emitted on every call, even when nothing changed.
    raw_->setVisible(mode == TDetailMode::Raw);
    processed_->setVisible(mode == TDetailMode::Processed);
    chart_->replot(QCustomPlot::rpQueuedReplot);
    emit viewChanged();
}

void TDetailPanel::SetLabelsShown(bool shown) {
    labelsShown_ = shown;
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::RedrawLabels() {
    // Drafts are drawn whatever the flag says, yet this repaint depends on it.
    if (labelsShown_) chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::Arrange(int stripHeight) {
    strip_->setGeometry(0, 0, width(), stripHeight);
    // The chart leaves 4 pixels free at the right and 2 below it. The strip takes the top
    // stripHeight pixels across the whole width.
    const int chartW = width() - kCaptionWidth - 4;
    const int h = height() - stripHeight - 2;
    caption_->setGeometry(0, stripHeight, kCaptionWidth, h);
    chart_->setGeometry(kCaptionWidth, stripHeight, chartW, h);
    FitValueAxisTitle(chart_);
    // A 20×20 button sits in the chart's bottom-left corner, 2 pixels in from the caption and 2
    // above the bottom. raise keeps it above the chart it overlaps.
    inspect_->setGeometry(kCaptionWidth + 2, stripHeight + h - 22, 20, 20);
    inspect_->raise();
    strip_->Arrange();
}

// --- Frame ---------------------------------------------------------------------------------------

void TDetailPanel::SetSpan(double minimum, double maximum) {
    // Only stored; the frame on show is not re-clamped until the next SetFrame.
    hourMin_ = minimum;
    hourMax_ = maximum;
}

void TDetailPanel::SetFrame(double length, double start) {
    // ClampFrame keeps the frame within hourMin_..hourMax_. The clamped start and end, not the
    // ones asked for, are stored, shown on the axis and strip, and announced.
    const TFrameSpan s = ClampFrame(length, start, hourMin_, hourMax_);
    frameStart_ = s.start;
    frameEnd_ = s.end;
    chart_->xAxis->setRange(s.start, s.end);
    // The cursor keeps its time; outside the frame it is simply not seen.
    chart_->replot(QCustomPlot::rpQueuedReplot);
    strip_->ShowFrameStart(s.start);
    emit frameChanged(s.start, s.end);
}

void TDetailPanel::ShowFrameAt(double start) {
    // Any frame move returns to the raw view, dropping a smoothed or filtered series whose stretch
    // was computed for the old frame.
    SetView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, start);
}

void TDetailPanel::MoveFrameByFraction(double f) {
    // For example, frame 100..110 s and f = 0.5 give a new start of 105 s. Negative f moves back.
    ShowFrameAt(frameStart_ + (frameEnd_ - frameStart_) * f);
}

void TDetailPanel::MoveFrameBySeconds(double s) {
    ShowFrameAt(frameStart_ + s);
}

void TDetailPanel::bnFrameMoveClick(QPushButton* button, bool shift) {
    // A button without a "Tag" property reads as 0 and moves nothing. A true "Seconds" property
    // makes Tag a count of seconds.
    const int tag = button->property("Tag").toInt();
    const double factor = shift ? 10.0 : 1.0;
    // For example, Tag 5 on a fraction button moves half a frame, or five frames with Shift. Tag
    // -1 on a seconds button moves back 1 s, or 10 s with Shift.
    if (button->property("Seconds").toBool())
        MoveFrameBySeconds(tag * factor);
    else
        MoveFrameByFraction(tag / 10.0 * factor);
}

void TDetailPanel::SetFrameLength(int length) {
    frameLength_ = length;
    strip_->ShowFrameLength(frameLength_);
    // The frame is shown again from its current start, so the new length takes effect at once,
    // also in raw view.
    ShowFrameAt(frameStart_);
    strip_->UpdateMoveHints(frameLength_);
}

void TDetailPanel::bnNextFrameLenClick() {
    SetFrameLength(NextFrameLength(frameLength_));
}

void TDetailPanel::bnPrevFrameLenClick() {
    SetFrameLength(PrevFrameLength(frameLength_));
}

// --- Cursor --------------------------------------------------------------------------------------

void TDetailPanel::SetCursorActive(bool on) {
    // cursorActiveChanged goes out before the line is shown or hidden. On activation,
    // MoveCursor(0) brings the cursor into the frame with its sample's value. CursorChange then
    // announces it even when SetCursorPos returned early because nothing moved.
    cursorActive_ = on;
    emit cursorActiveChanged(on);
    cursor_->setVisible(on);
    chart_->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    chart_->replot(QCustomPlot::rpQueuedReplot);
    if (on) {
        MoveCursor(0);
        CursorChange();
    }
}

void TDetailPanel::SetCursorPos(double x, double y) {
    // This exact-equality return ends the chain SetCursorPos → CursorChange → MoveCursor(0) →
    // SetCursorPos once x lies in the frame and y equals its sample's value. Until then,
    // cursorChanged and cursorMovedTo can each be emitted twice for one placement.
    if (x == cursorX_ && y == cursorY_) return;
    cursorX_ = x;
    cursorY_ = y;
    cursor_->point1->setCoords(x, 0);
    cursor_->point2->setCoords(x, 1);
    chart_->replot(QCustomPlot::rpQueuedReplot);
    CursorChange();
}

void TDetailPanel::CursorChange() {
    const int64_t i = doc_.NearestSample(cursorX_);
    // Without a nearest sample (negative index), the stored y is reported instead.
    emit cursorChanged(cursorX_, i >= 0 ? doc_.SampleValue(i) : cursorY_);
    // Re-clamps into the frame and re-snaps y, which is how a cursor left outside a moved frame is
    // brought back on the next change.
    MoveCursor(0);
}

void TDetailPanel::MoveCursor(double dx) {
    const QCPRange r = chart_->xAxis->range();
    // For example, with frame 100..110 s, cursor 109.995 and dx 0.01, the sum 110.005 is clamped
    // to 110. x is not snapped to a sample time; only y takes the nearest sample's value.
    // cursorMovedTo is emitted even if SetCursorPos found nothing changed.
    const double x = std::clamp(cursorX_ + dx, r.lower, r.upper);
    const int64_t i = doc_.NearestSample(x);
    SetCursorPos(x, i >= 0 ? doc_.SampleValue(i) : cursorY_);
    emit cursorMovedTo(x);
}

void TDetailPanel::bnCursorMoveClick(int direction) {
    if (!cursorActive_ || !doc_.HasSamples()) return;
    // Each step is cursorStep_ seconds (0.01 as initialised) times the direction.
    MoveCursor(direction * cursorStep_);
}

void TDetailPanel::chDetailsClickBackground(double x) {
    const int64_t i = doc_.NearestSample(x);
    // The clicked time is kept as it is, unsnapped. A click when no sample is found does nothing.
    if (i < 0) return;
    SetCursorPos(x, doc_.SampleValue(i));
}

void TDetailPanel::ChartMousePress(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPointF pos = e->position();
    // Only left presses inside the axis rect count; presses on the axes and the margins are
    // ignored.
    if (!chart_->axisRect()->rect().contains(pos.toPoint())) return;
    const double cursorPx = chart_->xAxis->coordToPixel(cursorX_);
    // The grab test comes before the line hit, so a cursor lying on the trace is dragged rather
    // than ignored.
    if (cursorActive_ && std::abs(pos.x() - cursorPx) <= kCursorGrabPixels) {
        draggingCursor_ = true;
        return;
    }
    // selectTest gives a negative distance when the press is not near the shown series. A press
    // within kLineHitPixels of the trace leaves the cursor where it is.
    const double d = ShownGraph()->selectTest(pos, false);
    if (d >= 0 && d <= kLineHitPixels) return; // on the line itself
    chDetailsClickBackground(chart_->xAxis->pixelToCoord(pos.x()));
}

void TDetailPanel::ChartMouseMove(QMouseEvent* e) {
    if (!draggingCursor_) return;
    // The button was released without a release reaching the chart, for example outside it, so the
    // drag ends here.
    if (!(e->buttons() & Qt::LeftButton)) {
        draggingCursor_ = false;
        return;
    }
    // A dragged cursor snaps to the samples.
    const int64_t i = doc_.NearestSample(chart_->xAxis->pixelToCoord(e->position().x()));
    // Unlike a click, a drag sets both time and value from the sample, so the cursor moves only in
    // whole samples.
    if (i >= 0) SetCursorPos(doc_.SampleTime(i), doc_.SampleValue(i));
}

// --- Vertical scale ------------------------------------------------------------------------------

void TDetailPanel::SetVerticalScale(double offset, double halfRange, double increment) {
    chart_->yAxis->setTicker(QSharedPointer<TFixedTicker>::create(increment));
    // For example, offset 0 and halfRange 0.5 give -0.5..0.5 V, ticked every increment volts.
    chart_->yAxis->setRange(offset - halfRange, offset + halfRange);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

// --- Smooth, Filter and Spectrum -----------------------------------------------------------------

namespace {
// A checkable menu item flips its own check before it reports the click; the checks always end
// up showing the view, also when the transform refuses the frame.
struct TViewAnnouncer {
    TDetailPanel* panel;
    // Being a destructor, it emits viewChanged on every return path of the handler, including the
    // early ones, after any SetView in it.
    ~TViewAnnouncer() { emit panel->viewChanged(); }
};
} // namespace

void TDetailPanel::miSmoothClick() {
    TViewAnnouncer announce{this};
    // A second click on the processing already on show goes back to raw.
    if (mode_ == TDetailMode::Processed && processing_ == TProcessing::Smooth) {
        SetView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!doc_.HasSamples()) return; // no hour loaded: nothing to process
    const TSampleSpan v = VisibleSpan(doc_, chart_->xAxis->range());
    // n only feeds the status text; a negative count from an empty span shows as 0.
    const int n = int(std::max<int64_t>(v.Count(), 0));
    doc_.Smooth(v);
    SetView(TDetailMode::Processed, TProcessing::Smooth);
    emit status(Format("Smoothed: %d points", n));
}

void TDetailPanel::miFilterClick() {
    TViewAnnouncer announce{this};
    if (mode_ == TDetailMode::Processed && processing_ == TProcessing::Filter) {
        SetView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!doc_.HasSamples()) return; // no hour loaded: nothing to process
    TFilterParams params;
    // A cancelled dialog leaves the view as it was; the announcer still re-syncs the menu checks.
    if (!ExecuteFilterDialog(window(), params)) return;
    const TSampleSpan v = VisibleSpan(doc_, chart_->xAxis->range());
    const int n = int(std::max<int64_t>(v.Count(), 0));
    doc_.Filter(v, params);
    SetView(TDetailMode::Processed, TProcessing::Filter);
    emit status(Format("Filtered: %d points", n));
}

void TDetailPanel::miSpectrumClick() {
    // Shift is read as the item is triggered, whether by click or key.
    ShowSpectrum(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

void TDetailPanel::ShowSpectrum(bool askAverageLength) {
    int length = kDefaultMovingAverage;
    if (askAverageLength) {
        QString text = QStringLiteral("5");
        if (!Dialogs().inputText(QStringLiteral("Show spectrum"),
                                 QStringLiteral("Enter length of moving average (min=1)"), text))
            return;
        length = MovingAverageLength(text);
    }
    // The stretch shown, raw or processed: its times (at most as many as one transform takes)
    // and the values of the part the spectrum uses.
    TSampleSpan v = VisibleSpan(doc_, chart_->xAxis->range());
    const TProcessedStretch& processed = doc_.Processed();
    const bool fromProcessed = processed_->visible();
    // The span is narrowed to what the processed stretch covers. For example, visible 1000..1999
    // with a stretch starting at 1200 holding 500 values gives 1200..1699.
    if (fromProcessed) {
        v.first = std::max(v.first, processed.first);
        v.last = std::min(v.last, processed.first + processed.Count() - 1);
    }
    if (v.Count() <= 0) return; // nothing shown, nothing to analyse
    const TSeriesView& raw = doc_.Samples();
    // At most cMaxSignalPoints times are taken from the span's start; any further samples are left
    // out.
    std::vector<double> times(std::size_t(std::min<int64_t>(v.Count(), cMaxSignalPoints)));
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = raw.key(v.first + int64_t(i));
    // Its result is used as the number of leading values taken, from the processed stretch or from
    // the raw samples alike.
    const int64_t used = SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1);
    TPlotVector values;
    if (fromProcessed) {
        // The offset v.first - processed.first is never negative, because v.first was raised to
        // processed.first above.
        const auto from = processed.values.begin() + (v.first - processed.first);
        values.assign(from, from + used);
    } else {
        values = doc_.SampleValues({v.first, v.first + used - 1});
    }
    const int n = int(values.size());

    TSpectrum spectrum;
    // A refusal from RelativeSpectrum is reported with the number of values, and no window opens.
    if (!RelativeSpectrum(values, doc_.Hour().sampleRate, length, spectrum)) {
        emit status(Format("Spectrum: too few points (%d)", n));
        return;
    }

    const QFileInfo fi(doc_.Hour().file);
    // For example, "h01.dat" with times 120.4 to 130.6 s gives "h01_120_131_FFT.dat": the
    // extension is stripped and put back after the rounded first and last times of the stretch
    // used.
    const QString ext = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString title = doc_.Hour().file.left(doc_.Hour().file.size() - ext.size()) +
                          Format("_%.0f_%.0f_FFT%s", times.front(), times[std::size_t(n) - 1], ext);
    const int m = int(spectrum.freq.size());
    ShowInspectWindow(window(), [&](TfrmInspect& w) {
        // The x range runs from 0 to the last bin's frequency. For example, 257 bins 0.5 Hz apart
        // give 0..128 Hz.
        w.LoadFromVectors(title, spectrum.freq, spectrum.amplitude, 0, (m - 1) * spectrum.df, true,
                          0, 1);
    });
}

void TDetailPanel::bnInspectDetailsClick() {
    const int series = processed_->visible() ? 1 : 0;
    // An empty shown series, such as when no hour is loaded, opens no window.
    if (chart_->graph(series)->data()->isEmpty()) return;
    const QFileInfo fi(doc_.Hour().file);
    const QString ext = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString title = doc_.Hour().file.left(doc_.Hour().file.size() - ext.size()) +
                          Format("_%.0f_%.0f%s", frameStart_, frameEnd_, ext);
    QStringList marks;
    const bool withMarks = labelsShown_ && !doc_.Grid().IsEmpty();
    // All grid rows with a positive code are passed, not only those in the frame, each as
    // code=start/volts. A start or value that fails to parse stays 0.
    if (withMarks) {
        for (const TGridRow& r : doc_.Grid().Rows()) {
            int64_t code = 0;
            double start = 0, mv = 0;
            if (!ParseInt(r[gcWave], code) || code <= 0) continue;
            ParseLocaleFloat(r[gcStart], start);
            ParseLocaleFloat(r[gcMilliVolts], mv);
            marks << Format("%d=%f/%f", code, start, mv / 1000);
        }
    }
    ShowInspectWindow(window(), [&](TfrmInspect& w) {
        const QCPRange t = chart_->xAxis->range(), v = chart_->yAxis->range();
        // The window gets the axis ranges as shown, so it opens on the same view.
        w.LoadFromChart(title, chart_, series, true, withMarks ? &marks : nullptr, t.lower, t.upper,
                        false, v.lower, v.upper);
    });
}

} // namespace analyser
