// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One loaded hour of samples and what a read tells about it, shared by the readers of both file
// kinds (hour files in HourLoading, old Asyst files in AsystFile) and by their callers.

#include "HourFile.h"
#include "PlotVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

// What a read tells about the hour besides its samples.
struct THourInfo {
    double tFirst = 0;
    double tLast = 0;
    int64_t n = 0;
    // Index of the first value above kBadValueLimit, -1 when there is none; noted while reading
    // so the check for bad values need not look at a good hour a second time.
    int64_t firstBad = -1;
};

// One loaded hour as two arrays: absolute times in seconds from the start of hour 1, values in
// volts. It is also the simplest store for ReadHourFileInto (see there).
struct THourData : THourInfo {
    TPlotVector times;
    TPlotVector values;

    void Reserve(int64_t count) {
        times.resize(size_t(count));
        values.resize(size_t(count));
        nextTime = times.data();
        nextValue = values.data();
    }
    void Append(double t, double v) {
        *nextTime++ = t;
        *nextValue++ = v;
    }
    double Time(int64_t i) const { return times[size_t(i)]; }
    double Value(int64_t i) const { return values[size_t(i)]; }
    void SetValue(int64_t i, double v) { values[size_t(i)] = v; }
    void Truncate(int64_t count) {
        // Arrays filled whole (not by Append) count as filled to their end.
        const ptrdiff_t written = nextTime ? nextTime - times.data() : ptrdiff_t(times.size());
        const auto filled = std::min<ptrdiff_t>(written, count);
        times.resize(size_t(count));
        values.resize(size_t(count));
        nextTime = times.data() + filled;
        nextValue = values.data() + filled;
    }

private:
    double* nextTime = nullptr;
    double* nextValue = nullptr;
};

// Called after every block with the samples read so far and the samples in the file.
using ReadProgress = std::function<void(int64_t done, int64_t total)>;
