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
//
// Only a regular file (or a link to one, or a name not yet taken) is replaced that way. A device,
// a named pipe or a socket is written in place: renaming a temporary file over /dev/null or over a
// pipe a reader waits on would put a plain file where the device or the pipe was. A folder is
// refused.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

class QIODevice;

// What a path names, links followed.
enum class ETargetKind {
    Missing, // nothing there yet (or nothing that can be looked at): created by the replacement
    Regular, // a plain file
    Folder,
    Special, // a character or block device, a named pipe or a socket
};

ETargetKind TargetKind(const QString& path);

// Tests decide the kind of a path themselves (a plain temporary file taken for a device, say),
// so that the device case is tried without a real device. Restores the previous probe when
// destroyed.
class ScopedTargetKindProbe {
public:
    using Probe = ETargetKind (*)(const QString& path);
    explicit ScopedTargetKindProbe(Probe probe);
    ~ScopedTargetKindProbe();
    ScopedTargetKindProbe(const ScopedTargetKindProbe&) = delete;
    ScopedTargetKindProbe& operator=(const ScopedTargetKindProbe&) = delete;

private:
    Probe previous_;
};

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
    // Opens the temporary file (or the device or pipe itself); throws EFileError.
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

    // True when the target is written in place (a device, a pipe or a socket).
    bool inPlace() const { return inPlace_ != nullptr; }

private:
    [[noreturn]] void fail();
    QFileDevice& file();

    QSaveFile file_;
    std::unique_ptr<QFile> inPlace_; // set instead of file_ for a device, a pipe or a socket
    qint64 written_ = 0;             // bytes written so far
    qint64 handedOver_ = 0;          // of them, those the disk was asked to take
};
