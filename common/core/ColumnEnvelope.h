// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The envelope of a dense line: its points grouped by the pixel column they fall into, with the
// smallest and largest value of each group. A chart holding an hour of points draws the line from
// these few thousand groups instead of walking every point at every drawing.

#include <cstddef>
#include <vector>

// A series ordered by key, read in place: point i has its key at keys[i * stride] and its value at
// values[i * stride] (stride 2 reads interleaved key/value pairs, stride 1 two separate arrays).
struct TSeriesView {
    const double* keys = nullptr;
    const double* values = nullptr;
    std::ptrdiff_t stride = 1;
    std::ptrdiff_t count = 0;

    double key(std::ptrdiff_t i) const { return keys[i * stride]; }
    double value(std::ptrdiff_t i) const { return values[i * stride]; }
};

// A linear time axis running left to right: pixel = (key - lower) / size * width + left.
// The two directions are computed exactly as the chart computes them, so a column boundary falls
// between the same two points here and in the chart's own drawing.
struct TKeyPixels {
    double lower = 0, size = 1, left = 0, width = 1;

    double toPixel(double key) const { return (key - lower) / size * width + left; }
    double toKey(double pixel) const { return (pixel - left) / width * size + lower; }
};

struct TEnvelopeColumn {
    int pixel = 0;            // the column, rounded down from its first point's pixel
    std::ptrdiff_t first = 0; // the column's points are [first, end)
    std::ptrdiff_t end = 0;
    double lo = 0, hi = 0; // smallest and largest value among them
};

struct TColumnEnvelope {
    std::vector<TEnvelopeColumn> columns;
    // The key width of one pixel, as measured at the first column.
    double keyWidth = 0;
    // A value that is not a finite number (a gap or an overflow) lies among the points; lo and hi
    // are then meaningless for its column and a drawing has to walk the points itself.
    bool hasNonFinite = false;
};

// Groups the points [begin, end) of s. A column starts at a point, takes the pixel of that point
// (rounded down) and holds the following points whose keys lie below that pixel's start key plus
// the key width of one pixel (taken at the first column, as the chart's sampling does); the first
// point that does not fit starts the next column. Keys must ascend. Cost: one pass over the values
// and a short search per column for its end.
TColumnEnvelope ComputeColumnEnvelope(const TSeriesView& s, std::ptrdiff_t begin,
                                      std::ptrdiff_t end, const TKeyPixels& axis);
