// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loaded hour's samples as the document owns them: one block of points, each point's time
// and value side by side, filled in place by the hour readers (Reserve, Append, Truncate and the
// accessors). The charts draw the same block through a borrowed view, so an hour of 360000
// samples is held once, and the block lives as long as the last one who holds it.

#include "ColumnEnvelope.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace analyser {

// A sample as a chart's point: time (s) and value (V), in this order and nothing else, so that a
// chart library whose points are the same two doubles can read the block without a copy.
struct TSamplePoint {
    double key;
    double value;
};
static_assert(sizeof(TSamplePoint) == 2 * sizeof(double), "a point is its time and its value");

class THourSeries {
public:
    // Room for n points. They are not set first: the readers append every point they keep (a
    // fill of 5.8 MB would cost as much as the rest of the load).
    void Reserve(int64_t n) {
        points_.reset(new TSamplePoint[size_t(std::max<int64_t>(n, 0))]);
        count_ = std::max<int64_t>(n, 0);
        written_ = 0;
    }
    void Append(double t, double v) { points_[size_t(written_++)] = {t, v}; }
    // Keeps the first n points (never more than there are); the block stays as it is.
    void Truncate(int64_t n) {
        count_ = std::clamp<int64_t>(n, 0, count_);
        written_ = std::min(written_, count_);
    }
    double Time(int64_t i) const { return points_[size_t(i)].key; }
    double Value(int64_t i) const { return points_[size_t(i)].value; }
    void SetValue(int64_t i, double v) { points_[size_t(i)].value = v; }

    int64_t Count() const { return count_; }
    const TSamplePoint* Points() const { return points_.get(); }
    TSeriesView View() const {
        TSeriesView v;
        if (count_ == 0) return v;
        v.keys = &points_[0].key;
        v.values = &points_[0].value;
        v.stride = 2;
        v.count = count_;
        return v;
    }

private:
    std::unique_ptr<TSamplePoint[]> points_;
    int64_t count_ = 0;
    int64_t written_ = 0;
};

} // namespace analyser
