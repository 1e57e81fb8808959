// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every hour of a channel as a text file of "time;value" lines, for other programs. It works on
// the files on disk, not on the loaded hour: all samples are written as read, none trimmed or
// replaced.

#include "HourLoading.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace analyser {

// The text file of an hour: the hour file's extension replaced by ".A%.2d" of the hour.
QString AsciiFileName(const QString& hourFile, int hour);

// Appends one line per sample to out: the time "%.3f", ";", the value in the general number
// format, CR LF; both with the given decimal separator.
void AppendAsciiLines(QByteArray& out, const double* times, const double* values, int64_t n,
                      char decimalSeparator);

// The decimal separator the export writes: the user's, or "." when it has no 8-bit form.
char AsciiDecimalSeparator();

// Status texts while an export runs (reading and writing progress).
using ExportStatus = std::function<void(const QString& text)>;

// Reads hour file (or Asyst data file) f of the given hour and writes all its samples to output,
// replacing it. Hour files are timed by the rate their header names, or kFallbackSampleRate when
// it names none (then true is returned), Asyst data files at their own 100 Hz. Throws
// EFileError; output is then left as it was.
bool ExportHourAsText(const QString& f, const QString& output, int hour,
                      const ExportStatus& status = {});
// The same with an hour file timed by sampleRate whatever its header says: for files whose rate
// the caller knows better (benchmarks that wrote them).
void ExportHourAsText(const QString& f, const QString& output, int hour, double sampleRate,
                      const ExportStatus& status = {});

// One hour of a recording and the text file it becomes.
struct TExportTarget {
    int hour = 0;
    QString hourFile;
    QString textFile;
};
// The hours an export converts: from hour 1 of the recording currentFile belongs to up to the
// first missing hour; none without a file.
std::vector<TExportTarget> ExportTargets(const QString& currentFile);

struct TExportResult {
    int count = 0;       // files written
    QStringList written; // the text files written, in the order of their hours
    QString failedFile;  // the hour file that could not be converted, empty when none failed
    QString error;       // why
    // The hour files converted whose header named no rate: timed at kFallbackSampleRate.
    QStringList withoutRate;
};

// Converts every hour of the recording currentFile belongs to, from hour 1 up to the first
// missing hour, each timed by its own rate (see ExportHourAsText). The first failure ends the
// run; the files written before it stay.
TExportResult ExportAllHours(const QString& currentFile, const ExportStatus& status = {});

} // namespace analyser
