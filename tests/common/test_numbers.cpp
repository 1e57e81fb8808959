// SPDX-License-Identifier: GPL-3.0-or-later
#include "Numbers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

TEST(Numbers, RoundHalfEvenAndTrunc) {
    const struct {
        double v;
        int64_t round, trunc;
    } cases[] = {
        {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},
        {-0.5, 0, 0},   {-1.5, -2, -1}, {2.4999, 2, 2},
        {2.5001, 3, 2}, {-2.7, -3, -2}, {1e12 + 0.5, 1000000000000, 1000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.v), c.round) << c.v;
        EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
    }
}

TEST(Numbers, FormatFollowsPrintfWithLocaleSeparator) {
    EXPECT_EQ(Format("%5.2f|%8.3f|%d:%.2d:%.2d|%s", 1.0, 100.0, 1, 2, 5, "x"),
              " 1.00| 100.000|1:02:05|x");
    EXPECT_EQ(Format("%.0f %.2f %-4d| %04d %x %%", 2.5, -0.001, 7, -7, 255),
              "2 -0.00 7   | -007 ff %");
    EXPECT_EQ(Format("A%.2d", 12), "A12");
    EXPECT_EQ(Format("%d=%f/%f", 3, 12.5, 0.8), "3=12.500000/0.800000");
    EXPECT_EQ(Format("missing %d and %s"), "missing %d and %s");
    ScopedLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(Format("%8.3f;%.3f;%s", 100.0, 7200.01, "a.b"), " 100,000;7200,010;a.b");
}

TEST(Numbers, GeneralFormat) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {150.0, "150"},
        {double(0.1f), "0.100000001490116"},
        {0.0537109375, "0.0537109375"},
        {1e-6, "1E-6"},
        {-1e-6, "-1E-6"},
        {0.00001, "0.00001"},
        {-0.123456791043282, "-0.123456791043282"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {2.5e20, "2.5E20"},
        {-3.0, "-3"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.99999999999999999, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.v, '.'), c.text) << c.text;
    EXPECT_EQ(FormatGeneral(-0.5, ','), "-0,5");
}

namespace {
// The general format built straight from the C library's rounding to 15 significant digits, which
// is exact: what the bulk formatter must match byte for byte however it gets its digits.
std::string GeneralFromPrintf(double v) {
    if (v == 0) return "0";
    char e[64];
    std::snprintf(e, sizeof e, "%.14e", v);
    std::string digits;
    const char* p = e;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = v < 0 ? "-" : "";
    const int nd = int(digits.size());
    if (exp10 >= -5 && exp10 < 15) {
        if (exp10 < 0) return out + "0." + std::string(-exp10 - 1, '0') + digits;
        for (int k = 0; k <= exp10; ++k)
            out += k < nd ? digits[k] : '0';
        if (nd > exp10 + 1) out += "." + digits.substr(exp10 + 1);
        return out;
    }
    out += digits.substr(0, 1);
    if (nd > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exp10);
}

std::string GeneralC(double v) {
    char buf[64];
    return std::string(buf, FormatGeneralC(buf, v, '.'));
}
} // namespace

// The bulk formatter rounds the shortest digits when it can tell that gives the same; every kind of
// value where that could part from the rounding to 15 digits: ties, values whose shortest form has
// 16 or 17 digits (dropped digits near half-way, carries through nines), the edges of the fixed
// form, the normal range's edges and the denormals below it.
TEST(Numbers, GeneralFormatMatchesFifteenDigitRounding) {
    const double tricky[] = {
        -0.0,
        1,
        10,
        1e14,
        1e15,
        1e16,
        1e-5,
        1e-6,
        9.99999999999999e14,
        999999999999999.5,
        0.5,
        1.5,
        2.5,
        0.125,
        1e22,
        1e23,
        0.1,
        0.2,
        0.3,
        0.1 + 0.2,
        1.0 / 3,
        2.0 / 3,
        123456789012345.6,
        1234567890123456.7,
        0.1234567890123456,
        1.0000000000000002,
        0.9999999999999999,
        9.999999999999995,
        9.9999999999999995,
        5e-5,
        4.9999999999999996e-5,
        0.000099999999999999995,
        1799.99,
        600.01,
        3600.0000000000005,
        1.7976931348623157e308,
        2.2250738585072014e-308,
        2.2250738585072009e-308,
        4.9406564584124654e-324,
        1e-310,
        1.23456789e-320,
        5.5e-300,
        1e300,
        8.5e-15,
        1.05,
        1.15,
        1.25,
        1.35,
        2.675,
        0.045,
        std::nextafter(1.0, 2.0),
        std::nextafter(1.0, 0.0),
        std::nextafter(1e15, 0.0),
        std::nextafter(1e-5, 0.0),
        std::nextafter(1e-5, 1.0),
        9999999999999998.0,
        0.12345678901234549,
        0.12345678901234551,
        0.12345678901234538,
        0.12345678901234562,
        0.12345678901234537,
        0.12345678901234563,
        99999999999999.94,
        9.9999999999999964e-6,
    };
    for (double v : tricky) {
        EXPECT_EQ(GeneralC(v), GeneralFromPrintf(v)) << std::hexfloat << v;
        EXPECT_EQ(GeneralC(-v), GeneralFromPrintf(-v)) << std::hexfloat << -v;
    }

    // Below a power of two the shortest text may stray furthest from the value.
    for (int k = -1022; k <= 1023; ++k) {
        const double two = std::ldexp(1.0, k);
        for (double v : {two, std::nextafter(two, 0.0), std::nextafter(two, HUGE_VAL)})
            ASSERT_EQ(GeneralC(v), GeneralFromPrintf(v)) << std::hexfloat << v;
    }

    // Seeded sweep: any bit pattern (mostly 17 shortest digits), decimals of 1 to 17 digits at
    // every scale (the few-digit values take the shortcut), and the neighbours of those decimals.
    std::mt19937_64 rng(18);
    int differing = 0;
    for (int i = 0; i < 300000 && differing < 5; ++i) {
        double v;
        if (i % 3 == 0) {
            const uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v)) continue;
        } else {
            const int digits = 1 + int(rng() % 17);
            const std::string mantissa =
                std::to_string(rng() % 100000000000000000ull).substr(0, digits);
            const std::string text = mantissa + "e" + std::to_string(int(rng() % 640) - 330);
            v = std::strtod(text.c_str(), nullptr);
            if (i % 3 == 2) v = std::nextafter(v, rng() % 2 ? HUGE_VAL : -HUGE_VAL);
            if (rng() % 2) v = -v;
            if (!std::isfinite(v)) continue;
        }
        if (GeneralC(v) != GeneralFromPrintf(v)) {
            ++differing;
            ADD_FAILURE() << std::hexfloat << v << ": " << GeneralC(v) << " against "
                          << GeneralFromPrintf(v);
        }
    }
}

// Tables are mostly made of values from 1E-5 to 1E15, which take a quicker way to their digits:
// sums of times in hundredths (with the error of adding them up), quotients, values half-way
// between two 15-digit decimals and both neighbours of every power of ten in that range.
TEST(Numbers, GeneralFormatInTheFixedRangeMatchesFifteenDigitRounding) {
    std::vector<double> values;
    for (int k = -6; k <= 15; ++k) {
        const double p = std::pow(10.0, k);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), p * (1 - 4e-16),
                         p * (1 - 6e-16), p * (1 + 6e-16)})
            values.push_back(v);
    }
    for (double m : {12345678901234.0, 99999999999999.0, 4503599627370.0, 1.0})
        for (double f : {0.25, 0.5, 0.75, 0.125, 0.375})
            values.push_back(m + f);
    std::mt19937_64 rng(7);
    double sum = 0;
    for (int i = 0; i < 200000; ++i) {
        sum += double(rng() % 100000) / 100;
        values.push_back(sum);
        values.push_back(sum / double(1 + rng() % 997));
        values.push_back(std::pow(10.0, double(rng() % 2100000) / 100000 - 6));
    }
    int differing = 0;
    for (double v : values) {
        if (GeneralC(v) == GeneralFromPrintf(v)) continue;
        ADD_FAILURE() << std::hexfloat << v << ": " << GeneralC(v) << " against "
                      << GeneralFromPrintf(v);
        if (++differing == 5) break;
    }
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
