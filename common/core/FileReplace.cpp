// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplace.h"

#include "ZorErrors.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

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
    // Unbuffered, so that every write reaches the system here and its failure is seen here.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail();
}

// QSaveFile removes its temporary file when destroyed uncommitted.
TReplacementFile::~TReplacementFile() = default;

void TReplacementFile::write(const char* data, qint64 size) {
    if (!file_.isOpen()) throw EFileError(file_.fileName() + ": file not open");
    if (!WriteFully(file_, data, size)) fail();
    written_ += size;
#ifdef Q_OS_LINUX
    // Only a request to start writing: its outcome is what commit()'s flush to the disk reports.
    constexpr qint64 kHandOver = 1 << 20;
    if (written_ - handedOver_ >= kHandOver) {
        ::sync_file_range(file_.handle(), handedOver_, written_ - handedOver_,
                          SYNC_FILE_RANGE_WRITE);
        handedOver_ = written_;
    }
#endif
}

void TReplacementFile::commit() {
    if (!file_.isOpen()) throw EFileError(file_.fileName() + ": file not open");
    if (!file_.flush()) fail(); // nothing is buffered, but a failure here must not be lost
    if (!file_.commit()) {
        // commit() has closed the file and removed the temporary one.
        throw EFileError(file_.errorString());
    }
}

void TReplacementFile::fail() {
    QString why = file_.errorString();
    if (why.isEmpty()) why = QStringLiteral("Unknown error");
    // A cancelled commit closes the file and removes the temporary one; the old file is kept.
    file_.cancelWriting();
    file_.commit();
    throw EFileError(why);
}
