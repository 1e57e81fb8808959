// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFile.h"
#include "TestSupport.h"
#include "ZorErrors.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
struct HeaderCase {
    const char* name;
    QByteArray bytes;
    int64_t length;
    QStringList lines;
};

int64_t Read(const QByteArray& bytes, QStringList* lines) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return ReadHeader(b, lines);
}
} // namespace

TEST(HourFile, HeaderReaderRules) {
    const HeaderCase cases[] = {
        {"three empty lines", "\r\n\r\n\r\n", 6, {"-", "-", "-"}},
        {"ampersand and tab", "a&b\r\nx\ty\r\nz\r\nDATA", 13, {"a&&b", "xy", "z"}},
        {"no CR LF at all", "abc\ndef\rghi", 11, {}},
        {"lone LF joins lines",
         "one\r\ntwo\nthree\r\nfour\r\nrest",
         22,
         {"one", "twothree", "four"}},
        {"truncated after two lines", "one\r\ntwo\r\nthr", 13, {"one", "two"}},
        {"control bytes dropped",
         QByteArray("a\x01\x1f"
                    "b\r\n\r\n\xe9\r\n",
                    12),
         11,
         {"ab", "-", QString(QChar(0xe9))}},
        {"empty file", "", 0, {}},
    };
    for (const auto& c : cases) {
        QStringList lines;
        EXPECT_EQ(Read(c.bytes, &lines), c.length) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(Read(c.bytes, nullptr), c.length) << c.name;
    }
}

TEST(HourFile, ReaderLeavesDevicePositionedOnFirstSample) {
    QByteArray bytes = "L1\r\nL2\r\nL3\r\n" + FloatBytes({1.5f, -2.0f}) + "xyz";
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    const int64_t h = ReadHeader(b);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(b.pos(), 12);
    EXPECT_EQ(SampleCount(bytes.size(), h), 2); // three trailing bytes are not a sample
    EXPECT_EQ(SampleCount(h, h), 0);
    EXPECT_EQ(SampleCount(5, 12), 0);
}

TEST(HourFile, WriterWritesThreeLinesAndReplaces) {
    TempFolder tmp;
    const QString path = tmp.file("a-ch1.D01");
    tmp.write("a-ch1.D01", "old contents that are longer");
    WriteHeader(path, {"ZOR: x", QString::fromUtf8("caf\xc3\xa9")});
    EXPECT_EQ(tmp.read("a-ch1.D01"), QByteArray("ZOR: x\r\ncaf\xe9\r\n\r\n"));
    QStringList lines;
    EXPECT_EQ(ReadHeaderFile(path, &lines), 16);
    EXPECT_EQ(lines, QStringList({"ZOR: x", QString::fromUtf8("caf\xc3\xa9"), "-"}));
    EXPECT_THROW(WriteHeader(tmp.file("no/such/folder/x.D01"), {}), EFileError);
    EXPECT_THROW(ReadHeaderFile(tmp.file("missing.D01")), EFileError);
}

TEST(HourFile, NameBuilder) {
    EXPECT_EQ(HourFileName("/data/a.b.aq8", 7, 24), "/data/a.b-ch8.D24");
    EXPECT_EQ(HourFileName("/data/plant7.aq4", 2, 2), "/data/plant7-ch3.D02");
    EXPECT_EQ(HourFileName("rec.aq2", 0, 1), "rec-ch1.D01");
}

TEST(HourFile, CommentLine1) {
    const QDateTime t(QDate(2010, 7, 5), QTime(14, 12, 54));
    const QString line = CommentLine1(t, 1.0, 100.0);
    EXPECT_EQ(line, "ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz");
    EXPECT_EQ(line.size(), 59);
    EXPECT_EQ(CommentLine1(t, 24, 9999.999).size(), 59);
    ScopedLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CommentLine1(t, 0.01, 99.5),
              "ZOR: 05-07-2010 14:12:54/rec.time= 0,01/smpl.frq=  99,500Hz");
}

TEST(HourFile, LineBreaksInCommentsCannotMoveTheSamples) {
    EXPECT_EQ(HeaderBytes({"a\r\nb", "c\td", "e"}), QByteArray("ab\r\ncd\r\ne\r\n"));
    // A file without line breaks is read to its end without keeping all of it as text.
    QByteArray big(200000, 'x');
    QStringList lines;
    EXPECT_EQ(Read(big, &lines), 200000);
    EXPECT_TRUE(lines.isEmpty());
}
