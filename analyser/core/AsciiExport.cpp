// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsciiExport.h"

#include "Paths.h"

#include "AsystFile.h"
#include "FileReplace.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace analyser {

namespace {

// Lines are formatted in slices of this many so progress can be shown between them.
constexpr int64_t kLinesPerSlice = 16000;
// Longest line: "%.3f" of a time in the range of int hours, ";", 15 digits with sign, separator
// and exponent, CR LF. Generous, since a buffer check per line costs nothing.
constexpr int kMaxLineBytes = 96;

} // namespace

QString AsciiFileName(const QString& hourFile, int hour) {
    return PathWithoutExtension(hourFile) + Format(".A%.2d", hour);
}

char AsciiDecimalSeparator() {
    const QChar dec = DecimalSeparator();
    const char c = dec.toLatin1();
    return c != 0 && dec.unicode() < 0x80 ? c : '.';
}

void AppendAsciiLines(QByteArray& out, const double* times, const double* values, int64_t n,
                      char dec) {
    qsizetype pos = out.size();
    out.resize(pos + qsizetype(n) * kMaxLineBytes);
    char* p = out.data() + pos;
    for (int64_t i = 0; i < n; ++i) {
        char* const line = p;
        p += FormatFixedC(p, kMaxLineBytes / 2, times[i], 3);
        if (dec != '.')
            if (char* point = static_cast<char*>(std::memchr(line, '.', size_t(p - line))))
                *point = dec;
        *p++ = ';';
        p += FormatGeneralC(p, values[i], dec);
        *p++ = '\r';
        *p++ = '\n';
    }
    out.resize(p - out.data());
}

namespace {

// sampleRate: the rate of an hour file, or 0 for the one its header names.
THourInfo ExportHour(const QString& f, const QString& output, int hour, double sampleRate,
                     const ExportStatus& status) {
    const ReadProgress readProgress = [&status](int64_t done, int64_t total) {
        if (status) status(Format("%d/%d", done, total));
    };
    // The header lines are not wanted: no comment list is collected.
    const THourData d = IsAsystFile(f)   ? ReadAsystFile(f, hour, nullptr, readProgress)
                        : sampleRate > 0 ? ReadHourFile(f, hour, sampleRate, nullptr, readProgress)
                                         : ReadHourFile(f, hour, nullptr, readProgress);

    // Written aside slice by slice and renamed over the old file at the end, so a failed write
    // never leaves half a file and the old export stays whole.
    TReplacementFile out(output);
    const char dec = AsciiDecimalSeparator();
    QByteArray text;
    text.reserve(qsizetype(std::min(kLinesPerSlice, d.n)) * kMaxLineBytes);
    const QString outName = QFileInfo(output).fileName();
    for (int64_t from = 0; from < d.n; from += kLinesPerSlice) {
        const int64_t count = std::min(kLinesPerSlice, d.n - from);
        text.resize(0); // keeps the room reserved above (clear would let it go)
        AppendAsciiLines(text, d.times.data() + from, d.values.data() + from, count, dec);
        out.write(text);
        if (status) status(Format("%s: %d/%d", outName, from + count, d.n));
    }
    out.commit();
    return d;
}

} // namespace

bool ExportHourAsText(const QString& f, const QString& output, int hour,
                      const ExportStatus& status) {
    return ExportHour(f, output, hour, 0, status).rateGuessed;
}

void ExportHourAsText(const QString& f, const QString& output, int hour, double sampleRate,
                      const ExportStatus& status) {
    ExportHour(f, output, hour, sampleRate > 0 ? sampleRate : kFallbackSampleRate, status);
}

std::vector<TExportTarget> ExportTargets(const QString& currentFile) {
    std::vector<TExportTarget> targets;
    // Without a file there is no recording, whatever a bare ".D01" in the working folder holds.
    if (currentFile.isEmpty()) return targets;
    for (int h = 1;; ++h) {
        const QString f = HourFileName(currentFile, h);
        if (!QFileInfo(f).isFile()) break;
        targets.push_back({h, f, AsciiFileName(f, h)});
    }
    return targets;
}

TExportResult ExportAllHours(const QString& currentFile, const ExportStatus& status) {
    TExportResult r;
    for (const TExportTarget& t : ExportTargets(currentFile)) {
        try {
            if (ExportHourAsText(t.hourFile, t.textFile, t.hour, status))
                r.withoutRate << t.hourFile;
        } catch (const std::exception& e) {
            r.failedFile = t.hourFile;
            r.error = ExceptionText(e);
            break;
        }
        ++r.count;
        r.written << t.textFile;
    }
    return r;
}

} // namespace analyser
