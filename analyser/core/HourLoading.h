#pragma once
// Reading one hour of one channel: file names and hour numbers, the sample reader, the checks a
// loaded hour goes through and the sample rate derived from it. Nothing here touches a window;
// the main window shows what these functions return.

#include "PlotVector.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Hour files are read in blocks of this size, not value by value.
constexpr int kReadBlockBytes = 64000;
constexpr double kSecondsPerHour = 3600.0;
// Samples above this many volts cannot come from the recorder and are treated as bad.
constexpr double kBadValueLimit = 100.0;
// How many bad values are listed by name before the list is cut short.
constexpr int kListedBadValues = 10;

// One loaded hour: absolute times in seconds from the start of hour 1, values in volts.
struct THourData {
    TPlotVector times;
    TPlotVector values;
    double tFirst = 0;
    double tLast = 0;
    int64_t n = 0;
};

// The upper-cased extension contains "DT": an old Asyst data file.
bool IsAsystFile(const QString& name);
// Hour number from the extension: .D07 is hour 7 (0 when the digits are no number), .DTB is
// hour 2 (1 when no letter follows or it gives 0 or less).
int HourFromFileName(const QString& name);
// The same recording's file for another hour: only the extension changes. The letter case of
// the "D" is kept, so a recording whose files were renamed to lower case still finds its hours.
QString HourFileName(const QString& name, int hour);

// Number of whole samples behind the header; the header length goes to headerLength when given.
// Throws EFileError when the file cannot be opened.
int64_t HourSampleCount(const QString& name, int64_t* headerLength = nullptr);

// Called after every block with the samples read so far and the samples in the file.
using ReadProgress = std::function<void(int64_t done, int64_t total)>;

// Reads an hour file: the header lines into comments (when given), then every sample. The first
// sample lies at (hour - 1) * 3600 s; each further one a step of 1 / sampleRate later, the times
// accumulated by addition. Throws EFileError when the file cannot be opened or read.
THourData ReadHourFile(const QString& name, int hour, double sampleRate, QStringList* comments,
                       const ReadProgress& progress = {});

// The result of the length check: how many samples to keep and, when some are dropped, the
// message that says so.
struct TLengthCheck {
    int64_t keep = 0;
    QString message;
};
// Data of up to one second beyond the hour is kept whole; more than that is cut to one hour.
TLengthCheck CheckHourLength(int64_t n, double sampleRate);
// Keeps the first n samples; tLast becomes the time of the last one kept.
void KeepSamples(THourData& d, int64_t n);

// Sets every value above the limit to 0 and returns the message that lists them (the first ten
// by index, time and former value); empty when all values were good.
QString ReplaceBadValues(THourData& d);

// The sample rate the loaded hour implies: (n - 1) / (tLast - tFirst). An hour with fewer than
// two samples implies none; then false is returned and rate is left as it was.
bool DeriveSampleRate(const THourData& d, double& rate);

// Total length in seconds of the recording name belongs to: every hour from hour 1 on, up to the
// first hour whose file is missing.
double RecordingDuration(const QString& name, double sampleRate);
