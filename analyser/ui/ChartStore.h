// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The charts draw the document's samples where they lie: no second copy of 360000 points.

#include "HourSeries.h"

#include <QVector>
#include <memory>
#include <qcustomplot.h>

namespace analyser {

// A chart's data container that reads the document's block of points in place. The chart only
// reads its data (drawing, ranges, hit tests); a change through the container's own methods
// copies the block first and leaves the document's samples alone. The container holds the block,
// so a chart never draws freed points while it waits for its next replot.
class TBorrowedPoints : public QCPGraphDataContainer {
public:
    // Draws series (none: nothing) from now on.
    void Borrow(std::shared_ptr<const THourSeries> series) {
        static_assert(sizeof(QCPGraphData) == sizeof(TSamplePoint) &&
                          offsetof(QCPGraphData, key) == offsetof(TSamplePoint, key) &&
                          offsetof(QCPGraphData, value) == offsetof(TSamplePoint, value),
                      "a chart's point is a sample point");
        if (series && series->Count() > 0) {
            const auto* points = reinterpret_cast<const QCPGraphData*>(series->Points());
            mData = QVector<QCPGraphData>(
                QArrayDataPointer<QCPGraphData>::fromRawData(points, qsizetype(series->Count())));
        } else {
            mData = QVector<QCPGraphData>();
            series.reset();
        }
        mPreallocSize = 0;
        mPreallocIteration = 0;
        series_ = std::move(series);
    }
    // The block drawn, or null.
    const THourSeries* Series() const { return series_.get(); }

private:
    std::shared_ptr<const THourSeries> series_;
};

} // namespace analyser
