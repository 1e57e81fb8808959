// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFile.h"

#include "FileReplace.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr int kMaxLineBytes = 65536;
} // namespace

int64_t ReadHeader(QIODevice& dev, QStringList* lines) {
    const int64_t start = dev.pos();
    QByteArray current;
    char prev = 0;
    int lineCount = 0;
    int64_t count = 0;
    char buf[512];
    while (lineCount < 3) {
        const int64_t got = dev.read(buf, sizeof buf);
        if (got <= 0) break;
        int64_t i = 0;
        for (; i < got && lineCount < 3; ++i) {
            const char b = buf[i];
            ++count;
            if (prev == '\r' && b == '\n') {
                QString line = current.isEmpty() ? QStringLiteral("-") : FromBytes8(current);
                if (lines) {
                    line.replace(QStringLiteral("&"), QStringLiteral("&&"));
                    lines->append(line);
                }
                current.clear();
                ++lineCount;
            } else if (static_cast<unsigned char>(b) >= 0x20 && current.size() < kMaxLineBytes) {
                // A file that is no hour file may hold no line break for gigabytes: the line is
                // cut, the bytes are still counted.
                current.append(b);
            }
            prev = b;
        }
    }
    if (!dev.isSequential()) dev.seek(start + count);
    return count;
}

int64_t ReadHeaderFile(const QString& path, QStringList* lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
    return ReadHeader(f, lines);
}

QByteArray HeaderBytes(const QStringList& lines) {
    QByteArray b;
    for (int i = 0; i < 3; ++i) {
        // A line break pasted into a comment would make a fourth line and move the samples;
        // control bytes are dropped, as the reader drops them anyway.
        if (i < lines.size())
            for (char c : ToBytes8(lines[i]))
                if (static_cast<unsigned char>(c) >= 0x20) b += c;
        b += "\r\n";
    }
    return b;
}

void WriteHeader(const QString& path, const QStringList& lines) {
    QFile f(path);
    // Unbuffered, so that a full disk is met here with its own reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFileError(f.errorString());
    const QByteArray b = HeaderBytes(lines);
    if (!WriteFully(f, b.constData(), b.size())) throw EFileError(f.errorString());
    f.close();
    if (f.error() != QFileDevice::NoError) throw EFileError(f.errorString());
}

QString HourFileName(const QString& primaryPath, int channelIndex, int hour) {
    const QFileInfo fi(primaryPath);
    const QString name = fi.completeBaseName() + Format("-ch%d.D%.2d", channelIndex + 1, hour);
    const QString dir = fi.path();
    if (primaryPath.contains('/') || primaryPath.contains('\\'))
        return QDir::toNativeSeparators(dir + '/' + name);
    return name;
}

QString CommentLine1(const QDateTime& start, double hours, double sampleRate) {
    return Format("ZOR: %s/rec.time=%5.2f/smpl.frq=%8.3fHz", FormatDateTimeDMY(start), hours,
                  sampleRate);
}

namespace {

// The number of a field of comment line 1: after the field's name and the spaces of its padding,
// digits with at most one separator (either of "." and ",") and digits after it, as "%5.2f" or
// "%8.3f" write it with any decimal separator, then optional spaces and the text that ends the
// field. Nothing else is a number here (no sign, no exponent, no grouping).
bool HeaderNumber(const QString& line1, QLatin1String field, QLatin1String after, double& value) {
    const qsizetype at = line1.indexOf(field);
    if (at < 0) return false;
    qsizetype i = at + field.size();
    const qsizetype n = line1.size();
    while (i < n && line1[i] == ' ')
        ++i;
    QByteArray number;
    const auto digits = [&] {
        const qsizetype from = i;
        for (; i < n && line1[i] >= '0' && line1[i] <= '9'; ++i)
            number += char(line1[i].unicode());
        return i > from;
    };
    if (!digits()) return false;
    if (i < n && (line1[i] == '.' || line1[i] == ',')) {
        number += '.';
        ++i;
        if (!digits()) return false;
    }
    while (i < n && line1[i] == ' ')
        ++i;
    if (after.isEmpty() ? i != n : line1.mid(i, after.size()) != after) return false;
    bool ok = false;
    value = number.toDouble(&ok); // the C locale's "."
    return ok;
}

} // namespace

bool ParseHeaderRate(const QString& line1, double& rate) {
    double r = 0;
    if (!HeaderNumber(line1, QLatin1String("smpl.frq="), QLatin1String("Hz"), r)) return false;
    if (!(r >= kMinHeaderRate && r <= kMaxHeaderRate)) return false;
    rate = r;
    return true;
}

bool ParseHeaderHours(const QString& line1, double& hours) {
    double h = 0;
    if (!HeaderNumber(line1, QLatin1String("rec.time="), QLatin1String("/"), h) &&
        !HeaderNumber(line1, QLatin1String("rec.time="), QLatin1String(), h))
        return false;
    if (!(h > 0 && h <= kMaxHeaderHours)) return false;
    hours = h;
    return true;
}

THourRate HeaderRate(const QStringList& lines) {
    THourRate r;
    if (!lines.isEmpty()) r.fromHeader = ParseHeaderRate(lines.first(), r.rate);
    return r;
}

THourRate HourFileRate(const QString& path) {
    QStringList lines;
    ReadHeaderFile(path, &lines);
    return HeaderRate(lines);
}

QString NoHeaderRateNote() {
    return Format("no sample rate in the header; taken as %g Hz", kFallbackSampleRate);
}

struct THourFileBlocks::File {
    QFile file;
    // Allocated at the first block and never cleared: a caller may hold many files open before
    // it reads any of them, and every byte handed out has been read into it first.
    std::unique_ptr<char[]> buf;
    int carry = 0;       // bytes of a sample split between two reads
    int64_t pending = 0; // bytes of the previous block handed out, to be dropped from buf
};

THourFileBlocks::THourFileBlocks(const QString& name, QStringList* comments) : file_(new File) {
    QFile& f = file_->file;
    f.setFileName(name);
    try {
        if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
        const int64_t header = ReadHeader(f, comments);
        n_ = SampleCount(f.size(), header);
        if (!f.seek(header)) throw EFileError(f.errorString());
    } catch (...) {
        delete file_;
        throw;
    }
}

THourFileBlocks::~THourFileBlocks() {
    delete file_;
}

int64_t THourFileBlocks::Next(const char*& samples) {
    File& f = *file_;
    if (!f.buf) f.buf.reset(new char[kReadBlockBytes]);
    // Keep the partial sample at the end of the previous block for the next one.
    if (f.carry > 0) std::memmove(f.buf.get(), f.buf.get() + f.pending, size_t(f.carry));
    while (done_ < n_) {
        const int64_t got = f.file.read(f.buf.get() + f.carry, kReadBlockBytes - f.carry);
        if (got < 0) throw EFileError(f.file.errorString());
        if (got == 0) break;
        const int64_t avail = f.carry + got;
        const int64_t count = std::min(avail / 4, n_ - done_);
        done_ += count;
        f.pending = count * 4;
        f.carry = count < avail / 4 ? 0 : int(avail - f.pending);
        if (count == 0) continue;
        samples = f.buf.get();
        return count;
    }
    return 0;
}
