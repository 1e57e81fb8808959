// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgTable.h"

#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

void AppendEpgCsvField(QByteArray& out, const QString& text) {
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

// Writes the text of a value that is not missing at o, which has room for 40 characters; returns
// its end.
char* PutEpgNumber(char* o, double v) {
    // Counts and whole seconds are most of a table: written as integers, they skip the general
    // format's rounding to 15 digits, which leaves them as they are anyway.
    if (v == std::trunc(v) && std::abs(v) < 1e15) return std::to_chars(o, o + 40, int64_t(v)).ptr;
    // Times and durations are hundredths of a second (the marks' resolution). When v times 100
    // rounds to a whole number h exactly, v lies within an ulp of h / 100, and so much nearer to
    // it than half a unit of the 15th digit: h / 100 is v's text at 15 digits. (A division to
    // test that v is the double nearest h / 100 cost more than all the rest of this.)
    if (std::abs(v) < 1e12) {
        const double scaled = v * 100;
        const int64_t h = int64_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        if (double(h) == scaled) {
            const uint64_t a = uint64_t(h < 0 ? -h : h);
            if (h < 0) *o++ = '-';
            o = std::to_chars(o, o + 24, a / 100).ptr;
            const unsigned cents = unsigned(a % 100);
            *o++ = '.';
            *o++ = char('0' + cents / 10);
            if (cents % 10) *o++ = char('0' + cents % 10);
            return o;
        }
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
    out += ',';
    if (row.hour > 0) out += QByteArray::number(row.hour);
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
    out += row.channel.toLatin1();
    if (hourly) AppendHour(out, row);
    // The numbers are written in place, into room made once: appended one by one, each paid for
    // the array's checks and a copy.
    const qsizetype at = out.size();
    const qsizetype room = std::max<qsizetype>(na.size(), 40) + 1;
    out.resize(at + qsizetype(row.values.size()) * room + 1);
    char* const first = out.data() + at;
    char* o = first;
    for (double v : row.values) {
        *o++ = ',';
        if (IsEpgNA(v)) {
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
    lead += row.channel.toLatin1();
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
