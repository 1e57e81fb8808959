// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "HourFile.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/resource.h>
#endif

// Throws when the temporary folder could not be made, so a test never writes into a folder that
// does not exist.
TempFolder::TempFolder() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}
void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    WriteAll(file(name), bytes);
}
QByteArray TempFolder::read(const QString& name) const {
    return ReadAll(file(name));
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Truncates first. It throws when the file cannot be opened or when fewer bytes are written than
// given.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

// A default-built QLocale is the current default, so previous_ holds what the destructor puts
// back.
ScopedLocale::ScopedLocale(QLocale::Language lang, QLocale::Territory t) : previous_(QLocale()) {
    QLocale::setDefault(QLocale(lang, t));
}
ScopedLocale::~ScopedLocale() {
    QLocale::setDefault(previous_);
}

// In the header, dir_ is declared before override_, so the folder exists when its path is handed
// over. The override is also undone before the folder is removed.
ScopedProgramFolder::ScopedProgramFolder() : override_(dir_.path()) {}

// Copies the bits of each float into a 32-bit integer, makes that little-endian and appends 4
// bytes per value. Two values give 8 bytes.
QByteArray FloatBytes(std::initializer_list<float> values) {
    QByteArray b;
    for (float v : values) {
        quint32 u;
        std::memcpy(&u, &v, 4);
        u = qToLittleEndian(u);
        b.append(reinterpret_cast<const char*>(&u), 4);
    }
    return b;
}

// Only FullTmpfs mounts anything: a 64 KiB tmpfs over the temporary folder. When the mount fails,
// skipReason_ carries the system's reason.
FailingDisk::FailingDisk(DiskFault fault) : fault_(fault) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
#ifndef Q_OS_LINUX
    skipReason_ = QStringLiteral("a failing disk is made from Linux's tmpfs or file size limit");
#else
    if (fault_ != DiskFault::FullTmpfs) return;
    const QByteArray where = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") ==
        0)
        mounted_ = true;
    else
        skipReason_ =
            QStringLiteral("cannot mount a small tmpfs (needs root): ") + std::strerror(errno);
#endif
}

// Lifts any file size limit first. MNT_DETACH unmounts lazily, so a mount that is still busy is
// released too. dir_ removes the folder only after this body has run.
FailingDisk::~FailingDisk() {
    disarm();
#ifdef Q_OS_LINUX
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
#endif
}

// Keeps the soft limit and the old SIGXFSZ handler so disarm() can restore them. With SIGXFSZ
// ignored, a write past the limit fails with EFBIG instead of ending the process.
void FailingDisk::arm(qint64 limitBytes) {
    if (fault_ == DiskFault::FileSizeLimit) {
#ifdef Q_OS_LINUX
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        previousLimit_ = qint64(r.rlim_cur);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        r.rlim_cur = rlim_t(limitBytes);
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("cannot limit file sizes");
        limited_ = true;
        return;
#else
        Q_UNUSED(limitBytes);
        throw std::runtime_error("cannot limit file sizes");
#endif
    }
    // Otherwise fills the disk through an unbuffered file: whole 4096-byte pages until one fails,
    // then single bytes until even one byte fails, so no space is left.
    QFile f(file("filler"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw std::runtime_error("cannot create the filler");
    const QByteArray page(4096, '\0');
    while (f.write(page) == page.size()) {
    }
    while (f.write("\0", 1) == 1) {
    }
}

// Shrinks the filler by the given number of bytes, but not below zero. It throws for the file size
// fault or when the resize fails.
void FailingDisk::leaveFree(qint64 bytes) {
    QFile f(file("filler"));
    if (fault_ != DiskFault::FullTmpfs || !f.resize(std::max<qint64>(0, f.size() - bytes)))
        throw std::runtime_error("cannot free space on the tiny filesystem");
}

void FailingDisk::disarm() {
    if (!limited_) return;
#ifdef Q_OS_LINUX
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = rlim_t(previousLimit_);
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::signal(SIGXFSZ, previousHandler_);
#endif
    limited_ = false;
}

// Gives ENOSPC's text for the tmpfs and EFBIG's for the size limit.
QString FailingDisk::errorText() const {
    return QString::fromLocal8Bit(std::strerror(fault_ == DiskFault::FullTmpfs ? ENOSPC : EFBIG));
}

QStringList FailingDisk::entries() const {
    QStringList l =
        QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    l.removeAll(QStringLiteral("filler"));
    return l;
}

// The samples follow the header bytes, 4 little-endian bytes each. A 100-byte header with n = 3
// gives a 112-byte file.
void WriteHourSamples(const QString& path, const QStringList& header, int64_t n,
                      const std::function<float(int64_t)>& value) {
    QByteArray bytes = HeaderBytes(header);
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(n * 4));
    for (int64_t i = 0; i < n; ++i)
        qToLittleEndian(value(i), bytes.data() + at + i * 4);
    WriteAll(path, bytes);
}
