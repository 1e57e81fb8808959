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
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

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

// A value as the loaded hour shows it: bad ones are 0.
inline float Shown(float v) {
    return v <= float(kBadValueLimit) ? v : 0.0f;
}

inline void LoadFloats(float* to, const char* from, int64_t n) {
    std::memcpy(to, from, size_t(n) * 4);
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        for (int64_t i = 0; i < n; ++i)
            to[i] = qFromLittleEndian(to[i]);
}

// Whole buckets one value at a time, bad values as 0. The fast paths below fall back to it for
// a group that holds a bad value; it is also the whole story where they do not exist.
void BucketsExact(const char* p, int64_t buckets, TMinMax* out) {
    float v[kOverviewBucket];
    for (int64_t k = 0; k < buckets; ++k, p += 4 * kOverviewBucket) {
        LoadFloats(v, p, kOverviewBucket);
        float lo = Shown(v[0]), hi = lo;
        for (int j = 1; j < kOverviewBucket; ++j) {
            const float x = Shown(v[j]);
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
        out[k] = {lo, hi};
    }
}

// The one loop over every sample: it has to keep up with reading the files from the page cache.
// Bad values are rare, so the fast paths take the plain smallest and largest of a group of
// buckets and check the group afterwards instead of every value: a largest value above the limit
// shows a bad value, and a sum that is no number shows a NaN (which min and max would pass over).
// Such a group is done again by BucketsExact. A sum of values at or below the limit cannot come
// to NaN: only +inf + -inf does, and +inf is above the limit.
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
#define ZOR_OVERVIEW_SSE2 1
static_assert(kOverviewBucket == 32, "the fast paths read a bucket as 8 or 4 vectors");

template <bool kMax> inline __m128 Join4(__m128 a, __m128 b) {
    return kMax ? _mm_max_ps(a, b) : _mm_min_ps(a, b);
}
// Across the lanes of four vectors: lane b of the result is vector b's.
template <bool kMax> inline __m128 Across4(const __m128* m) {
    const __m128 a01 = Join4<kMax>(_mm_unpacklo_ps(m[0], m[1]), _mm_unpackhi_ps(m[0], m[1]));
    const __m128 a23 = Join4<kMax>(_mm_unpacklo_ps(m[2], m[3]), _mm_unpackhi_ps(m[2], m[3]));
    return Join4<kMax>(_mm_movelh_ps(a01, a23), _mm_movehl_ps(a23, a01));
}

// Four buckets into one vector each of lowest and highest (SSE2 is part of every 64-bit x86).
inline bool FourBucketsSse2(const float* f, TMinMax* out) {
    __m128 lo[4], hi[4], sum = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b) {
        const float* q = f + b * kOverviewBucket;
        __m128 x[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
            x[j] = _mm_loadu_ps(q + 4 * j);
        const __m128 l01 = _mm_min_ps(x[0], x[1]), l23 = _mm_min_ps(x[2], x[3]);
        const __m128 l45 = _mm_min_ps(x[4], x[5]), l67 = _mm_min_ps(x[6], x[7]);
        lo[b] = _mm_min_ps(_mm_min_ps(l01, l23), _mm_min_ps(l45, l67));
        const __m128 h01 = _mm_max_ps(x[0], x[1]), h23 = _mm_max_ps(x[2], x[3]);
        const __m128 h45 = _mm_max_ps(x[4], x[5]), h67 = _mm_max_ps(x[6], x[7]);
        hi[b] = _mm_max_ps(_mm_max_ps(h01, h23), _mm_max_ps(h45, h67));
        const __m128 s01 = _mm_add_ps(x[0], x[1]), s23 = _mm_add_ps(x[2], x[3]);
        const __m128 s45 = _mm_add_ps(x[4], x[5]), s67 = _mm_add_ps(x[6], x[7]);
        sum = _mm_add_ps(sum, _mm_add_ps(_mm_add_ps(s01, s23), _mm_add_ps(s45, s67)));
    }
    const __m128 l = Across4<false>(lo), h = Across4<true>(hi);
    const __m128 bad =
        _mm_or_ps(_mm_cmpgt_ps(h, _mm_set1_ps(float(kBadValueLimit))), _mm_cmpunord_ps(sum, sum));
    if (_mm_movemask_ps(bad) != 0) return false;
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_unpacklo_ps(l, h));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2), _mm_unpackhi_ps(l, h));
    return true;
}

constexpr int64_t kSse2Group = 4;
void GroupsSse2(const char* p, int64_t groups, TMinMax* out) {
    for (int64_t g = 0; g < groups; ++g, p += 4 * kSse2Group * kOverviewBucket, out += kSse2Group)
        if (!FourBucketsSse2(reinterpret_cast<const float*>(p), out))
            BucketsExact(p, kSse2Group, out);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ZOR_OVERVIEW_AVX2 1
// Eight buckets at a time with eight values to a vector, on processors that have AVX2 (chosen
// at run time).
#define ZOR_AVX2 __attribute__((target("avx2")))
template <bool kMax> ZOR_AVX2 inline __m256 Join8(__m256 a, __m256 b) {
    return kMax ? _mm256_max_ps(a, b) : _mm256_min_ps(a, b);
}
// Two buckets (q and q + kOverviewBucket), half-joined across the lanes: positions 0 and 2 of
// each half hold the first bucket's lowest and highest, 1 and 3 the second's. No arrays, so that
// everything stays in registers.
ZOR_AVX2 inline void PairAvx2(const float* q, __m256& lo, __m256& hi, __m256& sum) {
    const __m256 x0 = _mm256_loadu_ps(q), x1 = _mm256_loadu_ps(q + 8);
    const __m256 x2 = _mm256_loadu_ps(q + 16), x3 = _mm256_loadu_ps(q + 24);
    const __m256 y0 = _mm256_loadu_ps(q + 32), y1 = _mm256_loadu_ps(q + 40);
    const __m256 y2 = _mm256_loadu_ps(q + 48), y3 = _mm256_loadu_ps(q + 56);
    const __m256 lx = _mm256_min_ps(_mm256_min_ps(x0, x1), _mm256_min_ps(x2, x3));
    const __m256 ly = _mm256_min_ps(_mm256_min_ps(y0, y1), _mm256_min_ps(y2, y3));
    lo = _mm256_min_ps(_mm256_unpacklo_ps(lx, ly), _mm256_unpackhi_ps(lx, ly));
    const __m256 hx = _mm256_max_ps(_mm256_max_ps(x0, x1), _mm256_max_ps(x2, x3));
    const __m256 hy = _mm256_max_ps(_mm256_max_ps(y0, y1), _mm256_max_ps(y2, y3));
    hi = _mm256_max_ps(_mm256_unpacklo_ps(hx, hy), _mm256_unpackhi_ps(hx, hy));
    const __m256 sx = _mm256_add_ps(_mm256_add_ps(x0, x1), _mm256_add_ps(x2, x3));
    const __m256 sy = _mm256_add_ps(_mm256_add_ps(y0, y1), _mm256_add_ps(y2, y3));
    sum = _mm256_add_ps(sum, _mm256_add_ps(sx, sy));
}
// Two pairs to four buckets: positions 0 to 3 of each half are buckets 0 to 3.
template <bool kMax> ZOR_AVX2 inline __m256 Quad(__m256 a, __m256 b) {
    return Join8<kMax>(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)),
                       _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)));
}
// Two quads to eight: lane b is bucket b.
template <bool kMax> ZOR_AVX2 inline __m256 Eight(__m256 a, __m256 b) {
    return Join8<kMax>(_mm256_permute2f128_ps(a, b, 0x20), _mm256_permute2f128_ps(a, b, 0x31));
}

ZOR_AVX2 inline bool EightBucketsAvx2(const float* f, TMinMax* out) {
    __m256 sum = _mm256_setzero_ps(), lo[4], hi[4];
    // Kept a loop: unrolled, the compiler hoists all 32 loads and spills most of them.
#pragma GCC unroll 1
    for (int i = 0; i < 4; ++i)
        PairAvx2(f + 2 * i * kOverviewBucket, lo[i], hi[i], sum);
    const __m256 l = Eight<false>(Quad<false>(lo[0], lo[1]), Quad<false>(lo[2], lo[3]));
    const __m256 h = Eight<true>(Quad<true>(hi[0], hi[1]), Quad<true>(hi[2], hi[3]));
    const __m256 bad =
        _mm256_or_ps(_mm256_cmp_ps(h, _mm256_set1_ps(float(kBadValueLimit)), _CMP_GT_OQ),
                     _mm256_cmp_ps(sum, sum, _CMP_UNORD_Q));
    if (_mm256_movemask_ps(bad) != 0) return false;
    const __m256 u = _mm256_unpacklo_ps(l, h), v = _mm256_unpackhi_ps(l, h);
    _mm256_storeu_ps(reinterpret_cast<float*>(out), _mm256_permute2f128_ps(u, v, 0x20));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + 4), _mm256_permute2f128_ps(u, v, 0x31));
    return true;
}

constexpr int64_t kAvx2Group = 8;
ZOR_AVX2 void GroupsAvx2(const char* p, int64_t groups, TMinMax* out) {
    for (int64_t g = 0; g < groups; ++g, p += 4 * kAvx2Group * kOverviewBucket, out += kAvx2Group)
        if (!EightBucketsAvx2(reinterpret_cast<const float*>(p), out))
            BucketsExact(p, kAvx2Group, out);
}
#undef ZOR_AVX2
#endif

// Buckets per call of a group function.
struct TGroups {
    void (*fn)(const char*, int64_t, TMinMax*);
    int64_t buckets;
};
TGroups GroupsFunction() {
#ifdef ZOR_OVERVIEW_AVX2
    static const TGroups groups = __builtin_cpu_supports("avx2") ? TGroups{GroupsAvx2, kAvx2Group}
                                                                 : TGroups{GroupsSse2, kSse2Group};
    return groups;
#else
    return {GroupsSse2, kSse2Group};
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
#ifdef ZOR_OVERVIEW_SSE2
        // The widest groups first, then the narrow ones for what is left of the block.
        for (const TGroups& g : {groups_, TGroups{GroupsSse2, kSse2Group}})
            if (const int64_t n = (count - k) / (g.buckets * kOverviewBucket); n > 0) {
                g.fn(p + k * 4, n, out_.data() + pos_);
                pos_ += size_t(n * g.buckets);
                k += n * g.buckets * kOverviewBucket;
            }
#endif
        if (const int64_t whole = (count - k) / kOverviewBucket; whole > 0) {
            BucketsExact(p + k * 4, whole, out_.data() + pos_);
            pos_ += size_t(whole);
            k += whole * kOverviewBucket;
        }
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
#ifdef ZOR_OVERVIEW_SSE2
    TGroups groups_ = GroupsFunction();
#endif
    TMinMax partial_;
    size_t pos_ = 0;
    int filled_ = 0;
};

void BuildUpperLevels(TOverviewHour& hour) {
    static_assert(kOverviewFanOut == 4, "a bucket joins four of the level below");
    while (hour.levels.back().size() > 1) {
        const std::vector<TMinMax>& below = hour.levels.back();
        const size_t n = below.size();
        std::vector<TMinMax> up((n + kOverviewFanOut - 1) / kOverviewFanOut);
        const TMinMax* b = below.data();
        const size_t whole = n / kOverviewFanOut;
        // By value, not std::min's references, so that these become plain min and max.
        const auto lower = [](float x, float y) { return y < x ? y : x; };
        const auto higher = [](float x, float y) { return y > x ? y : x; };
        for (size_t k = 0; k < whole; ++k, b += kOverviewFanOut)
            up[k] = {lower(lower(b[0].lo, b[1].lo), lower(b[2].lo, b[3].lo)),
                     higher(higher(b[0].hi, b[1].hi), higher(b[2].hi, b[3].hi))};
        if (whole < up.size()) {
            TMinMax m = *b;
            for (size_t j = whole * kOverviewFanOut + 1; j < n; ++j) {
                m.lo = std::min(m.lo, below[j].lo);
                m.hi = std::max(m.hi, below[j].hi);
            }
            up[whole] = m;
        }
        hour.levels.push_back(std::move(up));
    }
}

// A bucket as the envelope joins it: on x86 the pair lo, hi in one vector, joined by one min and
// one max (lane 0 of the first and lane 1 of the second are the ones that count).
#ifdef ZOR_OVERVIEW_SSE2
struct TJoined {
    __m128 lo, hi;
};
inline TJoined Joined(const TMinMax& m) {
    const __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&m)));
    return {v, v};
}
inline TJoined Join(TJoined a, TJoined b) {
    return {_mm_min_ps(a.lo, b.lo), _mm_max_ps(a.hi, b.hi)};
}
inline void Store(TJoined m, TOverviewColumn& col) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&col.lo), _mm_move_ss(m.hi, m.lo));
    col.gap = false;
}
#else
using TJoined = TMinMax;
inline TJoined Joined(const TMinMax& m) {
    return m;
}
inline TJoined Join(TJoined a, TJoined b) {
    return {b.lo < a.lo ? b.lo : a.lo, b.hi > a.hi ? b.hi : a.hi};
}
inline void Store(TJoined m, TOverviewColumn& col) {
    col = {m.lo, m.hi, false};
}
#endif
static_assert(offsetof(TOverviewColumn, hi) == offsetof(TOverviewColumn, lo) + sizeof(float),
              "a column's lo and hi are stored as one pair");

// What the envelope's column loop needs of one hour.
struct TColumnSpan {
    double t0, w, hourStart, rate, samples, inverse; // inverse: 1 / samples in a bucket
    const TMinMax* buckets;
    int64_t c0, c1, written, reads;
};

// The columns c0 to c1 of one hour. Column boundaries in buckets of the level: the samples whose
// period overlaps a column run from floor(x0) to ceil(x1) (x in samples, clamped to the hour),
// and widened to whole buckets that is floor(x0 / b) to ceil(x1 / b); b is a power of two, so
// multiplying by 1 / b is exact. A column reads s.reads buckets (the most it can need), the
// ones past its last read again, so that the loop is the same for every column; kReads, when
// not 0, is that number known to the compiler.
template <int kReads> void HourColumns(const TColumnSpan& s, TOverviewColumn* out) {
    const int64_t reads = kReads > 0 ? kReads : s.reads;
    // The boundaries of a stretch of columns first, two at a time, in bucket units (y) and as
    // the first bucket from there (first) and the last bucket before there (last: ceil(y) - 1).
    // Bucket numbers fit 32 bits for any rate below some 19 MHz (an hour of samples at most).
    constexpr int kStretch = 64;
    alignas(16) double y[kStretch + 2];
    alignas(16) int32_t first[kStretch + 2], last[kStretch + 2];
    for (int64_t from = s.c0; from <= s.c1; from += kStretch) {
        const int n = int(std::min<int64_t>(kStretch, s.c1 - from + 1));
#ifdef ZOR_OVERVIEW_SSE2
        const __m128d t0 = _mm_set1_pd(s.t0), w = _mm_set1_pd(s.w), hs = _mm_set1_pd(s.hourStart);
        const __m128d rate = _mm_set1_pd(s.rate), samples = _mm_set1_pd(s.samples);
        const __m128d inverse = _mm_set1_pd(s.inverse), two = _mm_set1_pd(2.0);
        __m128d c = _mm_set_pd(double(from + 1), double(from));
        for (int i = 0; i <= n; i += 2, c = _mm_add_pd(c, two)) {
            __m128d x = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(t0, _mm_mul_pd(c, w)), hs), rate);
            x = _mm_max_pd(x, _mm_setzero_pd()); // no number counts as 0 too
            x = _mm_mul_pd(_mm_min_pd(x, samples), inverse);
            _mm_store_pd(y + i, x);
            const __m128i f = _mm_cvttpd_epi32(x);
            const __m128i whole = _mm_shuffle_epi32(
                _mm_castpd_si128(_mm_cmpeq_pd(_mm_cvtepi32_pd(f), x)), _MM_SHUFFLE(3, 3, 2, 0));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(first + i), f);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(last + i), _mm_add_epi32(f, whole));
        }
#else
        for (int i = 0; i <= n; ++i) {
            const double x = (s.t0 + double(from + i) * s.w - s.hourStart) * s.rate;
            const double above = x > 0 ? x : 0.0; // no number counts as 0 too
            y[i] = (above < s.samples ? above : s.samples) * s.inverse;
            first[i] = int32_t(y[i]);
            last[i] = first[i] - int32_t(double(first[i]) == y[i]);
        }
#endif
        for (int i = 0; i < n; ++i) {
            const int64_t col = from + i;
            TOverviewColumn& o = out[col];
            if (!(y[i + 1] > y[i])) { // no sample of this hour in the column
                if (col >= s.written) o = TOverviewColumn{};
                continue;
            }
            const int64_t k0 = first[i], kLast = last[i + 1];
            TJoined m = Joined(s.buckets[k0]);
            for (int64_t j = 1; j < reads; ++j)
                m = Join(m, Joined(s.buckets[k0 + j < kLast ? k0 + j : kLast]));
            for (int64_t k = k0 + reads; k <= kLast; ++k) // only after rounding
                m = Join(m, Joined(s.buckets[k]));
            if (col < s.written && !o.gap) m = Join(m, Joined({o.lo, o.hi}));
            Store(m, o);
        }
    }
}

} // namespace

TRecordingOverview TRecordingOverview::Build(const std::vector<QString>& hourFiles,
                                             TOverviewBuildControl& control) {
    return Build(hourFiles, kFallbackSampleRate, true, control);
}

TRecordingOverview TRecordingOverview::Build(const std::vector<QString>& hourFiles,
                                             double sampleRate, TOverviewBuildControl& control) {
    return Build(hourFiles, sampleRate, false, control);
}

std::unique_ptr<THourFileBlocks> TRecordingOverview::OpenHour(size_t i, const QString& path,
                                                              double rate, bool headerRate) {
    TOverviewHour& hour = hours_[i];
    hour.path = path;
    if (path.isEmpty()) return nullptr;
    try {
        QStringList lines;
        auto reader = std::make_unique<THourFileBlocks>(path, &lines);
        if (lines.size() < 3)
            throw EFileError(
                QStringLiteral("It is not an hour file: its header is missing or damaged."));
        hour.state = EOverviewHour::Present;
        hour.rate = rate;
        if (headerRate) {
            const THourRate r = HeaderRate(lines);
            hour.rate = r.rate;
            hour.rateGuessed = !r.fromHeader;
        }
        const auto maxSamples = int64_t(std::ceil(kSecondsPerHour * hour.rate));
        hour.samples = std::min(reader->Count(), maxSamples);
        if (double hours = 0; planned_ <= 0 && ParseHeaderHours(lines.first(), hours))
            planned_ = hours * kSecondsPerHour;
        return reader;
    } catch (const EFileError& e) {
        hour.state = EOverviewHour::Unreadable;
        hour.reason = e.text();
        return nullptr;
    }
}

TRecordingOverview TRecordingOverview::Survey(const std::vector<QString>& hourFiles) {
    TRecordingOverview o;
    o.hours_.resize(hourFiles.size());
    for (size_t i = 0; i < hourFiles.size(); ++i)
        o.OpenHour(i, hourFiles[i], kFallbackSampleRate, true);
    return o;
}

TRecordingOverview TRecordingOverview::Build(const std::vector<QString>& hourFiles,
                                             double sampleRate, bool headerRates,
                                             TOverviewBuildControl& control) {
    TRecordingOverview o;
    const double given = sampleRate > 0 ? sampleRate : kFallbackSampleRate;
    o.hours_.resize(hourFiles.size());
    control.done_.store(0, std::memory_order_relaxed);

    // Open every file first, so that the total is known before the first block.
    std::vector<std::unique_ptr<THourFileBlocks>> readers(hourFiles.size());
    int64_t total = 0;
    for (size_t i = 0; i < hourFiles.size(); ++i) {
        readers[i] = o.OpenHour(i, hourFiles[i], given, headerRates);
        total += o.hours_[i].samples;
    }
    control.total_.store(total, std::memory_order_relaxed);
    if (control.progress) control.progress(0, total);

    // Hours are read and folded by two workers where there are two cores, each taking the next
    // hour not yet taken: the reading, half of the time, and the folding both go twice as fast.
    // Progress is told by one worker at a time, with the count of both, so that it only grows.
    std::atomic<size_t> next{0};
    std::mutex telling;
    auto work = [&] {
        for (size_t i; (i = next++) < o.hours_.size();) {
            if (!readers[i]) continue;
            TOverviewHour& hour = o.hours_[i];
            hour.levels.assign(1, {});
            TBucketFiller filler(hour.levels[0], hour.samples);
            int64_t read = 0;
            try {
                const char* p = nullptr;
                for (int64_t count; read < hour.samples && (count = readers[i]->Next(p)) > 0;) {
                    if (control.Cancelled()) return;
                    count = std::min(count, hour.samples - read);
                    filler.Add(p, count);
                    read += count;
                    control.done_.fetch_add(count);
                    if (control.progress) {
                        const std::lock_guard<std::mutex> lock(telling);
                        control.progress(control.done_.load(), total);
                    }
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
    };
    const size_t present = size_t(
        std::count_if(readers.begin(), readers.end(), [](const auto& r) { return r != nullptr; }));
    if (present > 1 && std::thread::hardware_concurrency() > 1) {
        std::exception_ptr failure;
        std::thread second([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
                control.Cancel(); // the first worker stops too
            }
        });
        try {
            work();
        } catch (...) {
            control.Cancel();
            second.join();
            throw;
        }
        second.join();
        if (failure) std::rethrow_exception(failure);
    } else {
        work();
    }
    o.cancelled_ = control.Cancelled();
    return o;
}

bool EnvelopeExtent(const std::vector<TOverviewColumn>& columns, float& lo, float& hi) {
    bool any = false;
    for (const TOverviewColumn& c : columns) {
        if (c.gap) continue;
        lo = any ? std::min(lo, c.lo) : c.lo;
        hi = any ? std::max(hi, c.hi) : c.hi;
        any = true;
    }
    return any;
}

double TRecordingOverview::SampleRate() const {
    for (const TOverviewHour& h : hours_)
        if (h.state == EOverviewHour::Present) return h.rate;
    return kFallbackSampleRate;
}

double TRecordingOverview::Duration() const {
    if (hours_.empty()) return 0;
    const TOverviewHour& last = hours_.back();
    return (double(hours_.size()) - 1) * kSecondsPerHour + double(last.samples) / last.rate;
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

int TRecordingOverview::LevelForColumn(double columnSeconds, double rate) {
    const double samples = columnSeconds * rate;
    int level = 0;
    while (double(BucketSamples(level + 1)) <= samples && level < 30)
        ++level;
    return level;
}

void TRecordingOverview::Envelope(double t0, double t1, int columns,
                                  std::vector<TOverviewColumn>& out) const {
    out.resize(size_t(std::max(columns, 0)));
    if (columns <= 0) return;
    const auto gaps = [&](int64_t from, int64_t to) {
        std::fill(out.begin() + std::ptrdiff_t(from), out.begin() + std::ptrdiff_t(to),
                  TOverviewColumn{});
    };
    if (!(t1 > t0)) return gaps(0, columns);
    const double w = (t1 - t0) / columns;
    const auto first = std::max<int64_t>(0, int64_t(std::floor(t0 / kSecondsPerHour)));
    const auto last =
        std::min<int64_t>(int64_t(hours_.size()) - 1, int64_t(std::floor(t1 / kSecondsPerHour)));
    // Every column is written once, in order: gaps up to an hour's first column, then the hour's
    // columns. A column that spans an hour boundary is the only one met twice (as the last of one
    // hour and the first of the next) and is then joined.
    int64_t written = 0;
    for (int64_t h = first; h <= last; ++h) {
        const TOverviewHour& hour = hours_[size_t(h)];
        if (hour.levels.empty()) continue;
        const double rate = hour.rate;
        const int lv = std::min<int>(LevelForColumn(w, rate), int(hour.levels.size()) - 1);
        const int64_t b = BucketSamples(lv);
        const TMinMax* buckets = hour.levels[size_t(lv)].data();
        const double hourStart = double(h) * kSecondsPerHour;
        const double hourEnd = hourStart + double(hour.samples) / rate;
        const auto c0 = std::max<int64_t>(0, int64_t(std::floor((hourStart - t0) / w)));
        const auto c1 = std::min<int64_t>(columns - 1, int64_t(std::floor((hourEnd - t0) / w)));
        if (c1 < c0) continue;
        // A column spans w * rate samples, widened to whole buckets at both ends.
        const double inverse = 1.0 / double(b);
        const int64_t reads = std::max<int64_t>(1, int64_t(std::min(w * rate * inverse, 1e9)) + 2);
        if (written < c0) gaps(written, c0);
        const TColumnSpan span{t0, w,  hourStart, rate, double(hour.samples), inverse, buckets,
                               c0, c1, written,   reads};
        switch (reads) {
        case 2:
            HourColumns<2>(span, out.data());
            break;
        case 3:
            HourColumns<3>(span, out.data());
            break;
        case 4:
            HourColumns<4>(span, out.data());
            break;
        case 5:
            HourColumns<5>(span, out.data());
            break;
        default:
            HourColumns<0>(span, out.data());
            break;
        }
        written = std::max(written, c1 + 1);
    }
    if (written < columns) gaps(written, columns);
}
