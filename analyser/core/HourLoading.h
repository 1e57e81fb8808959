// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading one hour of one channel: file names and hour numbers, the sample reader (timed by the
// rate the file names) and the checks a loaded hour goes through. Nothing here touches a window;
// the main window shows what these functions return.

#include "HourFile.h"
#include "HourSamples.h"

#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace analyser {

// How many bad values are listed by name before the list is cut short.
constexpr int kListedBadValues = 10;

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

// Why name cannot be shown as an hour, or an empty text when it can. An hour file needs its three
// header lines, each ended by CR LF, and at least two samples behind them (one sample makes no
// line to show); an analysis file or any other text file typed into the open dialog passes neither
// test in a useful way, so it is named for what it is. An Asyst data file needs a readable header
// and two samples. A file that cannot be opened gives the system's reason. Never throws.
QString HourFileProblem(const QString& name);

// One sample of an hour file in volts.
inline double HourSampleVolts(const char* p) {
    float f;
    std::memcpy(&f, p, 4);
    return double(qFromLittleEndian(f));
}

// Reads an hour file into store (see ReadSampleBlocksInto): the header lines into comments (when
// given), then every sample, timed by the rate the header names (kFallbackSampleRate when it
// names none; the info then says rateGuessed). Throws EFileError.
template <typename Store>
THourInfo ReadHourFileInto(const QString& name, int hour, QStringList* comments, Store& store,
                           const ReadProgress& progress = {}) {
    QStringList lines;
    THourFileBlocks blocks(name, &lines);
    const THourRate rate = HeaderRate(lines);
    if (comments) *comments += lines;
    THourInfo info =
        ReadSampleBlocksInto(blocks, 4, HourSampleVolts, hour, rate.rate, store, progress);
    info.rateGuessed = !rate.fromHeader;
    return info;
}
// The same with every sample timed by sampleRate, whatever the header says: for files whose rate
// the caller knows better (tests and benchmarks that wrote them).
template <typename Store>
THourInfo ReadHourFileInto(const QString& name, int hour, double sampleRate, QStringList* comments,
                           Store& store, const ReadProgress& progress = {}) {
    THourFileBlocks blocks(name, comments);
    return ReadSampleBlocksInto(blocks, 4, HourSampleVolts, hour, sampleRate, store, progress);
}

// The same two into two arrays.
THourData ReadHourFile(const QString& name, int hour, QStringList* comments,
                       const ReadProgress& progress = {});
THourData ReadHourFile(const QString& name, int hour, double sampleRate, QStringList* comments,
                       const ReadProgress& progress = {});

// The result of the length check: how many samples to keep and, when some are dropped, the
// message that says so.
struct TLengthCheck {
    int64_t keep = 0;
    QString message;
};
// Data of up to one second beyond the hour is kept whole; more than that is cut to one hour.
// sampleRate is the one the hour was timed by (the file's).
TLengthCheck CheckHourLength(int64_t n, double sampleRate);
// For a message about the hour: "No sample rate in the header; taken as 100 Hz." when the hour's
// file named no rate, else empty.
QString HourRateNote(const THourInfo& info);
// The status line of a loaded hour: "OK (N=%d, fs=%.2f Hz, t=%.2f to %.2f s)" with the rate the
// hour was timed by, then "; " and NoHeaderRateNote() when its file named none, or, when the
// hour read before was timed by another rate (rateBefore, 0 for none), "; the hour before was
// timed at %.3f Hz".
QString HourStatusText(const THourInfo& info, double rateBefore);

// Keeps the first n samples; tLast becomes the time of the last one kept.
template <typename Store> void KeepSamples(Store& store, THourInfo& info, int64_t n) {
    if (n < 0 || n >= info.n) return;
    store.Truncate(n);
    info.n = n;
    info.tLast = n > 0 ? store.Time(n - 1) : info.tFirst;
    if (info.firstBad >= n) info.firstBad = -1;
}
void KeepSamples(THourData& d, int64_t n);

// The message listing bad values: the count, then the first ten by index, time and former value.
class TBadValueList {
public:
    void Add(int64_t i, double t, double v);
    // Empty when nothing was added.
    QString Message() const;

private:
    int64_t count_ = 0;
    QString list_;
};

// Sets every value above the limit among the first n to 0 and returns the message that lists
// them; empty when all values were good. Values before index from are known to be good.
template <typename Store> QString ReplaceBadValues(Store& store, int64_t n, int64_t from = 0) {
    TBadValueList bad;
    for (int64_t i = std::max<int64_t>(from, 0); i < n; ++i) {
        const double v = store.Value(i);
        if (IsBadValue(v)) {
            bad.Add(i, store.Time(i), v);
            store.SetValue(i, 0);
        }
    }
    return bad.Message();
}
QString ReplaceBadValues(THourData& d);

// Total length in seconds of the recording name belongs to: every hour from hour 1 on, up to the
// first hour whose file is missing, each at its own rate (an hour file's header's, or
// kFallbackSampleRate; an Asyst file's 100 Hz). Throws EFileError when a file cannot be opened.
double RecordingDuration(const QString& name);

} // namespace analyser
