// SPDX-License-Identifier: GPL-3.0-or-later
#include "Numbers.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

int64_t RoundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which is to-nearest-even by default.
    return int64_t(std::nearbyint(v));
}

int64_t Trunc(double v) {
    return int64_t(std::trunc(v));
}

QChar DecimalSeparator() {
    const QString d = QLocale().decimalPoint();
    return d.isEmpty() ? QChar('.') : d.at(0);
}

QString TimeSeparator() {
    // The locale's time format holds the separator between hours and minutes.
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    for (int i = 0; i + 1 < f.size(); ++i) {
        if ((f[i] == 'h' || f[i] == 'H') && f[i + 1] != 'h' && f[i + 1] != 'H') {
            const QChar c = f[i + 1];
            if (!c.isLetter() && c != ' ') return QString(c);
            break;
        }
    }
    return QStringLiteral(":");
}

namespace {

struct FormatSpec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = -1, precision = -1;
    char conv = 0;
};

QString Pad(QString body, const FormatSpec& s, bool numeric) {
    if (s.width < 0 || body.size() >= s.width) return body;
    const int n = s.width - int(body.size());
    if (s.left) return body + QString(n, ' ');
    if (s.zero && numeric) {
        int signLen =
            (!body.isEmpty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        return body.left(signLen) + QString(n, '0') + body.mid(signLen);
    }
    return QString(n, ' ') + body;
}

QString FormatInt(int64_t v, const FormatSpec& s) {
    QString digits;
    bool neg = false;
    if (s.conv == 'x' || s.conv == 'X') {
        digits = QString::number(quint64(v), 16);
        if (s.conv == 'X') digits = digits.toUpper();
    } else if (s.conv == 'u') {
        digits = QString::number(quint64(v));
    } else {
        neg = v < 0;
        digits = QString::number(v < 0 ? -(quint64)v : quint64(v));
    }
    if (s.precision >= 0 && digits.size() < s.precision)
        digits = QString(s.precision - digits.size(), '0') + digits;
    if (s.precision == 0 && v == 0) digits.clear();
    QString sign = neg ? "-" : (s.plus ? "+" : (s.space ? " " : ""));
    FormatSpec s2 = s;
    if (s.precision >= 0) s2.zero = false;
    return Pad(sign + digits, s2, true);
}

QString FormatFloat(double v, const FormatSpec& s) {
    // Format with the C library under a fixed '.' separator, then put in the user's separator.
    char fmt[32];
    std::snprintf(fmt, sizeof fmt, "%%%s%s%s%s.*%c", s.plus ? "+" : "", s.space ? " " : "",
                  s.alt ? "#" : "", "", s.conv);
    char buf[512];
    const int prec = s.precision < 0 ? 6 : std::min(s.precision, 100);
    if (s.conv == 'f' || s.conv == 'F') {
        if (std::isfinite(v) && std::fabs(v) < 1e300) {
            char tmp[512];
            int n = FormatFixedC(tmp, sizeof tmp, v, prec);
            QString body = QString::fromLatin1(tmp, n);
            if (!std::signbit(v)) {
                if (s.plus)
                    body.prepend('+');
                else if (s.space)
                    body.prepend(' ');
            }
            body.replace('.', DecimalSeparator());
            return Pad(body, s, true);
        }
    }
    std::snprintf(buf, sizeof buf, fmt, prec, v);
    QString body = QString::fromLatin1(buf);
    // snprintf follows the C locale, which Qt sets from the environment: normalise both ways.
    const char cdec = *localeconv()->decimal_point;
    if (cdec != '.') body.replace(QChar(cdec), '.');
    body.replace('.', DecimalSeparator());
    return Pad(body, s, true);
}

} // namespace

int FormatFixedC(char* buf, int size, double v, int decimals) {
    auto r = std::to_chars(buf, buf + size, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        int n = std::snprintf(buf, size, "%.*f", decimals, v);
        return std::min(n, size - 1);
    }
    // to_chars writes "-0.00" for small negatives, as printf does.
    return int(r.ptr - buf);
}

QString FormatV(const QString& fmt, std::initializer_list<FmtArg> args) {
    QString out;
    out.reserve(fmt.size() + 16);
    auto arg = args.begin();
    const int n = int(fmt.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const int start = i;
        FormatSpec s;
        int j = i + 1;
        for (; j < n; ++j) {
            const QChar f = fmt[j];
            if (f == '-')
                s.left = true;
            else if (f == '+')
                s.plus = true;
            else if (f == ' ')
                s.space = true;
            else if (f == '0')
                s.zero = true;
            else if (f == '#')
                s.alt = true;
            else
                break;
        }
        while (j < n && fmt[j].isDigit())
            s.width = std::max(s.width, 0) * 10 + fmt[j++].digitValue();
        if (j < n && fmt[j] == '.') {
            s.precision = 0;
            ++j;
            while (j < n && fmt[j].isDigit())
                s.precision = s.precision * 10 + fmt[j++].digitValue();
        }
        while (j < n && (fmt[j] == 'l' || fmt[j] == 'h' || fmt[j] == 'z' || fmt[j] == 'L'))
            ++j;
        if (j >= n || arg == args.end()) {
            out += fmt.mid(start, j - start + (j < n ? 1 : 0));
            i = j;
            continue;
        }
        s.conv = char(fmt[j].toLatin1());
        const FmtArg& a = *arg++;
        auto asInt = [&]() -> int64_t {
            if (auto p = std::get_if<int64_t>(&a)) return *p;
            if (auto p = std::get_if<double>(&a)) return int64_t(*p);
            int64_t v = 0;
            ParseInt(std::get<QString>(a), v);
            return v;
        };
        auto asDouble = [&]() -> double {
            if (auto p = std::get_if<double>(&a)) return *p;
            if (auto p = std::get_if<int64_t>(&a)) return double(*p);
            double v = 0;
            ParseLocaleFloat(std::get<QString>(a), v);
            return v;
        };
        switch (s.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            out += FormatInt(asInt(), s);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            out += FormatFloat(asDouble(), s);
            break;
        case 's': {
            QString t;
            if (auto p = std::get_if<QString>(&a))
                t = *p;
            else if (auto p = std::get_if<int64_t>(&a))
                t = QString::number(*p);
            else
                t = FormatGeneral(std::get<double>(a));
            if (s.precision >= 0) t = t.left(s.precision);
            out += Pad(t, s, false);
            break;
        }
        default:
            out += fmt.mid(start, j - start + 1);
            --arg;
            break;
        }
        i = j;
    }
    return out;
}

namespace {

// The text of 15 significant digits (trailing zeros dropped), fixed from 1E-5 to below 1E15 and
// with an exponent otherwise.
int LayOutGeneral(char* buf, bool neg, char* digits, int nd, int exp10, char dec) {
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    char* o = buf;
    if (neg) *o++ = '-';
    // The digits go in runs (a table is mostly numbers of this fixed form).
    if (exp10 >= -5 && exp10 < 15) {
        if (exp10 < 0) {
            *o++ = '0';
            *o++ = dec;
            std::memset(o, '0', size_t(-exp10 - 1));
            o += -exp10 - 1;
            std::memcpy(o, digits, size_t(nd));
            o += nd;
        } else {
            const int whole = exp10 + 1;
            if (nd <= whole) {
                std::memcpy(o, digits, size_t(nd));
                std::memset(o + nd, '0', size_t(whole - nd));
                o += whole;
            } else {
                std::memcpy(o, digits, size_t(whole));
                o += whole;
                *o++ = dec;
                std::memcpy(o, digits + whole, size_t(nd - whole));
                o += nd - whole;
            }
        }
    } else {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = dec;
            for (int k = 1; k < nd; ++k)
                *o++ = digits[k];
        }
        *o++ = 'E';
        if (exp10 < 0) {
            *o++ = '-';
            exp10 = -exp10;
        }
        auto r2 = std::to_chars(o, o + 8, exp10);
        o = r2.ptr;
    }
    return int(o - buf);
}

// The 15 significant digits of v straight from v scaled to a whole number of 15 digits, for the
// fixed range that tables are mostly made of. Scaling by an exact power of ten rounds once, by at
// most half a unit in the last place of the result (at most 1/16 below 2^50). Unless the scaled
// value lies that close to half-way, rounding it rounds the exact one the same way. False when it
// cannot tell, or outside the range.
bool FifteenDigitsScaled(double v, char* digits, int& nd, int& exp10) {
    static constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15)) return false;
    // The exponent from the binary one (log10(2) is about 1233/4096), which may be one too low;
    // a wrong guess shows in the scaled value's size and is put right below. In this range a is
    // a normal number: its binary exponent is in its bits (as frexp gives it, minus one).
    uint64_t aBits = 0;
    std::memcpy(&aBits, &a, sizeof aBits);
    const int e2 = int((aBits >> 52) & 0x7FF) - 1023;
    int e = std::clamp((e2 * 1233) >> 12, -5, 14);
    for (int tries = 0; tries < 2; ++tries) {
        const double s = a * kPow10[14 - e];
        // Off by one when the exact product lies within a rounding of the bound: then the
        // next try settles it, or the careful way does.
        if (s < 1e14) {
            if (--e < -5) return false;
            continue;
        }
        if (s >= 1e15) {
            if (++e > 14) return false;
            continue;
        }
        const double whole = double(int64_t(s)); // s is positive and below 2^53
        const double half = s - whole - 0.5;
        // Half a unit in the last place of s: the power of two of its binade over 2^53.
        uint64_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        bits &= 0x7FF0000000000000ull;
        double binade = 0;
        std::memcpy(&binade, &bits, sizeof binade);
        if (std::fabs(half) <= binade * 0x1p-53) return false;
        uint64_t n = uint64_t(whole) + (half > 0);
        exp10 = e;
        if (n == 1000000000000000ull) { // rounded up to the next power of ten
            n = 100000000000000ull;
            ++exp10;
        }
        // Two halves of seven and eight digits, each two digits at a time; a lower half of
        // zeros (a value with few decimals) is left out, as trailing zeros are.
        auto put = [](char* to, uint32_t part, int count) {
            for (int k = count - 2; k >= 0; k -= 2) {
                std::memcpy(to + k, kDigitPairs.text + 2 * (part % 100), 2);
                part /= 100;
            }
            if (count % 2) to[0] = char('0' + part);
        };
        const uint32_t low = uint32_t(n % 100000000);
        put(digits, uint32_t(n / 100000000), 7);
        nd = 7;
        if (low != 0) {
            put(digits + 7, low, 8);
            nd = 15;
        }
        return true;
    }
    return false;
}

} // namespace

int FormatGeneralC(char* buf, double v, char dec) {
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    if (!std::isfinite(v)) {
        const char* t = std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
        std::strcpy(buf, t);
        return int(std::strlen(t));
    }
    // Round to 15 significant digits first; the exponent of the rounded value decides the form.
    // The shortest text that reads back as v is much cheaper to find than a fixed-precision one,
    // and of all texts of its length it is the nearest to v. For a normal double that settles the
    // rounding without the exact value: within half an ulp, under 0.111 of a unit in the 15th
    // digit, no other 15-digit decimal lies nearer, so up to 15 digits it is the rounding itself. A
    // 16- or 17-digit text lies within about half a unit of its last digit of v (a little more
    // below a power of two, where the ulp halves), so v falls on the same side of the half-way
    // point unless the dropped part is exactly one half. Those, and values below the normal range
    // (whose ulp is coarser: 5E-324 against 4.94065645841247E-324), take the fixed-precision
    // conversion.
    char digits[24];
    int nd = 0, exp10 = 0;
    bool neg = false;
    if (FifteenDigitsScaled(v, digits, nd, exp10)) {
        neg = v < 0;
        return LayOutGeneral(buf, neg, digits, nd, exp10, dec);
    }
    char e[40];
    auto r = std::to_chars(e, e + sizeof e, v, std::chars_format::scientific);
    *r.ptr = 0;
    auto split = [&] { // e looks like "-d.dddde[+-]xx"
        const char* p = e;
        neg = *p == '-';
        p += neg;
        nd = 0;
        for (; *p != 'e'; ++p)
            if (*p != '.') digits[nd++] = *p;
        const bool negExp = *++p == '-';
        exp10 = 0;
        for (++p; *p; ++p)
            exp10 = exp10 * 10 + (*p - '0');
        if (negExp) exp10 = -exp10;
    };
    split();
    const bool normal = std::fabs(v) >= std::numeric_limits<double>::min();
    const int dropped = nd <= 15 ? 0 : (digits[15] - '0') * 10 + (nd > 16 ? digits[16] - '0' : 0);
    if (!normal || dropped == 50) {
        r = std::to_chars(e, e + sizeof e, v, std::chars_format::scientific, 14);
        *r.ptr = 0;
        split();
    } else if (nd > 15) {
        nd = 15;
        if (dropped > 50) {
            int k = 14;
            for (; k >= 0 && digits[k] == '9'; --k)
                digits[k] = '0';
            if (k >= 0) {
                ++digits[k];
            } else {
                digits[0] = '1';
                ++exp10;
            }
        }
    }
    return LayOutGeneral(buf, neg, digits, nd, exp10, dec);
}

QString FormatGeneral(double v, QChar dec) {
    char buf[64];
    const char d = dec.toLatin1() ? dec.toLatin1() : '.';
    const int n = FormatGeneralC(buf, v, d);
    QString s = QString::fromLatin1(buf, n);
    if (dec.toLatin1() == 0) s.replace(QChar(d), dec);
    return s;
}

namespace {
// from_chars takes no "+": one is skipped, but only before the number itself, so that "+-3" is
// no number (from_chars would read the "-3" after it).
const char* AfterPlus(const QByteArray& b) {
    if (!b.startsWith('+')) return b.constData();
    if (b.size() > 1 && (b[1] == '-' || b[1] == '+')) return b.constData(); // refused below
    return b.constData() + 1;
}
} // namespace

bool ParseLocaleFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar dec = DecimalSeparator();
    // Refuse the other separator so "1,5" is never read as 15 or 1.
    if (dec != '.' && t.contains('.')) return false;
    if (dec != ',' && t.contains(',')) return false;
    if (dec != '.') t.replace(dec, '.');
    for (QChar c : t)
        if (!(c.isDigit() || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const QByteArray b = t.toLatin1();
    double v = 0;
    auto r = std::from_chars(AfterPlus(b), b.constData() + b.size(), v);
    if (r.ec != std::errc() || r.ptr != b.constData() + b.size()) return false;
    value = v;
    return true;
}

bool ParseInt(const QString& text, int64_t& value) {
    const QByteArray b = text.trimmed().toLatin1();
    if (b.isEmpty()) return false;
    const char* first = AfterPlus(b);
    int64_t v = 0;
    auto r = std::from_chars(first, b.constData() + b.size(), v);
    if (r.ec != std::errc() || r.ptr != b.constData() + b.size()) return false;
    value = v;
    return true;
}

QString FormatDuration(int64_t seconds) {
    const int64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return Format("%d:%.2d:%.2d", h, m, s);
}

QString FormatDateTimeDMY(const QDateTime& t) {
    const QString sep = TimeSeparator();
    return t.toString(QStringLiteral("dd-MM-yyyy")) + ' ' + Format("%.2d", t.time().hour()) + sep +
           Format("%.2d", t.time().minute()) + sep + Format("%.2d", t.time().second());
}

QByteArray ToBytes8(const QString& s) {
    QByteArray b;
    b.reserve(s.size());
    for (QChar c : s)
        b.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    return b;
}

QString FromBytes8(const QByteArray& b) {
    return QString::fromLatin1(b);
}

QString CrToNewline(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace('\r', '\n');
    return s;
}
