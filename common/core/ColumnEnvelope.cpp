// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColumnEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

// The first index in [from, end) whose key is not below bound (end if none). Columns hold about
// as many points as the one before, so the search starts with that stride and doubles it.
std::ptrdiff_t FirstKeyAtOrAbove(const TSeriesView& s, std::ptrdiff_t from, std::ptrdiff_t end,
                                 double bound, std::ptrdiff_t guess) {
    std::ptrdiff_t lo = from, hi = from;
    std::ptrdiff_t step = std::max<std::ptrdiff_t>(guess, 1);
    while (hi < end && s.key(hi) < bound) {
        lo = hi + 1;
        hi = std::min(end, hi + step);
        step *= 2;
    }
    // Now every key before lo is below bound, and hi is end or at/above it.
    while (lo < hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (s.key(mid) < bound)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

TColumnEnvelope ComputeColumnEnvelope(const TSeriesView& s, std::ptrdiff_t begin,
                                      std::ptrdiff_t end, const TKeyPixels& axis) {
    TColumnEnvelope e;
    begin = std::max<std::ptrdiff_t>(begin, 0);
    end = std::min(end, s.count);
    if (begin >= end) return e;
    e.columns.reserve(size_t(std::max(axis.width, 1.0)) + 8);

    double startKey = axis.toKey(int(axis.toPixel(s.key(begin))));
    const double keyWidth = std::abs(startKey - axis.toKey(axis.toPixel(startKey) + 1.0));
    e.keyWidth = keyWidth;
    std::ptrdiff_t i = begin, guess = 1;
    // v - v is 0 for a finite v and NaN otherwise; the sums remember any NaN or infinity.
    double nonFinite = 0;
    while (i < end) {
        const int pixel = int(axis.toPixel(s.key(i)));
        startKey = axis.toKey(pixel);
        const std::ptrdiff_t next = FirstKeyAtOrAbove(s, i + 1, end, startKey + keyWidth, guess);
        // Four independent chains, so that each comparison does not wait for the one before;
        // named one by one, they stay in registers (as an array the compiler kept them in
        // memory, a store and a load on every round).
        const double* v = s.values + i * s.stride;
        const std::ptrdiff_t stride = s.stride, n = next - i;
        double lo0 = v[0], lo1 = v[0], lo2 = v[0], lo3 = v[0];
        double hi0 = v[0], hi1 = v[0], hi2 = v[0], hi3 = v[0];
        double bad0 = 0, bad1 = 0, bad2 = 0, bad3 = 0;
        auto take = [](double x, double& lo, double& hi, double& bad) {
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
            bad += x - x;
        };
        std::ptrdiff_t k = 0;
        for (; k + 4 <= n; k += 4) {
            take(v[k * stride], lo0, hi0, bad0);
            take(v[(k + 1) * stride], lo1, hi1, bad1);
            take(v[(k + 2) * stride], lo2, hi2, bad2);
            take(v[(k + 3) * stride], lo3, hi3, bad3);
        }
        for (; k < n; ++k)
            take(v[k * stride], lo0, hi0, bad0);
        for (double x : {lo1, lo2, lo3})
            lo0 = x < lo0 ? x : lo0;
        for (double x : {hi1, hi2, hi3})
            hi0 = x > hi0 ? x : hi0;
        nonFinite += bad0 + bad1 + bad2 + bad3;
        e.columns.push_back({pixel, i, next, lo0, hi0});
        guess = next - i;
        i = next;
    }
    e.hasNonFinite = std::isnan(nonFinite);
    return e;
}
