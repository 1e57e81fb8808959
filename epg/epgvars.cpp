// SPDX-License-Identifier: GPL-3.0-or-later
// epgvars: EPG variables of many analysis files into one table; see epgvars --help.

#include "CommandLine.h"
#include "EpgVarsCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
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
    ConnectToConsole(io);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunEpgVars(args, io);
}
