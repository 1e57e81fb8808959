// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Selection of the nth smallest of a few hundred durations, for the medians: what
// std::nth_element gives, about twice as fast on durations in no order. Its partition moves each
// element without a branch on the values, where the library's mispredicts at every other element.

#include <algorithm>

// Puts the element that sorting [first, last) would put at nth there, none greater before it and
// none smaller after it. No NaN among the values.
inline void EpgSelectNth(double* first, double* nth, double* last) {
    while (last - first > 16) {
        // The median of three as the pivot; it lies in the range, so every step gets shorter.
        const double a = *first, b = first[(last - first) / 2], c = last[-1];
        const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        // Everything below the pivot to the front: [first, below) < pivot <= [below, p).
        double* below = first;
        for (double* p = first; p < last; ++p) {
            const double v = *p;
            *p = *below;
            *below = v;
            below += v < pivot;
        }
        if (below == first) {
            // The pivot is the least: the values equal to it go to the front, and when nth is
            // among them, it is found.
            double* equal = first;
            for (double* p = first; p < last; ++p) {
                const double v = *p;
                *p = *equal;
                *equal = v;
                equal += v == pivot;
            }
            if (nth < equal) return;
            first = equal;
        } else if (nth < below) {
            last = below;
        } else {
            first = below;
        }
    }
    for (double* i = first + 1; i < last; ++i) {
        const double x = *i;
        double* j = i;
        for (; j > first && j[-1] > x; --j)
            *j = j[-1];
        *j = x;
    }
}
