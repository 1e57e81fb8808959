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
// above finds it, and a chart leaves a gap where it lies.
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
