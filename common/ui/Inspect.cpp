// SPDX-License-Identifier: GPL-3.0-or-later
#include "Inspect.h"

#include "BusyCursor.h"
#include "ChartWidgets.h"
#include "Dialogs.h"
#include "EnvelopeGraph.h"
#include "FileReplace.h"
#include "FormPlacement.h"
#include "Numbers.h"
#include "Paths.h"
#include "Waves.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Settings section under which every inspect window restores its placement on construction and
// saves it on destruction, so all of them share one stored place.
const char* const kSection = "frmInspect";
// Above this many visible points the text export asks before writing; at or below it the file is
// written without a question.
constexpr int kExcelRowLimit = 65536;
// Points per group in ReducePointsForCopy; each complete group becomes two points, so 1,000,000
// points shrink to 20,000.
constexpr int kReductionGroup = 100;
// With a chart 800 px wide, more than 16,000 visible points make NeedsCopyReduction true.
constexpr int kPointsPerPixelLimit = 20;

// Status bar text, refreshed after every replot by chartAfterReplot.
QString PointsText(int visible, int total) {
    return Format("Visble=%d, total=%d points", visible, total);
}

} // namespace

// The names of the analysis marks, drawn over the chart every time it is drawn (also into copies).
class TMarkNames : public QCPLayerable {
public:
    // The layer named here must already exist; the constructor of TfrmInspect creates "marks"
    // above "main" first, so the names are drawn over the line.
    TMarkNames(QCustomPlot* plot, const QString& layer) : QCPLayerable(plot, layer) {}

    // Mark texts set by LoadFromChart and cleared by LoadFromVectors; names holds one name per
    // slot, slot 1 at index 0; drawn is rebuilt on every drawing.
    QStringList marks;
    QStringList names;
    QStringList drawn;

protected:
    // Text counts as the aeOther element, so the chart's aeAll setting in setDesignDefaults
    // decides its antialiasing.
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        applyAntialiasingHint(painter, mAntialiased, QCP::aeOther);
    }

    // Cleared before the early return so that drawn lists only this drawing's names, even when the
    // marks were removed since the last one.
    void draw(QCPPainter* painter) override {
        drawn.clear();
        if (marks.isEmpty()) return;
        QCPAxis* xAxis = mParentPlot->xAxis;
        QCPAxis* yAxis = mParentPlot->yAxis;
        QFont font("Arial");
        font.setPointSize(10);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(QPen(Qt::red));
        const QFontMetricsF metrics(font, painter->device());
        for (const QString& mark : marks) {
            const int eq = mark.indexOf('=');
            int64_t slot = -1;
            // A mark without '=' is parsed whole only to be dropped on the next line; an
            // unparsable slot becomes -1.
            if (!ParseInt(eq < 0 ? mark : mark.left(eq), slot)) slot = -1;
            // Slots start at 1: "0=1/1", "x=1/1" and "3" are all skipped.
            if (slot <= 0 || eq < 0) continue;
            // The time lies between '=' and '/', the value after '/', both in the locale's number
            // format; "2=1.5/0.3" puts slot 2 at time 1.5, value 0.3.
            const int slash = mark.indexOf('/', eq + 1);
            if (slash < 0) continue;
            double t = 0, v = 0;
            if (!ParseLocaleFloat(mark.mid(eq + 1, slash - eq - 1), t)) continue;
            if (!ParseLocaleFloat(mark.mid(slash + 1), v)) continue;
            // Marks outside the current view on either axis draw nothing and are left out of
            // drawn.
            if (!xAxis->range().contains(t) || !yAxis->range().contains(v)) continue;
            // A slot beyond the known names draws as the number with '?': slot 5 with two names
            // gives "5?".
            const QString name = slot <= names.size() ? names[int(slot - 1)] : Format("%d?", slot);
            // Centred on the mark's time by half the text width.
            const double x = xAxis->coordToPixel(t) - metrics.horizontalAdvance(name) / 2.0;
            // Pixel y grows downwards, so +4 puts the text just under the point; the baseline then
            // lies one ascent lower.
            const double top = yAxis->coordToPixel(v) + 4;
            painter->drawText(QPointF(x, top + metrics.ascent()), name);
            drawn << name;
        }
    }
};

bool NeedsCopyReduction(bool drawAllPoints, int visiblePoints, int chartWidthPx) {
    // Widened to 64 bits so the product cannot overflow int. At 1000 px, 20,001 visible points
    // need reduction and 20,000 do not; with drawAllPoints false nothing is reduced.
    return drawAllPoints && int64_t(visiblePoints) > int64_t(kPointsPerPixelLimit) * chartWidthPx;
}

TReducedPoints ReducePointsForCopy(const QVector<QCPGraphData>& points, double vMin, double vMax) {
    TReducedPoints r;
    // Integer division drops the tail: 250 points form 2 groups and the last 50 points are not in
    // the result.
    const qsizetype groups = points.size() / kReductionGroup;
    r.keys.reserve(groups * 2);
    r.values.reserve(groups * 2);
    // Ordered first because std::clamp needs lo <= hi; a reversed range (5, -5) clamps the same as
    // (-5, 5).
    const double lo = std::min(vMin, vMax), hi = std::max(vMin, vMax);
    for (qsizetype g = 0; g < groups; ++g) {
        const QCPGraphData* p = points.constData() + g * kReductionGroup;
        // Gaps (NaN) take no part; a group of gaps stays a gap.
        double mn = qQNaN(), mx = qQNaN();
        for (int i = 0; i < kReductionGroup; ++i) {
            const double v = p[i].value;
            if (std::isnan(v)) continue;
            // A value beyond the visible value range is pulled to its edge before taking part in
            // the extremes.
            const double c = std::clamp(v, lo, hi);
            if (std::isnan(mn) || c < mn) mn = c;
            if (std::isnan(mx) || c > mx) mx = c;
        }
        // The minimum goes at the group's first time and the maximum at its last, whichever came
        // first; an all-NaN group yields two NaN values and stays a gap.
        r.keys << p[0].key << p[kReductionGroup - 1].key;
        r.values << mn << mx;
    }
    return r;
}

QString InspectPngFileName(const QString& title) {
    // PathWithoutExtension's result with ".png" appended.
    return PathWithoutExtension(title) + ".png";
}

QString InspectTextFileName(const QString& title, int first, int end) {
    // The range is half-open: first 10 and end 510 append "_10_510.txt" for the points at 10 to
    // 509.
    return PathWithoutExtension(title) + Format("_%d_%d.txt", first, end);
}

QString FirstLine(const QString& text) {
    // Stops at the first CR or LF, so "a\r\nb" gives "a"; text without a line break is returned
    // whole.
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') return text.left(i);
    return text;
}

// ---------------------------------------------------------------------------------------------

TUpDown::TUpDown(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    btnUp = new QToolButton(this);
    btnDown = new QToolButton(this);
    // Horizontal puts left/down before right/up; vertical puts up above down.
    auto* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                 : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (orientation == Qt::Horizontal) {
        btnDown->setArrowType(Qt::LeftArrow);
        btnUp->setArrowType(Qt::RightArrow);
        layout->addWidget(btnDown);
        layout->addWidget(btnUp);
    } else {
        btnUp->setArrowType(Qt::UpArrow);
        btnDown->setArrowType(Qt::DownArrow);
        layout->addWidget(btnUp);
        layout->addWidget(btnDown);
    }
    for (QToolButton* b : {btnUp, btnDown}) {
        // Holding an arrow repeats clicks; without focus a click leaves the keyboard focus where
        // it was; the filter records each click's modifiers.
        b->setAutoRepeat(true);
        b->setFixedSize(18, 18);
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
    }
    // Both arrows go through arrowClicked, which adds the Shift state before Click is emitted.
    connect(btnUp, &QToolButton::clicked, this, [this] { arrowClicked(true); });
    connect(btnDown, &QToolButton::clicked, this, [this] { arrowClicked(false); });
    adjustSize();
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    // Shift is taken from the click itself, so it also holds for clicks sent by test tools.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        pressModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
    return QWidget::eventFilter(watched, event);
}

void TUpDown::arrowClicked(bool up) {
    // Shift counts if it was held at the last press or release, or is held now.
    const bool shift = (pressModifiers_ | QGuiApplication::keyboardModifiers()) & Qt::ShiftModifier;
    emit Click(up, shift);
}

// ---------------------------------------------------------------------------------------------

TfrmInspect::TfrmInspect(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Closing frees the window, which runs the destructor and saves its placement.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Inspect");
    resize(900, 560);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every tool button gets its hint both as tool tip and as accessible description.
    auto button = [&](const QString& text, const QString& name, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(hint);
        b->setAccessibleDescription(hint);
        bar->addWidget(b);
        return b;
    };
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, bar);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        bar->addWidget(l);
    };

    bnCopy = button("Copy to clipboard", "Copy to clipboard",
                    "Copy the chart to the clipboard or save it as a picture");
    // InstantPopup makes the copy button only open this menu; it has no action of its own.
    pmCopy = new QMenu(bnCopy);
    miCopyEMF = pmCopy->addAction("Copy as Enhanced Meta File (EMF)");
    miCopyWMF = pmCopy->addAction("Copy as Windows Meta File (WMF)");
    // Hidden from the menu, yet its handler is connected below like the others.
    miCopyWMF->setVisible(false);
    miCopyBMP = pmCopy->addAction("Copy as BMP");
    miSavePNG = pmCopy->addAction("Save as PNG");
    miCopyEMF->setToolTip("Copy the chart as a vector picture");
    miCopyBMP->setToolTip("Copy the chart as a bitmap");
    miSavePNG->setToolTip("Save the chart as a PNG picture named after the title");
    bnCopy->setMenu(pmCopy);
    bnCopy->setPopupMode(QToolButton::InstantPopup);
    bnSaveTxt = button("Save as .txt file (ASCII)", "Save as .txt file (ASCII)",
                       "Save the visible points as a text file");
    bnClose = button("Close window", "Close window", "Close this window");
    bar->addSeparator();
    label(" X");
    bnXZoomIn = button("Zoom in", "Zoom in time axis", "Zoom in on the time axis");
    bnXZoomOut = button("Zoom out", "Zoom out time axis", "Zoom out on the time axis");
    bnXAuto = button("Auto-scale", "Auto-scale time axis", "Show the whole time range");
    bar->addSeparator();
    label(" Y");
    bnYZoomIn = button("Zoom in", "Zoom in value axis", "Zoom in on the value axis");
    bnYZoomOut = button("Zoom out", "Zoom out value axis", "Zoom out on the value axis");
    bnYAuto = button("Auto-scale", "Auto-scale value axis", "Show the whole value range");

    chInspect = new TEnvelopeChart(this);
    chInspect->setAccessibleName("Chart");
    // seDetails and envelopeGraph_ point to the same graph, created on the chart's own axes.
    envelopeGraph_ = new TEnvelopeGraph(chInspect->xAxis, chInspect->yAxis);
    seDetails = envelopeGraph_;
    seDetails->setName("Details");
    // Must precede TMarkNames, whose constructor looks the layer up by name.
    chInspect->addLayer("marks", chInspect->layer("main"), QCustomPlot::limAbove);
    markNames_ = new TMarkNames(chInspect, "marks");

    // Both scroll controls are children of the chart, laid over it and moved by placeUpDowns on
    // every resize.
    udX = new TUpDown(Qt::Horizontal, chInspect);
    udX->btnDown->setAccessibleName("Scroll time axis left");
    udX->btnUp->setAccessibleName("Scroll time axis right");
    udX->btnDown->setToolTip("Scroll to earlier times (Shift: stop at 0)");
    udX->btnUp->setToolTip("Scroll to later times (Shift: stop at 0)");
    udY = new TUpDown(Qt::Vertical, chInspect);
    udY->btnUp->setAccessibleName("Scroll value axis up");
    udY->btnDown->setAccessibleName("Scroll value axis down");
    udY->btnUp->setToolTip("Scroll to larger values");
    udY->btnDown->setToolTip("Scroll to smaller values");

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    spStatus = new QLabel(status);
    spPoints = new QLabel(status);
    // spStatus stretches over the free width; spPoints stays at the right edge.
    status->addWidget(spStatus, 1);
    status->addPermanentWidget(spPoints);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(chInspect, 1);
    layout->addWidget(status);

    // Needs seDetails to exist, since it sets the graph's pen, line style and sampling.
    setDesignDefaults();

    // Handlers that can throw (copies, saves) run inside RunGuarded, so their exceptions do not
    // leave the slot.
    auto guarded = [](auto f) { return [f] { RunGuarded(f); }; };
    connect(miCopyEMF, &QAction::triggered, this, guarded([this] { miCopyEMFClick(); }));
    connect(miCopyWMF, &QAction::triggered, this, guarded([this] { miCopyWMFClick(); }));
    connect(miCopyBMP, &QAction::triggered, this, guarded([this] { miCopyBMPClick(); }));
    connect(miSavePNG, &QAction::triggered, this, guarded([this] { miSavePNGClick(); }));
    connect(bnSaveTxt, &QToolButton::clicked, this, guarded([this] { bnSaveTxtClick(); }));
    // These handlers throw nothing of their own and are connected directly.
    connect(bnClose, &QToolButton::clicked, this, [this] { bnCloseClick(); });
    connect(bnXZoomIn, &QToolButton::clicked, this, [this] { bnXZoomInClick(); });
    connect(bnXZoomOut, &QToolButton::clicked, this, [this] { bnXZoomOutClick(); });
    connect(bnXAuto, &QToolButton::clicked, this, [this] { bnXAutoClick(); });
    connect(bnYZoomIn, &QToolButton::clicked, this, [this] { bnYZoomInClick(); });
    connect(bnYZoomOut, &QToolButton::clicked, this, [this] { bnYZoomOutClick(); });
    connect(bnYAuto, &QToolButton::clicked, this, [this] { bnYAutoClick(); });
    connect(udX, &TUpDown::Click, this, [this](bool up, bool shift) { udXClick(up, shift); });
    connect(udY, &TUpDown::Click, this, [this](bool up, bool shift) { udYClick(up, shift); });
    connect(chInspect, &QCustomPlot::beforeReplot, this, [this] {
        // About one label per 90 px across and per 45 px upwards, at readable steps.
        chInspect->xAxis->ticker()->setTickCount(std::max(3, chInspect->width() / 90));
        chInspect->yAxis->ticker()->setTickCount(std::max(3, chInspect->height() / 45));
    });
    connect(chInspect, &QCustomPlot::afterReplot, this, [this] { chartAfterReplot(); });
    // The zoom itself is done by the selection rectangle's zoom mode; this only clears the
    // automatic flags.
    connect(chInspect->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect&, QMouseEvent* e) {
                xAuto_ = yAuto_ = false;
                // Dragging the rectangle leftwards undoes the zoom.
                if (e && e->position().x() < panStart_.x()) {
                    bnXAutoClick();
                    bnYAutoClick();
                }
            });
    // Resizes place the scroll controls; right-button events pan the chart.
    chInspect->installEventFilter(this);

    // Loaded once per window; mark slots index into this list.
    labelNames_ = TWaves().LoadSelectedWaveNames();
    markNames_->names = labelNames_;
    // Placement is restored before the window is first shown; placeUpDowns then fits the controls
    // to the chart size, and the replot fills the status and the scroll steps.
    RestoreFormPlacement(this, kSection, pdCentre, pdCentre);
    placeUpDowns();
    chInspect->replot();
}

TfrmInspect::~TfrmInspect() {
    // A destructor must not throw: a failing settings write goes to the general error handling.
    RunGuarded([this] { SaveFormPlacement(this, kSection); });
}

// Default look and behaviour of the chart, before any data is loaded.
void TfrmInspect::setDesignDefaults() {
    QCustomPlot* c = chInspect;
    c->setBackground(Qt::white);
    c->axisRect()->setBackground(Qt::white);
    c->legend->setVisible(false);
    // Crisp one-pixel lines: a smoothed line of a dense hour costs twice the drawing time.
    c->setNotAntialiasedElements(QCP::aeAll);
    c->setNoAntialiasingOnDrag(true);
    const QPen grid(QColor(192, 192, 192), 0, Qt::SolidLine);
    for (QCPAxis* a : {c->xAxis, c->yAxis}) {
        // Each axis gets its own ticker; the tick counts are set before every replot.
        a->setTicker(QSharedPointer<TLabelTicker>::create());
        a->grid()->setPen(grid);
        a->grid()->setZeroLinePen(grid);
        a->setSubTicks(false);
    }
    // The other two axes only frame the back wall.
    for (QCPAxis* a : {c->xAxis2, c->yAxis2}) {
        a->setVisible(true);
        a->setTicks(false);
        a->setTickLabels(false);
    }
    // Room at the outer edges for the scroll controls, so they never hide the axis titles.
    c->xAxis->setPadding(24);
    c->yAxis->setPadding(24);
    // Starting ranges shown until LoadFromChart or LoadFromVectors sets its own.
    c->xAxis->setRange(0, 30);
    c->yAxis->setRange(-5, 5);
    setAxisTitles(false);
    seDetails->setPen(QPen(Qt::black, 0));
    seDetails->setLineStyle(QCPGraph::lsLine);
    // Adaptive sampling keeps each pixel column's extremes, so a dense line looks the same as
    // when every point is drawn, at a fraction of the cost. The graph paints that thinned line
    // straight from its column envelope.
    seDetails->setAdaptiveSampling(true);

    // The chart paints every pixel itself, and one paint buffer is enough: an hour of points is
    // redrawn in a few milliseconds, cheaper than clearing and blending a second full-size buffer
    // at every drawing just to move the zoom rectangle on its own.
    c->setAttribute(Qt::WA_OpaquePaintEvent);
    c->layer("overlay")->setMode(QCPLayer::lmLogical);
    // No built-in dragging or wheel zoom: zoom comes from the rectangle, panning from eventFilter.
    c->setInteractions(QCP::Interactions());
    c->setSelectionRectMode(QCP::srmZoom);
    c->selectionRect()->setPen(QPen(Qt::red));
    c->selectionRect()->setBrush(QBrush(QColor(255, 0, 255), Qt::BDiagPattern));
}

// The title row is inserted above the axis rectangle on the first call only; later calls reuse the
// element.
void TfrmInspect::setTitle(const QString& title) {
    if (!chartTitle_) {
        chInspect->plotLayout()->insertRow(0);
        QFont f("Arial");
        f.setPointSize(10);
        f.setBold(true);
        chartTitle_ = new QCPTextElement(chInspect, title, f);
        chInspect->plotLayout()->addElement(0, 0, chartTitle_);
    }
    chartTitle_->setText(title);
    chartTitle_->setVisible(true);
}

void TfrmInspect::setAxisTitles(bool spectrum) {
    chInspect->yAxis->setLabel(spectrum ? "Magnitude (relative to peak)" : "Output Voltage (V)");
    chInspect->xAxis->setLabel(spectrum ? "Frequency (Hz)" : "Time (sec)");
}

void TfrmInspect::setValueAxis(double vMin, double vMax) {
    // 0 and 0 mean automatic; with no data the axis keeps its range but the flag is still set.
    if (vMin == 0 && vMax == 0) {
        yAuto_ = true;
        if (!seDetails->data()->isEmpty()) seDetails->rescaleValueAxis(false, false);
    } else {
        yAuto_ = false;
        chInspect->yAxis->setRange(vMin, vMax);
    }
}

void TfrmInspect::LoadFromChart(const QString& title, QCustomPlot* chart, int seriesIndex,
                                bool drawAllPoints, const QStringList* marks, double tMin,
                                double tMax, bool spectrum, double vMin, double vMax) {
    setWindowTitle("Inspect: " + title);
    title_ = title;
    // The data is cleared before the checks, so a failed load leaves an empty chart.
    seDetails->data()->clear();
    envelopeGraph_->InvalidateEnvelope();
    if (!chart || seriesIndex < 0 || seriesIndex >= chart->graphCount())
        throw EZorError(Format("Chart series %d does not exist", seriesIndex));
    const QSharedPointer<QCPGraphDataContainer> source = chart->graph(seriesIndex)->data();
    // An empty series returns here: window title and title_ are new, but marks, chart title and
    // ranges keep their old values.
    if (source->isEmpty()) {
        chInspect->replot();
        return;
    }
    markNames_->marks = marks ? *marks : QStringList();
    drawAllPoints_ = drawAllPoints;
    TBusyCursor busy;
    // The source is ordered by time: the points in range form one stretch.
    const auto begin = source->findBegin(tMin, false);
    const auto end = std::max(begin, source->findEnd(tMax, false));
    // The whole series is shared with the source until either side changes it (the points are
    // copied then); a stretch of it is copied now, handed over whole, already in time order.
    if (begin == source->constBegin() && end == source->constEnd())
        *seDetails->data() = *source;
    else
        seDetails->data()->set(QVector<QCPGraphData>(begin, end), true);
    setTitle(title);
    // The time axis shows the requested range even where the data covers less of it.
    chInspect->xAxis->setRange(tMin, tMax);
    xAuto_ = false;
    setAxisTitles(spectrum);
    setValueAxis(vMin, vMax);
    chInspect->replot();
}

void TfrmInspect::LoadFromVectors(const QString& title, const TPlotVector& x, const TPlotVector& y,
                                  double xMin, double xMax, bool spectrum, double vMin,
                                  double vMax) {
    setWindowTitle("Inspect: " + title);
    title_ = title;
    seDetails->data()->clear();
    envelopeGraph_->InvalidateEnvelope();
    if (x.size() != y.size())
        throw EZorError(Format("The X and Y vectors differ in length (%d and %d points)",
                               int64_t(x.size()), int64_t(y.size())));
    // Vector data has no marks.
    markNames_->marks.clear();
    TBusyCursor busy;
    QVector<QCPGraphData> points(qsizetype(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        points[qsizetype(i)] = {x[i], y[i]};
    // Passing false for unsorted x lets the container sort the points by x.
    seDetails->data()->set(points, std::is_sorted(x.begin(), x.end()));
    // The pen stays red for the rest of the window's life; LoadFromChart does not set it back.
    seDetails->setPen(QPen(Qt::red, 0));
    setTitle(title);
    chInspect->xAxis->setRange(xMin, xMax);
    xAuto_ = false;
    setAxisTitles(spectrum);
    setValueAxis(vMin, vMax);
    chInspect->replot();
}

int TfrmInspect::FirstVisibleIndex() const {
    const auto d = seDetails->data();
    // Index of the first point at or after the view's left edge; equals the point count when all
    // points lie left of the view.
    return int(d->findBegin(chInspect->xAxis->range().lower, false) - d->constBegin());
}

int TfrmInspect::VisiblePointCount() const {
    const auto d = seDetails->data();
    const QCPRange r = chInspect->xAxis->range();
    const auto begin = d->findBegin(r.lower, false);
    const auto end = d->findEnd(r.upper, false);
    // Points with lower <= time <= upper; 0 when none lie in the view.
    return end > begin ? int(end - begin) : 0;
}

QStringList TfrmInspect::DrawnMarkLabels() const {
    return markNames_->drawn;
}

void TfrmInspect::chartAfterReplot() {
    // Also shows the totals after every zoom, scroll and load.
    spPoints->setText(PointsText(VisiblePointCount(), seDetails->data()->size()));
    // The scroll controls move by the label distance the chart has just drawn.
    auto step = [](const QCPAxis* a, double& s) {
        const QVector<double> ticks = a->tickVector();
        // With fewer than two labels the previous step is kept, 1.0 before any.
        if (ticks.size() >= 2 && ticks[1] > ticks[0]) s = ticks[1] - ticks[0];
    };
    step(chInspect->xAxis, xStep_);
    step(chInspect->yAxis, yStep_);
}

void TfrmInspect::setStatus(const QString& text) {
    spStatus->setText(text);
}

void TfrmInspect::placeUpDowns() {
    const QSize c = chInspect->size();
    // With a 900 × 500 chart and a 36 px wide udX, it goes to (432, 480) and udY to the left edge,
    // centred.
    udX->move((c.width() - udX->width()) / 2, c.height() - udX->height() - 2);
    udY->move(2, (c.height() - udY->height()) / 2);
}

bool TfrmInspect::eventFilter(QObject* watched, QEvent* event) {
    if (watched != chInspect) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        placeUpDowns();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Recorded for every button: panning measures from it, and the zoom rectangle handler
        // compares its end with it.
        panStart_ = e->position().toPoint();
        if (e->button() != Qt::RightButton) break;
        // The right button scrolls the chart; the left one draws the zoom rectangle.
        panning_ = true;
        panX0_ = chInspect->xAxis->range().lower;
        panX1_ = chInspect->xAxis->range().upper;
        panY0_ = chInspect->yAxis->range().lower;
        panY1_ = chInspect->yAxis->range().upper;
        // Eaten so the chart does not react to the right button; the left press passes on and
        // starts the zoom rectangle.
        return true;
    }
    case QEvent::MouseMove: {
        if (!panning_) break;
        auto* e = static_cast<QMouseEvent*>(event);
        const QRect area = chInspect->axisRect()->rect();
        // An axis rectangle with no size would divide by zero; the move is eaten without change.
        if (area.width() <= 0 || area.height() <= 0) return true;
        const QPoint d = e->position().toPoint() - panStart_;
        // Measured from the ranges at the press, so errors do not add up: view 0..30 on 600 px,
        // dragged 60 px right, gives dx = -3 and the view -3..27.
        const double dx = -d.x() * (panX1_ - panX0_) / area.width();
        const double dy = d.y() * (panY1_ - panY0_) / area.height();
        chInspect->xAxis->setRange(panX0_ + dx, panX1_ + dx);
        chInspect->yAxis->setRange(panY0_ + dy, panY1_ + dy);
        xAuto_ = yAuto_ = false;
        // Queued, so a burst of moves causes one redraw.
        chInspect->replot(QCustomPlot::rpQueuedReplot);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Only the release that ends a right-button pan is eaten.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && panning_) {
            panning_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Zoom, auto-scale and scrolling

namespace {
void Zoom(QCPAxis* axis, double fraction) {
    const QCPRange r = axis->range();
    const double w = r.size();
    axis->setRange(r.lower + fraction * w, r.upper - fraction * w);
}
} // namespace

void TfrmInspect::bnXZoomInClick() {
    Zoom(chInspect->xAxis, 0.1);
    xAuto_ = false;
    chInspect->replot();
}

void TfrmInspect::bnXZoomOutClick() {
    Zoom(chInspect->xAxis, -0.1);
    xAuto_ = false;
    chInspect->replot();
}

void TfrmInspect::bnYZoomInClick() {
    Zoom(chInspect->yAxis, 0.1);
    yAuto_ = false;
    chInspect->replot();
}

void TfrmInspect::bnYZoomOutClick() {
    Zoom(chInspect->yAxis, -0.1);
    yAuto_ = false;
    chInspect->replot();
}

void TfrmInspect::bnXAutoClick() {
    xAuto_ = true;
    // Fits the time axis to all points, shrinking as well as growing; with no data the range
    // stays.
    if (!seDetails->data()->isEmpty()) seDetails->rescaleKeyAxis(false);
    chInspect->replot();
}

void TfrmInspect::bnYAutoClick() {
    yAuto_ = true;
    if (!seDetails->data()->isEmpty()) seDetails->rescaleValueAxis(false, false);
    chInspect->replot();
}

void TfrmInspect::udXClick(bool up, bool shift) {
    // The counter is never reset, so each control moves at most 200 steps end to end over the
    // window's life.
    if (up ? udX->Position >= TUpDown::kMax : udX->Position <= TUpDown::kMin) return;
    udX->Position += up ? 1 : -1;
    const QCPRange r = chInspect->xAxis->range();
    double lower = r.lower + (up ? xStep_ : -xStep_);
    // With Shift a click towards 0 stops exactly at 0.
    if (shift && ((up && r.lower < 0) || (!up && r.lower > 0))) lower = 0;
    chInspect->xAxis->setRange(lower, lower + r.size());
    xAuto_ = false;
    chInspect->replot();
}

// Shift is ignored on the value axis; the view moves by one label distance.
void TfrmInspect::udYClick(bool up, bool) {
    if (up ? udY->Position >= TUpDown::kMax : udY->Position <= TUpDown::kMin) return;
    udY->Position += up ? 1 : -1;
    const QCPRange r = chInspect->yAxis->range();
    const double d = up ? yStep_ : -yStep_;
    chInspect->yAxis->setRange(r.lower + d, r.upper + d);
    yAuto_ = false;
    chInspect->replot();
}

// ---------------------------------------------------------------------------------------------
// Copies, pictures and the text export

void TfrmInspect::bnCloseClick() {
    close();
}

void TfrmInspect::miCopyEMFClick() {
    copyAsVector("EMF");
}
void TfrmInspect::miCopyWMFClick() {
    copyAsVector("WMF");
}

// kind only appears in the status text; the picture is always SVG put on the clipboard as
// image/svg+xml.
void TfrmInspect::copyAsVector(const QString& kind) {
    const QSharedPointer<QCPGraphDataContainer> full = seDetails->data();
    // Whatever happens below, the window shows its full series again afterwards.
    struct Restore {
        QCPGraph* graph;
        QSharedPointer<QCPGraphDataContainer> data;
        // Runs on every exit, thrown or not, so the reduced data never stays in the window.
        ~Restore() { graph->setData(data); }
    } restore{seDetails, full};

    try {
        const int w = chInspect->width(), h = chInspect->height();
        // The reduction takes all points of the series, not just the visible ones, clamped to the
        // visible value range.
        if (NeedsCopyReduction(drawAllPoints_, VisiblePointCount(), w)) {
            const QVector<QCPGraphData> all(full->constBegin(), full->constEnd());
            const QCPRange v = chInspect->yAxis->range();
            const TReducedPoints r = ReducePointsForCopy(all, v.lower, v.upper);
            auto reduced = QSharedPointer<QCPGraphDataContainer>::create();
            QVector<QCPGraphData> pts(r.keys.size());
            for (qsizetype i = 0; i < pts.size(); ++i)
                pts[i] = {r.keys[i], r.values[i]};
            reduced->set(pts, true);
            seDetails->setData(reduced);
        }
        // E.g. 1,000,000 points reduced for the copy record 20,000.
        lastCopyPoints_ = seDetails->data()->size();

        QBuffer svg;
        svg.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&svg);
        // The picture has the chart's on-screen size in pixels.
        generator.setSize(QSize(w, h));
        generator.setViewBox(QRect(0, 0, w, h));
        generator.setTitle(FirstLine(title_));
        generator.setDescription(FirstLine(title_));
        QCPPainter painter;
        // Thrown into the catch below, which shows the message itself.
        if (!painter.begin(&generator)) throw EZorError("The picture could not be created");
        // Both modes are added, so the chart is drawn as vector shapes and not from cached
        // bitmaps.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        chInspect->toPainter(&painter, w, h);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // A black frame whose 1 px stroke, centred on half pixels, lies inside the w × h box.
        painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
        painter.end();

        // The creator goes where a metafile keeps it: beside the description.
        QByteArray bytes = svg.data();
        const QByteArray creator =
            "<metadata><dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
            ShortForm(kAnalyserIdentity).toHtmlEscaped().toUtf8() + "</dc:creator></metadata>";
        const int desc = bytes.indexOf("</desc>");
        // Inserted right after the 7 characters of "</desc>"; without that tag no creator is
        // added.
        if (desc >= 0) bytes.insert(desc + 7, "\n" + creator);

        auto* mime = new QMimeData;
        mime->setData("image/svg+xml", bytes);
        // The clipboard takes ownership of the mime data.
        QApplication::clipboard()->setMimeData(mime);
        setStatus("Chart copied to clipboard (" + kind + ")");
    } catch (const std::exception& e) {
        Dialogs().showMessage("Error saving/copying chart:\r" + ExceptionText(e), MsgKind::Error);
    }
}

void TfrmInspect::miCopyBMPClick() {
    // Unlike the vector copy, this draws the chart as it is, without reduction.
    QApplication::clipboard()->setPixmap(chInspect->toPixmap());
    setStatus("Chart copied to clipboard (BMP)");
}

void TfrmInspect::miSavePNGClick() {
    // Errors thrown here reach RunGuarded through the guarded connection.
    const QString fileName = InspectPngFileName(title_);
    // Drawn into memory first, then replacing the file whole, as the text export does.
    QImage image = chInspect->toPixmap().toImage();
    // About 3779.5 dots per meter, stored as 3779.
    constexpr double kDotsPerMeter = 96 / 0.0254; // 96 dpi, as screen pictures are saved
    image.setDotsPerMeterX(int(kDotsPerMeter));
    image.setDotsPerMeterY(int(kDotsPerMeter));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // An encoding failure throws before the file is touched.
    if (!image.save(&png, "PNG")) throw EFileError(Format("Cannot create file \"%s\"", fileName));
    try {
        ReplaceFile(fileName, png.data());
    } catch (const EFileError& e) {
        // The error is thrown again with the file name in front of ReplaceFile's text.
        throw EFileError(Format("Cannot create file \"%s\". %s", fileName, e.text()));
    }
    setStatus("Chart saved as " + fileName);
}

void TfrmInspect::bnSaveTxtClick() {
    const int first = FirstVisibleIndex();
    const int count = VisiblePointCount();
    // The question is asked only above the row limit; "No" writes nothing.
    if (count > kExcelRowLimit) {
        const QString question =
            Format("Currently selected number of points: %d", count) + "\r" +
            "This is more than what Excel 2003 (and older) can import (max=65536)." + "\r" +
            "Continue with export anyway?";
        if (!Dialogs().askYesNo(question)) return;
    }
    TBusyCursor busy;
    const QString fileName = InspectTextFileName(title_, first, first + count);
    const char dec = DecimalSeparator().toLatin1();
    const auto data = seDetails->data();
    QByteArray text;
    // Room for about 48 bytes per line, so long exports grow the buffer rarely.
    text.reserve(qsizetype(count) * 48);
    char buf[64];
    auto it = data->constBegin() + first;
    for (int i = first; i < first + count; ++i, ++it) {
        // Each line is "index;time;value" ending in CR LF; the index is the point's place in the
        // whole series.
        const auto r = std::to_chars(buf, buf + sizeof buf, i);
        text.append(buf, r.ptr - buf).append(';');
        // Time and value are written with the locale's decimal separator dec.
        text.append(buf, FormatGeneralC(buf, it->key, dec)).append(';');
        text.append(buf, FormatGeneralC(buf, it->value, dec)).append("\r\n");
    }
    try {
        ReplaceFile(fileName, text);
    } catch (const EFileError& e) {
        throw EFileError(Format("Cannot create file \"%s\". %s", fileName, e.text()));
    }
    setStatus("Data saved to " + fileName);
}
