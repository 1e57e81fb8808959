// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunView.h"

#include "Dialogs.h"
#include "Inspect.h"
#include "LiveDisplay.h"
#include "Numbers.h"
#include "RecordingRun.h"
#include "ZorErrors.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

namespace recorder {

namespace {
// Builds and drives the run view's two panels: five read-only progress boxes with captions, placed
// by hand each time their panel resizes, and a detail panel with a QCustomPlot chart of one
// channel, a time-axis radio group and an Inspect button. Points are read from the live display
// held by reference: AddPoints appends a block of the shown channel, Advance slides the x range to
// the newest time and drops old points in batches, and ShowChannel refills the chart from the
// display's memory. SetTimeWindow sets the x range from the chosen width, 10 s or 60 s, and the
// last point held; the radio buttons reach it through rgTimeAxisClick.
constexpr int kProgressHeight = 46;
constexpr int kDetailHeight = 210;
constexpr int kDetailMinHeight = 110;
// Seconds of the displayed channel the detail chart keeps: more than its widest window and the
// 90 s that Inspect takes, so a day-long run never copies the whole channel into the chart.
constexpr double kDetailKeepSeconds = 300;
} // namespace

// display_ is only a reference, so the live display must outlive this view; both panels are
// widgets of parent, not of this object.
TRunView::TRunView(const TLiveDisplay& display, QWidget* parent)
    : QObject(parent), display_(display) {
    buildProgressPanel(parent);
    buildDetailPanel(parent);
}

void TRunView::buildProgressPanel(QWidget* parent) {
    pnProgress_ = new QWidget(parent);
    pnProgress_->setFixedHeight(kProgressHeight);
    // Resizes of the progress panel reach eventFilter, which calls ArrangeProgress.
    pnProgress_->installEventFilter(this);
    // Each entry holds the addresses of the member pointers, so the loop below fills all ten label
    // and box members.
    struct Box {
        QLabel** label;
        QLineEdit** edit;
        const char* caption;
        const char* hint;
        int width;
    } boxes[] = {{&labRecTimeHMS_, &edRecTimeHMS_, "Recording time", "hh:mm:ss", 110},
                 {&labRecStarted_, &edRecStarted_, "Recording started", "", 170},
                 {&labRecProgress_, &edRecProgress_, "Recording progress", "(hh:mm:ss", 110},
                 {&labRecEnds_, &edRecEnds_, "Recording ends", "", 170},
                 {&labRecDiskLeft_, &edRecDiskLeft_, "Disk space left",
                  "Recording time the data folder's disk still holds (hh:mm:ss)", 110}};
    for (const auto& b : boxes) {
        *b.label = new QLabel(b.caption, pnProgress_);
        *b.edit = new QLineEdit(pnProgress_);
        (*b.edit)->setReadOnly(true);
        (*b.edit)->resize(b.width, 22);
        (*b.edit)->setAccessibleName(b.caption);
        (*b.label)->resize(std::max(b.width, (*b.label)->sizeHint().width()), 16);
        // An entry whose hint is empty gets neither a tooltip nor an accessible description.
        if (*b.hint) {
            (*b.edit)->setToolTip(b.hint);
            (*b.edit)->setAccessibleDescription(b.hint);
        }
    }
    // Two boxes carry the label "Recording time": a screen reader tells them apart by the unit.
    edRecTimeHMS_->setAccessibleName("Recording time (hh:mm:ss)");
}

void TRunView::buildDetailPanel(QWidget* parent) {
    pnDetail_ = new QWidget(parent);
    pnDetail_->setMinimumHeight(kDetailMinHeight);
    pnDetail_->setMaximumHeight(kDetailHeight);
    chart1_ = new QCustomPlot(pnDetail_);
    chart1_->setBackground(Qt::white);
    chart1_->legend->setVisible(false);
    chart1_->xAxis->setLabel("Time (sec)");
    chart1_->yAxis->setLabel("Voltage (V)");
    chart1_->xAxis->grid()->setPen(QPen(QColor(0xc0, 0xc0, 0xc0)));
    chart1_->yAxis->grid()->setPen(QPen(QColor(0xc0, 0xc0, 0xc0)));
    // The opening ranges, 0 to 10 s and plus or minus 5 V, match the 10 s button checked below;
    // ResetForRun sets the run's own ranges.
    chart1_->xAxis->setRange(0, 10);
    chart1_->yAxis->setRange(-5, 5);
    series1_ = chart1_->addGraph();
    series1_->setName("Details");
    series1_->setPen(QPen(Qt::black));
    // The label is a child of the chart, so it floats over the plot's top left on a
    // half-transparent white ground.
    labSelChan_ = new QLabel("Ch1", chart1_);
    labSelChan_->move(60, 8);
    labSelChan_->setStyleSheet("font-weight: bold; background-color: rgba(255, 255, 255, 200);");

    rgTimeAxis_ = new QGroupBox("Time axis", pnDetail_);
    rbTimeAxis10s_ = new QRadioButton("10 sec", rgTimeAxis_);
    rbTimeAxis1min_ = new QRadioButton("1 min", rgTimeAxis_);
    // Checked before the toggled signals are connected, so building the panel sets no time window.
    rbTimeAxis10s_->setChecked(true);
    auto* lt = new QVBoxLayout(rgTimeAxis_);
    lt->addWidget(rbTimeAxis10s_);
    lt->addWidget(rbTimeAxis1min_);
    bnInspect_ = new QPushButton("Inspect", pnDetail_);
    bnInspect_->setToolTip("Inspect the last 90 seconds");
    bnInspect_->setAccessibleDescription("Inspect the last 90 seconds");

    auto* side = new QVBoxLayout;
    side->addWidget(rgTimeAxis_);
    side->addWidget(bnInspect_);
    side->addStretch();
    auto* l = new QHBoxLayout(pnDetail_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(chart1_, 1);
    l->addLayout(side);

    // A switch toggles both buttons, one off and one on; testing on makes rgTimeAxisClick run once
    // per switch.
    connect(rbTimeAxis10s_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rgTimeAxisClick();
    });
    connect(rbTimeAxis1min_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rgTimeAxisClick();
    });
}

bool TRunView::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Resize && o == pnProgress_) ArrangeProgress();
    // The base result is passed on, so the resize is not consumed.
    return QObject::eventFilter(o, e);
}

// ---- progress ----

void TRunView::ArrangeProgress() {
    QLineEdit* boxes[] = {edRecTimeHMS_, edRecStarted_, edRecProgress_, edRecEnds_, edRecDiskLeft_};
    QLabel* labels[] = {labRecTimeHMS_, labRecStarted_, labRecProgress_, labRecEnds_,
                        labRecDiskLeft_};
    constexpr int n = 5;
    int sum = 0;
    for (auto* b : boxes)
        sum += b->width();
    // The free width is split into five equal gaps, half a gap at each end. Panel 1000 px, boxes
    // 110+170+110+170+110 = 670: g = 66, boxes at x 33, 209, 445, 621 and 857, ending at 967.
    const int g = (pnProgress_->width() - sum) / n;
    int x = g / 2;
    for (int i = 0; i < n; ++i) {
        boxes[i]->move(x, 20);
        labels[i]->move(x, 2);
        x += boxes[i]->width() + g;
    }
}

void TRunView::ClearProgress() {
    for (auto* e : {edRecTimeHMS_, edRecStarted_, edRecProgress_, edRecEnds_, edRecDiskLeft_})
        e->setText("---");
}

// The end box shows now plus the requested seconds; disk time left stays unknown until
// ShowDiskTimeLeft is called.
void TRunView::StartProgress(int64_t seconds, const QDateTime& now) {
    edRecTimeHMS_->setText(FormatDuration(seconds));
    edRecStarted_->setText(RunDateTimeText(now));
    edRecProgress_->setText("0");
    edRecEnds_->setText(RunDateTimeText(now.addSecs(seconds)));
    edRecDiskLeft_->setText("---");
    series1_->data()->clear();
}

void TRunView::ShowElapsed(int64_t seconds) {
    edRecProgress_->setText(FormatDuration(seconds));
}

void TRunView::ShowDiskTimeLeft(int64_t seconds) {
    edRecDiskLeft_->setText(DiskTimeText(seconds));
}

QString TRunView::DiskTimeText(int64_t seconds) {
    // Negative means unknown. 400000 s is past the hundred-hour mark and shows as 111 h; anything
    // below shows as hh:mm:ss.
    if (seconds < 0) return QStringLiteral("?");
    // Past a hundred hours the seconds say nothing: a day-long run fits many times over.
    if (seconds >= 100 * 3600) return Format("%d h", seconds / 3600);
    return FormatDuration(seconds);
}

// ---- the detail chart ----

void TRunView::SetChannelLabel(const QString& text) {
    labSelChan_->setText(text);
    // adjustSize lets the label grow to a text of several lines.
    labSelChan_->adjustSize();
}

void TRunView::ResetForRun(int channel, double detailRange) {
    series1_->data()->clear();
    series1_->setPen(QPen(TLiveDisplay::ChannelColour(channel)));
    chart1_->yAxis->setRange(-detailRange, detailRange);
    // With the series just emptied, the window starts at 0 and spans the chosen width.
    SetTimeWindow(0);
}

void TRunView::SetTimeWindow(double m) {
    const bool oneMinute = rbTimeAxis1min_->isChecked();
    const double w = oneMinute ? 60 : 10;
    const double step = oneMinute ? 10 : 1;
    // The window start is pulled back a tick step at a time while its end lies more than a step
    // past the last point. One minute, last point 75 s, m = 70: m falls through 60, 50, 40, 30 to
    // 20, so the window is 20 to 80 s; a negative m becomes 0. An empty series keeps m as given.
    if (series1_->dataCount() > 0) {
        const double last = (series1_->data()->constEnd() - 1)->key;
        while (m > 0 && last + step < m + w)
            m -= step;
        if (m < 0) m = 0;
    }
    // A fixed ticker puts marks every 1 s on the 10 s axis and every 10 s on the 1 min axis.
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(step);
    chart1_->xAxis->setTicker(ticker);
    chart1_->xAxis->setRange(m, m + w);
    // A queued replot waits for the event loop, so several changes in one pass draw once.
    chart1_->replot(QCustomPlot::rpQueuedReplot);
}

void TRunView::AddPoints(int channel, int64_t from, int count, const double* times) {
    // Nothing is added for an empty block or for a channel the display holds no memory for.
    if (count <= 0 || !display_.HasMemory(channel)) return;
    QVector<double> keys(count), values(count);
    // from indexes the display memory, and times[i] belongs to the point at from + i; addData is
    // told the keys are already sorted.
    const float* v = display_.Values(channel) + from;
    for (int i = 0; i < count; ++i) {
        keys[i] = times[i];
        values[i] = v[i];
    }
    series1_->addData(keys, values, true);
}

void TRunView::Advance(double newest) {
    const QCPRange r = chart1_->xAxis->range();
    // The width is kept: with a range of 0 to 10 s and newest at 12.3, the window becomes 2.3 to
    // 12.3.
    if (newest > r.upper) chart1_->xAxis->setRange(newest - r.size(), newest);
    // The chart keeps only the newest stretch; old points go in batches.
    if (series1_->dataCount() > 0 &&
        series1_->data()->constBegin()->key < newest - 2 * kDetailKeepSeconds)
        series1_->data()->removeBefore(newest - kDetailKeepSeconds);
    chart1_->replot(QCustomPlot::rpQueuedReplot);
}

void TRunView::ShowChannel(int k) {
    series1_->setPen(QPen(TLiveDisplay::ChannelColour(k)));
    series1_->data()->clear();
    const int64_t n = display_.Count();
    if (n > 0 && display_.HasMemory(k)) {
        const double* t = display_.Times();
        const float* v = display_.Values(k);
        // lower_bound expects the times in ascending order; it finds the first point no more than
        // 300 s older than the last, so at most that stretch is copied into the chart.
        const int64_t from = std::lower_bound(t, t + n, t[n - 1] - kDetailKeepSeconds) - t;
        QVector<QCPGraphData> d(int(n - from));
        for (int64_t i = from; i < n; ++i)
            d[int(i - from)] = QCPGraphData(t[i], v[i]);
        series1_->data()->set(d, true);
    }
    chart1_->replot(QCustomPlot::rpQueuedReplot);
}

void TRunView::MoveToHeldPoints() {
    // Only a window that ends before the oldest point held moves; it is placed to end at the
    // newest point, with its start clamped at 0.
    if (series1_->dataCount() > 0 &&
        chart1_->xAxis->range().upper < series1_->data()->constBegin()->key) {
        const double last = (series1_->data()->constEnd() - 1)->key;
        const double w = chart1_->xAxis->range().size();
        SetTimeWindow(std::max(0.0, last - w));
    }
}

void TRunView::rgTimeAxisClick() {
    // The current left edge is kept as the start, and SetTimeWindow pulls it back toward the data.
    SetTimeWindow(chart1_->xAxis->range().lower);
}

void TRunView::bnInspectClick(const QString& lastPrimaryFile) {
    if (series1_->dataCount() == 0) return;
    try {
        const double tl = (series1_->data()->constEnd() - 1)->key;
        // Up to 90 s before the last point; a shorter series starts at 0.
        const double t0 = tl < 90 ? 0 : tl - 90;
        const QCPRange x = chart1_->xAxis->range();
        const QCPRange y = chart1_->yAxis->range();
        // The last run's file without its extension, the time axis range, the extension.
        const QFileInfo fi(lastPrimaryFile);
        const QString ext = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
        const QString base = lastPrimaryFile.left(lastPrimaryFile.size() - ext.size());
        // A last file run.dat with the axis at 20 to 80 s gives run_20_80.dat; a name without a
        // suffix just gets the range appended.
        const QString title = base + Format("_%.0f_%.0f%s", x.lower, x.upper, ext);
        auto* w = new TfrmInspect;
        w->LoadFromChart(title, chart1_, 0, true, nullptr, t0, tl, false, y.lower, y.upper);
        w->show();
    } catch (const std::exception& e) {
        // Errors raised while building the title or loading the chart end in a message box, not a
        // crash.
        Dialogs().showMessage("Error creating chart: " + ExceptionText(e), MsgKind::Error);
    }
}

} // namespace recorder
