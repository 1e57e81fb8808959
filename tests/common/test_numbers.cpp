#include "Numbers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Numbers, RoundHalfEvenAndTrunc) {
    const struct { double v; int64_t round, trunc; } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1},
        {2.4999, 2, 2}, {2.5001, 3, 2}, {-2.7, -3, -2}, {1e12 + 0.5, 1000000000000, 1000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.v), c.round) << c.v;
        EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
    }
}

TEST(Numbers, FormatFollowsPrintfWithLocaleSeparator) {
    EXPECT_EQ(Format("%5.2f|%8.3f|%d:%.2d:%.2d|%s", 1.0, 100.0, 1, 2, 5, "x"),
              " 1.00| 100.000|1:02:05|x");
    EXPECT_EQ(Format("%.0f %.2f %-4d| %04d %x %%", 2.5, -0.001, 7, -7, 255), "2 -0.00 7   | -007 ff %");
    EXPECT_EQ(Format("A%.2d", 12), "A12");
    EXPECT_EQ(Format("%d=%f/%f", 3, 12.5, 0.8), "3=12.500000/0.800000");
    EXPECT_EQ(Format("missing %d and %s"), "missing %d and %s");
    ScopedLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(Format("%8.3f;%.3f;%s", 100.0, 7200.01, "a.b"), " 100,000;7200,010;a.b");
}

TEST(Numbers, GeneralFormat) {
    const struct { double v; const char* text; } cases[] = {
        {0.0, "0"}, {150.0, "150"}, {double(0.1f), "0.100000001490116"},
        {0.0537109375, "0.0537109375"}, {1e-6, "1E-6"}, {-1e-6, "-1E-6"}, {0.00001, "0.00001"},
        {-0.123456791043282, "-0.123456791043282"}, {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"}, {2.5e20, "2.5E20"}, {-3.0, "-3"},
        {1.0 / 3.0, "0.333333333333333"}, {0.99999999999999999, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.v, '.'), c.text) << c.text;
    EXPECT_EQ(FormatGeneral(-0.5, ','), "-0,5");
}

TEST(Numbers, ParsingInTheUsersLocale) {
    double v = 0;
    EXPECT_TRUE(ParseLocaleFloat(" 12.5 ", v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_TRUE(ParseLocaleFloat("-1e-3", v));
    EXPECT_DOUBLE_EQ(v, -0.001);
    EXPECT_FALSE(ParseLocaleFloat("1,5", v));
    EXPECT_FALSE(ParseLocaleFloat("", v));
    EXPECT_FALSE(ParseLocaleFloat("1.5x", v));
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        EXPECT_TRUE(ParseLocaleFloat("1,5", v));
        EXPECT_DOUBLE_EQ(v, 1.5);
        EXPECT_FALSE(ParseLocaleFloat("1.5", v));
    }
    int64_t i = 0;
    EXPECT_TRUE(ParseInt(" -42 ", i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(ParseInt("4x", i));
    EXPECT_FALSE(ParseInt("", i));
    // One sign only.
    EXPECT_TRUE(ParseInt("+7", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(ParseLocaleFloat("+1.5", v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    for (const char* bad : {"+-3", "++3", "-+3", "--3", "+", "-"}) {
        EXPECT_FALSE(ParseInt(bad, i)) << bad;
        EXPECT_FALSE(ParseLocaleFloat(bad, v)) << bad;
    }
    EXPECT_FALSE(ParseLocaleFloat("+-1.5", v));
}

TEST(Numbers, DurationsDatesAndText) {
    EXPECT_EQ(FormatDuration(3725), "1:02:05");
    EXPECT_EQ(FormatDuration(90000), "25:00:00");
    EXPECT_EQ(FormatDuration(0), "0:00:00");
    EXPECT_EQ(FormatDateTimeDMY(QDateTime(QDate(2010, 7, 5), QTime(14, 12, 54))),
              "05-07-2010 14:12:54");
    EXPECT_EQ(ToBytes8(QString::fromUtf8("a\xc3\xa9\xe2\x82\xac")), QByteArray("a\xe9?"));
    EXPECT_EQ(FromBytes8(QByteArray("\xe9")), QString(QChar(0xe9)));
    EXPECT_EQ(CrToNewline("a\rb\r\nc"), "a\nb\nc");
}
