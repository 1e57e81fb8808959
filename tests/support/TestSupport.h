// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every test shares: a temporary folder per test, byte helpers and a locale switch.

#include "Paths.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const auto& s : l)
        *os << '"' << s.toStdString() << "\", ";
    *os << '}';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}

// A fresh folder for the files of one test; removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
};

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// An hour file as the recorder writes it: the header lines, then n samples of value(i).
void WriteHourSamples(const QString& path, const QStringList& header, int64_t n,
                      const std::function<float(int64_t)>& value);

// Switches the default locale (decimal separator) for the lifetime of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(QLocale::Language lang, QLocale::Territory t = QLocale::AnyTerritory);
    ~ScopedLocale();

private:
    QLocale previous_;
};

// Points the program folder (settings file, label sets) at a temporary folder for one test, then
// back at the folder before (the test program's own).
class ScopedProgramFolder {
public:
    ScopedProgramFolder();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedProgramFolderOverride override_;
};

// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Little-endian single-precision samples as bytes.
QByteArray FloatBytes(std::initializer_list<float> values);

// A folder where saves fail as they do on a full disk, in one of two ways: a tmpfs of a few pages
// that arm() fills ("No space left on device"; mounting needs root, so skipReason() says why when
// it cannot be had), or a limit on the size of any file this process writes, set by arm() and
// lifted by disarm() ("File too large"; needs no root). Files that the test puts there before
// arm() are written normally.
enum class DiskFault { FullTmpfs, FileSizeLimit };
inline void PrintTo(DiskFault f, std::ostream* os) {
    *os << (f == DiskFault::FullTmpfs ? "FullTmpfs" : "FileSizeLimit");
}

class FailingDisk {
public:
    explicit FailingDisk(DiskFault fault);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    QString skipReason() const { return skipReason_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // From here on, a write of more than limitBytes (file size limit) or of anything at all
    // (full tmpfs) fails.
    void arm(qint64 limitBytes = 0);
    // Full tmpfs only: gives back this many bytes (whole pages) after arm().
    void leaveFree(qint64 bytes);
    void disarm();
    // The system's text for the failure.
    QString errorText() const;
    // Every entry of the folder but the tmpfs filler, sorted.
    QStringList entries() const;

private:
    DiskFault fault_;
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool limited_ = false;
    qint64 previousLimit_ = 0;
    void (*previousHandler_)(int) = nullptr;
    QString skipReason_;
};
