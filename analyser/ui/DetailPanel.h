// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail panel: the strip over the chart that the window fills with its frame controls, the
// chart of the frame with its turned caption, the raw and the processed series, the cursor line,
// the waveform labels of the marks and the inspect button. It watches the document: the processed
// series follows its processed stretch, the labels its rows and label names, and a new hour
// repaints the chart. Which series is on show (raw, smoothed or filtered) is kept here; what a
// click or a drag on the chart means is the window's to say.

#include "AnalysisDocument.h"

#include <QWidget>
#include <qcustomplot.h>

class QToolButton;

namespace analyser {

enum class TDetailMode { Raw, Processed };

class TDetailPanel : public QWidget {
    Q_OBJECT
public:
    // samples: the hour's container, drawn by the raw series as it is (not a copy).
    TDetailPanel(const TAnalysisDocument& doc, QSharedPointer<QCPGraphDataContainer> samples,
                 QWidget* parent);

    QWidget* Caption() const { return caption_; }
    QCustomPlot* Chart() const { return chart_; }
    QCPGraph* RawGraph() const { return raw_; }             // series 0, "Details"
    QCPGraph* ProcessedGraph() const { return processed_; } // series 1, "Smoothed"
    QCPItemStraightLine* CursorLine() const { return cursor_; }
    QToolButton* InspectButton() const { return inspect_; }
    // The strip over the chart; the window puts the frame controls on it.
    QWidget* FrameStrip() const { return strip_; }

    // Raw shows the samples, Processed the document's processed stretch made by kind.
    void SetView(TDetailMode mode, TProcessing kind);
    TDetailMode Mode() const { return mode_; }
    TProcessing Processing() const { return processing_; }
    // The series on show.
    QCPGraph* ShownGraph() const { return raw_->visible() ? raw_ : processed_; }

    void SetLabelsShown(bool shown);
    bool LabelsShown() const { return labelsShown_; }
    // A replot when the labels are on show.
    void RedrawLabels();

    // The red line at x, shown or hidden; the chart's mouse cursor follows.
    void SetCursorShown(bool on);
    void SetCursorAt(double x);

    // Places strip, caption, chart and inspect button in the panel's size; the strip is
    // stripHeight high.
    void Arrange(int stripHeight);

private:
    void ShowProcessed();

    const TAnalysisDocument& doc_;
    QWidget* strip_ = nullptr;
    QWidget* caption_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    QCPGraph* raw_ = nullptr;
    QCPGraph* processed_ = nullptr;
    QCPItemStraightLine* cursor_ = nullptr;
    QToolButton* inspect_ = nullptr;
    TDetailMode mode_ = TDetailMode::Raw;
    TProcessing processing_ = TProcessing::None;
    bool labelsShown_ = false;
};

} // namespace analyser
