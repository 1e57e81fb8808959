// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingSpan.h"

#include "Numbers.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <iterator>

QString RecordingTimeText(double seconds) {
    // A tick computed as a sum of steps may fall a hair short of its whole second.
    const double s = std::floor(std::max(0.0, seconds) + 1e-6);
    // The cap keeps the conversion to int64_t in range for huge or infinite input; a NaN reads as
    // 0, because std::max(0.0, NaN) yields 0.0.
    return FormatDuration(int64_t(std::min(s, 1e12)));
}

double TimeAxisStep(double span, double pixels, double labelPixels) {
    static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                        600, 900, 1800, 3600, 7200, 10800, 14400, 21600, 43200};
    // Takes the first step whose tick distance in pixels leaves room for a label and the gap. For
    // example, with span 3600, pixels 600 and labelPixels 60, the step must reach 80 px: 300 s
    // gives 50 px and 600 s gives 100 px, so the result is 600.
    if (span > 0 && pixels > 0)
        for (double step : kSteps)
            if (step / span * pixels >= labelPixels + kTimeTickGap) return step;
    // Also reached when span or pixels is zero or negative.
    return kSteps[std::size(kSteps) - 1];
}

QString TSpanGap::Text() const {
    // A gap built here covers one hour, but GapsText widens copies over several hours, so the
    // plural wording is needed for those.
    const bool one = firstHour == lastHour;
    const QString hours = one ? QStringLiteral("hour %1").arg(firstHour)
                              : QStringLiteral("hours %1-%2").arg(firstHour).arg(lastHour);
    switch (kind) {
    case ESpanGap::Missing:
        return hours + QStringLiteral(" missing");
    case ESpanGap::Unreadable:
        return hours + QStringLiteral(" unreadable");
    case ESpanGap::Short:
        // A short gap falls out of the switch to the "ends at" wording below.
        break;
    }
    return hours + (one ? QStringLiteral(" ends at ") : QStringLiteral(" end at ")) +
           RecordingTimeText(endsAt);
}

QString MissingHourText(int hour, const QString& hourFile) {
    return QStringLiteral("Hour %1 is missing: there is no file %2")
        .arg(hour)
        .arg(QFileInfo(hourFile).fileName());
}

QString ShortHourText(const TSpanGap& gap) {
    return QStringLiteral("Hour %1 ends at %2: nothing was recorded from %3 to %4")
        .arg(gap.firstHour)
        .arg(RecordingTimeText(gap.endsAt), RecordingTimeText(gap.start),
             RecordingTimeText(gap.end));
}

TRecordingSpan::TRecordingSpan(const TRecordingOverview& o, double marksEnd, double leastEnd) {
    double recorded = 0;
    // recorded is the latest end of samples over the present hours. For example, hour 3 holding
    // 1200 s of samples ends at 2 * 3600 + 1200 = 8400.
    for (int h = 1; h <= o.HourCount(); ++h) {
        const TOverviewHour& hour = o.Hour(h);
        if (hour.state == EOverviewHour::Present)
            recorded =
                std::max(recorded, (h - 1) * kSecondsPerHour + double(hour.samples) / hour.rate);
    }
    const bool known = o.HourCount() > 0;
    // leastEnd counts only when the overview has no hours; 1.0 keeps the span at least a second
    // long.
    end_ = std::max({o.PlannedSeconds(), recorded, marksEnd, known ? 0.0 : leastEnd, 1.0});
    if (!known) return;
    // HourCount follows end_, so it can pass o.HourCount() when the plan or the marks reach
    // further; those extra hours count as missing.
    for (int h = 1; h <= HourCount(); ++h) {
        const double t0 = (h - 1) * kSecondsPerHour;
        // The last hour's gap stops at the span's end, not at a whole hour.
        const double t1 = std::min(h * kSecondsPerHour, end_);
        const TOverviewHour* hour = h <= o.HourCount() ? &o.Hour(h) : nullptr;
        const EOverviewHour state = hour ? hour->state : EOverviewHour::Missing;
        if (state == EOverviewHour::Present) {
            const double endsAt = double(hour->samples) / hour->rate;
            // For example, hour 12 with samples to 1200 s gives t0 = 39600 and t1 = 43200, so the
            // gap runs from 40800 to 43200. That is well over the slack.
            if (t1 - (t0 + endsAt) > kShortHourSlack)
                gaps_.push_back({ESpanGap::Short, t0 + endsAt, t1, h, h, endsAt, {}});
        } else if (state == EOverviewHour::Unreadable) {
            gaps_.push_back({ESpanGap::Unreadable, t0, t1, h, h, 0, hour->reason});
        } else if (!gaps_.empty() && gaps_.back().kind == ESpanGap::Missing &&
                   gaps_.back().lastHour == h - 1) {
            gaps_.back().end = t1;
            gaps_.back().lastHour = h;
        } else {
            gaps_.push_back({ESpanGap::Missing, t0, t1, h, h, 0, {}});
        }
    }
}

int TRecordingSpan::HourCount() const {
    // The small subtraction keeps an end a rounding error past a whole hour from counting one hour
    // more. An end of 7200.5 still gives 3.
    return std::max(1, int(std::ceil(end_ / kSecondsPerHour - 1e-9)));
}

const TSpanGap* TRecordingSpan::GapAt(double t) const {
    // Gaps are half-open and in time order, so t at one gap's end finds the gap that starts there.
    for (const TSpanGap& g : gaps_)
        if (t >= g.start && t < g.end) return &g;
    // The span's very end belongs to the gap that reaches it.
    if (!gaps_.empty() && t == gaps_.back().end && t == end_) return &gaps_.back();
    return nullptr;
}

QString TRecordingSpan::GapsText() const {
    QStringList parts;
    // run says whether a group is open; joined is that group's copy, widened hour by hour.
    const TSpanGap* run = nullptr;
    TSpanGap joined;
    // Short gaps join only when their ends print alike. For example, 60.2 s and 60.7 s both read
    // as one whole second. Unreadable hours keep the first one's reason.
    const auto alike = [](const TSpanGap& a, const TSpanGap& b) {
        return a.kind == b.kind && b.firstHour == a.lastHour + 1 &&
               (a.kind != ESpanGap::Short ||
                RecordingTimeText(a.endsAt) == RecordingTimeText(b.endsAt));
    };
    for (const TSpanGap& g : gaps_) {
        // joined.lastHour grows with each join, so a whole chain of neighbours ends up in one
        // group.
        if (run && alike(joined, g)) {
            joined.lastHour = g.lastHour;
            continue;
        }
        if (run) parts << joined.Text();
        run = &g;
        joined = g;
    }
    // The last open group has not been added inside the loop.
    if (run) parts << joined.Text();
    return parts.join(QStringLiteral(", "));
}
