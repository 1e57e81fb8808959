// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hour read straight into the points both charts draw: no second copy of 360000 samples.
// The hour readers fill it through Reserve, Append, Truncate and the accessors.

#include "AnalysisDocument.h"

#include <QSharedPointer>
#include <QVector>
#include <cstdint>
#include <new>
#include <qcustomplot.h>

namespace analyser {

// n points whose values are left unset, for a writer that sets every one before it is read.
inline QVector<QCPGraphData> UnsetPoints(qsizetype n) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QVector<QCPGraphData> points;
    points.resizeForOverwrite(n);
    return points;
#else
    // A list's own block, handed to a list with the size set; the points have no destructor.
    auto block = QTypedArrayData<QCPGraphData>::allocate(n);
    if (n > 0 && !block.first) throw std::bad_alloc();
    return QVector<QCPGraphData>(QArrayDataPointer<QCPGraphData>(block, n));
#endif
}

struct TChartStore {
    QVector<QCPGraphData> points;
    QCPGraphData* p = nullptr;
    int64_t size = 0;

    // Room for n points. The readers append every point they keep, so the points are not set
    // to zero first: a fill of 5.8 MB that cost as much as the rest of the load (and QVector's
    // own resize and append call the out-of-line constructor of QCPGraphData for every point).
    void Reserve(int64_t n) {
        points = UnsetPoints(qsizetype(n));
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

// The loaded hour as the document reads it: the hour chart's points in place (the detail chart
// shares them), each point's key and value side by side. Lent again whenever the points are set.
inline TSeriesView ChartSeriesView(const QCPGraphDataContainer& points) {
    static_assert(sizeof(QCPGraphData) == 2 * sizeof(double), "a point is its key and its value");
    TSeriesView v;
    if (points.isEmpty()) return v;
    const QCPGraphData* first = &*points.constBegin();
    v.keys = &first->key;
    v.values = &first->value;
    v.stride = 2;
    v.count = points.size();
    return v;
}

} // namespace analyser
