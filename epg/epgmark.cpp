// SPDX-License-Identifier: GPL-3.0-or-later
// epgmark: drafts of the marks learned from a lab's marked recordings; see epgmark --help.

#include "CommandLine.h"
#include "EpgMarkCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    if (AsksForVersion(ArgumentsOf(argc, argv))) return PrintInfo(ToolVersionText("epgmark"));
    QCoreApplication app(argc, argv);
    TEpgMarkIo io;
    ConnectToConsole(io);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunEpgMark(args, io);
}
