// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourLoading.h"

#include "Paths.h"

#include "AsystFile.h"
#include "HourFile.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace analyser {

namespace {

QString UpperSuffix(const QString& name) {
    // Upper case, so extension tests elsewhere in this file ignore case; the suffix is what
    // follows the last dot.
    return QFileInfo(name).suffix().toUpper();
}

} // namespace

bool IsAsystFile(const QString& name) {
    // Any extension containing "DT" counts, such as "DTA" or "dtb".
    return UpperSuffix(name).contains(QStringLiteral("DT"));
}

int HourFromFileName(const QString& name) {
    const QString ext = UpperSuffix(name);
    if (IsAsystFile(name)) {
        // The letter after "DT" gives the hour: 'A' (65) minus 64 is 1, and 'B' gives 2. A missing
        // letter, or one that gives 0 or less, counts as hour 1.
        const int at = ext.indexOf(QStringLiteral("DT")) + 2;
        if (at >= ext.size()) return 1;
        const int hour = ext.at(at).unicode() - 64;
        return hour > 0 ? hour : 1;
    }
    // Other names take the number after the first 'D' of the extension: "D03" gives 3. No 'D', a
    // failed parse or a value outside int gives 0.
    const int d = ext.indexOf('D');
    if (d < 0) return 0;
    int64_t hour = 0;
    if (!ParseInt(ext.mid(d + 1), hour) || hour < INT32_MIN || hour > INT32_MAX) return 0;
    return int(hour);
}

QString HourFileName(const QString& name, int hour) {
    // The output extension follows the case of the given one, so "rec.d01" with hour 2 gives
    // "rec.d02". The Asyst letter is hour + 64, so hour 1 gives 'A'.
    const bool lower = QFileInfo(name).suffix().startsWith('d');
    QString ext;
    if (IsAsystFile(name))
        ext = QStringLiteral(".DT") + QChar(char16_t(hour + 64));
    else
        ext = Format(".D%.2d", hour);
    return PathWithoutExtension(name) + (lower ? ext.toLower() : ext);
}

namespace {

// Analysis files are UTF-16 text with a byte order mark, written by the analyser itself.
bool LooksLikeAnalysisFile(const QString& name, const QByteArray& start) {
    // Either the two byte order mark bytes of little-endian UTF-16 or an "ana" extension in any
    // case is enough.
    return start.startsWith("\xFF\xFE") ||
           QFileInfo(name).suffix().compare(QStringLiteral("ana"), Qt::CaseInsensitive) == 0;
}

// Printable characters and line breaks only, with at least one line break. Recorded volts rarely
// give such bytes: a negative value or a small one near 0 V has a byte of 0x80 or above or below
// 0x20 in every sample, so even a few samples of a real hour never pass.
bool LooksLikeText(const QByteArray& bytes) {
    // An empty input has no line break and so fails.
    bool lineBreak = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b == '\n')
            lineBreak = true;
        else if (b != '\t' && (b < 0x20 || b > 0x7E))
            return false;
    }
    return lineBreak;
}

// Fewer samples than this make a file no hour.
constexpr int64_t kMinimumSamples = 2;
// Only this many bytes are probed, so a long file is never read whole.
constexpr int kTextProbeBytes = 4096;

// Why a file without the three header lines is no hour: what it is instead, what an hour file is
// and which file to open.
QString NoHourHeader(QFile& f) {
    const QString hour = QStringLiteral(
        "An hour file starts with three header lines, each ended by CR LF, followed by the samples "
        "of one channel as binary numbers. Open one of the recorder's hour files (name-ch1.D01, "
        "name-ch1.D02, ...).");
    // An empty file is reported before any probe. The seek is needed because the header reader has
    // already moved the read position.
    if (f.size() == 0) return QStringLiteral("It is empty, not an hour file. ") + hour;
    f.seek(0);
    if (LooksLikeText(f.read(kTextProbeBytes)))
        return QStringLiteral("It is a text file, not an hour file. ") + hour;
    return QStringLiteral("It is not an hour file: its header is missing or damaged. ") + hour;
}

} // namespace

QString HourFileProblem(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    // Peek leaves the read position at 0, so the header readers below still see the file from its
    // start.
    const QByteArray start = f.peek(2);
    if (LooksLikeAnalysisFile(name, start))
        return QStringLiteral("It is an analysis file (a grid of marks); load it with \"Load other "
                              "grid\".");
    int64_t n = 0;
    if (IsAsystFile(name)) {
        try {
            // A bad Asyst header comes back as the text of its EFileError instead of escaping this
            // function.
            n = ReadAsystHeader(f, f.size(), nullptr).Count();
        } catch (const EFileError& e) {
            return e.text();
        }
    } else {
        QStringList lines;
        const int64_t header = ReadHeader(f, &lines);
        if (lines.size() < 3) return NoHourHeader(f);
        // The probe starts where ReadHeader left off, so it examines the bytes that should be
        // samples.
        if (LooksLikeText(f.read(kTextProbeBytes)))
            return QStringLiteral("It holds text where the samples should be.");
        n = SampleCount(f.size(), header);
    }
    if (n < kMinimumSamples)
        return Format("It holds %d sample(s); an hour needs at least %d.", n, kMinimumSamples);
    // An empty text means the file can be opened as an hour.
    return {};
}

int64_t HourSampleCount(const QString& name, int64_t* headerLength) {
    QFile f(name);
    // Unlike HourFileProblem, this reports an unopenable file by throwing.
    if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
    const int64_t header = ReadHeader(f);
    if (headerLength) *headerLength = header;
    return SampleCount(f.size(), header);
}

THourData ReadHourFile(const QString& name, int hour, QStringList* comments,
                       const ReadProgress& progress) {
    THourData d;
    // ReadHourFileInto fills the sample storage of d and returns the header facts, which are then
    // copied into d's THourInfo part.
    static_cast<THourInfo&>(d) = ReadHourFileInto(name, hour, comments, d, progress);
    return d;
}

THourData ReadHourFile(const QString& name, int hour, double sampleRate, QStringList* comments,
                       const ReadProgress& progress) {
    THourData d;
    static_cast<THourInfo&>(d) = ReadHourFileInto(name, hour, sampleRate, comments, d, progress);
    return d;
}

TLengthCheck CheckHourLength(int64_t n, double sampleRate) {
    TLengthCheck r;
    r.keep = n;
    // n = 3,700,000 at 1000 Hz gives 3700 s, an excess of 100 s, so keep becomes 3,600,000. An
    // excess of up to 1 s is kept without a message.
    const double seconds = double(n) / sampleRate;
    const double excess = seconds - kSecondsPerHour;
    if (excess > 1.0) {
        r.message = Format("More than 1 hour of data found: %.1f sec", seconds) + '\r' +
                    Format("The additional data (%.1f sec) will be ignored.", excess);
        r.keep = std::min<int64_t>(n, Trunc(kSecondsPerHour * sampleRate));
    }
    return r;
}

QString HourRateNote(const THourInfo& info) {
    // Empty when the rate came from the header; otherwise the note is given a capital first letter
    // and a full stop.
    if (!info.rateGuessed) return {};
    QString note = NoHeaderRateNote();
    note[0] = note[0].toUpper();
    return note + '.';
}

// A different rate for the previous hour is mentioned only when rateBefore is positive and the two
// differ by more than a billionth of the rate.
QString HourStatusText(const THourInfo& info, double rateBefore) {
    QString text = Format("OK (N=%d, fs=%.2f Hz, t=%.2f to %.2f s)", info.n, info.rate, info.tFirst,
                          info.tLast);
    if (info.rateGuessed)
        text += QStringLiteral("; ") + NoHeaderRateNote();
    else if (rateBefore > 0 && std::abs(rateBefore - info.rate) > 1e-9 * info.rate)
        text += Format("; the hour before was timed at %.3f Hz", rateBefore);
    return text;
}

void KeepSamples(THourData& d, int64_t n) {
    // Passes d twice, once as the data and once as its THourInfo part, to the overload that takes
    // them separately.
    KeepSamples(d, static_cast<THourInfo&>(d), n);
}

void TBadValueList::Add(int64_t i, double t, double v) {
    // Every bad value is counted, but only the first kListedBadValues are listed; the next one
    // adds "more ..." exactly once.
    ++count_;
    if (count_ <= kListedBadValues)
        list_ += Format("At %d: t=%.2f sec, A=%.2g V", i, t, v) + '\r';
    else if (count_ == kListedBadValues + 1)
        list_ += QStringLiteral("more ...");
}

QString TBadValueList::Message() const {
    // No text at all when nothing was replaced.
    if (count_ == 0) return {};
    return Format("%d bad amplitude values found (replaced with 0):", count_) +
           QStringLiteral("\r\r") + list_;
}

QString ReplaceBadValues(THourData& d) {
    return ReplaceBadValues(d, d.n);
}

double RecordingDuration(const QString& name) {
    double total = 0;
    // Hours are summed from 1 upwards until the first hour file that does not exist, so a gap ends
    // the total. Asyst files are timed by AsystDuration, and the others by sample count divided by
    // their rate.
    for (int h = 1;; ++h) {
        const QString f = HourFileName(name, h);
        if (!QFileInfo(f).isFile()) break;
        if (IsAsystFile(f))
            total += AsystDuration(f);
        else
            total += double(HourSampleCount(f)) / HourFileRate(f).rate;
    }
    return total;
}

} // namespace analyser
