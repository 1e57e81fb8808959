// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingOverview.h"

#include "HourFile.h"
#include "Numbers.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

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
        for (int64_t i = 0; i < n; ++i) to[i] = qFromLittleEndian(to[i]);
}

// Level 0 of one hour, filled block by block; a bucket may span two blocks.
class TBucketFiller {
public:
    explicit TBucketFiller(std::vector<TMinMax>& out) : out_(out) {}

    void Add(const char* p, int64_t count) {
        float v[kOverviewBucket];
        int64_t k = 0;
        if (filled_ > 0) {
            const int64_t take = std::min<int64_t>(kOverviewBucket - filled_, count);
            LoadFloats(v, p, take);
            AddPartial(v, take);
            k = take;
        }
        for (; k + kOverviewBucket <= count; k += kOverviewBucket) {
            LoadFloats(v, p + k * 4, kOverviewBucket);
            float lo = Shown(v[0]), hi = lo;
            for (int j = 1; j < kOverviewBucket; ++j) {
                const float x = Shown(v[j]);
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
            out_.push_back({lo, hi});
        }
        if (k < count) {
            LoadFloats(v, p + k * 4, count - k);
            AddPartial(v, count - k);
        }
    }
    // The short last bucket of the hour.
    void Finish() {
        if (filled_ > 0) out_.push_back(partial_);
        filled_ = 0;
    }

private:
    void AddPartial(const float* v, int64_t n) {
        for (int64_t j = 0; j < n; ++j) {
            const float x = Shown(v[j]);
            if (filled_ == 0) partial_ = {x, x};
            partial_.lo = std::min(partial_.lo, x);
            partial_.hi = std::max(partial_.hi, x);
            if (++filled_ == kOverviewBucket) {
                out_.push_back(partial_);
                filled_ = 0;
            }
        }
    }

    std::vector<TMinMax>& out_;
    TMinMax partial_;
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
                throw EFileError(QStringLiteral(
                    "It is not an hour file: its header is missing or damaged."));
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
        hour.levels[0].reserve(size_t((hour.samples + kOverviewBucket - 1) / kOverviewBucket));
        TBucketFiller filler(hour.levels[0]);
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
    for (const TOverviewHour& h : hours_) n += h.samples;
    return n;
}

int64_t TRecordingOverview::MemoryBytes() const {
    int64_t bytes = int64_t(sizeof *this) + int64_t(hours_.capacity() * sizeof(TOverviewHour));
    for (const TOverviewHour& h : hours_) {
        bytes += int64_t(h.levels.capacity() * sizeof(std::vector<TMinMax>));
        for (const auto& level : h.levels) bytes += int64_t(level.capacity() * sizeof(TMinMax));
    }
    return bytes;
}

int64_t TRecordingOverview::BucketSamples(int level) {
    int64_t b = kOverviewBucket;
    for (int l = 0; l < level; ++l) b *= kOverviewFanOut;
    return b;
}

int TRecordingOverview::LevelForColumn(double columnSeconds) const {
    const double samples = columnSeconds * rate_;
    int level = 0;
    while (double(BucketSamples(level + 1)) <= samples && level < 30) ++level;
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
        for (int64_t c = c0; c <= c1; ++c) {
            const double a = t0 + double(c) * w;
            const double e = t0 + double(c + 1) * w;
            const int64_t i0 = std::max<int64_t>(0, int64_t(std::floor((a - hourStart) * rate_)));
            const int64_t i1 =
                std::min<int64_t>(hour.samples, int64_t(std::ceil((e - hourStart) * rate_)));
            if (i1 <= i0) continue;
            const int64_t k0 = i0 / b;
            const int64_t k1 = (i1 + b - 1) / b;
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
