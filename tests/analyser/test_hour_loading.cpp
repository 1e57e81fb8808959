// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFixtures.h"
#include "HourLoading.h"
#include "ZorErrors.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace analyser;

TEST(HourNames, HourNumberAndSiblingFromExtension) {
    struct Case {
        const char* name;
        bool asyst;
        int hour;
        int siblingHour;
        const char* sibling;
    };
    const Case cases[] = {
        {"/d/rec-ch2.D07", false, 7, 8, "/d/rec-ch2.D08"},
        {"/d/rec-ch2.D01", false, 1, 100, "/d/rec-ch2.D100"},
        {"/d/a.b-ch8.D24", false, 24, 3, "/d/a.b-ch8.D03"},
        {"/d/rec.DAT", false, 0, 1, "/d/rec.D01"},         // no number after the D
        {"/d/rec.BIN", false, 0, 2, "/d/rec.D02"},         // no D at all
        {"/d/rec-ch1.d03", false, 3, 2, "/d/rec-ch1.d02"}, // lower case stays lower case
        {"/d/old.DTB", true, 2, 3, "/d/old.DTC"},
        {"/d/old.DT", true, 1, 1, "/d/old.DTA"},
        {"/d/old.DT@", true, 1, 2, "/d/old.DTB"}, // code 64 gives 0: hour 1
        {"/d/old.dta", true, 1, 2, "/d/old.dtb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAsystFile(c.name), c.asyst) << c.name;
        EXPECT_EQ(HourFromFileName(c.name), c.hour) << c.name;
        EXPECT_EQ(HourFileName(c.name, c.siblingHour), QString(c.sibling)) << c.name;
    }
}

TEST(HourReader, ReadsHeaderSamplesAndAccumulatedTimes) {
    TempFolder tmp;
    const QString path = tmp.file("rec-ch1.D03");
    // Header: an "&" in line 1, an empty line 2, then four samples and two stray bytes.
    WriteAll(path,
             QByteArray("A&B\r\n\r\nthird\r\n") + FloatBytes({0.5f, -1.25f, 100.0f, 3.0f}) + "xy");
    QStringList comments;
    std::vector<std::pair<int64_t, int64_t>> progress;
    const THourData d = ReadHourFile(path, 3, 100.0, &comments, [&](int64_t done, int64_t n) {
        progress.emplace_back(done, n);
    });
    EXPECT_EQ(comments, QStringList({"A&&B", "-", "third"}));
    ASSERT_EQ(d.n, 4);
    EXPECT_EQ(d.values, TPlotVector({0.5, -1.25, 100.0, 3.0}));
    // Times are summed step by step, exactly as repeated addition gives them.
    double t = 7200.0;
    for (int i = 0; i < 4; ++i, t += 0.01)
        EXPECT_EQ(d.times[i], t) << i;
    EXPECT_EQ(d.tFirst, 7200.0);
    EXPECT_EQ(d.tLast, d.times[3]);
    EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{4, 4}}));

    int64_t header = 0;
    EXPECT_EQ(HourSampleCount(path, &header), 4);
    EXPECT_EQ(header, 14);
}

TEST(HourReader, ReadsInBlocksAndReportsEach) {
    TempFolder tmp;
    const QString path = tmp.file("rec-ch1.D01");
    WriteHourFile(path, 40000, [](int64_t i) { return float(i); });
    std::vector<int64_t> done;
    const THourData d = ReadHourFile(path, 1, 100.0, nullptr, [&](int64_t k, int64_t n) {
        EXPECT_EQ(n, 40000);
        done.push_back(k);
    });
    // The header is not a multiple of 4 bytes, so samples straddle the block edges.
    EXPECT_EQ(done, (std::vector<int64_t>{16000, 32000, 40000}));
    ASSERT_EQ(d.n, 40000);
    for (int64_t i : {0, 15999, 16000, 16001, 39999})
        EXPECT_EQ(d.values[i], double(i)) << i;
}

TEST(HourReader, TruncatedAndHeaderOnlyFiles) {
    TempFolder tmp;
    // A header cut off before its third line end holds no samples at all.
    tmp.write("cut.D01", "ZOR: x\r\nplant");
    QStringList comments;
    THourData d = ReadHourFile(tmp.file("cut.D01"), 1, 100.0, &comments);
    EXPECT_EQ(d.n, 0);
    EXPECT_TRUE(d.times.empty());
    EXPECT_EQ(comments, QStringList({"ZOR: x"}));
    EXPECT_EQ(d.tLast, d.tFirst);

    // A last sample cut short is not a sample.
    tmp.write("short.D02", "\r\n\r\n\r\n" + FloatBytes({1.0f, 2.0f}) + QByteArray("\0\0\x80", 3));
    d = ReadHourFile(tmp.file("short.D02"), 2, 100.0, nullptr);
    EXPECT_EQ(d.values, TPlotVector({1.0, 2.0}));
}

TEST(HourReader, UnreadableFileThrowsWithSystemText) {
    TempFolder tmp;
    try {
        ReadHourFile(tmp.file("missing.D01"), 1, 100.0, nullptr);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_THROW(HourSampleCount(tmp.path()), EFileError); // a folder
    EXPECT_THROW(ReadHourFile(tmp.path(), 1, 100.0, nullptr), EFileError);
}

TEST(HourChecks, LengthBeyondOneHour) {
    struct Case {
        int64_t n;
        double rate;
        int64_t keep;
        const char* message;
    };
    const Case cases[] = {
        {360000, 100.0, 360000, ""},
        {360100, 100.0, 360100, ""}, // 3601.0 s: one second more is kept whole
        {360101, 100.0, 360000,
         "More than 1 hour of data found: 3601.0 sec\rThe additional data (1.0 sec) will be "
         "ignored."},
        {360101, 99.9999999991, 359999,
         "More than 1 hour of data found: 3601.0 sec\rThe additional data (1.0 sec) will be "
         "ignored."},
        {0, 100.0, 0, ""},
    };
    for (const auto& c : cases) {
        const TLengthCheck r = CheckHourLength(c.n, c.rate);
        EXPECT_EQ(r.keep, c.keep) << c.n << " at " << c.rate;
        EXPECT_EQ(r.message, QString(c.message)) << c.n << " at " << c.rate;
    }
}

TEST(HourChecks, BadValuesAreZeroedAndListed) {
    THourData d;
    d.n = 30;
    for (int i = 0; i < 30; ++i) {
        d.times.push_back(i * 0.01);
        d.values.push_back(i < 12 ? 100.0001 + i : (i == 12 ? 100.0 : -250.0));
    }
    const QString msg = ReplaceBadValues(d);
    const QStringList lines = msg.split('\r');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "12 bad amplitude values found (replaced with 0):");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "At 0: t=0.00 sec, A=1e+02 V");
    EXPECT_EQ(lines[11], "At 9: t=0.09 sec, A=1.1e+02 V");
    EXPECT_EQ(lines[12], "more ...");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(d.values[i], 0.0) << i;
    EXPECT_EQ(d.values[12], 100.0);  // exactly 100 V is good
    EXPECT_EQ(d.values[13], -250.0); // large negative values are not tested

    THourData good;
    good.n = 1;
    good.times = {0};
    good.values = {99.0};
    EXPECT_EQ(ReplaceBadValues(good), "");

    THourData damaged; // a NaN from a damaged file is no value either
    damaged.n = 2;
    damaged.times = {0, 0.01};
    damaged.values = {std::nan(""), 1.0};
    EXPECT_TRUE(ReplaceBadValues(damaged).startsWith("1 bad amplitude values found"));
    EXPECT_EQ(damaged.values[0], 0.0);
}

TEST(HourChecks, DerivedRateAndShortHours) {
    TempFolder tmp;
    WriteHourFile(tmp.file("r.D01"), 360000);
    const THourData d = ReadHourFile(tmp.file("r.D01"), 1, 100.0, nullptr);
    double rate = 100.0;
    ASSERT_TRUE(DeriveSampleRate(d, rate));
    // The rounding of the summed times stays in the rate.
    EXPECT_NEAR(rate, 99.9999999991, 5e-10);
    EXPECT_LT(rate, 100.0);

    // Fewer than two samples imply no rate: the one in use stays.
    for (int n : {0, 1}) {
        WriteHourFile(tmp.file("s.D02"), n);
        const THourData s = ReadHourFile(tmp.file("s.D02"), 2, 100.0, nullptr);
        double kept = 98.5;
        EXPECT_FALSE(DeriveSampleRate(s, kept)) << n;
        EXPECT_EQ(kept, 98.5) << n;
    }
}

TEST(HourChecks, KeepSamplesMovesLastTime) {
    THourData d;
    d.n = 3;
    d.times = {10, 11, 12};
    d.values = {1, 2, 3};
    d.tFirst = 10;
    d.tLast = 12;
    KeepSamples(d, 2);
    EXPECT_EQ(d.n, 2);
    EXPECT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.tLast, 11);
    KeepSamples(d, 5); // keeping more than there is changes nothing
    EXPECT_EQ(d.n, 2);
}

TEST(RecordingDuration, SumsHoursFromHourOneUpToAGap) {
    TempFolder tmp;
    WriteHourFile(tmp.file("rec-ch1.D01"), 360000);
    WriteHourFile(tmp.file("rec-ch1.D02"), 360000);
    WriteHourFile(tmp.file("rec-ch1.D03"), 123450);
    // Whatever hour is named, the sum starts at hour 1.
    EXPECT_DOUBLE_EQ(RecordingDuration(tmp.file("rec-ch1.D02"), 100.0), 8434.5);
    QFile::remove(tmp.file("rec-ch1.D03"));
    WriteHourFile(tmp.file("rec-ch1.D04"), 1000);
    EXPECT_DOUBLE_EQ(RecordingDuration(tmp.file("rec-ch1.D04"), 100.0), 7200.0);
    EXPECT_EQ(RecordingDuration(tmp.file("other-ch1.D01"), 100.0), 0.0);
}
