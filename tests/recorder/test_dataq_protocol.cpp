// SPDX-License-Identifier: GPL-3.0-or-later
// The DATAQ protocols as pure functions: command bytes, rates, gains and the stream's decoding.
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
        out << dataq::Framed(TraitsOf(m)->family, t);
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
    };
    for (const Case& c : cases) {
        ScanConfig config;
        config.model = c.model;
        for (int i = 0; i < c.channels; ++i) {
            config.channels << i;
            config.gainFields << c.gainField;
        }
        config.rate = PlanRate(c.model, c.channels, c.rate);
        EXPECT_EQ(StartSequence(config), c.bytes) << TraitsOf(c.model)->name;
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
        int divisor, scaler;
        double perChannel;
    };
    const Case cases[] = {
        // 14,745,600 / divisor over all channels; the 16-bit divisor cannot go below 225 Hz.
        {DeviceModel::DI158, 4, 100, 36864, 0, 100},
        {DeviceModel::DI158, 2, 100, 65535, 0, 14745600.0 / 65535 / 2},
        {DeviceModel::DI148, 8, 300, 6144, 0, 300},
        {DeviceModel::DI148, 8, 1e6, 1024, 0, 1800}, // the model's 14.4 kHz at most
        {DeviceModel::DI148, 3, 100, 49152, 0, 100},
        // 14,400 / (scaler x (channels + divisor)) per channel.
        {DeviceModel::DI710, 8, 100, 136, 1, 100},
        {DeviceModel::DI710, 4, 0.1, 47996, 3, 0.1}, // scaler 1 and 2 cannot go that low
        // 750,000 / srate over all channels.
        {DeviceModel::DI155, 3, 100, 2500, 0, 100},
        {DeviceModel::DI149, 8, 100, 938, 0, 750000.0 / 938 / 8},
        {DeviceModel::DI155, 1, 20000, 75, 0, 10000},
    };
    for (const Case& c : cases) {
        const RatePlan p = PlanRate(c.model, c.channels, c.wanted);
        EXPECT_EQ(p.divisor, c.divisor) << TraitsOf(c.model)->name << " " << c.wanted;
        EXPECT_EQ(p.timerScaler, c.scaler) << TraitsOf(c.model)->name;
        EXPECT_DOUBLE_EQ(p.perChannelHz, c.perChannel) << TraitsOf(c.model)->name;
    }
    EXPECT_FALSE(PlanRate(DeviceModel::DI158, 4, 0).valid());
    EXPECT_FALSE(PlanRate(DeviceModel::Orvan8d, 4, 100).valid());
    EXPECT_EQ(DescribeRate(DeviceModel::DI158, 2, 100, PlanRate(DeviceModel::DI158, 2, 100)),
              "requested 100.00 Hz per channel; the device makes 112.5017 Hz "
              "(14745600 Hz / 65535, 2 channels)");
}

// Each recorder gain code goes to the device gain whose range is the range the recorder shows.
TEST(DataqProtocol, GainCodesToTheDeviceGainOfTheSameRange) {
    struct Case {
        DeviceModel model;
        bool pgl;
        const char* options;
        int code; // as the recorder knows it
        int field;
    };
    const Case cases[] = {
        {DeviceModel::DI158, false, "01", 0, 0}, {DeviceModel::DI158, false, "01", 1, 1},
        {DeviceModel::DI158, false, "01", 3, 3}, {DeviceModel::DI158, false, "00", 1, -1},
        {DeviceModel::DI158, false, "00", 0, 0}, {DeviceModel::DI148, false, "00", 0, 0},
        {DeviceModel::DI148, false, "", 2, -1},  {DeviceModel::DI710, true, "", 2, 2},
        {DeviceModel::DI710, false, "", 2, 2},   {DeviceModel::DI155, false, "", 100, 0},
        {DeviceModel::DI155, false, "", 103, 3}, {DeviceModel::DI155, false, "", 104, 4},
        {DeviceModel::DI155, false, "", 105, 6}, {DeviceModel::DI155, false, "", 106, 7},
        {DeviceModel::DI149, false, "", 0, 0},   {DeviceModel::DI149, false, "", 1, -1},
        {DeviceModel::DI710, true, "", 7, -1},
    };
    for (const Case& c : cases) {
        const auto ranges = DeviceRanges(c.model, c.pgl, c.options);
        EXPECT_EQ(GainFieldForRange(ranges, RangeVolts(c.code, c.pgl)), c.field)
            << TraitsOf(c.model)->name << " code " << c.code;
    }
    // The control receives a DI-155 code less 100.
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI155, 4), 104);
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI155, 104), 104);
    EXPECT_EQ(RecorderGainCode(DeviceModel::DI158, 1), 1);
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

TEST(DataqProtocol, DecoderCutsScansAndResynchronises) {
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
        int scans;
        int refused;
        int losses;
    };
    const QByteArray broken = scan.left(3); // a scan cut short by the next one
    const Case cases[] = {
        {"whole scans", scan + scan + scan, 3, 0, 0},
        {"starts mid-scan", scan.mid(1) + scan, 1, 3, 0},
        {"garbage between", scan + QByteArray::fromHex("02 04 06 07 09") + scan, 2, 5, 1},
        {"a scan cut short", scan + broken + scan, 2, 3, 1},
        {"only garbage", QByteArray::fromHex("00 00 00 00 00 00"), 0, 5, 0},
    };
    for (const Case& c : cases) {
        // Fed in one piece and byte by byte, the result is the same.
        for (int step : {int(c.stream.size()), 1}) {
            TScanDecoder d(2);
            std::vector<int16_t> out;
            for (int at = 0; at < c.stream.size(); at += step)
                d.Feed(c.stream.constData() + at, size_t(std::min<int>(step, c.stream.size() - at)),
                       out);
            ASSERT_EQ(int(out.size()), 2 * c.scans) << c.name;
            for (int s = 0; s < c.scans; ++s) {
                EXPECT_EQ(out[2 * s], CountFromValue(0x1234)) << c.name;
                EXPECT_EQ(out[2 * s + 1], CountFromValue(0x0ABC)) << c.name;
            }
            EXPECT_EQ(d.Refused(), c.refused) << c.name;
            EXPECT_EQ(d.SyncLosses(), c.losses) << c.name;
        }
    }
}

TEST(DataqProtocol, ReplyWithOrWithoutItsEcho) {
    EXPECT_EQ(ReplyText("info 1", "info 1 155\r"), "155");
    EXPECT_EQ(ReplyText("info 1", "155\r\n"), "155");
    EXPECT_EQ(ReplyText("N0", "5610012301\r"), "5610012301");
    EXPECT_EQ(ReplyText("A1", QByteArray("\0DI-158 ", 8)), "DI-158");
}
