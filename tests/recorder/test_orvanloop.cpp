// SPDX-License-Identifier: GPL-3.0-or-later
// The amplifier's stream on the recording's side: bytes cut into frames (noise refused, a lost data
// frame kept in its place), and frames turned into blocks for the data handler with the channel
// selection between them.

#include "Numbers.h"
#include "OrvanFrames.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanPort.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// "S" and nine values, high byte first.
QByteArray DataFrame(std::initializer_list<int> values) {
    QByteArray f(1, 'S');
    int k = 0;
    for (int v : values) {
        f += char(v >> 8);
        f += char(v & 0xff);
        ++k;
    }
    for (; k < 9; ++k)
        f += QByteArray(2, '\0');
    return f;
}
QByteArray DataFrame(int value) {
    return DataFrame({value, value, value, value, value, value, value, value});
}
// A status frame: the type, the text, CR LF, then NUL padding to its length.
QByteArray StatusFrame(char type, const QByteArray& text) {
    const int length = orvan::FrameBodyLength(type);
    QByteArray body = (text + "\r\n").left(length);
    body.append(QByteArray(length - body.size(), '\0'));
    return type + body;
}

// What a parser makes of the bytes, fed in pieces of `piece` bytes: "S<first value>" for data
// frames, "L" for lost data frames, the text for status frames.
QStringList Names(const std::vector<orvan::Frame>& frames) {
    QStringList out;
    for (const auto& f : frames)
        out << (f.lost ? QString("L") : f.IsData() ? "S" + QString::number(f.values[0]) : f.text);
    return out;
}
QStringList Parse(const QByteArray& bytes, orvan::TFrameParser& p, int piece) {
    std::vector<orvan::Frame> frames;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        p.Feed(bytes.constData() + at, std::min<qsizetype>(piece, bytes.size() - at), frames);
    return Names(frames);
}

} // namespace

// Every case ends with a frame that follows the one before it at once: a frame found by searching
// is only taken once the next frame's type byte has come.
TEST(OrvanFrames, WholeFramesAreTakenNoiseIsRefusedAndLostFramesKeepTheirPlace) {
    const QByteArray beyond = DataFrame({100, 200, 300, 400, 500, 600, 700, 16384});
    const QByteArray spoiled = DataFrame(16384); // "@" and NUL bytes: no type byte inside
    const QByteArray unprintable = StatusFrame('G', "51\x01"
                                                    "2");
    // A frame whose first byte was lost: what is left starts with a value byte that reads as a
    // type byte, and the true next frame begins inside the bytes taken for the false one.
    const QByteArray shifted = QByteArray("S") + DataFrame(456).mid(2) + DataFrame(6);
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList frames;
        int64_t refused, skipped, lost;
    } cases[] = {
        {"data and status frames in turn",
         DataFrame(0) + StatusFrame('G', "512,512") + DataFrame(16383) +
             StatusFrame('R', "0,1,0,1,0,1,0,7") + StatusFrame('P', "600"),
         {"S0", "G512,512", "S16383", "R0,1,0,1,0,1,0,7", "P600"},
         0,
         0,
         0},
        {"a frame found first waits for the next type byte", DataFrame(1), {}, 0, 0, 0},
        {"a value above 14 bits refuses its frame, which leaves a lost frame in its place",
         DataFrame(1) + beyond + DataFrame(2) + DataFrame(3),
         {"S1", "L", "S2", "S3"},
         1,
         18,
         1},
        {"a run of refused frames, a refused status frame among them",
         DataFrame(1) + spoiled + unprintable + spoiled + DataFrame(2) + DataFrame(3),
         {"S1", "L", "L", "S2", "S3"},
         3,
         18 + 49 + 18,
         2},
        {"a frame cut short after most of it came",
         DataFrame(1) + DataFrame(5).left(11) + DataFrame(2) + DataFrame(3),
         {"S1", "L", "S2", "S3"},
         1,
         10,
         1},
        {"an S and two bytes of noise between frames",
         DataFrame(1) + QByteArray("S\x01\x02") + DataFrame(2) + DataFrame(3),
         {"S1", "S2", "S3"},
         1,
         2,
         0},
        {"bytes that start no frame are skipped and lose nothing",
         DataFrame(1) + DataFrame(2) + QByteArray("xyz\r\n") + DataFrame(3) + DataFrame(4),
         {"S1", "S2", "S3", "S4"},
         0,
         5,
         0},
        {"the ninth value is not judged",
         DataFrame({1, 1, 1, 1, 1, 1, 1, 1, 65535}) + DataFrame(2),
         {"S1", "S2"},
         0,
         0,
         0},
        {"re-synchronised inside a refused frame, with nothing due before it",
         shifted + DataFrame(7),
         {"S6", "S7"},
         1,
         17,
         0},
        {"a status text that is not printable",
         unprintable + DataFrame(4) + DataFrame(5),
         {"S4", "S5"},
         1,
         49,
         0},
        {"an empty status text",
         StatusFrame('P', "") + DataFrame(4) + DataFrame(5),
         {"S4", "S5"},
         1,
         49,
         0},
    };
    for (const Case& c : cases) {
        for (int piece : {1, 7, 4096}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            orvan::TFrameParser p;
            EXPECT_EQ(Parse(c.bytes, p, piece), c.frames);
            EXPECT_EQ(p.Refused(), c.refused);
            EXPECT_EQ(p.Skipped(), c.skipped);
            EXPECT_EQ(p.LostFrames(), c.lost);
            EXPECT_EQ(p.HasIncomplete(), c.frames.isEmpty());
        }
    }
}

// A frame read from the wrong byte puts channel k + 1 in the place of channel k. The hard case is
// a frame whose channel low bytes are all "S": read from its channel 1 low byte it is plausible
// in every value. The stream is found again from every byte of that frame, at the start (nothing
// known) and after frames taken (bytes lost at a frame's start, which nothing shows): every frame
// taken is one the amplifier sent, and where half a frame or more of it came, it is lost in its
// place.
TEST(OrvanFrames, AFrameFoundAgainIsNeverReadShifted) {
    auto frame = [](int n) {
        QByteArray f(1, 'S');
        for (int k = 0; k < 9; ++k) {
            // Channel k + 1's high byte k + 1, low bytes that are no type byte; the ninth is 0.
            const int lo = n == 5 ? 'S' : 0xa0 + 8 * n + k;
            f += char(k < 8 ? k + 1 : 0);
            f += char(k < 8 ? lo : 0);
        }
        return f;
    };
    auto name = [](int n) { return "S" + QString::number(1 << 8 | (0xa0 + 8 * n)); };
    QByteArray before, after;
    for (int n = 0; n < 5; ++n)
        before += frame(n);
    for (int n = 6; n < 12; ++n)
        after += frame(n) + (n == 8 ? StatusFrame('R', "0,1") : QByteArray());
    QStringList named = {name(6), name(7), name(8), "R0,1", name(9), name(10), name(11)};
    for (int from = 1; from < 19; ++from) {
        const QByteArray rest = frame(5).mid(from);
        // With its "S" where a frame was due and half of it or more come, the frame is lost.
        const bool lost = rest[0] == 'S' && rest.size() >= orvan::TFrameParser::kHalfDataFrame;
        QStringList taken;
        for (int n = 0; n < 5; ++n)
            taken << name(n);
        if (lost) taken << "L";
        for (int piece : {1, 7, 4096}) {
            SCOPED_TRACE("from byte " + std::to_string(from) + ", pieces of " +
                         std::to_string(piece));
            orvan::TFrameParser atStart, afterFrames;
            EXPECT_EQ(Parse(rest + after, atStart, piece), named);
            EXPECT_EQ(Parse(before + rest + after, afterFrames, piece), taken + named);
        }
    }
}

TEST(OrvanFrames, AFrameThatNeverComesWholeIsGivenUp) {
    orvan::TFrameParser p;
    // A type byte out of noise, then the stream goes on with a real frame 10 bytes later: the
    // false frame waits for bytes that belong to the real one until it is given up.
    const QByteArray bytes = QByteArray("S") + QByteArray(4, '\x01') + DataFrame(9).left(10);
    EXPECT_TRUE(Parse(bytes, p, 4096).isEmpty());
    EXPECT_TRUE(p.HasIncomplete());
    std::vector<orvan::Frame> frames;
    p.DropIncomplete(frames);
    EXPECT_EQ(p.Refused(), 1);
    EXPECT_EQ(p.Skipped(), 4);
    EXPECT_TRUE(p.HasIncomplete()); // the real frame's first ten bytes
    EXPECT_EQ(Parse(DataFrame(9).mid(10) + DataFrame(10), p, 4096), QStringList({"S9", "S10"}));
}

// The reader's loop over a timeline of reads, as (milliseconds since start, bytes read, whether
// the reader paused for a command just before): the frames it keeps and the candidates it refused.
struct Read {
    int64_t at;
    QByteArray bytes;
    bool pausedBefore = false;
};
std::pair<QStringList, int64_t> ReadTimeline(const std::vector<Read>& reads) {
    orvan::TFrameParser parser;
    orvan::TIncompleteWatch watch(TOrvanPort::kIncompleteMs);
    std::vector<orvan::Frame> frames;
    for (const Read& r : reads) {
        if (r.pausedBefore) watch.Paused(r.at);
        parser.Feed(r.bytes.constData(), r.bytes.size(), frames);
        if (watch.Expired(parser, r.at)) parser.DoubtIncomplete();
    }
    return {Names(frames), parser.Refused()};
}

TEST(OrvanFrames, AFrameIsTimedFromItsOwnFirstByte) {
    QByteArray f1to11;
    for (int v = 1; v <= 11; ++v)
        f1to11 += DataFrame(v);
    const QByteArray firstHalf = f1to11.left(9);
    const QByteArray tenAndAHalf = f1to11.mid(9, 10 * 19); // rest of F1 .. F10, F11's start
    const QByteArray rest = f1to11.mid(9 + 10 * 19);       // rest of F11
    const QStringList all = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11"};
    struct Case {
        const char* what;
        std::vector<Read> reads;
        QStringList kept;
        int64_t refused;
    };
    const Case cases[] = {
        {"a channel click holds the reader 100 ms inside F1",
         {{0, firstHalf}, {100, tenAndAHalf, true}, {102, rest}},
         all,
         0},
        {"a busy machine holds it 100 ms without a command",
         {{0, firstHalf}, {100, tenAndAHalf}, {102, rest}},
         all,
         0},
        {"the pause ends with nothing read yet",
         {{0, firstHalf}, {100, QByteArray(), true}, {120, tenAndAHalf}, {122, rest}},
         all,
         0},
        {"the amplifier itself pauses 100 ms inside F1",
         {{0, firstHalf}, {100, tenAndAHalf}, {102, rest}, {103, DataFrame(12)}},
         {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"},
         0},
        {"the amplifier pauses inside F11, whose last frame waits for the next type byte",
         {{0, f1to11.left(10 * 19 + 9)}, {60, QByteArray()}, {70, rest}},
         {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"},
         0},
        // Its rest was long in coming: F11 was a data frame, lost in its place.
        {"the amplifier stops in the middle of F11 and never sends its rest",
         {{0, f1to11.left(10 * 19 + 9)},
          {20, QByteArray()},
          {49, QByteArray()},
          {51, QByteArray()},
          {52, DataFrame(12)},
          {53, DataFrame(13)}},
         {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "L", "S12", "S13"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [kept, refused] = ReadTimeline(c.reads);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(refused, c.refused);
    }
}

namespace {
orvan::Frame Data(int value) {
    orvan::Frame f;
    f.type = 'S';
    for (int k = 0; k < 8; ++k)
        f.values[size_t(k)] = uint16_t(value + k);
    return f;
}
orvan::Frame Status(const QString& text) {
    orvan::Frame f;
    f.type = text[0].toLatin1();
    f.text = text;
    return f;
}
} // namespace

TEST(OrvanLoop, BlocksOfTenFramesWithTheChannelSelectionBetween) {
    for (int channels : {8, 4}) {
        SCOPED_TRACE(channels);
        TSampler sampler("COM7", 38400, "ORVAN8D");
        sampler.ChannelCount = channels;
        TChannelSelection selection;
        selection.pending = 2; // the user picked channel 3 before the first mark
        selection.displayed = 1;
        selection.statusLines = {"left from before"};
        int& pending = selection.pending;
        QStringList& lines = selection.statusLines;
        QList<int> selected;
        TOrvanLoop loop;
        loop.Selection = &selection;
        loop.SelectChannel = [&](int channel) { selected << channel; };
        QList<int> counts, pendingAtEntry;
        QList<double> firstTimes;
        QList<float> lastVolts;
        loop.DataHandler = [&](int count) {
            counts << count;
            pendingAtEntry << pending;
            firstTimes << sampler.BlockTime(0);
            EXPECT_EQ(sampler.BlockTimeCount(), 10);
            EXPECT_NEAR(sampler.BlockTime(9) - sampler.BlockTime(0), 0.09, 1e-9);
            float v[16];
            EXPECT_EQ(sampler.GetVolts(channels - 1, 10, v, 16), 10);
            lastVolts << v[9];
            // The main window's pending-selection step.
            if (selection.TakePending()) selection.ClearStatusLines();
        };
        loop.Begin(sampler);
        EXPECT_TRUE(sampler.Running);
        EXPECT_TRUE(lines.isEmpty());
        int value = 0;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                loop.Take(sampler, Data(value++));
        };
        auto status = [&](std::initializer_list<const char*> texts) {
            for (const char* s : texts)
                loop.Take(sampler, Status(s));
        };
        frames(10); // sends the pending channel 3
        // Status frames do not advance the time. Four of them whose newest two differ from the
        // two before mean the amplifier's settings changed: the label is refreshed through a
        // selection of the displayed channel, which is not sent.
        status({"G1", "R1", "G2", "R1"});
        frames(10);
        status({"G1", "R1", "G1", "R1"}); // unchanged
        frames(10);
        status({"G2", "R1"});
        frames(10);
        EXPECT_EQ(pendingAtEntry, QList<int>({2, 2, -1, 2}));
        EXPECT_EQ(selected, QList<int>({3}));
        EXPECT_EQ(selection.displayed, 3);
        EXPECT_EQ(counts, QList<int>(4, channels * 10));
        ASSERT_EQ(firstTimes.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(firstTimes[i], 0.1 * i, 1e-9);
        // The engine keeps millivolts of the frame's volts taken through single precision, as
        // the frames always went.
        const double last = double(float(orvan::FrameVolts(39 + channels - 1)));
        EXPECT_FLOAT_EQ(lastVolts.back(), float(double(RoundHalfEven(last * 1000)) / 1000.0));
        EXPECT_EQ(loop.DataFrames(), 40);

        sampler.Running = false; // STOP: what comes after is dropped
        frames(10);
        EXPECT_EQ(counts.size(), 4);
    }
}

// A lost frame takes its 10 ms like any other, as a gap on every channel, and is named in the
// log with its time: the frames after it keep theirs, and a block still holds ten frames.
TEST(OrvanLoop, ALostFrameIsAGapThatKeepsTheTimeOfTheFramesAfterIt) {
    TSampler sampler("COM7", 38400, "ORVAN8D");
    sampler.ChannelCount = 4;
    TOrvanLoop loop;
    QStringList log;
    loop.LogLine = [&](const QString& line) { log << line; };
    QList<double> times;
    QList<float> first, fourth; // channels 1 and 4
    loop.DataHandler = [&](int count) {
        EXPECT_EQ(count, 40);
        float v[10];
        ASSERT_EQ(sampler.GetVolts(0, 10, v, 10), 10);
        first.append(QList<float>(v, v + 10));
        ASSERT_EQ(sampler.GetVolts(3, 10, v, 10), 10);
        fourth.append(QList<float>(v, v + 10));
        for (int64_t i = 0; i < sampler.BlockTimeCount(); ++i)
            times << sampler.BlockTime(i);
    };
    orvan::Frame lost;
    lost.type = 'S';
    lost.lost = true;
    loop.Begin(sampler);
    for (int i = 0; i < 20; ++i) {
        if (i == 7) loop.Take(sampler, Status("G1"));
        loop.Take(sampler, i == 3 || i == 10 ? lost : Data(100 * i));
    }
    ASSERT_EQ(times.size(), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(times[i], 0.01 * i, 1e-9);
        if (i == 3 || i == 10) {
            EXPECT_TRUE(std::isnan(first[i]));
            EXPECT_TRUE(std::isnan(fourth[i]));
        } else {
            EXPECT_NEAR(first[i], orvan::FrameVolts(100 * i), 0.0005);
            EXPECT_NEAR(fourth[i], orvan::FrameVolts(100 * i + 3), 0.0005);
        }
    }
    EXPECT_EQ(log, QStringList({"Amplifier data frame lost at 0.03 s; stored as a gap",
                                "Amplifier data frame lost at 0.10 s; stored as a gap"}));
    EXPECT_EQ(loop.DataFrames(), 20);
    EXPECT_EQ(loop.LostFrames(), 2);
}
