// SPDX-License-Identifier: GPL-3.0-or-later
// The DATAQ protocols and model table as pure functions: command bytes, rates, variants and
// ranges, and the stream's decoding.
#include "DataqProtocol.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <gtest/gtest.h>

using namespace recorder;

using namespace dataq;

namespace {
QByteArray Nul(const char* text) {
    return QByteArray(1, '\0') + text;
}
QByteArray Cr(const char* text) {
    return QByteArray(text) + '\r';
}
QList<QByteArray> Framed(DeviceModel m, const QList<QByteArray>& texts) {
    QList<QByteArray> out;
    for (const QByteArray& t : texts)
        out << dataq::Framed(ModelOf(m)->family, t);
    return out;
}
// Everything a start writes, in order: stop, identity, configuration, start.
QList<QByteArray> StartSequence(const ScanConfig& c) {
    return Framed(c.model, StopCommands(c.model) + IdentityCommands(c.model) +
                               ConfigureCommands(c) + QList<QByteArray>{StartCommand(c.model)});
}
} // namespace

// The bytes written out by hand from the command lists and the protocol papers: any change of a
// single byte fails here.
TEST(DataqProtocol, CommandBytesAsTheDocumentsGiveThem) {
    struct Case {
        DeviceModel model;
        int channels;
        int gainField;
        double rate;
        QList<QByteArray> bytes;
    };
    const Case cases[] = {
        {DeviceModel::DI158,
         4,
         1,
         100,
         {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("M9000"), Nul("L000100010101020103"),
          Nul("C04"), Nul("S1")}},
        {DeviceModel::DI148,
         8,
         0,
         100,
         {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("M4800"), Nul("L000000000100020003"),
          Nul("L040004000500060007"), Nul("C08"), Nul("S1")}},
        {DeviceModel::DI710,
         8,
         2,
         100,
         {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("X01"), Nul("M0088"),
          Nul("L000200020102020203"), Nul("L040204020502060207"), Nul("C08"), Nul("S1")}},
        {DeviceModel::DI155,
         4,
         4,
         100,
         {Cr("stop"), Cr("info 1"), Cr("info 2"), Cr("info 6"), Cr("bin"), Cr("slist 0 1024"),
          Cr("slist 1 1025"), Cr("slist 2 1026"), Cr("slist 3 1027"), Cr("srate 1875"),
          Cr("start")}},
        {DeviceModel::DI149,
         2,
         0,
         100,
         {Cr("stop"), Cr("info 1"), Cr("info 2"), Cr("info 6"), Cr("bin"), Cr("slist 0 0"),
          Cr("slist 1 1"), Cr("srate 3750"), Cr("start")}},
        // Two channels at 100 Hz need a divisor of 73,728 with two entries: a third entry, a copy
        // of the first that nobody records, makes it 49,152 (C000) and the rate exact.
        {DeviceModel::DI158,
         2,
         1,
         100,
         {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("MC000"), Nul("L00010001010100"),
          Nul("C03"), Nul("S1")}},
    };
    for (const Case& c : cases) {
        ScanConfig config;
        config.model = c.model;
        for (int i = 0; i < c.channels; ++i) {
            config.channels << i;
            config.gainFields << c.gainField;
        }
        config.rate = PlanRate(c.model, c.channels, c.rate);
        EXPECT_EQ(StartSequence(config), c.bytes) << ModelOf(c.model)->name;
    }
    EXPECT_EQ(Framed(DeviceModel::DI158, StopCommands(DeviceModel::DI158)),
              QList<QByteArray>{Nul("T0")});
    EXPECT_EQ(Framed(DeviceModel::DI149, StopCommands(DeviceModel::DI149)),
              QList<QByteArray>{Cr("stop")});
}

TEST(DataqProtocol, NearestRateTheClockAndDivisorMake) {
    struct Case {
        DeviceModel model;
        int channels;
        double wanted;
        int divisor, scaler, entries;
        double perChannel;
    };
    const Case cases[] = {
        // 14,745,600 / divisor over all entries; the 16-bit divisor alone cannot go below 225
        // samples a second, entries that nobody records take the rate further down, exactly.
        {DeviceModel::DI158, 4, 100, 36864, 0, 4, 100},
        {DeviceModel::DI158, 2, 100, 49152, 0, 3, 100},
        {DeviceModel::DI158, 1, 100, 49152, 0, 3, 100},
        {DeviceModel::DI148, 8, 300, 6144, 0, 8, 300},
        {DeviceModel::DI148, 8, 1e6, 1024, 0, 8, 1800}, // the model's 14.4 kHz at most
        {DeviceModel::DI148, 3, 100, 49152, 0, 3, 100},
        {DeviceModel::DI158, 2, 250, 29491, 0, 2, 14745600.0 / 29491 / 2},
        // Below 14.06 Hz even sixteen entries leave the divisor too large: the nearest it makes.
        {DeviceModel::DI158, 4, 10, 65535, 0, 16, 14745600.0 / 65535 / 16},
        // 14,400 / (scaler x (channels + divisor)) per channel.
        {DeviceModel::DI710, 8, 100, 136, 1, 8, 100},
        {DeviceModel::DI710, 2, 100, 142, 1, 2, 100},
        {DeviceModel::DI710, 4, 0.1, 47996, 3, 4, 0.1}, // scaler 1 and 2 cannot go that low
        // 750,000 / srate over all channels, never padded.
        {DeviceModel::DI155, 3, 100, 2500, 0, 3, 100},
        {DeviceModel::DI149, 8, 100, 938, 0, 8, 750000.0 / 938 / 8},
        {DeviceModel::DI155, 1, 20000, 75, 0, 1, 10000},
    };
    for (const Case& c : cases) {
        const RatePlan p = PlanRate(c.model, c.channels, c.wanted);
        const char* name = ModelOf(c.model)->name;
        EXPECT_EQ(p.divisor, c.divisor) << name << " " << c.channels << " x " << c.wanted;
        EXPECT_EQ(p.timerScaler, c.scaler) << name;
        EXPECT_EQ(p.entries, c.entries) << name << " " << c.channels << " x " << c.wanted;
        EXPECT_DOUBLE_EQ(p.perChannelHz, c.perChannel) << name;
        EXPECT_DOUBLE_EQ(p.throughputHz, c.perChannel * c.entries) << name;
    }
    EXPECT_FALSE(PlanRate(DeviceModel::DI158, 4, 0).valid());
    EXPECT_FALSE(PlanRate(DeviceModel::Orvan8d, 4, 100).valid());
    EXPECT_FALSE(PlanRate(DeviceModel::DI155, 5, 100).valid()); // more than its list holds
    EXPECT_EQ(DescribeRate(DeviceModel::DI158, 2, 100, PlanRate(DeviceModel::DI158, 2, 100)),
              "requested 100.00 Hz per channel; the device makes 100.0000 Hz "
              "(14745600 Hz / 49152 over 3 scan-list entries, 2 recorded)");
    EXPECT_EQ(DescribeRate(DeviceModel::DI149, 8, 100, PlanRate(DeviceModel::DI149, 8, 100)),
              "requested 100.00 Hz per channel; the device makes 99.9467 Hz "
              "(750000 Hz / 938, 8 channels)");
}

// A rate more than 1 % off the request is refused by name; the DI-149's 99.95 Hz for 100 is not.
TEST(DataqProtocol, RateRefusalNamesBothRates) {
    struct Case {
        DeviceModel model;
        int channels;
        double requested, made;
        const char* refusal;
    };
    const Case cases[] = {
        {DeviceModel::DI158, 2, 100, 100, ""},
        {DeviceModel::DI149, 8, 100, 750000.0 / 938 / 8, ""},
        {DeviceModel::DI158, 2, 100, 101, ""}, // 1 % exactly
        {DeviceModel::DI158, 2, 100, 14745600.0 / 65535 / 2,
         "The DATAQ DI-158 cannot record at 100.00 Hz per channel with 2 channels; the nearest "
         "rate it makes is 112.50 Hz"},
        {DeviceModel::DI148, 1, 10, 14.0627,
         "The DATAQ DI-148 cannot record at 10.00 Hz per channel with 1 channel; the nearest "
         "rate it makes is 14.06 Hz"},
        {DeviceModel::DI155, 4, 100, 0,
         "The DATAQ DI-155 cannot record at 100.00 Hz per channel with 4 channels; it makes no "
         "rate near it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateRefusal(c.model, c.channels, c.requested, c.made), QString(c.refusal))
            << c.requested << " " << c.made;
    // What the planner makes: refused only where it must be.
    EXPECT_TRUE(
        RateRefusal(DeviceModel::DI158, 2, 100, PlanRate(DeviceModel::DI158, 2, 100).perChannelHz)
            .isEmpty());
    EXPECT_FALSE(
        RateRefusal(DeviceModel::DI158, 4, 10, PlanRate(DeviceModel::DI158, 4, 10).perChannelHz)
            .isEmpty());
}

// The variant comes from the serial number reply; its default range and the ranges it offers
// from the model's table, each range under the recorder's gain code for it.
TEST(DataqModels, VariantsTheirRangesAndDefaults) {
    struct Case {
        DeviceModel model;
        const char* reply;
        const char* variant;
        int defaultCode;
        std::vector<int> codes;  // the recorder codes it offers
        std::vector<int> fields; // the device gain field of each
    };
    const Case cases[] = {
        // A DI-158 without the gain option has +-10 V only, and records at it.
        {DeviceModel::DI158, "5610012300", "U", 0, {0}, {0}},
        {DeviceModel::DI158, "5610012301", "UP", 1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {DeviceModel::DI158, "", "Undefined", 1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {DeviceModel::DI148, "4810045600", "U", 0, {0}, {0}},
        {DeviceModel::DI148, "4810045601", "Undefined", 0, {0}, {0}},
        {DeviceModel::DI710, "710000456780", "PGL", 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {DeviceModel::DI710, "710000456781", "PGH", 1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {DeviceModel::DI710, "1234", "Undefined", 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        // The DI-155's x10 (+-5 V) has no recorder code.
        {DeviceModel::DI155,
         "55D4E5F6",
         "Std",
         104,
         {100, 101, 102, 103, 104, 105, 106},
         {0, 1, 2, 3, 4, 6, 7}},
        {DeviceModel::DI149, "", "Std", 0, {0}, {0}},
    };
    for (const Case& c : cases) {
        const TDataqModel& m = *ModelOf(c.model);
        const TVariant& v = m.VariantFromSerial(c.reply);
        EXPECT_STREQ(v.name, c.variant) << m.name << " " << c.reply;
        EXPECT_EQ(v.defaultGainCode, c.defaultCode) << m.name << " " << c.reply;
        std::vector<int> codes, fields;
        for (const TRange& r : v.ranges) {
            codes.push_back(r.gainCode);
            fields.push_back(r.field);
        }
        EXPECT_EQ(codes, c.codes) << m.name << " " << c.reply;
        EXPECT_EQ(fields, c.fields) << m.name << " " << c.reply;
        EXPECT_NE(v.RangeOf(v.defaultGainCode), nullptr) << m.name << " " << c.reply;
    }
    // A DI-710 takes the column the recorder shows, whatever its reply says.
    const TDataqModel& di710 = *ModelOf(DeviceModel::DI710);
    EXPECT_STREQ(di710.RangeVariant("PGH", true).name, "PGL");
    EXPECT_STREQ(di710.RangeVariant("Undefined", false).name, "PGH");
    EXPECT_STREQ(ModelOf(DeviceModel::DI158)->RangeVariant("U", true).name, "U");
    // The control receives a DI-155 code less 100.
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI155, 4), 104);
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI155, 104), 104);
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI158, 1), 1);
    EXPECT_EQ(ModelOf(DeviceModel::DI155)->MaxReceivedGainCode(), 6);
    EXPECT_EQ(ModelOf(DeviceModel::DI149)->MaxReceivedGainCode(), 0);
}

// The engine converts counts by RangeVolts: every range of the table is the one RangeVolts gives
// for its code in its column, so that what the device measures is what the recorder shows.
TEST(DataqModels, EveryRangeIsTheOneTheEngineShowsForItsCode) {
    for (const TDataqModel& m : Models())
        for (const TVariant& v : m.variants) {
            EXPECT_FALSE(v.ranges.empty()) << m.name << " " << v.name;
            for (const TRange& r : v.ranges)
                EXPECT_EQ(RangeVolts(r.gainCode, v.pgl), r.volts)
                    << m.name << " " << v.name << " code " << r.gainCode;
        }
    EXPECT_EQ(RangeChoiceKey(DeviceModel::DI158, "UP", false), "DI158_UP");
    EXPECT_EQ(RangeChoiceKey(DeviceModel::DI710, "Undefined", false), "DI710_PGH");
    EXPECT_EQ(RangeChoiceKey(DeviceModel::Demo, "Demo", false), "");
}

// The recorder's conversion of a count gives exactly the volts the documents give for a value.
TEST(DataqProtocol, CountsBecomeTheDocumentedVoltsExactly) {
    for (double fullScale : {10.0, 5.0, 2.5, 1.25, 1.0, 0.1, 0.01, 50.0, 6.25, 3.125, 2.5})
        for (int v = 0; v <= kValueMax; ++v) {
            const int16_t count = CountFromValue(v);
            ASSERT_EQ(RawToVolts(count, fullScale, -fullScale), DocumentedVolts(v, fullScale))
                << fullScale << " " << v;
            ASSERT_EQ(float(RawToVolts(count, fullScale, -fullScale)),
                      float(DocumentedVolts(v, fullScale)));
        }
    EXPECT_EQ(CountFromValue(0), -32768);
    EXPECT_EQ(CountFromValue(8192), 0);
    EXPECT_EQ(CountFromValue(16383), 32764);
}

TEST(DataqProtocol, DecoderCutsScansResynchronisesAndKeepsTime) {
    // Two channels: value 0x1234 on the first, 0x0ABC on the second, written byte by byte.
    const QByteArray scan = QByteArray::fromHex("68 49 79 2b");
    char bytes[2];
    EncodeSample(0x1234, true, bytes);
    EXPECT_EQ(QByteArray(bytes, 2), scan.left(2));
    EncodeSample(0x0ABC, false, bytes);
    EXPECT_EQ(QByteArray(bytes, 2), scan.mid(2));

    struct Case {
        const char* name;
        QByteArray stream;
        const char* scans; // S the scan, L a placeholder for a lost one
        int refused;
        int losses;
    };
    const QByteArray broken = scan.left(3); // a scan that lost its last byte
    const Case cases[] = {
        {"whole scans", scan + scan + scan, "SSS", 0, 0},
        {"starts mid-scan", scan.mid(1) + scan, "S", 3, 0},
        {"a scan cut short", scan + broken + scan, "SLS", 3, 1},
        // Two scans garbled where they stood: two placeholders, and time goes on.
        {"garbled in place", scan + QByteArray::fromHex("02 04 06 08 0a 0c 0e 10") + scan + scan,
         "SLLSS", 8, 1},
        // Less than half a scan between two scans is noise: no scan is made up for it.
        {"a stray byte", scan + QByteArray::fromHex("07") + scan, "SS", 1, 1},
        {"a stray scan start", scan + QByteArray::fromHex("02") + scan, "SS", 1, 1},
        {"garbage between", scan + QByteArray::fromHex("02 04 06 07 09") + scan, "SLS", 5, 1},
        {"only garbage", QByteArray::fromHex("00 00 00 00 00 00"), "", 5, 0},
    };
    for (const Case& c : cases) {
        // Fed in one piece and byte by byte, the result is the same.
        for (int step : {int(c.stream.size()), 1}) {
            TScanDecoder d(2);
            std::vector<int16_t> out;
            for (int at = 0; at < c.stream.size(); at += step)
                d.Feed(c.stream.constData() + at, size_t(std::min<int>(step, c.stream.size() - at)),
                       out);
            const QByteArray expected(c.scans);
            ASSERT_EQ(int(out.size()), 2 * expected.size()) << c.name;
            std::vector<TScanLoss> losses;
            for (int s = 0; s < expected.size(); ++s) {
                const bool lost = expected[s] == 'L';
                EXPECT_EQ(out[2 * s], lost ? TSampler::kLostCount : CountFromValue(0x1234))
                    << c.name << " scan " << s;
                EXPECT_EQ(out[2 * s + 1], lost ? TSampler::kLostCount : CountFromValue(0x0ABC))
                    << c.name << " scan " << s;
                if (lost && (s == 0 || expected[s - 1] != 'L')) losses.push_back({s, 0});
                if (lost) ++losses.back().count;
            }
            EXPECT_EQ(d.Refused(), c.refused) << c.name;
            EXPECT_EQ(d.SyncLosses(), c.losses) << c.name;
            EXPECT_EQ(d.LostScans(), expected.count('L')) << c.name;
            EXPECT_EQ(d.Scans(), expected.size()) << c.name;
            const std::vector<TScanLoss> taken = d.TakeLosses();
            ASSERT_EQ(taken.size(), losses.size()) << c.name;
            for (size_t k = 0; k < losses.size(); ++k) {
                EXPECT_EQ(taken[k].scan, losses[k].scan) << c.name;
                EXPECT_EQ(taken[k].count, losses[k].count) << c.name;
            }
            EXPECT_TRUE(d.TakeLosses().empty()) << c.name;
        }
    }
    // With one channel a scan is two bytes: one that lost its second byte is half a scan, and
    // counts because it began as a scan; a lone odd byte does not.
    for (const auto& [between, lost] :
         {std::pair<const char*, int>{"68", 1}, std::pair<const char*, int>{"69", 0}}) {
        TScanDecoder d(1);
        std::vector<int16_t> out;
        const QByteArray stream = scan.left(2) + QByteArray::fromHex(between) + scan.left(2);
        d.Feed(stream.constData(), size_t(stream.size()), out);
        EXPECT_EQ(d.LostScans(), lost) << between;
        EXPECT_EQ(out.size(), size_t(2 + lost)) << between;
    }
}

// Entries that pad the scan list are dropped, and the bits below the model's resolution (the
// DI-149's and the 12-bit models' digital inputs) cleared.
TEST(DataqProtocol, DecoderDropsPaddingAndClearsTheBitsBelowTheResolution) {
    struct Case {
        int valueBits;
        int first;    // the first word as sent, digital inputs in its lowest bits
        int expected; // as the recorder reads it
    };
    const Case cases[] = {
        {12, 0x1237, 0x1234},
        {12, 0x3fff, 0x3ffc},
        {12, 0x0001, 0x0000},
        {14, 0x1237, 0x1237},
    };
    for (const Case& c : cases) {
        // Three entries, two recorded: the third is a copy of the first.
        QByteArray stream;
        for (int s = 0; s < 3; ++s)
            for (int e = 0; e < 3; ++e) {
                char b[2];
                EncodeSample(e == 1 ? 0x0ABD : c.first, e == 0, b);
                stream += QByteArray(b, 2);
            }
        TScanDecoder d(3, 2, c.valueBits);
        std::vector<int16_t> out;
        d.Feed(stream.constData(), size_t(stream.size()), out);
        const int second = c.valueBits == 12 ? 0x0ABC : 0x0ABD;
        const std::vector<int16_t> expected({CountFromValue(c.expected), CountFromValue(second),
                                             CountFromValue(c.expected), CountFromValue(second),
                                             CountFromValue(c.expected), CountFromValue(second)});
        EXPECT_EQ(out, expected) << c.valueBits << " " << c.first;
        EXPECT_EQ(d.Refused(), 0);
    }
}

TEST(DataqProtocol, ReplyWithOrWithoutItsEcho) {
    EXPECT_EQ(ReplyText("info 1", "info 1 155\r"), "155");
    EXPECT_EQ(ReplyText("info 1", "155\r\n"), "155");
    EXPECT_EQ(ReplyText("N0", "5610012301\r"), "5610012301");
    EXPECT_EQ(ReplyText("A1", QByteArray("\0DI-158 ", 8)), "DI-158");
}
