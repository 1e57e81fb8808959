// SPDX-License-Identifier: GPL-3.0-or-later
// epgsynth: made-up EPG recordings with their true marks; see epgsynth --help.

#include "CommandLine.h"
#include "EpgSynthCommand.h"
#include "Platform.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (AsksForVersion(ArgumentsOf(argc, argv))) return PrintInfo(ToolVersionText("epgsynth"));
    QCoreApplication app(argc, argv);
    TEpgSynthIo io;
    io.out = [](const QByteArray& b) {
        std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
        std::fflush(stdout);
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
    return RunEpgSynth(args, io);
}
