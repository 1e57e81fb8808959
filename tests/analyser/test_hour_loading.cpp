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

TEST(HourReader, ReadsHeaderSamplesAndTimes) {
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
    // Sample i at 7200 + i / rate, each worked out on its own.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.times[i], 7200.0 + i / 100.0) << i;
    EXPECT_EQ(d.rate, 100.0);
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

TEST(HourChecks, TheRateIsTheFilesWhateverItsLength) {
    TempFolder tmp;
    WriteHourFile(tmp.file("r.D01"), 360000);
    const THourData d = ReadHourFile(tmp.file("r.D01"), 1, nullptr);
    // The header's rate exactly, and the last time as it gives it: nothing summed or derived.
    EXPECT_EQ(d.rate, 100.0);
    EXPECT_FALSE(d.rateGuessed);
    EXPECT_EQ(d.tLast, 359999 / 100.0);

    // Even an hour of no or one sample is timed by its header.
    for (int n : {0, 1}) {
        WriteHourFile(tmp.file("s.D02"), n, Wave, RateHeader(98.5));
        const THourData s = ReadHourFile(tmp.file("s.D02"), 2, nullptr);
        EXPECT_EQ(s.rate, 98.5) << n;
        EXPECT_EQ(s.n, n);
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
    EXPECT_DOUBLE_EQ(RecordingDuration(tmp.file("rec-ch1.D02")), 8434.5);
    QFile::remove(tmp.file("rec-ch1.D03"));
    WriteHourFile(tmp.file("rec-ch1.D04"), 1000);
    EXPECT_DOUBLE_EQ(RecordingDuration(tmp.file("rec-ch1.D04")), 7200.0);
    EXPECT_EQ(RecordingDuration(tmp.file("other-ch1.D01")), 0.0);

    // Each hour at its own rate: 112.502 Hz, one with "," in its header, one without a rate.
    WriteHourFile(tmp.file("dq-ch1.D01"), 405006, Wave, RateHeader(112.502));
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        WriteHourFile(tmp.file("dq-ch1.D02"), 405006, Wave, RateHeader(112.502));
    }
    WriteHourFile(tmp.file("dq-ch1.D03"), 1000, Wave, "ZOR: x\r\n\r\n\r\n");
    EXPECT_NEAR(RecordingDuration(tmp.file("dq-ch1.D01")), 2 * 405006 / 112.502 + 10.0, 1e-9);
}

// A DATAQ device at 112.502 Hz: its 405006 samples are one hour, every one at its own time, and
// nothing is cut.
TEST(HourRate, AnHourAt112HzIsAWholeHourWithEveryTimeRight) {
    TempFolder tmp;
    constexpr double kRate = 112.502;
    WriteHourFile(tmp.file("dq-ch1.D02"), 405006, Wave, RateHeader(kRate));
    QStringList comments;
    const THourData d = ReadHourFile(tmp.file("dq-ch1.D02"), 2, &comments);
    EXPECT_TRUE(comments.value(0).endsWith("/smpl.frq= 112.502Hz"));
    EXPECT_EQ(d.rate, kRate);
    EXPECT_FALSE(d.rateGuessed);
    ASSERT_EQ(d.n, 405006);
    for (int64_t i = 0; i < d.n; ++i)
        ASSERT_EQ(d.times[size_t(i)], 3600.0 + double(i) / kRate) << i;
    EXPECT_EQ(d.tFirst, 3600.0);
    EXPECT_NEAR(d.tLast, 7199.9804, 0.0001);
    const TLengthCheck length = CheckHourLength(d.n, d.rate);
    EXPECT_EQ(length.keep, 405006);
    EXPECT_TRUE(length.message.isEmpty());
    EXPECT_EQ(HourStatusText(d, 0), "OK (N=405006, fs=112.50 Hz, t=3600.00 to 7199.98 s)");

    // Written where "," is the decimal separator, the header gives the same rate and times.
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        WriteHourFile(tmp.file("dq-ch1.D03"), 405006, Wave, RateHeader(kRate));
    }
    QStringList commaComments;
    const THourData c = ReadHourFile(tmp.file("dq-ch1.D03"), 3, &commaComments);
    EXPECT_TRUE(commaComments.value(0).endsWith("/smpl.frq= 112,502Hz"));
    EXPECT_EQ(c.rate, kRate);
    EXPECT_FALSE(c.rateGuessed);
    EXPECT_EQ(c.times[405005], 7200.0 + 405005 / kRate);

    // Data beyond 3601 s at the file's rate is still cut, and said.
    WriteHourFile(tmp.file("dq-ch1.D04"), 405200, Wave, RateHeader(kRate));
    const THourData l = ReadHourFile(tmp.file("dq-ch1.D04"), 4, nullptr);
    const TLengthCheck cut = CheckHourLength(l.n, l.rate);
    EXPECT_EQ(cut.keep, 405007);
    EXPECT_EQ(cut.message, "More than 1 hour of data found: 3601.7 sec\r"
                           "The additional data (1.7 sec) will be ignored.");
}

// A header that names no rate: 100 Hz, with the note for whoever shows the hour.
TEST(HourRate, NoRateInTheHeaderIsTakenAs100HzWithANote) {
    TempFolder tmp;
    WriteHourFile(tmp.file("old-ch1.D01"), 500, Wave, "ZOR: 05-07-2010 14:12:54\r\nplant\r\n\r\n");
    const THourData d = ReadHourFile(tmp.file("old-ch1.D01"), 1, nullptr);
    EXPECT_EQ(d.rate, 100.0);
    EXPECT_TRUE(d.rateGuessed);
    EXPECT_EQ(d.times[499], 4.99);
    EXPECT_EQ(HourRateNote(d), "No sample rate in the header; taken as 100 Hz.");
    EXPECT_EQ(HourStatusText(d, 0),
              "OK (N=500, fs=100.00 Hz, t=0.00 to 4.99 s); no sample rate in the header; taken as "
              "100 Hz");

    // A rate the hour before was timed by that differs is said; the same one is not.
    WriteHourFile(tmp.file("new-ch1.D01"), 500, Wave, RateHeader(112.502));
    const THourData n = ReadHourFile(tmp.file("new-ch1.D01"), 1, nullptr);
    EXPECT_TRUE(HourRateNote(n).isEmpty());
    EXPECT_EQ(HourStatusText(n, 100.0), "OK (N=500, fs=112.50 Hz, t=0.00 to 4.44 s); the hour "
                                        "before was timed at 100.000 Hz");
    EXPECT_EQ(HourStatusText(n, 112.502), "OK (N=500, fs=112.50 Hz, t=0.00 to 4.44 s)");

    // A rate given by the caller times every sample whatever the header says.
    const THourData given = ReadHourFile(tmp.file("new-ch1.D01"), 1, 50.0, nullptr);
    EXPECT_EQ(given.rate, 50.0);
    EXPECT_EQ(given.times[499], 9.98);
}

// A scan the device lost is stored as kLostSample: the reader keeps its time, the bad-value rule
// finds it and sets it to 0, and the samples after it keep theirs.
TEST(HourRate, LostScansKeepTheirTimeAndBecomeZero) {
    TempFolder tmp;
    WriteHourFile(
        tmp.file("lost-ch1.D01"), 1000,
        [](int64_t i) { return i >= 10 && i < 13 ? kLostSample : 0.5f; }, RateHeader(112.502));
    THourData d = ReadHourFile(tmp.file("lost-ch1.D01"), 1, nullptr);
    ASSERT_EQ(d.n, 1000);
    EXPECT_EQ(d.firstBad, 10);
    EXPECT_TRUE(std::isnan(d.values[11]));
    const QString message = ReplaceBadValues(d);
    EXPECT_TRUE(message.startsWith("3 bad amplitude values found (replaced with 0):"))
        << message.toStdString();
    for (int64_t i = 0; i < d.n; ++i) {
        ASSERT_EQ(d.values[size_t(i)], i >= 10 && i < 13 ? 0.0 : 0.5) << i;
        ASSERT_EQ(d.times[size_t(i)], double(i) / 112.502) << i;
    }
}
