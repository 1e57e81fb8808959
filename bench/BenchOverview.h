// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A day of hour files for the overview's benchmarks: 24 copies of the benchmark hour at 100 Hz,
// the pyramid built from them once, the three zooms they are looked at, and the plainest min/max
// pass over the pyramid's values that the envelope and the drawing are held against.

#include "BenchHourFile.h"
#include "RecordingOverview.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace benchoverview {

constexpr int kHours = 24;
constexpr int kColumns = 1600;
constexpr double kRate = 100.0;

inline const std::vector<QString>& DayFiles() {
    static const std::vector<QString> files = [] {
        std::vector<QString> f;
        for (int h = 1; h <= kHours; ++h) {
            const QString p =
                BenchFolder().filePath(QStringLiteral("day-ch1.D%1").arg(h, 2, 10, QChar('0')));
            if (!QFile::exists(p) && !QFile::copy(BenchHourFile(), p)) std::abort();
            f.push_back(p);
        }
        return f;
    }();
    return files;
}

inline const std::shared_ptr<const TRecordingOverview>& Day() {
    static const std::shared_ptr<const TRecordingOverview> o = [] {
        TOverviewBuildControl control;
        return std::make_shared<const TRecordingOverview>(
            TRecordingOverview::Build(DayFiles(), kRate, control));
    }();
    return o;
}

// The zooms, by argument: 0 the whole day, 1 hour 13, 2 one minute inside hour 13.
struct Zoom {
    double t0, t1;
};
inline Zoom ZoomOf(int64_t arg) {
    const double h13 = 12 * 3600.0;
    const Zoom zooms[] = {{0, kHours * 3600.0}, {h13, h13 + 3600}, {h13 + 1800, h13 + 1860}};
    return zooms[arg];
}

// The level's buckets of the stretch, end to end.
inline std::vector<TMinMax> FlatBuckets(const Zoom& z) {
    const TRecordingOverview& o = *Day();
    const int level = o.LevelForColumn((z.t1 - z.t0) / kColumns);
    const int64_t bucket = TRecordingOverview::BucketSamples(level);
    std::vector<TMinMax> flat;
    for (int h = 1; h <= o.HourCount(); ++h) {
        const double hs = (h - 1) * 3600.0;
        if (hs + 3600 <= z.t0 || hs >= z.t1) continue;
        const std::vector<TMinMax>& b = o.Hour(h).levels[size_t(level)];
        const auto k0 = size_t(std::max(0.0, (z.t0 - hs) * kRate / double(bucket)));
        const auto k1 = std::min(b.size(), size_t((z.t1 - hs) * kRate / double(bucket)) + 1);
        flat.insert(flat.end(), b.begin() + std::ptrdiff_t(k0), b.begin() + std::ptrdiff_t(k1));
    }
    return flat;
}

// The smallest and largest of each column's share of the flat buckets.
template <class Column>
void MinMaxPass(const std::vector<TMinMax>& flat, std::vector<Column>& out) {
    const auto n = int64_t(flat.size());
    out.resize(kColumns);
    for (int c = 0; c < kColumns; ++c) {
        const int64_t k0 = c * n / kColumns;
        const int64_t k1 = std::max(k0 + 1, (c + 1) * n / kColumns);
        float lo = flat[size_t(k0)].lo, hi = flat[size_t(k0)].hi;
        for (int64_t k = k0 + 1; k < k1; ++k) {
            lo = std::min(lo, flat[size_t(k)].lo);
            hi = std::max(hi, flat[size_t(k)].hi);
        }
        out[size_t(c)] = Column{lo, hi};
    }
}

} // namespace benchoverview
