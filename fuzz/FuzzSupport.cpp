// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Prints file, line and condition, then aborts so the fuzzer records the input as a crash.
void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
    std::abort();
}

namespace {
// The process id in the name keeps runs in parallel from sharing files.
QString ProcessFolder() {
    return QDir::tempPath() +
           QStringLiteral("/zor-fuzz-%1").arg(QCoreApplication::applicationPid());
}
} // namespace

QString FuzzFolder() {
    // The static initialiser runs once; the atexit removal runs on a normal exit, not after abort.
    static const QString folder = [] {
        const QString f = ProcessFolder();
        QDir().mkpath(f);
        // The folder goes with the process, however it ends normally.
        std::atexit([] { QDir(ProcessFolder()).removeRecursively(); });
        return f;
    }();
    return folder;
}

void ClearFuzzFolder() {
    QDir d(FuzzFolder());
    // Only files are removed; subfolders stay.
    for (const QString& e : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        d.remove(e);
}

QString WriteFuzzFile(const QString& name, const QByteArray& bytes) {
    const QString path = FuzzFolder() + '/' + name;
    QFile f(path);
    // A failed open or a short write aborts, so a target never reads a half-written input.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// The bits must match and the float must equal the double exactly: 0.1 fails, since float(0.1) is
// not 0.1; any two NaNs count as the same.
bool SameFloat(double a, float b) {
    const float f = float(a);
    if (std::isnan(f) && std::isnan(b)) return true;
    return std::memcmp(&f, &b, 4) == 0 && double(b) == a;
}
