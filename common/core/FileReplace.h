// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a file whole: the new bytes go to a temporary file beside it, which is renamed over
// the old one only when every byte reached the disk. On any failure the old file stays exactly as
// it was, the temporary file is removed and EFileError carries the system's error text.
//
// QSaveFile alone is not enough: its write() of a small buffer only fills Qt's buffer and
// reports the full length, and Qt 6.4's commit() returns true even when its final flush failed
// (a full disk), renaming an empty file over the old one. So the file is written unbuffered,
// every write's length is checked, flush() is called and checked, and only then is the file
// committed.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class QIODevice;

// Writes every byte to a device opened unbuffered: a short write is legal, and the write after
// it says why the disk took no more (a full disk, a file size limit). False on a failure, with the
// device's error string set.
bool WriteFully(QIODevice& device, const char* data, qint64 size);

// Replaces the file at path with bytes; throws EFileError with the system's text.
void ReplaceFile(const QString& path, const QByteArray& bytes);

// A replacement written in pieces (a long export): write() as often as needed, then commit().
// Destroyed without a successful commit, it is cancelled and the old file is kept.
class TReplacementFile {
public:
    // Opens the temporary file; throws EFileError.
    explicit TReplacementFile(const QString& path);
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    // Throws EFileError; the replacement is cancelled then. Every megabyte written is
    // handed to the disk at once (where the system allows), so that commit() waits only for the
    // last of them.
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Flushes, checks and renames over the old file; throws EFileError.
    void commit();

private:
    [[noreturn]] void fail();

    QSaveFile file_;
    qint64 written_ = 0;    // bytes written so far
    qint64 handedOver_ = 0; // of them, those the disk was asked to take
};
