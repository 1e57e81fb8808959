// SPDX-License-Identifier: GPL-3.0-or-later
#include "HourFile.h"

#include "FileReplace.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
