// SPDX-License-Identifier: GPL-3.0-or-later
// epgvars: EPG variables of many analysis files into one table; see epgvars --help.

#include "CommandLine.h"
#include "EpgVarsCommand.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (AsksForVersion(ArgumentsOf(argc, argv))) return PrintInfo(ToolVersionText("epgvars"));
    // Drawing a timeline needs fonts, so a GUI application, which never needs a screen here.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--timeline", 10) == 0) drawing = true;
    if (drawing) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(drawing ? new QGuiApplication(argc, argv)
                                                  : new QCoreApplication(argc, argv));
    TEpgVarsIo io;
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
    return RunEpgVars(args, io);
}
