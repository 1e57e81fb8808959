// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColumnEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Keys and values sit in two separate arrays; view() passes them with a stride of one and the
// point count as the length.
struct Series {
    std::vector<double> keys, values;
    TSeriesView view() const {
        return {keys.data(), values.data(), 1, std::ptrdiff_t(keys.size())};
    }
};

// The grouping rule walked point by point, as the chart's thinning walks it.
std::vector<TEnvelopeColumn> WalkPointByPoint(const Series& s, std::ptrdiff_t begin,
                                              std::ptrdiff_t end, const TKeyPixels& axis) {
    std::vector<TEnvelopeColumn> out;
    if (begin >= end) return out;
    // The first column starts at the left edge of the first point's pixel: key to pixel, truncated
    // to int, back to key; width is the key span of one pixel, kept positive by abs.
    double start = axis.toKey(int(axis.toPixel(s.keys[size_t(begin)])));
    const double width = std::abs(start - axis.toKey(axis.toPixel(start) + 1));
    // A column holds its pixel, the first index, one past the last index, and the lowest and
    // highest value, all seeded from the first point.
    TEnvelopeColumn c{int(axis.toPixel(s.keys[size_t(begin)])), begin, begin + 1,
                      s.values[size_t(begin)], s.values[size_t(begin)]};
    for (std::ptrdiff_t i = begin + 1; i < end; ++i) {
        const double k = s.keys[size_t(i)], v = s.values[size_t(i)];
        // A point joins the open column while its key is below start plus width: with start 1.00
        // and width 0.05, keys 1.00 to 1.04 (0.01 apart) join, and 1.05 opens the next column.
        if (k < start + width) {
            c.lo = std::min(c.lo, v);
            c.hi = std::max(c.hi, v);
            c.end = i + 1;
        } else {
            out.push_back(c);
            // The new column takes the pixel of the point that opened it, and start moves to that
            // pixel's left edge, so pixels with no points get no column at all.
            c = {int(axis.toPixel(k)), i, i + 1, v, v};
            start = axis.toKey(c.pixel);
        }
    }
    // A column is only closed when a later point falls outside it, so the last one is pushed here.
    out.push_back(c);
    return out;
}

// The columns are compared field by field, so a failure names the case and the column; the first
// mismatch ends the helper.
void ExpectSameColumns(const TColumnEnvelope& e, const std::vector<TEnvelopeColumn>& want,
                       const char* name) {
    ASSERT_EQ(e.columns.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        const TEnvelopeColumn &got = e.columns[i], &w = want[i];
        ASSERT_EQ(got.pixel, w.pixel) << name << " column " << i;
        ASSERT_EQ(got.first, w.first) << name << " column " << i;
        ASSERT_EQ(got.end, w.end) << name << " column " << i;
        ASSERT_EQ(got.lo, w.lo) << name << " column " << i;
        ASSERT_EQ(got.hi, w.hi) << name << " column " << i;
    }
}

Series Make(int n, double (*key)(int), double (*value)(int)) {
    Series s;
    for (int i = 0; i < n; ++i) {
        s.keys.push_back(key(i));
        s.values.push_back(value(i));
    }
    return s;
}

} // namespace

TEST(ColumnEnvelope, GroupsAsThePointByPointWalk) {
    struct Case {
        const char* name;
        Series series;
        TKeyPixels axis;
        std::ptrdiff_t begin, end;
    };
    auto hundredHz = [](int i) { return i * 0.01; };
    // The index is hashed and shifted into 0 to 4095, then centred to -2048 to 2047: values jump
    // from point to point but come out the same on every run.
    auto noise = [](int i) { return double((uint32_t(i) * 2654435761u) >> 20) - 2048; };
    const Case cases[] = {
        // An hour at 1600 columns: 225 points per column, boundaries between samples.
        {"hour", Make(360000, hundredHz, noise), {0, 3600, 57, 1516}, 0, 360000},
        // A stretch of it, starting one point before the view as the chart does.
        {"stretch", Make(360000, hundredHz, noise), {1000.004, 60.0, 57, 1516}, 100000, 106002},
        // Bursts of points with long silences: columns without points are skipped, single points
        // form their own columns.
        {"bursts",
         Make(
             5000,
             [](int i) {
                 // Each block of 100 points starts 7.3 apart; its first 95 points are 0.001 apart,
                 // and the last five are 0.6 to 3.0 past the block start.
                 const int k = i % 100;
                 return (i / 100) * 7.3 + (k < 95 ? k * 0.001 : (k - 94) * 0.6);
             },
             noise),
         {0, 370, 10, 900},
         0,
         5000},
        // Every point in a pixel of its own, and a view left of the data.
        {"sparse",
         Make(
             300, [](int i) { return i * 3.0; }, noise),
         {-100, 1000, 0, 400},
         0,
         300},
        {"one point", Make(1, hundredHz, noise), {0, 1, 0, 100}, 0, 1},
    };
    // Every case also expects no non-finite flag, since all the generated values are finite.
    for (const Case& c : cases) {
        const TColumnEnvelope e = ComputeColumnEnvelope(c.series.view(), c.begin, c.end, c.axis);
        ExpectSameColumns(e, WalkPointByPoint(c.series, c.begin, c.end, c.axis), c.name);
        EXPECT_FALSE(e.hasNonFinite) << c.name;
    }
}

TEST(ColumnEnvelope, ReadsInterleavedPairsAsSeparateArrays) {
    struct Pair {
        double key, value;
    };
    std::vector<Pair> pairs;
    Series separate;
    for (int i = 0; i < 20000; ++i) {
        pairs.push_back({i * 0.01, std::sin(i * 0.37) * i});
        separate.keys.push_back(pairs.back().key);
        separate.values.push_back(pairs.back().value);
    }
    // Each Pair is two doubles, so a stride of two walks the keys and values through the same
    // vector and must give the same columns as the separate arrays.
    const TSeriesView interleaved{&pairs[0].key, &pairs[0].value, 2, std::ptrdiff_t(pairs.size())};
    const TKeyPixels axis{0, 200, 40, 700};
    ExpectSameColumns(ComputeColumnEnvelope(interleaved, 0, 20000, axis),
                      WalkPointByPoint(separate, 0, 20000, axis), "interleaved");
}

TEST(ColumnEnvelope, ReportsValuesThatAreNoNumbers) {
    Series s = Make(
        1000, [](int i) { return i * 0.01; }, [](int i) { return i * 0.5; });
    const TKeyPixels axis{0, 10, 0, 100};
    EXPECT_FALSE(ComputeColumnEnvelope(s.view(), 0, 1000, axis).hasNonFinite);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Series t = s;
        t.values[537] = bad;
        // A NaN or an infinity at index 537 sets the flag when the range covers it; the range 0 to
        // 500 leaves it out, so the flag stays clear.
        EXPECT_TRUE(ComputeColumnEnvelope(t.view(), 0, 1000, axis).hasNonFinite) << bad;
        // Outside the points asked for it does not count.
        EXPECT_FALSE(ComputeColumnEnvelope(t.view(), 0, 500, axis).hasNonFinite) << bad;
    }
    // An empty range, begin equal to end, gives no columns.
    EXPECT_TRUE(ComputeColumnEnvelope(s.view(), 10, 10, axis).columns.empty());
}
