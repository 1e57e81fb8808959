// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"
#include "Conversion.h"
#include "HourFile.h"
#include "PrimaryFile.h"
#include "TestSupport.h"

#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace recorder;

namespace {
const QStringList kLines{"ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq= 100.000Hz", "plant 7",
                         ""};

// Each value carries its channel in the whole part (c + 1) and its frame in thousandths, so a
// sample read from the wrong channel or frame shows at once.
std::vector<float> Frames(int frames, int channels) {
    std::vector<float> v;
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < channels; ++c)
            v.push_back(float(c + 1) + k * 0.001f);
    return v;
}

// Writes a primary file by hand: header bytes then raw bytes.
QString WritePrimary(const TempFolder& tmp, const QString& name, const QByteArray& data) {
    // The header bytes of kLines come first, then the given bytes with no check of their length,
    // so a test can leave surplus bytes after the header.
    tmp.write(name, HeaderBytes(kLines) + data);
    return tmp.file(name);
}

QByteArray Raw(const std::vector<float>& v) {
    QByteArray b;
    for (float f : v)
        b += FloatBytes({f});
    return b;
}
} // namespace

TEST(PrimaryFile, NamesCountsAndSpace) {
    // Each .aqN names N channels in either letter case. Other extensions count as 4 channels, and
    // only .acq counts as old style.
    const struct {
        const char* name;
        int channels;
        bool old;
    } cases[] = {
        {"a.aq8", 8, false}, {"a.AQ8", 8, false}, {"a.aq2", 2, false}, {"a.aq4", 4, false},
        {"a.dat", 4, false}, {"a.acq", 4, true},  {"a.ACQ", 4, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelCountFromName(c.name), c.channels) << c.name;
        EXPECT_EQ(IsOldStyleFile(c.name), c.old) << c.name;
    }
    // The name is trimmed and gets .aq plus the channel count.
    EXPECT_EQ(PrimaryFilePath("/data/", "  plant7 ", 4), "/data/plant7.aq4");
    // One hour at 100 Hz is 3600 * 100 frames * 4 channels * 4 bytes = 5760000 bytes.
    EXPECT_EQ(SpaceNeeded(1, 4, 100), 5760000);
    EXPECT_EQ(SpaceNeeded(0.01, 4, 100), 57600); // 36 s: 3600 frames of 4 samples
}

TEST(PrimaryFile, CreateAppendRewriteHeader) {
    TempFolder tmp;
    ManualClock clock;
    ScopedClock clockInstalled(clock);
    TPrimaryFile f;
    const QString path = tmp.file("rec.aq4");
    ASSERT_TRUE(f.Create(path, kLines));
    EXPECT_EQ(f.HeaderBytes(), HeaderBytes(kLines).size());
    // 200 frames of 4 channels make 800 floats, or 3200 bytes per append, so three appends make
    // 9600 bytes.
    const auto block = Frames(200, 4);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.Append(block.data(), int64_t(block.size())));
        clock.advance(40000); // a sync is due every minute
    }
    EXPECT_EQ(f.BytesWritten(), 3 * 800 * 4);
    // Every append is on disk already, before any close.
    EXPECT_EQ(QFile(path).size(), f.HeaderBytes() + 3 * 800 * 4);
    QStringList end = kLines;
    end[0] = "ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq=  99.998Hz";
    ASSERT_TRUE(f.RewriteHeaderAndClose(end));
    EXPECT_FALSE(f.IsOpen());
    const QByteArray bytes = tmp.read("rec.aq4");
    EXPECT_TRUE(bytes.startsWith(HeaderBytes(end)));
    // The header keeps its size, so the data still starts at HeaderBytes().
    EXPECT_EQ(bytes.mid(f.HeaderBytes()), Raw(block) + Raw(block) + Raw(block));

    // A line 1 of another length is fitted so that no sample is overwritten.
    TPrimaryFile g;
    ASSERT_TRUE(g.Create(tmp.file("b.aq2"), kLines));
    const auto two = Frames(10, 2);
    ASSERT_TRUE(g.Append(two.data(), 20));
    ASSERT_TRUE(g.RewriteHeaderAndClose({QString::fromUtf8("sh\xc3\xb3rt"), "plant 7", ""}));
    const QByteArray b = tmp.read("b.aq2");
    // 10 frames of 2 channels are 80 bytes, and the file grows by nothing else.
    EXPECT_EQ(b.size(), g.HeaderBytes() + 80);
    EXPECT_EQ(b.mid(g.HeaderBytes()), Raw(two));
    EXPECT_TRUE(b.startsWith("sh\xf3rt    "));
}

TEST(PrimaryFile, CreateFailuresNameTheirStage) {
    TempFolder tmp;
    TPrimaryFile f;
    // A folder that does not exist makes the header stage fail, and the file stays closed.
    EXPECT_FALSE(f.Create(tmp.file("missing/dir/x.aq4"), kLines));
    EXPECT_EQ(f.FailedStage(), TPrimaryFile::Stage::Header);
    EXPECT_FALSE(f.ErrorText().isEmpty());
    EXPECT_FALSE(f.IsOpen());
    const float v = 1;
    // Append is refused on a file that never opened.
    EXPECT_FALSE(f.Append(&v, 1));
}

TEST(PrimaryFile, ShortWriteOnAFullDiskFailsAndKeepsWhatWasWritten) {
    TempFolder tmp;
    TPrimaryFile f;
    ASSERT_TRUE(f.Create(tmp.file("full.aq4"), kLines));
    const auto block = Frames(100, 4); // 1600 bytes
    ASSERT_TRUE(f.Append(block.data(), 400));
    // The file may grow to 1000 bytes past the header's end: the next block fits only in part.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // The limit allows 1000 bytes beyond the first block. The second 1600-byte block is written
    // only in part, and the third not at all.
    lim.rlim_cur = rlim_t(f.HeaderBytes() + 1600 + 1000);
    setrlimit(RLIMIT_FSIZE, &lim);
    const bool second = f.Append(block.data(), 400);
    const bool third = f.Append(block.data(), 400);
    // The old limit is restored before any expectation, so a failure below cannot leave the
    // process limited.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_EQ(f.FailedStage(), TPrimaryFile::Stage::Data);
    EXPECT_TRUE(f.ErrorText().contains("1000 of 1600")) << f.ErrorText().toStdString();
    // Closing still succeeds after the data stage failed, and the header is rewritten.
    EXPECT_TRUE(f.RewriteHeaderAndClose(kLines));
    // The part of the block that fitted is cut off again: only whole blocks stay.
    EXPECT_EQ(f.BytesWritten(), 1600);
    EXPECT_EQ(QFile(tmp.file("full.aq4")).size(), f.HeaderBytes() + 1600);
}

TEST(PrimaryFile, ReaderFramesAndResync) {
    TempFolder tmp;
    const auto v = Frames(5, 4);
    TPrimaryReader r;
    // Five frames of 4 floats make 80 bytes: five whole frames and no rest.
    ASSERT_TRUE(r.Open(WritePrimary(tmp, "a.aq4", Raw(v)), 4));
    EXPECT_EQ(r.Frames(), 5);
    EXPECT_EQ(r.Rest(), 0);
    // The empty third header line reads back as "-".
    EXPECT_EQ(r.HeaderLines(), QStringList({kLines[0], "plant 7", "-"}));
    std::vector<float> got;
    // ReadPiece returns the number of frames it read, and 0 at the end.
    EXPECT_EQ(r.ReadPiece(got), 5);
    EXPECT_EQ(got, v);
    EXPECT_EQ(r.ReadPiece(got), 0);

    // Two surplus bytes: they are taken to lie at the start, frame 0 begins with a zero.
    ASSERT_TRUE(r.Open(WritePrimary(tmp, "b.aq4", QByteArray("\x01\x02") + Raw(v)), 4));
    // 82 data bytes make five frames of 16 bytes and a rest of 2.
    EXPECT_EQ(r.Rest(), 2);
    EXPECT_EQ(r.Frames(), 5);
    EXPECT_EQ(r.ReadPiece(got), 5);
    // The first value is 0 and the rest is v moved on by one value. The last value of v falls
    // outside the five frames.
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(std::vector<float>(got.begin() + 1, got.end()),
              std::vector<float>(v.begin(), v.end() - 1));

    // Three channels: pieces stay frame-aligned, so no channel shifts after the first piece.
    const auto three = Frames(10000, 3);
    ASSERT_TRUE(r.Open(WritePrimary(tmp, "c.acq", Raw(three)), 3));
    std::vector<float> all;
    for (int64_t n; (n = r.ReadPiece(got)) > 0;)
        all.insert(all.end(), got.begin(), got.end());
    EXPECT_EQ(all, three);
    // A file that does not exist cannot be opened.
    EXPECT_FALSE(r.Open(tmp.file("none.aq4"), 4));
}

TEST(Conversion, SplitsIntoHourFiles) {
    TempFolder tmp;
    // 720000 frames at 100 Hz are 7200 s: two hours of 360000 frames each.
    const std::vector<float> frames = Frames(720000, 2);
    const QString primary = WritePrimary(tmp, "rec.aq2", Raw(frames));
    QStringList report;
    int64_t total = -1, last = 0;
    // The hooks, in order, take report lines, the total frame count, the frames done so far, and
    // messages, which are marked "MSG" here.
    ConversionHooks hooks{[&](const QString& l) { report << l; }, [&](int64_t s) { total = s; },
                          [&](int64_t n) { last = n; },
                          [&](const QString& m) { report << "MSG " + m; }};
    ASSERT_TRUE(ConvertPrimaryFile(primary, 2, 100, {kLines[0], "plant 7", ""}, hooks));
    EXPECT_EQ(total, 720000);
    EXPECT_EQ(last, 720000);
    const int64_t h = HeaderBytes({kLines[0], "plant 7", ""}).size();
    for (const char* name : {"rec-ch1.D01", "rec-ch2.D01", "rec-ch1.D02", "rec-ch2.D02"})
        EXPECT_EQ(QFile(tmp.file(name)).size(), h + 360000 * 4) << name;
    EXPECT_FALSE(QFile::exists(tmp.file("rec-ch1.D03")));
    EXPECT_EQ(report.first(), "-- Hour 1");
    EXPECT_EQ(report[1], tmp.file("rec-ch1.D01"));
    EXPECT_TRUE(report.contains("-- Hour 2"));
    // 1440000 data bytes at 4 bytes a sample give the 360000 samples in the line.
    EXPECT_TRUE(report.contains(HourFileReportLine(2, h + 1440000, h)));
    EXPECT_EQ(HourFileReportLine(2, h + 1440000, h),
              QString("  Chan 2: Samples in file = 360000 (data=%1-%2=1440000 bytes)")
                  .arg(h + 1440000)
                  .arg(h));
    EXPECT_EQ(report.last(), "Conversion done");
    // Hour 2 starts with frame 360000; every sample lands in its channel's file, in order.
    const QByteArray d2 = tmp.read("rec-ch2.D02");
    // Frame 360000 on channel 2 holds 2 + 360000 * 0.001 = 362.
    EXPECT_EQ(d2.mid(h, 4), FloatBytes({2.0f + 360000 * 0.001f}));
    for (int hour = 1; hour <= 2; ++hour)
        for (int c = 0; c < 2; ++c) {
            std::vector<float> expected;
            for (size_t k = size_t(hour - 1) * 360000; k < size_t(hour) * 360000; ++k)
                expected.push_back(frames[2 * k + size_t(c)]);
            EXPECT_EQ(tmp.read(QString("rec-ch%1.D0%2").arg(c + 1).arg(hour)).mid(h), Raw(expected))
                << hour << " " << c;
        }
}

TEST(Conversion, ShortRecordingResyncAndRepeat) {
    TempFolder tmp;
    const auto v = Frames(360, 4);
    // One surplus byte comes before the samples. As with the reader, the first sample of channel 1
    // reads as 0.
    const QString primary = WritePrimary(tmp, "s.aq4", QByteArray("\x07") + Raw(v));
    ConversionHooks hooks;
    ASSERT_TRUE(ConvertPrimaryFile(primary, 4, 100, kLines, hooks));
    const int64_t h = HeaderBytes(kLines).size();
    const QByteArray ch1 = tmp.read("s-ch1.D01");
    EXPECT_EQ(ch1.size(), h + 360 * 4);
    EXPECT_TRUE(ch1.startsWith(HeaderBytes(kLines)));
    EXPECT_EQ(ch1.mid(h, 4), FloatBytes({0.0f}));
    // Converting again replaces the hour files.
    ASSERT_TRUE(ConvertPrimaryFile(primary, 4, 100, {"other", "x", "y"}, hooks));
    EXPECT_EQ(QFile(tmp.file("s-ch4.D01")).size(),
              HeaderBytes({"other", "x", "y"}).size() + 360 * 4);

    // A recording without samples yields header-only files of hour 1.
    const QString empty = WritePrimary(tmp, "e.aq2", {});
    // An empty data part still yields hour 1, with the header only.
    ASSERT_TRUE(ConvertPrimaryFile(empty, 2, 100, kLines, hooks));
    EXPECT_EQ(QFile(tmp.file("e-ch2.D01")).size(), h);
}

TEST(Conversion, FailuresAreReported) {
    TempFolder tmp;
    QStringList messages;
    ConversionHooks hooks;
    hooks.message = [&](const QString& m) { messages << m; };
    // A missing file gives false and exactly one message.
    EXPECT_FALSE(ConvertPrimaryFile(tmp.file("missing.aq4"), 4, 100, kLines, hooks));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error during conversion: "));
}
