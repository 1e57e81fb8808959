// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserCharts.h"

#include "Dialogs.h"
#include "Inspect.h"
#include "ZorErrors.h"

#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>

namespace analyser {

namespace {
const QColor kGridLines(192, 192, 192); // silver
} // namespace

void SetupChart(QCustomPlot* ch) {
    ch->setInteractions(QCP::Interactions());
    ch->axisRect()->setBackground(Qt::white);
    ch->xAxis->setLabel(QStringLiteral("Time (sec)"));
    ch->yAxis->setLabel(QStringLiteral("Output Voltage (V)"));
    ch->xAxis->grid()->setPen(QPen(kGridLines, 0, Qt::DotLine));
    ch->yAxis->grid()->setPen(QPen(kGridLines, 0, Qt::DotLine));
    ch->setFocusPolicy(Qt::ClickFocus);
    ch->setMouseTracking(true);
    // Nothing is drawn on the overlay (no selection rectangle): one paint buffer instead of two
    // halves what every repaint has to clear and blend.
    if (QCPLayer* overlay = ch->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
}

// The title is centred on the axis rectangle, whose height is the chart's less the margins above
// and below it (the time axis's labels and title); those do not change with the chart's height,
// so the last layout's margins tell the room at the new height. Before the first layout the time
// axis is taken as three lines of text.
void FitValueAxisTitle(QCustomPlot* ch) {
    const QString full = QStringLiteral("Output Voltage (V)");
    const QMargins m = ch->axisRect()->margins();
    const int lines = QFontMetrics(ch->xAxis->labelFont()).height() * 3;
    const int room = ch->height() - std::max(m.top() + m.bottom(), lines);
    const bool fits = QFontMetrics(ch->yAxis->labelFont()).horizontalAdvance(full) <= room;
    const QString title = fits ? full : QStringLiteral("V");
    if (ch->yAxis->label() == title) return;
    ch->yAxis->setLabel(title);
    ch->replot(QCustomPlot::rpQueuedReplot);
}

QPushButton* NewButton(const QString& caption, QWidget* parent, const QString& accessible) {
    auto* b = new QPushButton(caption, parent);
    if (!accessible.isEmpty()) b->setAccessibleName(accessible);
    return b;
}

void ShowInspectWindow(QWidget* owner, const std::function<void(TfrmInspect&)>& load) {
    TfrmInspect* w = nullptr;
    try {
        w = new TfrmInspect(owner);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        load(*w);
        w->show();
    } catch (const std::exception& e) {
        delete w;
        Dialogs().showMessage(QStringLiteral("Error creating chart: ") + ExceptionText(e),
                              MsgKind::Error);
    }
}

} // namespace analyser
