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
        // Four independent chains, so that each comparison does not wait for the one before.
        const double* v = s.values + i * s.stride;
        const std::ptrdiff_t stride = s.stride, n = next - i;
        double lo[4] = {v[0], v[0], v[0], v[0]}, hi[4] = {v[0], v[0], v[0], v[0]};
        double bad[4] = {0, 0, 0, 0};
        std::ptrdiff_t k = 0;
        for (; k + 4 <= n; k += 4) {
            for (int j = 0; j < 4; ++j) {
                const double x = v[(k + j) * stride];
                lo[j] = x < lo[j] ? x : lo[j];
                hi[j] = x > hi[j] ? x : hi[j];
                bad[j] += x - x;
            }
        }
        for (; k < n; ++k) {
            const double x = v[k * stride];
            lo[0] = x < lo[0] ? x : lo[0];
            hi[0] = x > hi[0] ? x : hi[0];
            bad[0] += x - x;
        }
        for (int j = 1; j < 4; ++j) {
            lo[0] = lo[j] < lo[0] ? lo[j] : lo[0];
            hi[0] = hi[j] > hi[0] ? hi[j] : hi[0];
            bad[0] += bad[j];
        }
        nonFinite += bad[0];
        e.columns.push_back({pixel, i, next, lo[0], hi[0]});
        guess = next - i;
        i = next;
    }
    e.hasNonFinite = std::isnan(nonFinite);
    return e;
}
