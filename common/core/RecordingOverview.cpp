// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingOverview.h"

#include "HourFile.h"
#include "Numbers.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

std::vector<QString> FindRecordingHourFiles(const QString& hourFile) {
    const bool lower = QFileInfo(hourFile).suffix().startsWith('d');
    const QString base = PathWithoutExtension(hourFile);
    std::vector<QString> files;
    size_t last = 0;
    for (int h = 1; h <= kMaxRecordingHours; ++h) {
        const QString ext = Format(".D%.2d", h);
        const QString path = base + (lower ? ext.toLower() : ext);
        if (QFileInfo(path).isFile()) {
            files.resize(size_t(h));
            files.back() = path;
            last = size_t(h);
        }
    }
    files.resize(last);
    return files;
}

std::vector<QString> HourFilesBesideAnalysisFile(const QString& analysisFile) {
    const QFileInfo fi(analysisFile);
    const QString base = fi.completeBaseName();
    for (qsizetype at = base.indexOf('_'); at > 0; at = base.indexOf('_', at + 1)) {
        const QString stem = fi.dir().filePath(base.left(at));
        std::vector<QString> upper = FindRecordingHourFiles(stem + QLatin1String(".D01"));
        std::vector<QString> lower = FindRecordingHourFiles(stem + QLatin1String(".d01"));
        const auto count = [](const std::vector<QString>& f) {
            return std::count_if(f.begin(), f.end(), [](const QString& p) { return !p.isEmpty(); });
        };
        if (count(lower) > count(upper)) return lower;
        if (!upper.empty()) return upper;
    }
    return {};
}

double TOverviewBuildControl::Fraction() const {
    const int64_t total = SamplesTotal();
    return total > 0 ? std::min(1.0, double(SamplesDone()) / double(total)) : 0.0;
}

namespace {

// A value as the loaded hour shows it: bad ones are 0. Written as a select so that the loops
// below vectorise.
inline float Shown(float v) {
    return v <= float(kBadValueLimit) ? v : 0.0f;
}

inline void LoadFloats(float* to, const char* from, int64_t n) {
    std::memcpy(to, from, size_t(n) * 4);
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        for (int64_t i = 0; i < n; ++i)
            to[i] = qFromLittleEndian(to[i]);
}

// The smallest and largest shown value of kOverviewBucket samples. This is the one loop over
// every sample; it has to keep up with reading the file from the page cache, so on x86 it works
// on four values at a time (SSE2 is part of every 64-bit x86).
inline TMinMax WholeBucket(const char* p) {
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const __m128 limit = _mm_set1_ps(float(kBadValueLimit));
    const auto load = [&](int j) {
        const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(p) + j * 4);
        return _mm_and_ps(x, _mm_cmple_ps(x, limit)); // bad values and NaN become 0
    };
    __m128 lo = load(0), hi = lo;
    for (int j = 1; j < kOverviewBucket / 4; ++j) {
        const __m128 x = load(j);
        lo = _mm_min_ps(lo, x);
        hi = _mm_max_ps(hi, x);
    }
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_min_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    hi = _mm_max_ss(hi, _mm_shuffle_ps(hi, hi, 1));
    return {_mm_cvtss_f32(lo), _mm_cvtss_f32(hi)};
#else
    float v[kOverviewBucket];
    LoadFloats(v, p, kOverviewBucket);
    float lo = Shown(v[0]), hi = lo;
    for (int j = 1; j < kOverviewBucket; ++j) {
        const float x = Shown(v[j]);
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    return {lo, hi};
#endif
}

#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// Four whole buckets at once: the per-bucket sums across the four lanes are done for all four
// together after a transpose.
inline void BucketLanes(const float* f, __m128 limit, __m128& lo, __m128& hi) {
    __m128 x = _mm_loadu_ps(f);
    x = _mm_and_ps(x, _mm_cmple_ps(x, limit));
    __m128 l = x, h = x;
    for (int j = 1; j < kOverviewBucket / 4; ++j) {
        x = _mm_loadu_ps(f + j * 4);
        x = _mm_and_ps(x, _mm_cmple_ps(x, limit)); // bad values and NaN become 0
        l = _mm_min_ps(l, x);
        h = _mm_max_ps(h, x);
    }
    lo = l;
    hi = h;
}

inline void FourBuckets(const char* p, TMinMax* out) {
    const __m128 limit = _mm_set1_ps(float(kBadValueLimit));
    const auto* f = reinterpret_cast<const float*>(p);
    __m128 lo0, lo1, lo2, lo3, hi0, hi1, hi2, hi3;
    BucketLanes(f, limit, lo0, hi0);
    BucketLanes(f + kOverviewBucket, limit, lo1, hi1);
    BucketLanes(f + 2 * kOverviewBucket, limit, lo2, hi2);
    BucketLanes(f + 3 * kOverviewBucket, limit, lo3, hi3);
    _MM_TRANSPOSE4_PS(lo0, lo1, lo2, lo3);
    _MM_TRANSPOSE4_PS(hi0, hi1, hi2, hi3);
    const __m128 l = _mm_min_ps(_mm_min_ps(lo0, lo1), _mm_min_ps(lo2, lo3));
    const __m128 h = _mm_max_ps(_mm_max_ps(hi0, hi1), _mm_max_ps(hi2, hi3));
    // Interleave into lo, hi pairs.
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_unpacklo_ps(l, h));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2), _mm_unpackhi_ps(l, h));
}

void GroupsSse2(const char* p, int64_t groups, TMinMax* out) {
    for (int64_t g = 0; g < groups; ++g)
        FourBuckets(p + g * 16 * kOverviewBucket, out + g * 4);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ZOR_OVERVIEW_AVX2 1
// The same with eight values at a time, on processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) inline void BucketLanesAvx2(const float* f, __m256 limit,
                                                            __m128& lo, __m128& hi) {
    __m256 x = _mm256_loadu_ps(f);
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, limit, _CMP_LE_OQ));
    __m256 l = x, h = x;
    for (int j = 1; j < kOverviewBucket / 8; ++j) {
        x = _mm256_loadu_ps(f + j * 8);
        x = _mm256_and_ps(x, _mm256_cmp_ps(x, limit, _CMP_LE_OQ));
        l = _mm256_min_ps(l, x);
        h = _mm256_max_ps(h, x);
    }
    lo = _mm_min_ps(_mm256_castps256_ps128(l), _mm256_extractf128_ps(l, 1));
    hi = _mm_max_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
}

__attribute__((target("avx2"))) void GroupsAvx2(const char* p, int64_t groups, TMinMax* out) {
    const __m256 limit = _mm256_set1_ps(float(kBadValueLimit));
    for (int64_t g = 0; g < groups; ++g) {
        const auto* f = reinterpret_cast<const float*>(p + g * 16 * kOverviewBucket);
        __m128 lo0, lo1, lo2, lo3, hi0, hi1, hi2, hi3;
        BucketLanesAvx2(f, limit, lo0, hi0);
        BucketLanesAvx2(f + kOverviewBucket, limit, lo1, hi1);
        BucketLanesAvx2(f + 2 * kOverviewBucket, limit, lo2, hi2);
        BucketLanesAvx2(f + 3 * kOverviewBucket, limit, lo3, hi3);
        _MM_TRANSPOSE4_PS(lo0, lo1, lo2, lo3);
        _MM_TRANSPOSE4_PS(hi0, hi1, hi2, hi3);
        const __m128 l = _mm_min_ps(_mm_min_ps(lo0, lo1), _mm_min_ps(lo2, lo3));
        const __m128 h = _mm_max_ps(_mm_max_ps(hi0, hi1), _mm_max_ps(hi2, hi3));
        _mm_storeu_ps(reinterpret_cast<float*>(out + g * 4), _mm_unpacklo_ps(l, h));
        _mm_storeu_ps(reinterpret_cast<float*>(out + g * 4 + 2), _mm_unpackhi_ps(l, h));
    }
}
#endif

using TGroupsFn = void (*)(const char*, int64_t, TMinMax*);
TGroupsFn GroupsFunction() {
#ifdef ZOR_OVERVIEW_AVX2
    static const TGroupsFn fn = __builtin_cpu_supports("avx2") ? GroupsAvx2 : GroupsSse2;
    return fn;
#else
    return GroupsSse2;
#endif
}
#endif

// Level 0 of one hour, filled block by block; a bucket may span two blocks.
class TBucketFiller {
public:
    // out is sized for the whole hour up front and cut to what was filled at the end.
    TBucketFiller(std::vector<TMinMax>& out, int64_t samples) : out_(out) {
        out_.resize(size_t((samples + kOverviewBucket - 1) / kOverviewBucket));
    }

    void Add(const char* p, int64_t count) {
        float v[kOverviewBucket];
        int64_t k = 0;
        if (filled_ > 0) {
            const int64_t take = std::min<int64_t>(kOverviewBucket - filled_, count);
            LoadFloats(v, p, take);
            AddPartial(v, take);
            k = take;
        }
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (const int64_t groups = (count - k) / (4 * kOverviewBucket); groups > 0) {
            groups_(p + k * 4, groups, out_.data() + pos_);
            pos_ += size_t(groups) * 4;
            k += groups * 4 * kOverviewBucket;
        }
#endif
        for (; k + kOverviewBucket <= count; k += kOverviewBucket)
            out_[pos_++] = WholeBucket(p + k * 4);
        if (k < count) {
            LoadFloats(v, p + k * 4, count - k);
            AddPartial(v, count - k);
        }
    }
    // The short last bucket of the hour.
    void Finish() {
        if (filled_ > 0) out_[pos_++] = partial_;
        filled_ = 0;
        out_.resize(pos_);
    }

private:
    void AddPartial(const float* v, int64_t n) {
        for (int64_t j = 0; j < n; ++j) {
            const float x = Shown(v[j]);
            if (filled_ == 0) partial_ = {x, x};
            partial_.lo = std::min(partial_.lo, x);
            partial_.hi = std::max(partial_.hi, x);
            if (++filled_ == kOverviewBucket) {
                out_[pos_++] = partial_;
                filled_ = 0;
            }
        }
    }

    std::vector<TMinMax>& out_;
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    TGroupsFn groups_ = GroupsFunction();
#endif
    TMinMax partial_;
    size_t pos_ = 0;
    int filled_ = 0;
};

void BuildUpperLevels(TOverviewHour& hour) {
    while (hour.levels.back().size() > 1) {
        const std::vector<TMinMax>& below = hour.levels.back();
        std::vector<TMinMax> up((below.size() + kOverviewFanOut - 1) / kOverviewFanOut);
        for (size_t k = 0; k < up.size(); ++k) {
            const size_t first = k * kOverviewFanOut;
            const size_t end = std::min(first + kOverviewFanOut, below.size());
            TMinMax m = below[first];
            for (size_t j = first + 1; j < end; ++j) {
                m.lo = std::min(m.lo, below[j].lo);
                m.hi = std::max(m.hi, below[j].hi);
            }
            up[k] = m;
        }
        hour.levels.push_back(std::move(up));
    }
}

// Sample positions to indexes, clamped to [0, n]; a plain conversion rounds towards zero, which
// is the floor for the positions that are not clamped, and is much cheaper than std::floor.
inline int64_t FloorIndex(double x, int64_t n) {
    if (!(x > 0)) return 0;
    return x >= double(n) ? n : int64_t(x);
}
inline int64_t CeilIndex(double x, int64_t n) {
    if (!(x > 0)) return 0;
    if (x >= double(n)) return n;
    const auto i = int64_t(x);
    return double(i) < x ? i + 1 : i;
}

} // namespace

TRecordingOverview TRecordingOverview::Build(const std::vector<QString>& hourFiles,
                                             double sampleRate, TOverviewBuildControl& control) {
    TRecordingOverview o;
    o.rate_ = sampleRate > 0 ? sampleRate : 100.0;
    const auto maxSamples = int64_t(std::ceil(kSecondsPerHour * o.rate_));
    o.hours_.resize(hourFiles.size());
    control.done_.store(0, std::memory_order_relaxed);

    // Open every file first, so that the total is known before the first block.
    std::vector<std::unique_ptr<THourFileBlocks>> readers(hourFiles.size());
    int64_t total = 0;
    for (size_t i = 0; i < hourFiles.size(); ++i) {
        TOverviewHour& hour = o.hours_[i];
        hour.path = hourFiles[i];
        if (hour.path.isEmpty()) continue;
        try {
            QStringList lines;
            readers[i] = std::make_unique<THourFileBlocks>(hour.path, &lines);
            if (lines.size() < 3) {
                readers[i].reset();
                throw EFileError(
                    QStringLiteral("It is not an hour file: its header is missing or damaged."));
            }
            hour.state = EOverviewHour::Present;
            hour.samples = std::min(readers[i]->Count(), maxSamples);
            total += hour.samples;
        } catch (const EFileError& e) {
            hour.state = EOverviewHour::Unreadable;
            hour.reason = e.text();
        }
    }
    control.total_.store(total, std::memory_order_relaxed);
    if (control.progress) control.progress(0, total);

    int64_t done = 0;
    for (size_t i = 0; i < o.hours_.size(); ++i) {
        if (!readers[i]) continue;
        TOverviewHour& hour = o.hours_[i];
        hour.levels.assign(1, {});
        TBucketFiller filler(hour.levels[0], hour.samples);
        int64_t read = 0;
        try {
            const char* p = nullptr;
            for (int64_t count; read < hour.samples && (count = readers[i]->Next(p)) > 0;) {
                if (control.Cancelled()) {
                    o.cancelled_ = true;
                    return o;
                }
                count = std::min(count, hour.samples - read);
                filler.Add(p, count);
                read += count;
                done += count;
                control.done_.store(done, std::memory_order_relaxed);
                if (control.progress) control.progress(done, total);
            }
            filler.Finish();
        } catch (const EFileError& e) {
            hour.state = EOverviewHour::Unreadable;
            hour.reason = e.text();
            hour.levels.clear();
            hour.samples = 0;
            continue;
        }
        readers[i].reset();
        // A file that shrank while it was read keeps what was there.
        hour.samples = read;
        if (hour.levels[0].empty())
            hour.levels.clear();
        else
            BuildUpperLevels(hour);
    }
    o.cancelled_ = control.Cancelled();
    return o;
}

double TRecordingOverview::Duration() const {
    if (hours_.empty()) return 0;
    return (double(hours_.size()) - 1) * kSecondsPerHour + double(hours_.back().samples) / rate_;
}

int64_t TRecordingOverview::SampleCount() const {
    int64_t n = 0;
    for (const TOverviewHour& h : hours_)
        n += h.samples;
    return n;
}

int64_t TRecordingOverview::MemoryBytes() const {
    int64_t bytes = int64_t(sizeof *this) + int64_t(hours_.capacity() * sizeof(TOverviewHour));
    for (const TOverviewHour& h : hours_) {
        bytes += int64_t(h.levels.capacity() * sizeof(std::vector<TMinMax>));
        for (const auto& level : h.levels)
            bytes += int64_t(level.capacity() * sizeof(TMinMax));
    }
    return bytes;
}

int64_t TRecordingOverview::BucketSamples(int level) {
    int64_t b = kOverviewBucket;
    for (int l = 0; l < level; ++l)
        b *= kOverviewFanOut;
    return b;
}

int TRecordingOverview::LevelForColumn(double columnSeconds) const {
    const double samples = columnSeconds * rate_;
    int level = 0;
    while (double(BucketSamples(level + 1)) <= samples && level < 30)
        ++level;
    return level;
}

void TRecordingOverview::Envelope(double t0, double t1, int columns,
                                  std::vector<TOverviewColumn>& out) const {
    out.assign(size_t(std::max(columns, 0)), TOverviewColumn{});
    if (columns <= 0 || !(t1 > t0)) return;
    const double w = (t1 - t0) / columns;
    const int level = LevelForColumn(w);
    const int64_t bucket = BucketSamples(level);
    const auto first = std::max<int64_t>(0, int64_t(std::floor(t0 / kSecondsPerHour)));
    const auto last =
        std::min<int64_t>(int64_t(hours_.size()) - 1, int64_t(std::floor(t1 / kSecondsPerHour)));
    // Hour by hour, over the columns that reach into it: a column that spans an hour boundary
    // gathers from both hours.
    for (int64_t h = first; h <= last; ++h) {
        const TOverviewHour& hour = hours_[size_t(h)];
        if (hour.levels.empty()) continue;
        const int lv = std::min<int>(level, int(hour.levels.size()) - 1);
        const int64_t b = lv == level ? bucket : BucketSamples(lv);
        const std::vector<TMinMax>& buckets = hour.levels[size_t(lv)];
        const double hourStart = double(h) * kSecondsPerHour;
        const double hourEnd = hourStart + double(hour.samples) / rate_;
        const auto c0 = std::max<int64_t>(0, int64_t(std::floor((hourStart - t0) / w)));
        const auto c1 = std::min<int64_t>(columns - 1, int64_t(std::floor((hourEnd - t0) / w)));
        int shift = 0;
        while ((int64_t(1) << shift) < b)
            ++shift;
        const int64_t n = hour.samples;
        // A column's end is the next one's start: each boundary is worked out once.
        double start = (t0 + double(c0) * w - hourStart) * rate_;
        for (int64_t c = c0; c <= c1; ++c) {
            const double end = (t0 + double(c + 1) * w - hourStart) * rate_;
            const int64_t i0 = FloorIndex(start, n);
            const int64_t i1 = CeilIndex(end, n);
            start = end;
            if (i1 <= i0) continue;
            const int64_t k0 = i0 >> shift;
            const int64_t k1 = (i1 + b - 1) >> shift;
            TMinMax m = buckets[size_t(k0)];
            for (int64_t k = k0 + 1; k < k1; ++k) {
                m.lo = std::min(m.lo, buckets[size_t(k)].lo);
                m.hi = std::max(m.hi, buckets[size_t(k)].hi);
            }
            TOverviewColumn& col = out[size_t(c)];
            if (col.gap) {
                col = {m.lo, m.hi, false};
            } else {
                col.lo = std::min(col.lo, m.lo);
                col.hi = std::max(col.hi, m.hi);
            }
        }
    }
}
