// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFile.h"
#include "TestSupport.h"
#include "ZorErrors.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
// The expected length is the header's size in bytes, and lines is what the reader should return
// for the case.
struct HeaderCase {
    const char* name;
    QByteArray bytes;
    int64_t length;
    QStringList lines;
};

// The bytes are copied because QBuffer works on a non-const array; the same helper is also called
// with a null list.
int64_t Read(const QByteArray& bytes, QStringList* lines) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return ReadHeader(b, lines);
}
} // namespace

// An empty line reads as "-", an ampersand is doubled and a tab dropped; a lone LF does not end a
// line, so "one\r\n" (5) plus "two\nthree\r\n" (11) plus "four\r\n" (6) give 22 bytes and the line
// "twothree".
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
        // Passing no list must still give the same header length.
        EXPECT_EQ(Read(c.bytes, nullptr), c.length) << c.name;
    }
}

TEST(HourFile, ReaderLeavesDevicePositionedOnFirstSample) {
    QByteArray bytes = "L1\r\nL2\r\nL3\r\n" + FloatBytes({1.5f, -2.0f}) + "xyz";
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    const int64_t h = ReadHeader(b);
    // Three lines of four bytes each make a 12-byte header, and the device is left just past it.
    EXPECT_EQ(h, 12);
    EXPECT_EQ(b.pos(), 12);
    // 23 bytes less the 12-byte header leave 11: two four-byte floats and three stray bytes; a
    // size below the header gives 0, not a negative count.
    EXPECT_EQ(SampleCount(bytes.size(), h), 2); // three trailing bytes are not a sample
    EXPECT_EQ(SampleCount(h, h), 0);
    EXPECT_EQ(SampleCount(5, 12), 0);
}

TEST(HourFile, WriterWritesThreeLinesAndReplaces) {
    TempFolder tmp;
    const QString path = tmp.file("a-ch1.D01");
    tmp.write("a-ch1.D01", "old contents that are longer");
    // The é given as UTF-8 is written as the single byte 0xe9, and a missing third line is written
    // empty: 8 + 6 + 2 = 16 bytes, read back with "-" for the empty line.
    WriteHeader(path, {"ZOR: x", QString::fromUtf8("caf\xc3\xa9")});
    EXPECT_EQ(tmp.read("a-ch1.D01"), QByteArray("ZOR: x\r\ncaf\xe9\r\n\r\n"));
    QStringList lines;
    EXPECT_EQ(ReadHeaderFile(path, &lines), 16);
    EXPECT_EQ(lines, QStringList({"ZOR: x", QString::fromUtf8("caf\xc3\xa9"), "-"}));
    EXPECT_THROW(WriteHeader(tmp.file("no/such/folder/x.D01"), {}), EFileError);
    EXPECT_THROW(ReadHeaderFile(tmp.file("missing.D01")), EFileError);
}

// The last extension is replaced by "-ch", the channel plus one, ".D" and the hour in two digits;
// the digit after "aq" plays no part, and the dot inside "a.b" stays.
TEST(HourFile, NameBuilder) {
    EXPECT_EQ(HourFileName("/data/a.b.aq8", 7, 24), "/data/a.b-ch8.D24");
    EXPECT_EQ(HourFileName("/data/plant7.aq4", 2, 2), "/data/plant7-ch3.D02");
    EXPECT_EQ(HourFileName("rec.aq2", 0, 1), "rec-ch1.D01");
}

TEST(HourFile, CommentLine1) {
    const QDateTime t(QDate(2010, 7, 5), QTime(14, 12, 54));
    const QString line = CommentLine1(t, 1.0, 100.0);
    EXPECT_EQ(line, "ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz");
    // The line keeps 59 characters for the widest rate and hours too; a German locale writes
    // commas as decimal separators.
    EXPECT_EQ(line.size(), 59);
    EXPECT_EQ(CommentLine1(t, 24, 9999.999).size(), 59);
    ScopedLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CommentLine1(t, 0.01, 99.5),
              "ZOR: 05-07-2010 14:12:54/rec.time= 0,01/smpl.frq=  99,500Hz");
}

TEST(HourFile, LineBreaksInCommentsCannotMoveTheSamples) {
    // Line breaks and tabs inside a comment are stripped, so each comment stays one header line
    // and the samples start where the header says.
    EXPECT_EQ(HeaderBytes({"a\r\nb", "c\td", "e"}), QByteArray("ab\r\ncd\r\ne\r\n"));
    // A file without line breaks is read to its end without keeping all of it as text.
    QByteArray big(200000, 'x');
    QStringList lines;
    // With no CR LF anywhere, the header length is the whole file and no line is kept.
    EXPECT_EQ(Read(big, &lines), 200000);
    EXPECT_TRUE(lines.isEmpty());
}

// The rate in comment line 1, as the recorder writes it with either decimal separator; anything
// else leaves the rate alone.
TEST(HourFile, HeaderRateTable) {
    const struct {
        const char* line;
        bool ok;
        double rate;
    } cases[] = {
        {"ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz", true, 100.0},
        {"ZOR: 05-07-2010 14:12:54/rec.time= 1,00/smpl.frq= 100,000Hz", true, 100.0},
        {"ZOR: 05-07-2010 14:12:54/rec.time=24.00/smpl.frq= 112.502Hz", true, 112.502},
        {"ZOR: 05-07-2010 14:12:54/rec.time=24,00/smpl.frq= 112,502Hz", true, 112.502},
        {"ZOR: 05-07-2010 14:12:54/rec.time= 8.00/smpl.frq=  10.000Hz", true, 10.0},
        {"ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq=9999.999Hz", true, 9999.999},
        {"/smpl.frq=12345.678Hz", true, 12345.678}, // wider than "%8.3f": no padding left
        {"/smpl.frq=100Hz", true, 100.0},
        {"/smpl.frq= 100.000 Hz", true, 100.0},
        {"/smpl.frq=   0.100Hz", true, 0.1},
        // Garbage and missing fields.
        {"", false, 0},
        {"ZOR: x&&y", false, 0},
        {"ZOR: 05-07-2010 14:12:54/rec.time= 1.00", false, 0},
        {"/smpl.frq=", false, 0},
        {"/smpl.frq=Hz", false, 0},
        {"/smpl.frq=    abcHz", false, 0},
        {"/smpl.frq= 100.000", false, 0}, // cut before the unit
        {"/smpl.frq= 100.0", false, 0},   // a cut number must not pass as 100
        {"/smpl.frq= 100.000kHz", false, 0},
        {"/smpl.frq= 1.2.3Hz", false, 0},
        {"/smpl.frq= 1,000.000Hz", false, 0},
        {"/smpl.frq= 100.Hz", false, 0},
        {"/smpl.frq= .5Hz", false, 0},
        {"/smpl.frq= 1e3Hz", false, 0},
        {"/smpl.frq= nanHz", false, 0},
        {"/smpl.frq=  +100.000Hz", false, 0},
        // Zero, negative and absurd rates.
        {"/smpl.frq=   0.000Hz", false, 0},
        {"/smpl.frq=   0.050Hz", false, 0},
        {"/smpl.frq=-100.000Hz", false, 0},
        {"/smpl.frq= -12,500Hz", false, 0},
        {"/smpl.frq=100000.001Hz", false, 0},
        {"/smpl.frq=99999999999999999999999999999999999999.000Hz", false, 0},
    };
    for (const auto& c : cases) {
        // The result starts at -7 so a failed parse can be seen to leave it untouched.
        double rate = -7;
        EXPECT_EQ(ParseHeaderRate(QString::fromLatin1(c.line), rate), c.ok) << c.line;
        EXPECT_EQ(rate, c.ok ? c.rate : -7) << c.line;
    }
}

// The planned hours: what CommentLine1 writes in either locale, and nothing that is no such
// number or no length a recording can have.
TEST(HourFile, PlannedHoursOfTheHeader) {
    const QDateTime t(QDate(2010, 7, 5), QTime(14, 12, 54));
    for (double hours : {24.0, 1.0, 0.01, 12.5}) {
        double read = 0;
        EXPECT_TRUE(ParseHeaderHours(CommentLine1(t, hours, 100), read)) << hours;
        EXPECT_EQ(read, hours);
        // The German locale is set after the first parse in each pass, so each value is read in
        // both forms.
        ScopedLocale de(QLocale::German, QLocale::Germany);
        read = 0;
        EXPECT_TRUE(ParseHeaderHours(CommentLine1(t, hours, 100), read)) << hours;
        EXPECT_EQ(read, hours);
    }
    const struct {
        const char* line;
        bool ok;
        double hours;
    } cases[] = {
        {"ZOR: 05-07-2010 14:12:54/rec.time= 1.00", true, 1.0}, // the end of the line ends it
        {"/rec.time=24/", true, 24.0},
        {"", false, 0},
        {"ZOR: 05-07-2010 14:12:54/smpl.frq= 100.000Hz", false, 0},
        {"/rec.time= 0.00/", false, 0},
        {"/rec.time=-1.00/", false, 0},
        {"/rec.time=24.01/", false, 0},
        {"/rec.time= 1.0.0/", false, 0},
        {"/rec.time= 1.00h/", false, 0},
        {"/rec.time= 1e1/", false, 0},
    };
    for (const auto& c : cases) {
        double hours = -7;
        EXPECT_EQ(ParseHeaderHours(QString::fromLatin1(c.line), hours), c.ok) << c.line;
        EXPECT_EQ(hours, c.ok ? c.hours : -7) << c.line;
    }
}

// What CommentLine1 writes, in either locale, reads back; a header without one is 100 Hz and
// says so.
TEST(HourFile, RateOfTheHeaderAndTheFile) {
    const QDateTime t(QDate(2010, 7, 5), QTime(14, 12, 54));
    for (double rate : {100.0, 112.502, 0.5, 150.0, 9999.999}) {
        double read = 0;
        EXPECT_TRUE(ParseHeaderRate(CommentLine1(t, 24, rate), read)) << rate;
        EXPECT_EQ(read, rate);
        ScopedLocale de(QLocale::German, QLocale::Germany);
        // The comma is asserted first, so the parse after it really tests the comma form.
        ASSERT_TRUE(CommentLine1(t, 24, rate).contains(',')) << rate;
        read = 0;
        EXPECT_TRUE(ParseHeaderRate(CommentLine1(t, 24, rate), read)) << rate;
        EXPECT_EQ(read, rate);
    }

    TempFolder tmp;
    WriteHeader(tmp.file("r.D01"), {CommentLine1(t, 1, 112.502), "plant"});
    // The rate is parsed from the file's header, and fromHeader records that it came from there.
    THourRate r = HourFileRate(tmp.file("r.D01"));
    EXPECT_EQ(r.rate, 112.502);
    EXPECT_TRUE(r.fromHeader);
    WriteHeader(tmp.file("old.D01"), {"ZOR: 05-07-2010 14:12:54", "plant"});
    // A first line without a rate falls back to 100 Hz with fromHeader false; empty header lines
    // do the same, and a missing file throws.
    r = HourFileRate(tmp.file("old.D01"));
    EXPECT_EQ(r.rate, kFallbackSampleRate);
    EXPECT_EQ(r.rate, 100.0);
    EXPECT_FALSE(r.fromHeader);
    EXPECT_EQ(NoHeaderRateNote(), "no sample rate in the header; taken as 100 Hz");
    r = HeaderRate({});
    EXPECT_EQ(r.rate, 100.0);
    EXPECT_FALSE(r.fromHeader);
    EXPECT_THROW(HourFileRate(tmp.file("missing.D01")), EFileError);
}
