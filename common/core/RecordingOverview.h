// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole recording of one channel at a glance: a min/max pyramid built from its hour files,
// from which an envelope of any stretch at any number of pixel columns is read without touching
// the samples again.
//
// Levels: level 0 holds the smallest and largest value of every kOverviewBucket samples of an
// hour (buckets start at the hour's first sample, the last one may be short); each level above
// joins kOverviewFanOut buckets of the one below. Two floats per 32 samples and a third more for
// the levels above: a twelfth of the samples' 4 bytes each.
//
// Building reads the hour files block by block on whatever thread calls it; it needs no event
// loop. Progress and cancellation go through a TOverviewBuildControl that any thread may read
// and cancel at any time.

#include "HourFile.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Recordings last at most a day.
constexpr int kMaxRecordingHours = 24;
constexpr int kOverviewBucket = 32;
constexpr int kOverviewFanOut = 4;

// The hour files of the recording and channel that hourFile belongs to, in its folder: element
// h - 1 is the path of hour h, or empty when that hour's file is missing. The list ends with the
// last hour that exists (empty when none does). Names are built from hourFile's own name, so the
// letter case of its extension is kept and other channels and recordings never match.
std::vector<QString> FindRecordingHourFiles(const QString& hourFile);

// The hour files of the recording an analysis file was made from, beside it: the analysis file
// is named after an hour file with "_", the set tag and ".ANA" in place of the extension
// ("rec-ch2_Whi.ANA" from "rec-ch2.D05"). Every "_" of the name is tried from the left, so a tag
// with "_" in it still finds its hours; of the two letter cases of the extension the one with more
// hours wins (upper case when even). Empty when none is there.
std::vector<QString> HourFilesBesideAnalysisFile(const QString& analysisFile);

// Shared between the thread that builds and the threads that watch or cancel.
class TOverviewBuildControl {
public:
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Samples read so far and in all (the total is known once every file has been opened).
    int64_t SamplesDone() const { return done_.load(std::memory_order_relaxed); }
    int64_t SamplesTotal() const { return total_.load(std::memory_order_relaxed); }
    // 0 to 1; 0 while the total is not known.
    double Fraction() const;

    // Called after every block read, with SamplesDone and SamplesTotal; set it before the build
    // starts. The build may run on two threads of its own: the calls come from either, one at a
    // time and with a count that never goes down. It must itself be safe to call from them (post
    // an event, store into an atomic).
    std::function<void(int64_t done, int64_t total)> progress;

private:
    friend class TRecordingOverview;
    std::atomic<bool> cancelled_{false};
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> total_{0};
};

struct TMinMax {
    float lo = 0, hi = 0;
};

// One column of an envelope. A gap column holds no sample (a missing or unreadable hour, or
// beyond the end of the recording); its lo and hi are 0.
struct TOverviewColumn {
    float lo = 0, hi = 0;
    bool gap = true;
};

// The smallest and largest value over the columns that are no gap; false when all are gaps.
bool EnvelopeExtent(const std::vector<TOverviewColumn>& columns, float& lo, float& hi);

enum class EOverviewHour { Present, Missing, Unreadable };

struct TOverviewHour {
    QString path; // empty when missing
    EOverviewHour state = EOverviewHour::Missing;
    QString reason;      // why an unreadable hour could not be read
    int64_t samples = 0; // kept: at most one hour's worth, the rest would overlap the next hour
    // The hour's samples a second: its header's (or the one rate given to Build). rateGuessed:
    // the header named none and kFallbackSampleRate was taken.
    double rate = kFallbackSampleRate;
    bool rateGuessed = false;
    std::vector<std::vector<TMinMax>> levels;
};

class TRecordingOverview {
public:
    // Builds the pyramid of the hour files (as FindRecordingHourFiles returns them) with sample i
    // of hour h at (h - 1) * 3600 + i / rate seconds, rate being the one the hour's header names
    // (kFallbackSampleRate, with the hour's rateGuessed set, when it names none): hours of one
    // recording may differ. Values the analyser replaces by 0 on loading (above 100 V, or no
    // number, as a lost scan's kLostSample) count as 0 here too. An hour that cannot be read
    // becomes a gap with the reason kept. A cancelled build stops within one block and returns
    // an overview whose Cancelled() is true and whose content is not to be used.
    static TRecordingOverview Build(const std::vector<QString>& hourFiles,
                                    TOverviewBuildControl& control);
    // The same with every hour at sampleRate whatever its header says: for files whose rate the
    // caller knows better (tests and benchmarks that wrote them).
    static TRecordingOverview Build(const std::vector<QString>& hourFiles, double sampleRate,
                                    TOverviewBuildControl& control);

    // What Build knows before it reads a sample: every hour's state, samples and rate, and the
    // planned length; no levels, so that Envelope gives gaps. A header read per hour.
    static TRecordingOverview Survey(const std::vector<QString>& hourFiles);

    bool Cancelled() const { return cancelled_; }
    // The length the recording was planned to have: the hours the header of its first readable
    // hour names (ParseHeaderHours), in seconds; 0 when that header names none.
    double PlannedSeconds() const { return planned_; }
    // The rate of the first hour that could be read (of every hour when Build was given one);
    // kFallbackSampleRate when none could. Each hour's own is Hour(h).rate.
    double SampleRate() const;
    int HourCount() const { return int(hours_.size()); }
    // Hour h, counted from 1.
    const TOverviewHour& Hour(int h) const { return hours_[size_t(h - 1)]; }
    // Seconds from the start of hour 1 to the end of the last hour's samples.
    double Duration() const;
    int64_t SampleCount() const;
    // Bytes the pyramid holds, against SampleCount() * 4 bytes of samples in the files.
    int64_t MemoryBytes() const;

    // Samples in one bucket of a level.
    static int64_t BucketSamples(int level);
    // The level an envelope reads for columns of this many seconds of an hour at rate: the
    // coarsest whose bucket is no wider than a column (level 0 when even that bucket is wider).
    static int LevelForColumn(double columnSeconds, double rate);
    // The same at SampleRate().
    int LevelForColumn(double columnSeconds) const {
        return LevelForColumn(columnSeconds, SampleRate());
    }

    // The envelope of [t0, t1) at columns pixel columns, into out (resized to columns). Column c
    // covers [t0 + c * w, t0 + (c + 1) * w) with w = (t1 - t0) / columns; in each hour it takes
    // the samples whose period [i, i + 1) / rate overlaps that range (at the hour's own rate),
    // widened outwards to whole buckets of LevelForColumn(w, rate). So a column's lo and hi are
    // exact for every sample in it and reach at most one bucket (no wider than max(w,
    // kOverviewBucket samples)) beyond it on each side. Cost: a few buckets per column, whatever
    // the zoom.
    void Envelope(double t0, double t1, int columns, std::vector<TOverviewColumn>& out) const;

private:
    static TRecordingOverview Build(const std::vector<QString>& hourFiles, double sampleRate,
                                    bool headerRates, TOverviewBuildControl& control);

    // Opens hour i + 1 at path (empty: missing) and fills in what its header and size say: the
    // reader of its samples, or null when it is missing or cannot be read (the reason kept).
    std::unique_ptr<THourFileBlocks> OpenHour(size_t i, const QString& path, double rate,
                                              bool headerRate);

    bool cancelled_ = false;
    double planned_ = 0;
    std::vector<TOverviewHour> hours_;
};
