// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rounding, number formatting and text encoding rules used all over both programs.
// Every number shown to the user or written as text goes through these helpers so the decimal
// separator is chosen in one place.

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <variant>

// "00", "01", ..., "99" one after the other, for writing numbers two digits at a time: the two
// digits of n (below 100) start at kDigitPairs.text + 2 * n.
inline constexpr struct TDigitPairs {
    char text[200];
    constexpr TDigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
} kDigitPairs;

// Round to nearest, halves to the even neighbour (banker's rounding).
int64_t RoundHalfEven(double v);
// Drop the fraction (towards zero).
int64_t Trunc(double v);

// The user's decimal separator (from the default QLocale).
QChar DecimalSeparator();
// The user's time separator (":" in most locales).
QString TimeSeparator();

// One argument of Format: integer, floating value or text.
using FmtArg = std::variant<int64_t, double, QString>;

// printf-style formatting of %d, %i, %u, %x, %f, %e, %g, %s and %% with flags, width and
// precision. Floating conversions use the user's decimal separator; nothing else depends on
// the locale. A conversion without a matching argument is written as it stands.
QString FormatV(const QString& fmt, std::initializer_list<FmtArg> args);

inline FmtArg ToFmtArg(int v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(unsigned v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(long v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(long long v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(unsigned long v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(unsigned long long v) {
    return int64_t(v);
}
inline FmtArg ToFmtArg(double v) {
    return v;
}
inline FmtArg ToFmtArg(float v) {
    return double(v);
}
inline FmtArg ToFmtArg(const QString& v) {
    return v;
}
inline FmtArg ToFmtArg(const char* v) {
    return QString::fromUtf8(v);
}

template <typename... A> QString Format(const QString& fmt, const A&... a) {
    return FormatV(fmt, {ToFmtArg(a)...});
}

// Writes "%.<decimals>f" of v into buf with '.' as separator; returns the length.
int FormatFixedC(char* buf, int size, double v, int decimals);

// General number format: at most 15 significant digits, trailing zeros and a trailing separator
// removed; fixed notation for magnitudes from 1e-5 up to 15 digits before the separator,
// otherwise "E" notation with a minus only for negative exponents and no leading zeros (1E-6).
// Zero is "0". The separator is the given character.
QString FormatGeneral(double v, QChar decimalSeparator);
inline QString FormatGeneral(double v) {
    return FormatGeneral(v, DecimalSeparator());
}
// The same into a byte buffer (at least 32 bytes); returns the length. For bulk text output.
int FormatGeneralC(char* buf, double v, char decimalSeparator);

// Parses a number typed or stored with the user's decimal separator. No group separators, blanks
// around the number are allowed.
bool ParseLocaleFloat(const QString& text, double& value);
// Parses a whole decimal number (optionally signed); blanks around it are allowed.
bool ParseInt(const QString& text, int64_t& value);

// "%d:%.2d:%.2d" of a number of seconds; hours are not limited to 24.
QString FormatDuration(int64_t seconds);
// "dd-mm-yyyy hh:mm:ss" with the locale's time separator.
QString FormatDateTimeDMY(const QDateTime& t);

// 8-bit text: one byte per character (ISO 8859-1); characters that do not fit become '?'.
QByteArray ToBytes8(const QString& s);
QString FromBytes8(const QByteArray& b);

// Message texts use a lone CR as line break; windows show it as a line break.
QString CrToNewline(QString s);
