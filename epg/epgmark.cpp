// SPDX-License-Identifier: GPL-3.0-or-later
// epgmark: drafts of the marks learned from a lab's marked recordings; see epgmark --help.

#include "CommandLine.h"
#include "EpgMarkCommand.h"
#include "Platform.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (AsksForVersion(ArgumentsOf(argc, argv))) return PrintInfo(ToolVersionText("epgmark"));
    QCoreApplication app(argc, argv);
    TEpgMarkIo io;
    io.out = [](const QByteArray& b) {
        return std::fwrite(b.constData(), 1, size_t(b.size()), stdout) == size_t(b.size()) &&
               std::fflush(stdout) == 0;
    };
    io.err = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    io.progress = [](const QString& text) {
        // Carriage return and erase to the end of the line: the next text overwrites this one.
        std::fprintf(stderr, "\r%s\033[K", qPrintable(text));
        std::fflush(stderr);
    };
    io.progressWanted = StandardErrorIsTerminal();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunEpgMark(args, io);
}
