// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail panel: the frame strip over the chart, the chart of the frame with its turned
// caption, the raw and the processed series, the cursor line, the waveform labels of the marks and
// the inspect button. It watches the document: the processed series follows its processed
// stretch, the labels its rows and label names, and a new hour repaints the chart. It keeps the
// frame within the hour, the cursor and which series is on show (raw, smoothed or filtered), and
// runs Smooth, Filter and Spectrum on the frame; a click or a drag on the chart places the cursor.

#include "AnalysisDocument.h"
#include "FrameNavigation.h"

#include <QWidget>
#include <qcustomplot.h>

class QPushButton;
class QToolButton;

namespace analyser {

class TFrameStrip;

enum class TDetailMode { Raw, Processed };

class TDetailPanel : public QWidget {
    Q_OBJECT
public:
    // samples: the hour's container, drawn by the raw series as it is (not a copy).
    TDetailPanel(TAnalysisDocument& doc, QSharedPointer<QCPGraphDataContainer> samples,
                 QWidget* parent);

    QWidget* Caption() const { return caption_; }
    QCustomPlot* Chart() const { return chart_; }
    QCPGraph* RawGraph() const { return raw_; }             // series 0, "Details"
    QCPGraph* ProcessedGraph() const { return processed_; } // series 1, "Smoothed"
    QCPItemStraightLine* CursorLine() const { return cursor_; }
    QToolButton* InspectButton() const { return inspect_; }
    // The strip over the chart with the frame's start, length and move buttons.
    TFrameStrip* FrameStrip() const { return strip_; }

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

    // --- Frame: the stretch of the hour the chart shows ---------------------------------------
    // The hour's span (seconds); frames are kept within it.
    void SetSpan(double minimum, double maximum);
    void SetFrame(double length, double start);
    int FrameLength() const { return frameLength_; }
    double FrameStart() const { return frameStart_; }
    double FrameEnd() const { return frameEnd_; }
    void MoveFrameByFraction(double f);
    void MoveFrameBySeconds(double s);
    // The raw view of a frame of the current length starting at start.
    void ShowFrameAt(double start);
    // The frame over t (seconds, within the hour on show).
    void ShowFrameOver(double t);
    // The six move buttons: the fraction buttons move by Tag / 10 of the frame, the "1" buttons
    // by Tag seconds; with Shift ten times as far.
    void bnFrameMoveClick(QPushButton* button, bool shift);
    void bnNextFrameLenClick();
    void bnPrevFrameLenClick();

    // --- Cursor
    // ----------------------------------------------------------------------------------- The red
    // line at the cursor, shown or hidden; the chart's mouse cursor follows.
    void SetCursorActive(bool on);
    bool CursorActive() const { return cursorActive_; }
    double CursorX() const { return cursorX_; }
    double CursorY() const { return cursorY_; }
    // Places the cursor; every change is announced.
    void SetCursorPos(double x, double y);
    // By dx seconds, kept within the frame, onto the sample there.
    void MoveCursor(double dx);
    // A cursor button: a step back (-1) or forward (+1).
    void bnCursorMoveClick(int direction);
    void chDetailsClickBackground(double x);

    // --- Signal operations on the frame
    // -----------------------------------------------------------
    void miSmoothClick();
    void miFilterClick();
    // With Shift held, asks for the moving average's length first.
    void miSpectrumClick();
    // The spectrum of the stretch shown; askAverageLength first asks for the length of the
    // moving average (what Shift does for the menu item and its key).
    void ShowSpectrum(bool askAverageLength);
    void bnInspectDetailsClick();

    // The vertical scale: centre and half range in volts, tick step.
    void SetVerticalScale(double offset, double halfRange, double increment);
    // Places strip, caption, chart and inspect button in the panel's size; the strip is
    // stripHeight high.
    void Arrange(int stripHeight);

signals:
    // The frame moved or changed its length.
    void frameChanged(double start, double end);
    // The view (raw, smoothed, filtered) may have changed.
    void viewChanged();
    void cursorActiveChanged(bool on);
    // The cursor's time and the value of the sample under it.
    void cursorChanged(double x, double y);
    // The cursor came to rest at x after a move (not while dragged along the samples).
    void cursorMovedTo(double x);
    void status(const QString& text);

private:
    void ShowProcessed();
    void CursorChange();
    void ChartMousePress(QMouseEvent* e);
    void ChartMouseMove(QMouseEvent* e);
    void SetFrameLength(int length);

    TAnalysisDocument& doc_;
    TFrameStrip* strip_ = nullptr;
    QWidget* caption_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    QCPGraph* raw_ = nullptr;
    QCPGraph* processed_ = nullptr;
    QCPItemStraightLine* cursor_ = nullptr;
    QToolButton* inspect_ = nullptr;
    TDetailMode mode_ = TDetailMode::Raw;
    TProcessing processing_ = TProcessing::None;
    bool labelsShown_ = false;
    double hourMin_ = 0, hourMax_ = kSecondsPerHour;
    int frameLength_ = kDefaultFrameLength;
    double frameStart_ = 0, frameEnd_ = kDefaultFrameLength;
    bool cursorActive_ = false;
    double cursorX_ = 0, cursorY_ = 0;
    double cursorStep_ = 0.01;
    bool draggingCursor_ = false;
};

} // namespace analyser
