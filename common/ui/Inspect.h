#pragma once
// The inspect window: a free-standing chart in which a stretch of signal or a spectrum is looked
// at closely, zoomed, scrolled, copied and saved. Every call makes a new window, which frees
// itself when closed.

#include "PlotVector.h"

#include <QStringList>
#include <QWidget>

class QCustomPlot;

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
};
