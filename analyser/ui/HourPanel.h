// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hour panel: the chart of the whole hour with its turned caption, the light band over the
// stretch the detail chart shows, and the strip under the chart (the hour's ticks, the frame in
// green, the time under the mouse at its left). It watches the document's hour; a click on the
// chart's background or on the strip picks a time, and where the frame then goes is the window's
// to say.

#include "AnalysisDocument.h"

#include <QSharedPointer>
#include <QWidget>
#include <functional>

class QCPGraph;
class QCPItemRect;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QToolButton;

namespace analyser {

class TBorrowedPoints;

class THourPanel : public QWidget {
    Q_OBJECT
public:
    THourPanel(const TAnalysisDocument& doc, QWidget* parent);

    QCustomPlot* Chart() const { return chart_; }
    // The hour's samples; the detail chart draws the same container.
    QCPGraph* Graph() const { return graph_; }
    QCPItemRect* FrameBand() const { return frameBand_; }
    QWidget* Strip() const { return strip_; }
    QLabel* TimeLabel() const { return time_; }
    QToolButton* InspectButton() const { return inspect_; }

    // While this says so, the chart keeps the grey background an hour gets while it loads.
    std::function<bool()> loading;

    // The time axis spans the hour from minimum to maximum (seconds).
    void SetSpan(double minimum, double maximum);
    // The grey background of an hour on its way; the first replot after loading clears it.
    void ShowLoading();
    // The stretch the detail chart shows: the band over the chart and the green in the strip.
    void SetFrame(double start, double end);
    // Places the caption, chart, strip, time and inspect button in the panel's size.
    void Arrange();
    // The inspect button: the hour in a window of its own.
    void InspectHour();

    // The strip's painting and mouse, called by the strip itself.
    void PaintStrip();
    void StripMouseMove(int x);
    void StripMouseUp(int x);

signals:
    // A click on the chart's background (not on the line) or a release on the strip, at t
    // (seconds; from the strip rounded to a whole second).
    void timeClicked(double t);

private:
    // Strip and chart share the plot area's pixel columns.
    bool Scale(double& left, double& scale, double& minimum, double& maximum) const;
    void ChartMousePress(QMouseEvent* e);
    void ShowTimeAt(int x);

    const TAnalysisDocument& doc_;
    QWidget* caption_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    QCPGraph* graph_ = nullptr;
    QSharedPointer<TBorrowedPoints> points_;
    QCPItemRect* frameBand_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* time_ = nullptr;
    QToolButton* inspect_ = nullptr;
    double frameStart_ = 0, frameEnd_ = 0;
};

} // namespace analyser
