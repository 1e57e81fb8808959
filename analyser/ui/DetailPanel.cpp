// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailPanel.h"

#include "AnalyserCharts.h"
#include "ChartWidgets.h"
#include "Numbers.h"

#include <QStyle>
#include <QToolButton>

namespace analyser {

namespace {

// The waveform labels of the document's marks drawn over the detail chart after its series,
// while shown says so.
class TWaveLabelLayer : public QCPLayerable {
public:
    TWaveLabelLayer(const TAnalysisDocument& doc, const bool& shown, QCustomPlot* plot)
        : QCPLayerable(plot, QStringLiteral("axes")), doc_(doc), shown_(shown) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* p) const override {
        applyAntialiasingHint(p, true, QCP::aeOther);
    }
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter* p) override {
        if (!shown_ || doc_.Grid().IsEmpty()) return;
        QCPAxis* xa = mParentPlot->xAxis;
        QCPAxis* ya = mParentPlot->yAxis;
        const QCPRange xr = xa->range(), yr = ya->range();
        QFont f(QStringLiteral("Arial"), 10);
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::red);
        const QFontMetrics fm(f);
        for (const TGridRow& r : doc_.Rows()) {
            int64_t code = 0;
            if (!ParseInt(r[gcWave], code)) code = -1;
            double t = 0, mv = 0;
            if (!ParseLocaleFloat(r[gcStart], t)) t = 0;
            if (!ParseLocaleFloat(r[gcMilliVolts], mv)) mv = 0;
            const double v = mv / 1000;
            if (code <= 0 || t < xr.lower || t > xr.upper || v < yr.lower || v > yr.upper) continue;
            const QString text = doc_.LabelName(int(code));
            const double x = xa->coordToPixel(t) - fm.horizontalAdvance(text) / 2.0;
            const double y = ya->coordToPixel(v) + 4;
            p->drawText(QRectF(x, y, fm.horizontalAdvance(text) + 1, fm.height()),
                        Qt::AlignLeft | Qt::AlignTop, text);
        }
    }

private:
    const TAnalysisDocument& doc_;
    const bool& shown_;
};

} // namespace

TDetailPanel::TDetailPanel(const TAnalysisDocument& doc,
                           QSharedPointer<QCPGraphDataContainer> samples, QWidget* parent)
    : QWidget(parent), doc_(doc) {
    strip_ = new QWidget(this);
    caption_ = new TVerticalCaption(QStringLiteral("DETAIL"), this);
    chart_ = new QCustomPlot(this);
    chart_->setAccessibleName(QStringLiteral("Detail chart"));
    SetupChart(chart_);
    chart_->xAxis->setTicker(QSharedPointer<TSecondsTicker>::create());
    raw_ = chart_->addGraph();
    raw_->setName(QStringLiteral("Details"));
    raw_->setPen(QPen(QColor(0, 0, 160), 0));
    raw_->setData(samples);
    processed_ = chart_->addGraph();
    processed_->setName(QStringLiteral("Smoothed"));
    processed_->setPen(QPen(Qt::red, 0));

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

    new TWaveLabelLayer(doc_, labelsShown_, chart_);

    connect(&doc_, &TAnalysisDocument::processedChanged, this, [this] { ShowProcessed(); });
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { RedrawLabels(); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, this, [this] { RedrawLabels(); });
    connect(&doc_, &TAnalysisDocument::hourChanged, this,
            [this] { chart_->replot(QCustomPlot::rpQueuedReplot); });
}

void TDetailPanel::ShowProcessed() {
    // The processed series takes the processed values at the raw samples' times.
    const TProcessedStretch& p = doc_.Processed();
    const int n = int(p.Count());
    QVector<double> keys(n), vals(n);
    const TSeriesView& raw = doc_.Samples();
    for (int i = 0; i < n; ++i) {
        keys[i] = raw.key(p.first + i);
        vals[i] = p.values[std::size_t(i)];
    }
    processed_->setData(keys, vals, true);
}

void TDetailPanel::SetView(TDetailMode mode, TProcessing kind) {
    mode_ = mode;
    processing_ = kind;
    raw_->setVisible(mode == TDetailMode::Raw);
    processed_->setVisible(mode == TDetailMode::Processed);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::SetLabelsShown(bool shown) {
    labelsShown_ = shown;
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::RedrawLabels() {
    if (labelsShown_) chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::SetCursorShown(bool on) {
    cursor_->setVisible(on);
    chart_->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::SetCursorAt(double x) {
    cursor_->point1->setCoords(x, 0);
    cursor_->point2->setCoords(x, 1);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDetailPanel::Arrange(int stripHeight) {
    strip_->setGeometry(0, 0, width(), stripHeight);
    const int chartW = width() - kCaptionWidth - 4;
    const int h = height() - stripHeight - 2;
    caption_->setGeometry(0, stripHeight, kCaptionWidth, h);
    chart_->setGeometry(kCaptionWidth, stripHeight, chartW, h);
    FitValueAxisTitle(chart_);
    inspect_->setGeometry(kCaptionWidth + 2, stripHeight + h - 22, 20, 20);
    inspect_->raise();
}

} // namespace analyser
