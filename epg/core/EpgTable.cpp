// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgTable.h"

#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Appends text when it is plain ASCII with no comma, quote or line break in it, as paths, statuses
// and channels mostly are: it needs no quotes and no conversion, and no array of its own on the
// way. False, with nothing appended, when it is not.
bool AppendPlain(QByteArray& out, const QString& text) {
    const char16_t* const s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80 || c == ',' || c == '"' || c == '\n' || c == '\r') return false;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    char* const o = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        o[i] = char(s[i]);
    return true;
}

} // namespace

void AppendEpgCsvField(QByteArray& out, const QString& text) {
    if (AppendPlain(out, text)) return;
    const QByteArray b = text.toUtf8();
    if (!b.contains(',') && !b.contains('"') && !b.contains('\n') && !b.contains('\r')) {
        out += b;
        return;
    }
    out += '"';
    for (char c : b) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

namespace {

// The digits of u at o; returns their end. Counts and seconds in a table are mostly below ten
// thousand.
char* PutWhole(char* o, uint64_t u) {
    auto pair = [](char* to, uint32_t two) { std::memcpy(to, kDigitPairs.text + 2 * two, 2); };
    // 1 to 4 digits of x below 10,000.
    auto upTo4 = [&](char* to, uint32_t x) {
        if (x < 10) {
            *to = char('0' + x);
            return to + 1;
        }
        if (x < 100) {
            pair(to, x);
            return to + 2;
        }
        const uint32_t hi = x / 100;
        if (hi < 10) {
            *to = char('0' + hi);
            pair(to + 1, x % 100);
            return to + 3;
        }
        pair(to, hi);
        pair(to + 2, x % 100);
        return to + 4;
    };
    if (u < 10000) return upTo4(o, uint32_t(u));
    if (u >= 100000000) return std::to_chars(o, o + 24, u).ptr;
    const auto x = uint32_t(u);
    o = upTo4(o, x / 10000);
    pair(o, x % 10000 / 100);
    pair(o + 2, x % 100);
    return o + 4;
}

// Writes the text of a value that is not missing at o, which has room for 40 characters; returns
// its end.
char* PutEpgNumber(char* o, double v) {
    const double a = std::fabs(v);
    if (a < 1e12) {
        // Adding 2^52 and taking it away again rounds a number below 2^52 to a whole one, in
        // two additions that neither wait for the other test nor go through an integer.
        constexpr double kRound = 0x1p52;
        const double scaled = a * 100;
        const bool whole = (a + kRound) - kRound == a;
        const bool hundredths = (scaled + kRound) - kRound == scaled;
        *o = '-';
        o += v < 0;
        // Counts and whole seconds are most of a table: written as integers, they skip the
        // general format's rounding to 15 digits, which leaves them as they are anyway.
        if (whole) return PutWhole(o, uint64_t(int64_t(a)));
        // Times and durations are hundredths of a second (the marks' resolution). When v times
        // 100 is a whole number h exactly, v lies within an ulp of h / 100, and so much nearer
        // to it than half a unit of the 15th digit: h / 100 is v's text at 15 digits. (A
        // division to test that v is the double nearest h / 100 cost more than all the rest of
        // this.)
        if (hundredths) {
            const auto h = uint64_t(int64_t(scaled));
            o = PutWhole(o, h / 100);
            // Never 0: a number within an ulp of a whole one, times 100, is still not whole.
            const unsigned cents = unsigned(h % 100);
            o[0] = '.';
            std::memcpy(o + 1, kDigitPairs.text + 2 * cents, 2);
            return o + (cents % 10 ? 3 : 2);
        }
        o -= v < 0; // the general format writes its own sign
    } else if (a < 1e15 && double(int64_t(v)) == v) {
        return std::to_chars(o, o + 40, int64_t(v)).ptr;
    }
    return o + FormatGeneralC(o, v, '.');
}

} // namespace

void AppendEpgValue(QByteArray& out, double v, const QByteArray& na) {
    if (IsEpgNA(v)) {
        out += na;
        return;
    }
    char buf[40];
    out.append(buf, PutEpgNumber(buf, v) - buf);
}

namespace {

void AppendHour(QByteArray& out, const TEpgInsectRow& row) {
    char text[24];
    text[0] = ',';
    out.append(text, row.hour > 0 ? PutWhole(text + 1, uint64_t(row.hour)) - text : 1);
}

void AppendChannel(QByteArray& out, const TEpgInsectRow& row) {
    if (!AppendPlain(out, row.channel)) out += row.channel.toLatin1();
}

} // namespace

QByteArray EpgWideHeader(const std::vector<TEpgVariable>& variables, bool hourly) {
    QByteArray h = hourly ? "file,status,channel,hour" : "file,status,channel";
    for (const TEpgVariable& v : variables) {
        h += ',';
        h += v.code.toLatin1();
    }
    h += '\n';
    return h;
}

void AppendEpgWideRow(QByteArray& out, const TEpgInsectRow& row, const QByteArray& na,
                      bool hourly) {
    AppendEpgCsvField(out, row.file);
    out += ',';
    AppendEpgCsvField(out, row.status);
    out += ',';
    AppendChannel(out, row);
    if (hourly) AppendHour(out, row);
    // The numbers are written in place, into room made once: appended one by one, each paid for
    // the array's checks and a copy.
    const qsizetype at = out.size();
    const qsizetype room = std::max<qsizetype>(na.size(), 40) + 1;
    out.resize(at + qsizetype(row.values.size()) * room + 1);
    char* const first = out.data() + at;
    char* o = first;
    // A short text for NA is copied sixteen characters at a time, the same copy for any length.
    char shortNA[16] = {};
    const bool isShort = na.size() <= qsizetype(sizeof shortNA);
    if (isShort) std::memcpy(shortNA, na.constData(), size_t(na.size()));
    for (double v : row.values) {
        *o++ = ',';
        if (IsEpgNA(v)) {
            if (isShort)
                std::memcpy(o, shortNA, sizeof shortNA);
            else
                std::memcpy(o, na.constData(), size_t(na.size()));
            o += na.size();
        } else {
            o = PutEpgNumber(o, v);
        }
    }
    *o++ = '\n';
    out.resize(at + (o - first));
}

QByteArray EpgLongHeader(bool hourly) {
    return hourly ? "insect,status,channel,hour,variable,value,unit\n"
                  : "insect,status,channel,variable,value,unit\n";
}

void AppendEpgLongRows(QByteArray& out, const TEpgInsectRow& row,
                       const std::vector<TEpgVariable>& variables, const QByteArray& na,
                       bool hourly) {
    QByteArray lead;
    AppendEpgCsvField(lead, row.file);
    lead += ',';
    AppendEpgCsvField(lead, row.status);
    lead += ',';
    AppendChannel(lead, row);
    if (hourly) AppendHour(lead, row);
    lead += ',';
    for (size_t i = 0; i < variables.size() && i < row.values.size(); ++i) {
        out += lead;
        out += variables[i].code.toLatin1();
        out += ',';
        AppendEpgValue(out, row.values[i], na);
        out += ',';
        AppendEpgCsvField(out, variables[i].unit);
        out += '\n';
    }
}

bool IsEpgWaveformCount(const TEpgVariable& v) {
    static const QStringList fixed = {"NumNp", "NumC",  "NumPd",    "NumII2", "NumII3", "NumE1e",
                                      "NumE1", "NumE2", "NumSusE2", "NumG",   "NumF"};
    if (fixed.contains(v.code)) return true;
    return v.role >= erFirstExtra && v.code.startsWith(QStringLiteral("Num")) &&
           !v.code.startsWith(QStringLiteral("NumLng"));
}

namespace {

// The summary lines of the rows given, each after lead.
void AppendSummary(QByteArray& out, const QByteArray& lead,
                   const std::vector<TEpgVariable>& variables,
                   const std::vector<const TEpgInsectRow*>& ok, const QByteArray& na) {
    for (size_t i = 0; i < variables.size(); ++i) {
        double n = 0, sum = 0, showing = 0;
        for (const TEpgInsectRow* r : ok) {
            const double v = r->values[i];
            if (IsEpgNA(v)) continue;
            n += 1;
            sum += v;
            if (v > 0) showing += 1;
        }
        const double mean = n > 0 ? sum / n : kEpgNA;
        double se = kEpgNA;
        if (n > 1) {
            double ss = 0;
            for (const TEpgInsectRow* r : ok)
                if (!IsEpgNA(r->values[i])) ss += (r->values[i] - mean) * (r->values[i] - mean);
            se = std::sqrt(ss / (n - 1)) / std::sqrt(n);
        }
        out += lead;
        out += variables[i].code.toLatin1();
        out += ',';
        AppendEpgCsvField(out, variables[i].unit);
        out += ',';
        AppendEpgValue(out, n, na);
        out += ',';
        AppendEpgValue(out, mean, na);
        out += ',';
        AppendEpgValue(out, se, na);
        out += ',';
        if (IsEpgWaveformCount(variables[i]))
            AppendEpgValue(out, ok.empty() ? kEpgNA : 100 * showing / double(ok.size()), na);
        out += '\n';
    }
}

} // namespace

QByteArray EpgSummary(const std::vector<TEpgVariable>& variables,
                      const std::vector<TEpgInsectRow>& rows, const QByteArray& na, bool hourly) {
    QByteArray out = hourly ? "hour,variable,unit,n,mean,se,pct_showing\n"
                            : "variable,unit,n,mean,se,pct_showing\n";
    std::vector<const TEpgInsectRow*> ok;
    int hours = 0;
    for (const TEpgInsectRow& r : rows)
        if (r.status == TEpgResult::OkStatus()) {
            ok.push_back(&r);
            hours = std::max(hours, r.hour);
        }
    if (!hourly) {
        AppendSummary(out, QByteArray(), variables, ok, na);
        return out;
    }
    std::vector<const TEpgInsectRow*> inHour;
    for (int h = 1; h <= hours; ++h) {
        inHour.clear();
        for (const TEpgInsectRow* r : ok)
            if (r->hour == h) inHour.push_back(r);
        AppendSummary(out, QByteArray::number(h) + ',', variables, inHour, na);
    }
    return out;
}
