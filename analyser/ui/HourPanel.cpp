// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourPanel.h"
#include "ChartStore.h"

#include "AnalyserCharts.h"
#include "ChartWidgets.h"
#include "Inspect.h"
#include "Numbers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <qcustomplot.h>

#include <algorithm>

namespace analyser {

namespace {

// Height of the strip under the hour chart; Arrange leaves a 2-pixel gap between the chart and the
// strip.
constexpr int kStripHeight = 20;
const QColor kLightYellow(255, 255, 196);
// The chart's background while an hour loads.
const QColor kLoadingBackground(192, 192, 192); // silver
const QColor kTrackGrey(221, 221, 221);
const QColor kTrackGreen(0, 128, 0);

// The strip under the hour chart: painted and clicked through the panel.
class THourTrack : public QWidget {
public:
    // Mouse tracking makes the strip report the time under the mouse even with no button held.
    explicit THourTrack(THourPanel* owner) : QWidget(owner), owner_(owner) {
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override { owner_->PaintStrip(); }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->StripMouseMove(int(e->position().x())); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        owner_->StripMouseUp(int(e->position().x()));
    }

private:
    THourPanel* owner_;
};

} // namespace

// The chart, the yellow frame band behind it, and the strip below all share the chart's x range.
// Scale converts between that range and pixels for the strip and for clicks.
THourPanel::THourPanel(const TAnalysisDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    caption_ = new TVerticalCaption(QStringLiteral("1 HOUR"), this);
    chart_ = new QCustomPlot(this);
    chart_->setAccessibleName(QStringLiteral("Hour chart"));
    SetupChart(chart_);
    // PaintStrip draws its lines at this ticker's step only when the ticker is a
    // QCPAxisTickerFixed; otherwise it uses a step of 100.
    chart_->xAxis->setTicker(QSharedPointer<TFixedTicker>::create(300));
    // 360000 points at every repaint: merged per pixel column, taken as sorted, plain pen.
    chart_->setPlottingHint(QCP::phFastPolylines, true);
    chart_->setNotAntialiasedElements(QCP::aeAll);
    graph_ = chart_->addGraph();
    // A pen width of 0 gives a cosmetic line one pixel wide.
    graph_->setPen(QPen(Qt::black, 0));
    graph_->setAdaptiveSampling(true);
    // The document's samples drawn in place; the detail chart draws the same container.
    points_ = QSharedPointer<TBorrowedPoints>::create();
    graph_->setData(points_);

    // On the grid layer the band lies under the graph. Its y corners are ratios of the axis rect,
    // 0 and 1, so it fills the chart's full height whatever the value range; its x corners are set
    // by SetFrame.
    frameBand_ = new QCPItemRect(chart_);
    frameBand_->setLayer(QStringLiteral("grid"));
    frameBand_->setPen(Qt::NoPen);
    frameBand_->setBrush(kLightYellow);
    frameBand_->setSelectable(false);
    frameBand_->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    frameBand_->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);

    // After a replot that follows the end of loading, the background goes back to white and one
    // more replot shows it. The colour test stops this from looping. The time label is also kept
    // as wide as the left margin, and the strip is repainted to match the new axis.
    connect(chart_, &QCustomPlot::afterReplot, this, [this] {
        const bool busy = loading && loading();
        if (!busy && chart_->axisRect()->backgroundBrush().color() != Qt::white) {
            chart_->axisRect()->setBackground(Qt::white);
            chart_->replot(QCustomPlot::rpQueuedReplot);
        }
        time_->resize(std::max(0, chart_->axisRect()->left() - 4), time_->height());
        strip_->update();
    });
    connect(chart_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { ChartMousePress(e); });
    connect(chart_, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* e) { ShowTimeAt(int(e->position().x())); });

    strip_ = new THourTrack(this);
    time_ = new QLabel(this);
    time_->setAlignment(Qt::AlignCenter);

    inspect_ = new QToolButton(this);
    inspect_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    inspect_->setToolTip(QStringLiteral("Inspect"));
    inspect_->setAccessibleName(QStringLiteral("Inspect hour chart"));

    // With the range -5 to 5 and a step of 2.5, the value axis shows five labels; Arrange widens
    // the step when the chart is too low for them.
    chart_->yAxis->setTicker(QSharedPointer<TFixedTicker>::create(2.5));
    chart_->yAxis->setRange(-5, 5);

    // Samples that come or go change what the strip shows of the frame.
    connect(&doc_, &TAnalysisDocument::hourChanged, this, [this] {
        // The points are rebound only when the document holds a different series object, not on
        // every change.
        if (points_->Series() != doc_.Series().get()) points_->Borrow(doc_.Series());
        strip_->update();
    });
    connect(inspect_, &QToolButton::clicked, this, [this] { InspectHour(); });
}

void THourPanel::SetSpan(double minimum, double maximum) {
    chart_->xAxis->setRange(minimum, maximum);
}

// The grey background shows from the next replot until the first replot after loading() reports
// false.
void THourPanel::ShowLoading() {
    chart_->axisRect()->setBackground(kLoadingBackground);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

// Stores the frame for PaintStrip and moves the band's x corners to the frame's start and end.
void THourPanel::SetFrame(double start, double end) {
    frameStart_ = start;
    frameEnd_ = end;
    strip_->update();
    frameBand_->topLeft->setCoords(start, 0);
    frameBand_->bottomRight->setCoords(end, 1);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

// Worked example of the tick-step choice, with a line height of 14 and margins adding up to 40:
// the reserve is max(40, 42) = 42. A 200-pixel chart gives room = 158, and 790 ≥ 336, so the step
// is 2.5. An 80-pixel chart gives room = 38: 190 < 336, but 190 ≥ 168, so the step is 5. A
// 60-pixel chart gives room = 18, so the step is 10, which leaves 0 alone.
void THourPanel::Arrange() {
    const int hourH = height();
    const int chartW = width() - kCaptionWidth - 4;
    caption_->setGeometry(0, 0, kCaptionWidth, hourH - kStripHeight - 2);
    chart_->setGeometry(kCaptionWidth, 0, chartW, hourH - kStripHeight - 2);
    strip_->setGeometry(kCaptionWidth, hourH - kStripHeight - 2, chartW, kStripHeight);
    time_->setGeometry(kCaptionWidth + 2, hourH - kStripHeight,
                       std::max(0, chart_->axisRect()->left() - 4), kStripHeight - 4);
    time_->raise();
    inspect_->setGeometry(kCaptionWidth + 2, chart_->height() - 22, 20, 20);
    inspect_->raise();
    FitValueAxisTitle(chart_);
    // A chart squeezed by a low window keeps its value labels more than a line apart: -5, 0 and
    // 5, or 0 alone, rather than five labels on top of each other.
    const QMargins m = chart_->axisRect()->margins();
    const int line = QFontMetrics(chart_->yAxis->tickLabelFont()).height();
    const int room = chart_->height() - std::max(m.top() + m.bottom(), 3 * line);
    const auto apart = [&](int labels) { return room * 5 >= (labels - 1) * 6 * line; };
    const double step = apart(5) ? 2.5 : apart(3) ? 5 : 10;
    // The step changes only on a QCPAxisTickerFixed, and the chart replots only when the step
    // actually differs.
    if (auto ticker = chart_->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
        ticker && ticker->tickStep() != step) {
        ticker->setTickStep(step);
        chart_->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Returns pixels per x unit. For example, an axis rect 600 pixels wide over 0 to 3600 gives a
// scale of 1/6. The result is false for an empty range or a zero-width rect, so callers never
// divide by zero.
bool THourPanel::Scale(double& left, double& scale, double& minimum, double& maximum) const {
    const QRect ar = chart_->axisRect()->rect();
    left = ar.left();
    const double right = ar.left() + ar.width();
    minimum = chart_->xAxis->range().lower;
    maximum = chart_->xAxis->range().upper;
    if (maximum == minimum) return false;
    scale = (right - left) / (maximum - minimum);
    return scale != 0;
}

void THourPanel::PaintStrip() {
    QPainter p(strip_);
    const int h = strip_->height();
    p.fillRect(strip_->rect(), Qt::white);
    double left = 0, scale = 0, minimum = 0, maximum = 0;
    if (!Scale(left, scale, minimum, maximum)) return;
    auto px = [&](double t) { return int(RoundHalfEven((t - minimum) * scale + left)); };
    // The whole visible range is grey before the tick lines and the frame are drawn over it.
    p.fillRect(QRect(px(minimum), 0, px(maximum) - px(minimum), h), kTrackGrey);
    double step = chart_->xAxis->ticker().dynamicCast<QCPAxisTickerFixed>()
                      ? chart_->xAxis->ticker().dynamicCast<QCPAxisTickerFixed>()->tickStep()
                      : 0;
    if (step <= 0) step = 100;
    p.setPen(Qt::black);
    // One line at each step from the range's minimum up to its maximum; 0 to 3600 with a step of
    // 300 gives 13 lines.
    for (int k = 0;; ++k) {
        const double t = minimum + k * step;
        if (t > maximum) break;
        p.drawLine(px(t), 0, px(t), h);
    }
    // The frame is clamped to the visible range and drawn at least one pixel wide, so it shows
    // even when it is very short.
    if (doc_.HasSamples()) {
        const int x1 = px(std::max(frameStart_, minimum));
        const int x2 = px(std::min(frameEnd_, maximum));
        p.fillRect(QRect(x1, 0, std::max(1, x2 - x1), h), kTrackGreen);
    }
}

void THourPanel::StripMouseMove(int x) {
    ShowTimeAt(x);
}

void THourPanel::ShowTimeAt(int x) {
    double left = 0, scale = 0, minimum = 0, maximum = 0;
    if (!doc_.HasSamples() || !Scale(left, scale, minimum, maximum)) return;
    // Inverts Scale's mapping and clamps the result to the visible range, so a pointer over the
    // margins shows the nearest end.
    const double t = std::clamp((x - left) / scale + minimum, minimum, maximum);
    time_->setText(Format("%.2f", t));
}

void THourPanel::StripMouseUp(int x) {
    double left = 0, scale = 0, minimum = 0, maximum = 0;
    if (!doc_.HasSamples() || !Scale(left, scale, minimum, maximum)) return;
    // The time is taken through RoundHalfEven and not clamped, unlike ShowTimeAt.
    emit timeClicked(double(RoundHalfEven((x - left) / scale + minimum)));
}

// Only left presses inside the axis rect count, and only those farther than kLineHitPixels from
// the graph line; presses on the line itself are left alone here.
void THourPanel::ChartMousePress(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !doc_.HasSamples()) return;
    const QPointF pos = e->position();
    if (!chart_->axisRect()->rect().contains(pos.toPoint())) return;
    const double d = graph_->selectTest(pos, false);
    if (d >= 0 && d <= kLineHitPixels) return; // on the line itself
    emit timeClicked(chart_->xAxis->pixelToCoord(pos.x()));
}

void THourPanel::InspectHour() {
    if (!doc_.HasSamples()) return;
    // The inspect window gets the hour's file and the chart's current time and value ranges.
    ShowInspectWindow(window(), [&](TfrmInspect& w) {
        const QCPRange t = chart_->xAxis->range(), v = chart_->yAxis->range();
        w.LoadFromChart(doc_.Hour().file, chart_, 0, true, nullptr, t.lower, t.upper, false,
                        v.lower, v.upper);
    });
}

} // namespace analyser
