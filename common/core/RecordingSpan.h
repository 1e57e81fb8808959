// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording on one time axis: from the start of hour 1 to the end it was planned to reach
// (the hours its header names), or further when its samples or its marks go further. The
// stretches of that span without samples are named: hours whose file is missing or cannot be
// read, and the rest of an hour that stopped short. The overview draws the span and the
// timeline under it shares it; both write its times with RecordingTimeText.

#include "RecordingOverview.h"

#include <QString>
#include <vector>

// A time of the recording as people read it: "h:mm:ss" from the start of hour 1, in whole
// seconds cut as a clock does, hours past 24 as they come; times before the start read 0:00:00.
QString RecordingTimeText(double seconds);

// The step between the ticks of a time axis over span seconds that is pixels wide, whose widest
// time text is labelPixels wide: the smallest of 1, 2, 5, 10, 15 and 30 s, 1, 2, 5, 10, 15 and
// 30 min and 1, 2, 3, 4, 6 and 12 h that leaves the text and kTimeTickGap from one tick to the
// next; 12 h when none does. Every time axis of the recording takes its ticks from here, so that
// axes of the same width tick alike.
constexpr double kTimeTickGap = 20;
double TimeAxisStep(double span, double pixels, double labelPixels);

// The end of an hour that stops less than this before the hour does is no gap: at a rate that
// does not fit an hour exactly, a whole hour ends a fraction of a sample early.
constexpr double kShortHourSlack = 1.0;

enum class ESpanGap { Missing, Unreadable, Short };

// A stretch of the span without samples: a run of missing hours, one unreadable hour, or the rest
// of one hour after its last sample.
struct TSpanGap {
    ESpanGap kind = ESpanGap::Missing;
    double start = 0, end = 0;
    int firstHour = 0, lastHour = 0;
    double endsAt = 0; // Short: where the hour's samples end, in seconds into the hour
    QString reason;    // Unreadable: why
    // "hour 7 missing", "hours 23-24 missing", "hour 7 unreadable", "hour 12 ends at 0:20:00".
    QString Text() const;
};

// What is said of a time in a missing hour: "Hour 7 is missing: there is no file day-ch1.D07".
QString MissingHourText(int hour, const QString& hourFile);
// Of a time after a short hour's last sample: "Hour 12 ends at 0:20:00: nothing was recorded
// from 11:20:00 to 12:00:00".
QString ShortHourText(const TSpanGap& gap);

class TRecordingSpan {
public:
    TRecordingSpan() = default;
    // The span of the hours an overview (built or surveyed) knows and of the marks, whose latest
    // time is marksEnd (0 without marks). A file that is no hour of a recording has no hours:
    // its span reaches leastEnd (the end of the hour on show) and has no gaps.
    TRecordingSpan(const TRecordingOverview& hours, double marksEnd, double leastEnd = 0);

    // Seconds from the start of hour 1: the planned length, or the end of the last samples or
    // the latest mark when either is later; never below a second.
    double End() const { return end_; }
    // The hours the span reaches into.
    int HourCount() const;
    // In time order.
    const std::vector<TSpanGap>& Gaps() const { return gaps_; }
    // The gap over t, or null.
    const TSpanGap* GapAt(double t) const;
    // Every gap named, in time order, with ", " between: neighbouring hours alike are named
    // together ("hours 1-4 end at 0:01:00"). Empty without gaps.
    QString GapsText() const;

private:
    double end_ = kSecondsPerHour;
    std::vector<TSpanGap> gaps_;
};
