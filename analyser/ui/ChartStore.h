#pragma once
// The hour read straight into the points both charts draw: no second copy of 360000 samples.
// The hour readers fill it through Reserve, Append, Truncate and the accessors.

#include <QVector>
#include <cstdint>
#include <qcustomplot.h>

struct TChartStore {
    QVector<QCPGraphData> points;
    QCPGraphData* p = nullptr;
    int64_t size = 0;

    // One plain fill, then plain writes: QVector's own resize and append call the out-of-line
    // constructor of QCPGraphData for every point.
    void Reserve(int64_t n) {
        points.fill(QCPGraphData(), qsizetype(n));
        p = points.data();
    }
    void Append(double t, double v) {
        p[size].key = t;
        p[size].value = v;
        ++size;
    }
    void Truncate(int64_t n) {
        points.resize(qsizetype(n));
        p = points.data();
        size = std::min(size, n);
    }
    double Time(int64_t i) const { return p[i].key; }
    double Value(int64_t i) const { return p[i].value; }
    void SetValue(int64_t i, double v) { p[i].value = v; }
};
