// SPDX-License-Identifier: GPL-3.0-or-later
// epgsynth: made-up EPG recordings with their true marks; see epgsynth --help.

#include "CommandLine.h"
#include "EpgSynthCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    if (AsksForVersion(ArgumentsOf(argc, argv))) return PrintInfo(ToolVersionText("epgsynth"));
    QCoreApplication app(argc, argv);
    TEpgSynthIo io;
    ConnectToConsole(io);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return RunEpgSynth(args, io);
}
