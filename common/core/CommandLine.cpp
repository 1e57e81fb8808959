// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "FileReplace.h"
#include "Licence.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <algorithm>
#include <cstdio>

// Index 0 is the program itself and is skipped; each argument is decoded with the local 8-bit
// encoding.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

namespace {
bool IsVersionOption(const QString& a) {
    return a == QLatin1String("-v") || a == QLatin1String("--version");
}
} // namespace

// The first info option wins. For "x --version -h" the version text is returned, because the loop
// stops at "--version". Without either option the result is empty.
QString InfoOptionText(const QStringList& args, const QString& usage) {
    const QString version = ProgramShortForm() + QLatin1Char('\n');
    for (const QString& a : args) {
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) return usage + version;
        if (IsVersionOption(a)) return version + LicenceNotice();
    }
    return {};
}

bool AsksForVersion(const QStringList& args) {
    return std::any_of(args.begin(), args.end(), IsVersionOption);
}

QString ToolVersionText(const QString& program) {
    return program + " (zor " + PackageVersion() + ")\n" + LicenceNotice();
}

int PrintInfo(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// True only when every byte was written and the flush succeeded, so a short write gives false.
bool WriteStandardOutput(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

void WriteErrorLine(const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

void ShowProgressLine(const QString& text) {
    // Carriage return and erase to the end of the line: the next text overwrites this one.
    std::fprintf(stderr, "\r%s\033[K", qPrintable(text));
    // The line has no newline, so it is flushed explicitly to make it appear at once.
    std::fflush(stderr);
}

// For "-" the bytes go through out rather than to a file. Any other path is handed to ReplaceFile,
// and its EFileError becomes the error text, prefixed with the path.
bool WriteToolOutput(const QString& path, const QByteArray& bytes,
                     const std::function<bool(const QByteArray&)>& out, QString& error) {
    if (IsStandardOutput(path)) {
        if (out(bytes)) return true;
        error = QStringLiteral("cannot write to standard output");
        return false;
    }
    // Only EFileError is caught here; any other exception from ReplaceFile passes to the caller.
    try {
        ReplaceFile(path, bytes);
        return true;
    } catch (const EFileError& e) {
        error = QStringLiteral("cannot write %1: %2").arg(path, e.text());
        return false;
    }
}
