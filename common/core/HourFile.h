// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hour file: one channel, one hour of single-precision volts behind the three-line header
// that also opens the primary acquisition file.

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

// Reads the three-line header from the device's current position (normally 0) and returns the
// number of bytes it consumed, which is the offset of the first sample. Only a CR LF pair ends a
// line; bytes below 0x20 are dropped; an empty line reads as "-" and "&" is doubled in the lines
// handed back. A file with fewer than three CR LF pairs is header to its end. The device is left
// positioned just after the header.
int64_t ReadHeader(QIODevice& dev, QStringList* lines = nullptr);
// Convenience form on a file path; throws EFileError when the file cannot be opened.
int64_t ReadHeaderFile(const QString& path, QStringList* lines = nullptr);

// The header bytes for up to three lines (missing ones are empty), each ended by CR LF.
QByteArray HeaderBytes(const QStringList& lines);
// Creates (or replaces) the file and writes the header; throws EFileError with the system's text.
void WriteHeader(const QString& path, const QStringList& lines);

// The hour file of a recording: folder and name of the primary file without its last extension,
// then "-ch%d.D%.2d" with channel index + 1 and the hour.
QString HourFileName(const QString& primaryPath, int channelIndex, int hour);

// The recording descriptor that is comment line 1:
// "ZOR: dd-mm-yyyy hh:mm:ss/rec.time=%5.2f/smpl.frq=%8.3fHz".
QString CommentLine1(const QDateTime& start, double hours, double sampleRate);

// The sample rate an hour file is timed by is the one comment line 1 names ("/smpl.frq=", the
// number as CommentLine1 writes it, "Hz"). A file that names none (an old or a hand-made file, a
// damaged header) is taken as this rate, and its reader says so (NoHeaderRateNote).
constexpr double kFallbackSampleRate = 100.0;
// The rates a header may name; anything outside is no rate a recorder gives and is refused.
constexpr double kMinHeaderRate = 0.1;
constexpr double kMaxHeaderRate = 100000.0;

// The rate in comment line 1: the number after "smpl.frq=" (spaces before it are the padding of
// "%8.3f"), with "." or "," as decimal separator whatever this computer's is, followed by "Hz".
// False, and rate untouched, when the field is missing, the number is no plain decimal number
// ("-5.000", "1e5", "1.2.3", cut short before "Hz"), or it lies outside kMinHeaderRate to
// kMaxHeaderRate (zero, negative, absurd).
bool ParseHeaderRate(const QString& line1, double& rate);

// The hours the recording was planned to last, in comment line 1 ("/rec.time=", the number as
// CommentLine1 writes it, then "/" or the line's end). False, and hours untouched, when the field
// is missing, the number is no plain decimal number, or it is not above 0 and at most
// kMaxHeaderHours. A recording may have stopped early: what was recorded is in the hour files.
constexpr double kMaxHeaderHours = 24.0;
bool ParseHeaderHours(const QString& line1, double& hours);

// The rate an hour file is timed by.
struct THourRate {
    double rate = kFallbackSampleRate;
    bool fromHeader = false; // false: the header named no readable rate, kFallbackSampleRate taken
};
// Of the header lines as ReadHeader hands them out (line 1 first).
THourRate HeaderRate(const QStringList& lines);
// Of the file's header; throws EFileError when the file cannot be opened.
THourRate HourFileRate(const QString& path);
// What a reader says of a file whose header names no rate: "no sample rate in the header; taken
// as 100 Hz".
QString NoHeaderRateNote();

// Number of whole 4-byte samples behind a header of headerBytes in a file of fileBytes.
inline int64_t SampleCount(int64_t fileBytes, int64_t headerBytes) {
    return fileBytes > headerBytes ? (fileBytes - headerBytes) / 4 : 0;
}

constexpr double kSecondsPerHour = 3600.0;
// Samples above this many volts cannot come from the recorder and are treated as bad.
constexpr double kBadValueLimit = 100.0;
// Above the limit, or no number at all (a damaged file can hold NaN, which every comparison
// with the limit would let through).
inline bool IsBadValue(double v) {
    return !(v <= kBadValueLimit);
}

// What the recorder stores for a scan the device lost (a broken scan, a refused frame): a
// placeholder, so that every later sample keeps its time. It is no number, so the bad-value rule
// above finds it: the analyser and the recording overview show it as 0 and the analyser lists it
// among the bad values, as for any bad value; a chart that draws it as stored leaves a gap.
constexpr float kLostSample = std::numeric_limits<float>::quiet_NaN();

// Hour files are read in blocks of this size, not value by value.
constexpr int kReadBlockBytes = 64000;
// Opens an hour file, reads its header and hands out its samples in blocks of kReadBlockBytes.
// Throws EFileError when the file cannot be opened or read.
class THourFileBlocks {
public:
    THourFileBlocks(const QString& name, QStringList* comments);
    ~THourFileBlocks();
    THourFileBlocks(const THourFileBlocks&) = delete;
    THourFileBlocks& operator=(const THourFileBlocks&) = delete;
    // Samples the file holds by its size.
    int64_t Count() const { return n_; }
    // The next block of whole little-endian single-precision samples: their number (0 at the
    // end) and where they are. Never more than Count() in all, even if the file grows.
    int64_t Next(const char*& samples);

private:
    struct File;
    File* file_;
    int64_t n_ = 0;
    int64_t done_ = 0;
};
