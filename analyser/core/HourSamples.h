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

namespace analyser {

// What a read tells about the hour besides its samples.
struct THourInfo {
    double tFirst = 0;
    double tLast = 0;
    int64_t n = 0;
    // Index of the first value above kBadValueLimit, -1 when there is none; noted while reading
    // so the check for bad values need not look at a good hour a second time.
    int64_t firstBad = -1;
    // The samples a second the hour was timed by, and whether that is kFallbackSampleRate taken
    // for a file whose header names no rate (see NoHeaderRateNote).
    double rate = kFallbackSampleRate;
    bool rateGuessed = false;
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

// The read loop of every sample file: blocks hands out whole samples of sampleBytes bytes each
// (Count, Next), decode turns one into volts. Sample i lies at (hour - 1) * 3600 + i / sampleRate
// seconds, worked out for each sample (a sum of steps would drift from it over an hour); the info
// keeps sampleRate as the rate the hour was timed by. store offers Reserve(n) (called once with
// the count the file promises), Append(time, value), Time(i) and Truncate(n) (also called when
// the file held fewer samples than promised). The reader fills store in place, so the loaded
// hour is never copied.
template <typename Blocks, typename Decode, typename Store>
THourInfo ReadSampleBlocksInto(Blocks& blocks, int sampleBytes, Decode decode, int hour,
                               double sampleRate, Store& store, const ReadProgress& progress) {
    const int64_t n = blocks.Count();
    store.Reserve(n);
    THourInfo info;
    info.rate = sampleRate;
    const double t0 = (hour - 1) * kSecondsPerHour;
    info.tFirst = t0;
    info.tLast = t0;
    int64_t i = 0;
    const char* p = nullptr;
    for (int64_t count; (count = blocks.Next(p)) > 0;) {
        if (progress) progress(i + count, n);
        for (int64_t k = 0; k < count; ++k, p += sampleBytes) {
            const double v = decode(p);
            if (IsBadValue(v) && info.firstBad < 0) info.firstBad = i + k;
            store.Append(t0 + double(i + k) / sampleRate, v);
        }
        i += count;
    }
    // A file that shrank while it was read keeps what was there.
    if (i < n) store.Truncate(i);
    info.n = i;
    if (i > 0) info.tLast = store.Time(i - 1);
    return info;
}

} // namespace analyser
