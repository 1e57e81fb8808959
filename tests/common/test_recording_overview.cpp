// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFile.h"
#include "RecordingOverview.h"
#include "RecordingSpan.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

// A low rate keeps a day of hour files small; the pyramid does not care.
constexpr double kRate = 10.0;
constexpr int64_t kHourSamples = 36000;

// Values that differ from column to column, with a few spikes, so that a wrong bucket shows.
float Value(int hour, int64_t i) {
    uint32_t x = uint32_t(hour * 1000003 + i) * 2654435761u;
    x ^= x >> 13;
    const float base = float(x % 2001) / 200.0f - 5.0f;
    return i % 997 == 0 ? base * 3 : base;
}

// Header by the project's writer, then the samples; returns what the analyser would show.
std::vector<float> WriteHour(const QString& path, int hour, int64_t n,
                             const std::map<int64_t, float>& special = {}, float offset = 0) {
    WriteHeader(path, {"ZOR: 05-07-2010 14:12:54/rec.time= 8.00/smpl.frq=  10.000Hz", "plant 7"});
    std::vector<float> shown(static_cast<size_t>(n));
    QByteArray bytes(qsizetype(n * 4), Qt::Uninitialized);
    for (int64_t i = 0; i < n; ++i) {
        const auto s = special.find(i);
        const float v = s != special.end() ? s->second : Value(hour, i) + offset;
        qToLittleEndian(v, bytes.data() + i * 4);
        shown[size_t(i)] = v <= 100.0f ? v : 0.0f;
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
    return shown;
}

// Hours 1 to 4 whole (hour 3 with a bad value and a NaN), 5 and 6 missing, 7 without a header,
// 8 short: 1234.5 s.
struct Recording {
    QTemporaryDir dir;
    std::vector<std::vector<float>> samples = std::vector<std::vector<float>>(8);
    QString Path(int h) const {
        return dir.filePath(QStringLiteral("rec-ch2.D%1").arg(h, 2, 10, QChar('0')));
    }

    Recording() {
        for (int h = 1; h <= 4; ++h) {
            std::map<int64_t, float> special;
            if (h == 3) special = {{100, 250.0f}, {20000, std::numeric_limits<float>::quiet_NaN()}};
            samples[size_t(h - 1)] = WriteHour(Path(h), h, kHourSamples, special);
        }
        WriteAll(Path(7), "not an hour file");
        samples[7] = WriteHour(Path(8), 8, 12345);
    }
};

// What a column covers, worked out from the samples: every sample whose period overlaps the
// column, widened to whole buckets of the level the column is read from.
TOverviewColumn BruteForce(const Recording& r, const TRecordingOverview& o, double a, double e,
                           int64_t bucket) {
    TOverviewColumn col;
    for (int h = 0; h < 8; ++h) {
        const std::vector<float>& s = r.samples[size_t(h)];
        const auto n = int64_t(s.size());
        const double hs = h * 3600.0;
        int64_t i0 = std::max<int64_t>(0, int64_t(std::floor((a - hs) * o.SampleRate())));
        int64_t i1 = std::min<int64_t>(n, int64_t(std::ceil((e - hs) * o.SampleRate())));
        if (i1 <= i0) continue;
        i0 = i0 / bucket * bucket;
        i1 = std::min(n, (i1 + bucket - 1) / bucket * bucket);
        for (int64_t i = i0; i < i1; ++i) {
            const float v = s[size_t(i)];
            if (col.gap) col = {v, v, false};
            col.lo = std::min(col.lo, v);
            col.hi = std::max(col.hi, v);
        }
    }
    return col;
}

// At the rate the headers name: the kRate of WriteHour.
TRecordingOverview BuildFrom(const QString& file, TOverviewBuildControl& control) {
    return TRecordingOverview::Build(FindRecordingHourFiles(file), control);
}

// An hour file with comment line 1 as given and n samples of value(i).
void WriteRateHour(const QString& path, const QString& line1, int64_t n,
                   const std::function<float(int64_t)>& value) {
    WriteHourSamples(path, {line1, "plant 7"}, n, value);
}

const QDateTime kStart(QDate(2010, 7, 5), QTime(14, 12, 54));

} // namespace

TEST(RecordingOverview, EnvelopesMatchTheSamplesAtEveryZoom) {
    Recording r;
    TOverviewBuildControl control;
    int64_t lastDone = -1, lastTotal = -1;
    control.progress = [&](int64_t done, int64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    };
    const TRecordingOverview o = BuildFrom(r.Path(2), control);
    ASSERT_FALSE(o.Cancelled());
    EXPECT_EQ(lastDone, 4 * kHourSamples + 12345);
    EXPECT_EQ(lastTotal, lastDone);
    EXPECT_DOUBLE_EQ(control.Fraction(), 1.0);
    EXPECT_DOUBLE_EQ(o.Duration(), 7 * 3600 + 1234.5);
    EXPECT_LE(o.MemoryBytes() * 8, o.SampleCount() * 4);

    struct Zoom {
        const char* name;
        double t0, t1;
        int columns;
    };
    const Zoom zooms[] = {
        {"whole recording", 0, o.Duration(), 1600},
        {"whole, odd width", 0, o.Duration(), 997},
        {"one hour", 2 * 3600, 3 * 3600, 1600},
        {"across the gap", 3 * 3600 + 1800, 6 * 3600 + 1800, 1200},
        {"one minute", 2 * 3600 + 1.234, 2 * 3600 + 61.234, 1600},
        {"ten seconds over an hour boundary", 3600 - 5, 3600 + 5, 300},
        {"past the short end", 7 * 3600 + 1000, 7 * 3600 + 1500, 500},
        {"columns of 3.75 buckets", 0, 3600, 300},
        {"one column over a month, coarser than any level", 0, 30 * 24 * 3600, 1},
    };
    std::vector<TOverviewColumn> env;
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.name);
        o.Envelope(z.t0, z.t1, z.columns, env);
        ASSERT_EQ(int(env.size()), z.columns);
        const double w = (z.t1 - z.t0) / z.columns;
        const int64_t bucket = TRecordingOverview::BucketSamples(o.LevelForColumn(w));
        EXPECT_LE(double(bucket), std::max(w * kRate, double(kOverviewBucket)));
        for (int c = 0; c < z.columns; ++c) {
            const double a = z.t0 + c * w, e = z.t0 + (c + 1) * w;
            const TOverviewColumn want = BruteForce(r, o, a, e, bucket);
            ASSERT_EQ(env[size_t(c)].gap, want.gap) << "column " << c;
            ASSERT_EQ(env[size_t(c)].lo, want.lo) << "column " << c;
            ASSERT_EQ(env[size_t(c)].hi, want.hi) << "column " << c;
            // Hours 5, 6 and 7 hold nothing, and nothing follows the short last hour.
            const bool inGap = a >= 4 * 3600 && e <= 7 * 3600;
            const bool pastEnd = a >= o.Duration();
            if (inGap || pastEnd) {
                EXPECT_TRUE(env[size_t(c)].gap) << "column " << c;
            }
        }
    }
    // A bad value and a NaN show as 0, as the loaded hour shows them.
    o.Envelope(2 * 3600 + 9.9, 2 * 3600 + 10.1, 1, env);
    EXPECT_LE(env[0].hi, 15.0f);
}

// The build checks for bad values a group of buckets at a time and redoes a group that has one;
// every kind of value that the analyser shows as 0 (or keeps, like -inf) must land in its own
// bucket, wherever in a group, a block or the short last bucket it falls. The good values lie
// well above 0, so that a bad value left out shows as much as one taken as it is.
TEST(RecordingOverview, BadValuesCountAsZeroInEveryBucketOfEveryLevel) {
    QTemporaryDir dir;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One to a group of eight buckets (256 values), or the groups hide each other.
    const std::map<int64_t, float> special = {
        {0, 250.0f},                 // the first value of the hour
        {2 * 256 + 37, nan},         // inside a bucket
        {4 * 256 + 64, -nan},        // a NaN with its sign bit set
        {6 * 256 - 1, 100.0f},       // the limit itself is a good value
        {7 * 256 + 44, 100.0001f},   //
        {9 * 256 + 90, inf},         //
        {11 * 256 + 3, -inf},        // far below, but a number: shown as it is
        {20 * 256 + 9, -1e30f},      //
        {15999, nan},                // the last value of the first block
        {16000, 1e20f},              // the first of the second
        {16000 + 249 * 64 + 1, nan}, // among the last buckets of the second block
        {kHourSamples - 5, nan},     // in the short last bucket
    };
    const QString path = dir.filePath("bad-ch1.D01");
    const std::vector<float> shown = WriteHour(path, 1, kHourSamples - 4, special, 20.0f);
    TOverviewBuildControl control;
    const TRecordingOverview o = BuildFrom(path, control);
    ASSERT_EQ(o.Hour(1).state, EOverviewHour::Present);
    const auto& levels = o.Hour(1).levels;
    ASSERT_FALSE(levels.empty());
    for (size_t lv = 0; lv < levels.size(); ++lv) {
        const int64_t b = TRecordingOverview::BucketSamples(int(lv));
        ASSERT_EQ(int64_t(levels[lv].size()), (int64_t(shown.size()) + b - 1) / b) << lv;
        for (size_t k = 0; k < levels[lv].size(); ++k) {
            const size_t from = k * size_t(b), to = std::min(shown.size(), from + size_t(b));
            const auto [lo, hi] = std::minmax_element(shown.begin() + std::ptrdiff_t(from),
                                                      shown.begin() + std::ptrdiff_t(to));
            ASSERT_EQ(levels[lv][k].lo, *lo) << "level " << lv << " bucket " << k;
            ASSERT_EQ(levels[lv][k].hi, *hi) << "level " << lv << " bucket " << k;
        }
    }
    EXPECT_EQ(levels.back().size(), 1u);
    EXPECT_EQ(levels.back()[0].lo, -inf);
    EXPECT_EQ(levels.back()[0].hi, 100.0f);
    EXPECT_EQ(levels[0][(2 * 256 + 37) / 32].lo, 0.0f);
}

TEST(RecordingOverview, HoursAreMissingUnreadableOrPresent) {
    Recording r;
    TOverviewBuildControl control;
    const TRecordingOverview o = BuildFrom(r.Path(1), control);
    ASSERT_EQ(o.HourCount(), 8);
    const EOverviewHour want[] = {EOverviewHour::Present,    EOverviewHour::Present,
                                  EOverviewHour::Present,    EOverviewHour::Present,
                                  EOverviewHour::Missing,    EOverviewHour::Missing,
                                  EOverviewHour::Unreadable, EOverviewHour::Present};
    for (int h = 1; h <= 8; ++h)
        EXPECT_EQ(o.Hour(h).state, want[h - 1]) << "hour " << h;
    EXPECT_EQ(o.Hour(7).reason, "It is not an hour file: its header is missing or damaged.");
    EXPECT_EQ(o.Hour(8).samples, 12345);
    EXPECT_EQ(o.Hour(5).path, QString());
}

TEST(RecordingOverview, FindsTheHoursOfOneRecordingAndChannel) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    for (const char* name : {"rec-ch2.D01", "rec-ch2.D02", "rec-ch2.D04", "rec-ch1.D03",
                             "rec-ch2.D03.bak", "rec2-ch2.D03", "rec-ch2.DTC", "low-ch1.d01",
                             "low-ch1.d02", "low-ch1.D03", "a.b-ch8.D24"})
        WriteAll(at(name), "x\r\ny\r\nz\r\n");
    QDir().mkdir(at("rec-ch2.D05"));

    std::vector<QString> lastHourOnly(23);
    lastHourOnly.push_back(at("a.b-ch8.D24"));
    struct Case {
        const char* opened;
        std::vector<QString> hours;
    };
    const Case cases[] = {
        {"rec-ch2.D02", {at("rec-ch2.D01"), at("rec-ch2.D02"), QString(), at("rec-ch2.D04")}},
        {"low-ch1.d02", {at("low-ch1.d01"), at("low-ch1.d02")}},
        {"a.b-ch8.D24", lastHourOnly},
        {"none-ch1.D01", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRecordingHourFiles(at(c.opened)), c.hours) << c.opened;
    // From an analysis file beside them: the name up to a "_" that leaves an hour file's stem.
    const std::vector<QString> rec = cases[0].hours;
    EXPECT_EQ(HourFilesBesideAnalysisFile(at("rec-ch2_.ANA")), rec);
    EXPECT_EQ(HourFilesBesideAnalysisFile(at("rec-ch2_My_Tag.ANA")), rec);
    EXPECT_EQ(HourFilesBesideAnalysisFile(at("low-ch1_Whi.ana")), cases[1].hours);
    EXPECT_TRUE(HourFilesBesideAnalysisFile(at("none-ch1_.ANA")).empty());
}

TEST(RecordingOverview, ABuildCancelledFromAnotherThreadEndsAtOnce) {
    Recording r;
    TOverviewBuildControl control;
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    // The first block holds the builder until the other thread has cancelled, so the cancel
    // always lands in the middle of the build.
    control.progress = [&](int64_t done, int64_t) {
        if (done == 0) return;
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return control.Cancelled(); });
    };
    std::atomic<bool> cancelled{false};
    int64_t doneAtEnd = -1;
    std::thread builder([&] {
        const TRecordingOverview o = BuildFrom(r.Path(1), control);
        cancelled = o.Cancelled();
        doneAtEnd = control.SamplesDone();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
        control.Cancel();
        cv.notify_all();
    }
    builder.join();
    EXPECT_TRUE(cancelled);
    EXPECT_GT(doneAtEnd, 0);
    EXPECT_LT(doneAtEnd, kHourSamples);
    EXPECT_LT(control.Fraction(), 1.0);
}

// A DATAQ device at 112.502 Hz: hours 1 and 2 whole (405006 samples, hour 2's header written
// with ","), then 1000 s of hour 3. Each hour is read at its header's rate, so the recording is
// 8200 s long and a second of 50 V 2000 s into hour 2 shows at 5600 s, not where 100 Hz would
// put it (5850 s).
TEST(RecordingOverview, EveryHourAtTheRateItsHeaderNames) {
    QTemporaryDir dir;
    constexpr double kDq = 112.502;
    const auto path = [&](int h) {
        return dir.filePath(QStringLiteral("dq-ch1.D%1").arg(h, 2, 10, QChar('0')));
    };
    WriteRateHour(path(1), CommentLine1(kStart, 3, kDq), 405006, [](int64_t) { return 1.0f; });
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        ASSERT_TRUE(CommentLine1(kStart, 3, kDq).endsWith("112,502Hz"));
        WriteRateHour(path(2), CommentLine1(kStart, 3, kDq), 405006,
                      [](int64_t i) { return i >= 225004 && i <= 225116 ? 50.0f : 2.0f; });
    }
    WriteRateHour(path(3), CommentLine1(kStart, 3, kDq), 112502, [](int64_t) { return 3.0f; });

    TOverviewBuildControl control;
    const TRecordingOverview o =
        TRecordingOverview::Build(FindRecordingHourFiles(path(1)), control);
    ASSERT_EQ(o.HourCount(), 3);
    const int64_t samples[] = {405006, 405006, 112502};
    for (int h = 1; h <= 3; ++h) {
        EXPECT_EQ(o.Hour(h).state, EOverviewHour::Present) << h;
        EXPECT_EQ(o.Hour(h).rate, kDq) << h;
        EXPECT_FALSE(o.Hour(h).rateGuessed) << h;
        EXPECT_EQ(o.Hour(h).samples, samples[h - 1]) << h; // nothing cut at 360000
    }
    EXPECT_EQ(o.SampleRate(), kDq);
    EXPECT_NEAR(o.Duration(), 8200.0, 1e-9);

    // One column a second, and some beyond the end.
    std::vector<TOverviewColumn> env;
    o.Envelope(0, 8300, 8300, env);
    EXPECT_EQ(env[0].lo, 1.0f);
    EXPECT_EQ(env[3599].hi, 1.0f); // hour 1 runs to 3599.98 s
    EXPECT_EQ(env[3600].lo, 2.0f);
    EXPECT_EQ(env[5598].hi, 2.0f);
    EXPECT_EQ(env[5600].hi, 50.0f);
    EXPECT_EQ(env[5602].hi, 2.0f);
    EXPECT_EQ(env[5850].hi, 2.0f);
    EXPECT_EQ(env[7199].hi, 2.0f);
    EXPECT_EQ(env[7200].lo, 3.0f);
    EXPECT_FALSE(env[8199].gap);
    EXPECT_EQ(env[8199].hi, 3.0f);
    for (size_t c = 8200; c < env.size(); ++c)
        ASSERT_TRUE(env[c].gap) << c;
    // The whole recording in a few columns reads coarser levels of each hour alike.
    o.Envelope(0, o.Duration(), 82, env);
    EXPECT_EQ(env[56].hi, 50.0f); // 5600 s to 5700 s
    EXPECT_EQ(env[58].hi, 2.0f);
    EXPECT_EQ(env[81].lo, 3.0f);

    // With one rate given, every hour takes it whatever its header says.
    const TRecordingOverview given =
        TRecordingOverview::Build(FindRecordingHourFiles(path(1)), 100.0, control);
    EXPECT_EQ(given.Hour(2).rate, 100.0);
    EXPECT_EQ(given.Hour(2).samples, 360000);
    EXPECT_DOUBLE_EQ(given.Duration(), 7200.0 + 1125.02);
}

// An hour whose header names no rate is taken as 100 Hz and marked so; the hours beside it keep
// their own rates.
TEST(RecordingOverview, AnHourWithoutARateIsTakenAs100Hz) {
    QTemporaryDir dir;
    const auto path = [&](int h) {
        return dir.filePath(QStringLiteral("mix-ch1.D%1").arg(h, 2, 10, QChar('0')));
    };
    WriteRateHour(path(1), CommentLine1(kStart, 2, 112.502), 405006, [](int64_t) { return 1.0f; });
    WriteRateHour(path(2), "ZOR: 05-07-2010 14:12:54", 360050, [](int64_t) { return 2.0f; });
    WriteRateHour(path(3), CommentLine1(kStart, 2, 50.0), 1000, [](int64_t) { return 3.0f; });
    TOverviewBuildControl control;
    const TRecordingOverview o =
        TRecordingOverview::Build(FindRecordingHourFiles(path(1)), control);
    ASSERT_EQ(o.HourCount(), 3);
    EXPECT_EQ(o.Hour(1).rate, 112.502);
    EXPECT_FALSE(o.Hour(1).rateGuessed);
    EXPECT_EQ(o.Hour(2).rate, 100.0);
    EXPECT_TRUE(o.Hour(2).rateGuessed);
    EXPECT_EQ(o.Hour(2).samples, 360000); // an hour at 100 Hz
    EXPECT_EQ(o.Hour(3).rate, 50.0);
    EXPECT_DOUBLE_EQ(o.Duration(), 7200.0 + 20.0);
    std::vector<TOverviewColumn> env;
    o.Envelope(7200, 7240, 40, env);
    EXPECT_EQ(env[19].lo, 3.0f);
    EXPECT_TRUE(env[20].gap);
}

// Scans the device lost are stored as kLostSample: the overview shows them as 0, as the loaded
// hour does, at every zoom, and never hands out a NaN to draw; an hour of nothing but lost scans
// is a flat 0, not a gap.
TEST(RecordingOverview, LostScansShowAsZeroAndNeverAsNaN) {
    QTemporaryDir dir;
    const QString one = dir.filePath("lost-ch1.D01"), two = dir.filePath("lost-ch1.D02");
    const auto lost = [](int64_t i) {
        return (i >= 1000 && i < 1100) || i % 5003 == 7 || (i >= 20000 && i < 20512);
    };
    WriteRateHour(one, CommentLine1(kStart, 2, 112.502), 405006,
                  [&](int64_t i) { return lost(i) ? kLostSample : 5.0f; });
    WriteRateHour(two, CommentLine1(kStart, 2, 112.502), 5000, [](int64_t) { return kLostSample; });
    TOverviewBuildControl control;
    const TRecordingOverview o = TRecordingOverview::Build(FindRecordingHourFiles(one), control);
    ASSERT_EQ(o.Hour(1).state, EOverviewHour::Present);
    for (const auto& level : o.Hour(1).levels)
        for (const TMinMax& m : level)
            ASSERT_TRUE(std::isfinite(m.lo) && std::isfinite(m.hi));
    std::vector<TOverviewColumn> env;
    for (int columns : {1, 7, 300, 1600, 20000}) {
        o.Envelope(0, o.Duration(), columns, env);
        for (const TOverviewColumn& c : env) {
            ASSERT_TRUE(std::isfinite(c.lo) && std::isfinite(c.hi)) << columns;
            if (!c.gap) {
                ASSERT_TRUE(c.lo == 0.0f || c.lo == 5.0f) << columns;
            }
        }
    }
    // 1000 to 1100 is 8.9 s to 9.8 s: lost, so 0, beside 5 V (9.11 s to 9.66 s reads whole
    // buckets inside it).
    o.Envelope(9.11, 9.66, 1, env);
    EXPECT_EQ(env[0].lo, 0.0f);
    EXPECT_EQ(env[0].hi, 0.0f);
    o.Envelope(12.0, 13.0, 1, env);
    EXPECT_EQ(env[0].lo, 5.0f);
    // Hour 2: lost through and through.
    o.Envelope(3600, 3680, 80, env);
    EXPECT_FALSE(env[0].gap);
    EXPECT_EQ(env[0].lo, 0.0f);
    EXPECT_EQ(env[0].hi, 0.0f);
    EXPECT_FALSE(env[44].gap); // 5000 samples are 44.4 s
    EXPECT_TRUE(env[45].gap);
}

// The span of the recording above: planned for 8 hours, so hour 8's last 40 minutes are a gap as
// much as hours 5 to 7 are; a survey of the headers knows the same before any sample is read.
TEST(RecordingSpan, NamesEveryStretchWithoutSamples) {
    Recording r;
    TOverviewBuildControl control;
    const TRecordingOverview built = BuildFrom(r.Path(1), control);
    const TRecordingOverview surveyed =
        TRecordingOverview::Survey(FindRecordingHourFiles(r.Path(1)));
    EXPECT_EQ(surveyed.PlannedSeconds(), 8 * 3600.0);
    for (const TRecordingOverview* o : {&built, &surveyed}) {
        const TRecordingSpan span(*o, 0);
        EXPECT_EQ(span.End(), 8 * 3600.0);
        EXPECT_EQ(span.HourCount(), 8);
        EXPECT_EQ(span.GapsText(), "hours 5-6 missing, hour 7 unreadable, hour 8 ends at 0:20:34");
        ASSERT_EQ(span.Gaps().size(), 3u);
        EXPECT_EQ(span.Gaps()[0].start, 4 * 3600.0);
        EXPECT_EQ(span.Gaps()[0].end, 6 * 3600.0);
        EXPECT_EQ(span.Gaps()[2].start, 7 * 3600 + 1234.5);
        EXPECT_EQ(span.GapAt(5.5 * 3600), &span.Gaps()[0]);
        EXPECT_TRUE(span.GapAt(6.5 * 3600)->reason.startsWith("It is not an hour file"));
        EXPECT_EQ(span.GapAt(7 * 3600 + 1234), nullptr);
        EXPECT_EQ(span.GapAt(8 * 3600.0), &span.Gaps()[2]);
        EXPECT_EQ(span.GapAt(3.9 * 3600), nullptr);
    }
}

// How far the span reaches and what it names, for recordings at 1 Hz (3600 samples an hour):
// the planned length, samples or marks beyond it, hours alike named together, a whole hour at a
// rate that does not fit the hour, and a file that belongs to no set of hour files.
TEST(RecordingSpan, ReachesThePlannedLengthTheSamplesOrTheMarks) {
    constexpr int kMissing = -1;
    const struct {
        const char* name;
        const char* line1;
        std::vector<int64_t> hours; // samples of hours 1, 2, ...
        double marksEnd;
        double end;
        const char* gaps;
    } cases[] = {
        {"a day of one insect",
         "ZOR: 05-07-2010 14:12:54/rec.time=24.00/smpl.frq=   1.000Hz",
         {3600, 3600, 3600, 3600, 3600, 3600, kMissing, 3600, 3600, 3600, 3600,
          1200, 3600, 3600, 3600, 3600, 3600, 3600,     3600, 3600, 3600, 3600},
         0,
         24 * 3600.0,
         "hour 7 missing, hour 12 ends at 0:20:00, hours 23-24 missing"},
        {"marks past the planned end",
         "ZOR: 05-07-2010 14:12:54/rec.time= 2.00/smpl.frq=   1.000Hz",
         {3600, 3600},
         3 * 3600 + 600,
         3 * 3600 + 600,
         "hours 3-4 missing"},
        {"samples past the planned end",
         "ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq=   1.000Hz",
         {60, 60, 60, kMissing, 60},
         120,
         4 * 3600 + 60,
         "hours 1-3 end at 0:01:00, hour 4 missing"},
        {"no planned length",
         "ZOR: 05-07-2010 14:12:54/smpl.frq=   1.000Hz",
         {3600, kMissing, 1800},
         0,
         2.5 * 3600,
         "hour 2 missing"},
        {"a whole hour a fraction short",
         "ZOR: 05-07-2010 14:12:54/rec.time= 2.00/smpl.frq= 112.502Hz",
         {405006, 405006},
         0,
         2 * 3600.0,
         ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const auto path = [&](size_t h) {
            return dir.filePath(QStringLiteral("day-ch1.D%1").arg(h + 1, 2, 10, QChar('0')));
        };
        for (size_t h = 0; h < c.hours.size(); ++h)
            if (c.hours[h] != kMissing)
                WriteRateHour(path(h), QString::fromLatin1(c.line1), c.hours[h],
                              [](int64_t i) { return float(i % 7); });
        const TRecordingSpan span(TRecordingOverview::Survey(FindRecordingHourFiles(path(0))),
                                  c.marksEnd, 99999);
        EXPECT_DOUBLE_EQ(span.End(), c.end) << c.name;
        EXPECT_EQ(span.GapsText(), c.gaps) << c.name;
    }
    // No hour files: the hour on show, and nothing named.
    const TRecordingSpan none(TRecordingOverview::Survey({}), 100, 7200);
    EXPECT_EQ(none.End(), 7200);
    EXPECT_TRUE(none.Gaps().empty());
}

TEST(RecordingSpan, TimesAndAxisSteps) {
    const std::pair<double, const char*> times[] = {
        {0, "0:00:00"},      {59.999, "0:00:59"}, {3600, "1:00:00"},         {4800.3, "1:20:00"},
        {86400, "24:00:00"}, {-5, "0:00:00"},     {10800 - 1e-9, "3:00:00"}, // a tick summed from
                                                                             // steps
    };
    for (const auto& [t, text] : times)
        EXPECT_EQ(RecordingTimeText(t), text) << t;
    EXPECT_EQ(TimeAxisStep(86400, 1600, 30), 3600);
    EXPECT_EQ(TimeAxisStep(86400, 1600, 80), 7200);
    EXPECT_EQ(TimeAxisStep(60, 1000, 30), 5);
    EXPECT_EQ(TimeAxisStep(86400, 10, 50), 43200);
    EXPECT_EQ(TimeAxisStep(0, 1000, 50), 43200);
}
