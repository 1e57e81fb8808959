// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run view: the progress boxes (recording time, start, progress, end, disk time left) and the
// detail chart of one channel with its label, the time axis choice and the Inspect button. It
// reads the points from the live display; the window tells it when a run starts, which channel
// to show and how far the run has come. The window places its two panels, the progress boxes
// above the detail chart.

#include <QObject>
#include <QString>
#include <cstdint>

class QCPGraph;
class QCustomPlot;
class QDateTime;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace recorder {

class TLiveDisplay;

class TRunView : public QObject {
    Q_OBJECT
public:
    // The panels are made as children of parent.
    TRunView(const TLiveDisplay& display, QWidget* parent);

    QWidget* pnProgress() const { return pnProgress_; }
    QWidget* pnDetail() const { return pnDetail_; }
    QLabel* labRecTimeHMS() const { return labRecTimeHMS_; }
    QLabel* labRecStarted() const { return labRecStarted_; }
    QLabel* labRecProgress() const { return labRecProgress_; }
    QLabel* labRecEnds() const { return labRecEnds_; }
    QLabel* labRecDiskLeft() const { return labRecDiskLeft_; }
    QLineEdit* edRecTimeHMS() const { return edRecTimeHMS_; }
    QLineEdit* edRecStarted() const { return edRecStarted_; }
    QLineEdit* edRecProgress() const { return edRecProgress_; }
    QLineEdit* edRecEnds() const { return edRecEnds_; }
    QLineEdit* edRecDiskLeft() const { return edRecDiskLeft_; }
    QCustomPlot* Chart1() const { return chart1_; }
    QCPGraph* Series1() const { return series1_; }
    QLabel* labSelChan() const { return labSelChan_; }
    QGroupBox* rgTimeAxis() const { return rgTimeAxis_; }
    QRadioButton* rbTimeAxis10s() const { return rbTimeAxis10s_; }
    QRadioButton* rbTimeAxis1min() const { return rbTimeAxis1min_; }
    QPushButton* bnInspect() const { return bnInspect_; }

    // The progress boxes spread evenly over their panel, each label above its box.
    void ArrangeProgress();
    // Every progress box shows three hyphens.
    void ClearProgress();
    // A run of the given length starts now: its boxes filled, the detail chart emptied.
    void StartProgress(int64_t seconds, const QDateTime& now);
    // How far the run has come, and how long the disk still holds it (negative: unknown).
    void ShowElapsed(int64_t seconds);
    void ShowDiskTimeLeft(int64_t seconds);
    // The channel label; the amplifier's has three lines, so the label grows with its text.
    void SetChannelLabel(const QString& text);

    // The detail chart at the start of a run: empty, in the channel's colour, the value range of
    // the source.
    void ResetForRun(int channel, double detailRange);
    // The time window from m on, moved back so that it ends near the newest point.
    void SetTimeWindow(double m);
    // A block's points of the channel shown (from .. from + count - 1 in the display memory).
    void AddPoints(int channel, int64_t from, int count, const double* times);
    // The time window follows the newest point; old points go.
    void Advance(double newest);
    // All points held of channel k, in its colour.
    void ShowChannel(int k);
    // A window before the points held moves to the newest of them.
    void MoveToHeldPoints();

    void rgTimeAxisClick();
    // An inspect window of the last 90 seconds, titled after the primary file of the last run.
    void bnInspectClick(const QString& lastPrimaryFile);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildProgressPanel(QWidget* parent);
    void buildDetailPanel(QWidget* parent);
    static QString DiskTimeText(int64_t seconds);

    const TLiveDisplay& display_;
    QWidget* pnProgress_ = nullptr;
    QLabel *labRecTimeHMS_, *labRecStarted_, *labRecProgress_, *labRecEnds_, *labRecDiskLeft_;
    QLineEdit *edRecTimeHMS_, *edRecStarted_, *edRecProgress_, *edRecEnds_, *edRecDiskLeft_;
    QWidget* pnDetail_ = nullptr;
    QCustomPlot* chart1_ = nullptr;
    QCPGraph* series1_ = nullptr;
    QLabel* labSelChan_ = nullptr;
    QGroupBox* rgTimeAxis_ = nullptr;
    QRadioButton* rbTimeAxis10s_ = nullptr;
    QRadioButton* rbTimeAxis1min_ = nullptr;
    QPushButton* bnInspect_ = nullptr;
};

} // namespace recorder
