// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrimaryFile.h"

#include "Clock.h"
#include "HourFile.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace recorder {

int ChannelCountFromName(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "aq8") return 8;
    if (ext == "aq2") return 2;
    return 4;
}

bool IsOldStyleFile(const QString& path) {
    return QFileInfo(path).suffix().compare("acq", Qt::CaseInsensitive) == 0;
}

QString PrimaryFilePath(const QString& folder, const QString& name, int channels) {
    QString dir = folder;
    if (dir.endsWith('/') || dir.endsWith('\\')) dir.chop(1);
    return QDir::toNativeSeparators(dir + '/' + name.trimmed() + Format(".aq%d", channels));
}

int64_t SpaceNeeded(double hours, int channels, double rate) {
    return RoundHalfEven(hours * 3600.0 * channels * 4 * rate);
}

TPrimaryFile::~TPrimaryFile() {
    CloseWithoutRewrite();
}

bool TPrimaryFile::fail(Stage stage, const QString& text) {
    stage_ = stage;
    error_ = text;
    failed_ = true;
    if (file_.isOpen()) file_.close();
    return false;
}

bool TPrimaryFile::Create(const QString& path, const QStringList& lines) {
    CloseWithoutRewrite();
    failed_ = false;
    stage_ = Stage::None;
    error_.clear();
    bytesWritten_ = 0;
    const QByteArray header = ::HeaderBytes(lines);
    headerBytes_ = header.size();
    try {
        WriteHeader(path, lines);
    } catch (const std::exception& e) {
        return fail(Stage::Header, ExceptionText(e));
    }
    file_.setFileName(path);
    // Unbuffered: each block goes to the system in the write that hands it over.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file_.seek(file_.size()))
        return fail(Stage::Data, file_.errorString());
    lastSync_ = Clock().tickCount();
    return true;
}

bool TPrimaryFile::sync() {
#if defined(Q_OS_UNIX)
    return ::fdatasync(file_.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file_.handle()) == 0;
#else
    return file_.flush();
#endif
}

bool TPrimaryFile::Append(const float* samples, int64_t count) {
    if (!file_.isOpen() || failed_) {
        if (error_.isEmpty()) error_ = QStringLiteral("File not open");
        return false;
    }
    if (count <= 0) return true;
    const int64_t bytes = count * 4;
    qint64 written;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        written = file_.write(reinterpret_cast<const char*>(samples), bytes);
    } else {
        QByteArray le(bytes, Qt::Uninitialized);
        for (int64_t i = 0; i < count; ++i)
            qToLittleEndian(samples[i], le.data() + 4 * i);
        written = file_.write(le);
    }
    if (written != bytes) {
        // A full disk can take part of a block and report no error: a short write fails too.
        const QString why =
            written < 0 || file_.error() != QFileDevice::NoError
                ? file_.errorString()
                : Format("only %d of %d bytes written (disk full?)", written, bytes);
        // The part of the block that did get written is cut off again: the file keeps whole
        // blocks, hence whole frames, and a reader never takes the loose bytes at its end for
        // bytes at the start of the data.
        if (written > 0 && !file_.resize(headerBytes_ + bytesWritten_)) bytesWritten_ += written;
        stage_ = Stage::Data;
        error_ = why;
        failed_ = true;
        return false;
    }
    bytesWritten_ += written;
    const int64_t now = Clock().tickCount();
    if (now - lastSync_ >= kSyncIntervalMs) {
        // A failed sync may mean the system dropped pages it could not write: never carry on.
        if (!sync()) {
            stage_ = Stage::Data;
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            failed_ = true;
            return false;
        }
        lastSync_ = now;
    }
    return true;
}

bool TPrimaryFile::RewriteHeaderAndClose(const QStringList& lines) {
    if (!file_.isOpen()) return false;
    QStringList l = lines;
    while (l.size() < 3)
        l << QString();
    QByteArray header = ::HeaderBytes(l);
    if (header.size() != headerBytes_) {
        // The header must keep its length or it would overwrite samples: fit line 1 to it.
        const int64_t line1 = ToBytes8(l[0]).size() + (headerBytes_ - header.size());
        if (line1 >= 0) {
            l[0] = FromBytes8(ToBytes8(l[0]).left(line1).leftJustified(line1, ' '));
            header = ::HeaderBytes(l);
        }
    }
    bool ok = header.size() == headerBytes_;
    if (ok) {
        ok = file_.seek(0) && file_.write(header) == header.size() && sync();
        if (!ok) error_ = file_.errorString();
    } else {
        error_ = QStringLiteral("header does not fit, kept as written at the start");
    }
    file_.close();
    return ok;
}

void TPrimaryFile::CloseWithoutRewrite() {
    if (file_.isOpen()) file_.close();
}

bool TPrimaryReader::Open(const QString& path, int channels) {
    file_.close();
    file_.setFileName(path);
    channels_ = std::max(1, channels);
    framesRead_ = 0;
    first_ = true;
    lines_.clear();
    error_.clear();
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = file_.errorString();
        return false;
    }
    size_ = file_.size();
    headerBytes_ = ReadHeader(file_, &lines_);
    const int64_t data = std::max<int64_t>(0, size_ - headerBytes_);
    rest_ = int(data % 4);
    frames_ = (data / 4) / channels_;
    const int64_t start = rest_ ? headerBytes_ + rest_ - 4 : headerBytes_;
    if (!file_.seek(start)) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

int64_t TPrimaryReader::ReadPiece(std::vector<float>& values) {
    // Pieces hold whole frames, so channels stay in place for any channel count.
    const int64_t frameBytes = 4 * channels_;
    const int64_t pieceFrames = std::max<int64_t>(1, kPieceBytes / frameBytes);
    // On a little-endian machine the file's floats are read straight into values.
    char* into = nullptr;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        values.resize(size_t(pieceFrames * channels_));
        into = reinterpret_cast<char*>(values.data());
    } else {
        buf_.resize(pieceFrames * frameBytes);
        into = buf_.data();
    }
    const qint64 got = file_.read(into, pieceFrames * frameBytes);
    if (got < 0) {
        error_ = file_.errorString();
        return -1;
    }
    const int64_t frames = got / frameBytes;
    // Bytes of a frame cut off at the end of a piece are read again with the next one.
    if (got % frameBytes) file_.seek(file_.pos() - got % frameBytes);
    values.resize(size_t(frames * channels_));
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        for (int64_t i = 0; i < frames * channels_; ++i)
            values[i] = qFromLittleEndian<float>(buf_.constData() + 4 * i);
    }
    if (first_ && frames > 0) {
        if (rest_) values[0] = 0.0f;
        first_ = false;
    }
    framesRead_ += frames;
    return frames;
}

} // namespace recorder
