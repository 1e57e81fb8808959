// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inspect window: a free-standing chart in which a stretch of signal or a spectrum is looked
// at closely, zoomed, scrolled, copied and saved. Every call makes a new window, which frees
// itself when closed.

#include "PlotVector.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QCPGraph;
class QCPGraphData;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class TEnvelopeGraph;
class QMenu;
class QToolButton;
class TMarkNames;

// Output of the point reduction used for vector copies: two points per complete group.
struct TReducedPoints {
    QVector<double> keys, values;
};

// Whether a vector copy has to thin out the line: only a line that draws every point and holds
// more than 20 visible points per pixel of chart width.
bool NeedsCopyReduction(bool drawAllPoints, int visiblePoints, int chartWidthPx);
// Groups of 100 consecutive points (all of them, not only the visible ones): each complete group
// gives its smallest value at its first time and its largest at its last time, values clamped to
// [vMin, vMax] first. A remainder of fewer than 100 points is left out.
TReducedPoints ReducePointsForCopy(const QVector<QCPGraphData>& points, double vMin, double vMax);

// The file names the window derives from its title.
QString InspectPngFileName(const QString& title);
QString InspectTextFileName(const QString& title, int first, int end);
// The description a vector copy carries: the title's first line.
QString FirstLine(const QString& text);

// A pair of arrow buttons that counts clicks between -100 and +100 (the scroll controls).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(Qt::Orientation orientation, QWidget* parent = nullptr);

    static constexpr int kMin = -100;
    static constexpr int kMax = 100;
    int Position = 0;
    // Right or up arrow, and left or down arrow.
    QToolButton* btnUp;
    QToolButton* btnDown;

signals:
    // One click that moved the counter; up is the right or upper arrow.
    void Click(bool up, bool shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrowClicked(bool up);
    Qt::KeyboardModifiers pressModifiers_;
};

class TfrmInspect : public QWidget {
    Q_OBJECT
public:
    explicit TfrmInspect(QWidget* parent = nullptr);
    ~TfrmInspect() override;

    // Copies the points of graph seriesIndex of chart whose time lies within [tMin, tMax].
    // marks: "%d=%f/%f" texts (slot=time/value), or nullptr. vMin == vMax == 0: automatic axis.
    void LoadFromChart(const QString& title, QCustomPlot* chart, int seriesIndex,
                       bool drawAllPoints, const QStringList* marks, double tMin, double tMax,
                       bool spectrum, double vMin, double vMax);
    // Takes all points as given, clears the marks and draws the line in red.
    void LoadFromVectors(const QString& title, const TPlotVector& x, const TPlotVector& y,
                         double xMin, double xMax, bool spectrum, double vMin, double vMax);

    // Tool bar and menu handlers.
    void miCopyEMFClick();
    void miCopyWMFClick();
    void miCopyBMPClick();
    void miSavePNGClick();
    void bnSaveTxtClick();
    void bnCloseClick();
    void bnXZoomInClick();
    void bnXZoomOutClick();
    void bnXAutoClick();
    void bnYZoomInClick();
    void bnYZoomOutClick();
    void bnYAutoClick();
    // One click of a scroll control; does nothing beyond the counter's ends.
    void udXClick(bool up, bool shift);
    void udYClick(bool up, bool shift);

    // What the window shows.
    QString Title() const { return title_; }
    bool TimeAxisAutomatic() const { return xAuto_; }
    bool ValueAxisAutomatic() const { return yAuto_; }
    bool DrawAllPoints() const { return drawAllPoints_; }
    int VisiblePointCount() const;
    int FirstVisibleIndex() const;
    // The mark names as drawn by the last drawing of the chart, in mark order.
    QStringList DrawnMarkLabels() const;
    // Points the series held while the last vector copy was drawn (-1 before any copy).
    int LastCopyPointCount() const { return lastCopyPoints_; }

    QCustomPlot* chInspect;
    QCPGraph* seDetails;
    QToolButton* bnCopy;
    QMenu* pmCopy;
    QAction* miCopyEMF;
    QAction* miCopyWMF;
    QAction* miCopyBMP;
    QAction* miSavePNG;
    QToolButton* bnSaveTxt;
    QToolButton* bnClose;
    QToolButton* bnXZoomIn;
    QToolButton* bnXZoomOut;
    QToolButton* bnXAuto;
    QToolButton* bnYZoomIn;
    QToolButton* bnYZoomOut;
    QToolButton* bnYAuto;
    TUpDown* udX;
    TUpDown* udY;
    QLabel* spStatus;
    QLabel* spPoints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDesignDefaults();
    void setTitle(const QString& title);
    void setAxisTitles(bool spectrum);
    void setValueAxis(double vMin, double vMax);
    void chartAfterReplot();
    void placeUpDowns();
    void copyAsVector(const QString& kind);
    void setStatus(const QString& text);

    QString title_;
    QStringList labelNames_;
    // seDetails itself: the line drawn from its per-column envelope while it is dense.
    TEnvelopeGraph* envelopeGraph_ = nullptr;
    QCPTextElement* chartTitle_ = nullptr;
    TMarkNames* markNames_ = nullptr;
    bool drawAllPoints_ = true;
    bool xAuto_ = false;
    bool yAuto_ = false;
    double xStep_ = 1.0;
    double yStep_ = 1.0;
    int lastCopyPoints_ = -1;
    // Right-button panning of the chart.
    bool panning_ = false;
    QPoint panStart_;
    double panX0_ = 0, panX1_ = 0, panY0_ = 0, panY1_ = 0;
};
