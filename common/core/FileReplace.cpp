// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplace.h"

#include "ZorErrors.h"

#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

ETargetKind SystemTargetKind(const QString& path) {
    const QFileInfo info(path); // follows links: a link to a device is the device
    if (!info.exists()) return ETargetKind::Missing;
    if (info.isDir()) return ETargetKind::Folder;
    if (info.isFile()) return ETargetKind::Regular;
    return ETargetKind::Special;
}

ScopedTargetKindProbe::Probe targetKindProbe = &SystemTargetKind;

} // namespace

ETargetKind TargetKind(const QString& path) {
    return targetKindProbe(path);
}

ScopedTargetKindProbe::ScopedTargetKindProbe(Probe probe) : previous_(targetKindProbe) {
    targetKindProbe = probe;
}

ScopedTargetKindProbe::~ScopedTargetKindProbe() {
    targetKindProbe = previous_;
}

bool WriteFully(QIODevice& device, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 n = device.write(data, size);
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

void ReplaceFile(const QString& path, const QByteArray& bytes) {
    TReplacementFile f(path);
    f.write(bytes);
    f.commit();
}

TReplacementFile::TReplacementFile(const QString& path) : file_(path) {
    switch (TargetKind(path)) {
    case ETargetKind::Folder:
        throw EFileError(QStringLiteral("A folder, not a file"));
    case ETargetKind::Special:
        // Opening a named pipe waits for its reader, as the shell's redirection does.
        inPlace_ = std::make_unique<QFile>(path);
        if (!inPlace_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail();
        return;
    case ETargetKind::Missing:
    case ETargetKind::Regular:
        break;
    }
    // Unbuffered, so that every write reaches the system here and its failure is seen here.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail();
}

// QSaveFile removes its temporary file when destroyed uncommitted; a device or a pipe is closed.
TReplacementFile::~TReplacementFile() = default;

QFileDevice& TReplacementFile::file() {
    if (inPlace_) return *inPlace_;
    return file_;
}

void TReplacementFile::write(const char* data, qint64 size) {
    if (!file().isOpen()) throw EFileError(file().fileName() + ": file not open");
    if (!WriteFully(file(), data, size)) fail();
    written_ += size;
#ifdef Q_OS_LINUX
    // Only a request to start writing: its outcome is what commit()'s flush to the disk reports.
    constexpr qint64 kHandOver = 1 << 20;
    if (!inPlace_ && written_ - handedOver_ >= kHandOver) {
        ::sync_file_range(file_.handle(), handedOver_, written_ - handedOver_,
                          SYNC_FILE_RANGE_WRITE);
        handedOver_ = written_;
    }
#endif
}

void TReplacementFile::commit() {
    if (!file().isOpen()) throw EFileError(file().fileName() + ": file not open");
    if (!file().flush()) fail(); // nothing is buffered, but a failure here must not be lost
    if (inPlace_) {
        inPlace_->close();
        return;
    }
    if (!file_.commit()) {
        // commit() has closed the file and removed the temporary one.
        throw EFileError(file_.errorString());
    }
}

void TReplacementFile::fail() {
    QString why = file().errorString();
    if (why.isEmpty()) why = QStringLiteral("Unknown error");
    if (inPlace_) {
        inPlace_->close();
        throw EFileError(why);
    }
    // A cancelled commit closes the file and removes the temporary one; the old file is kept.
    file_.cancelWriting();
    file_.commit();
    throw EFileError(why);
}
