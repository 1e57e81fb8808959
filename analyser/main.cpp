// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserCore.h"
#include "AnalyserMain.h"
#include "CommandLine.h"
#include "Paths.h"
#include "QtDialogs.h"
#include "VersionRecord.h"
#include "ZorApplication.h"

#include <QTimer>
#include <cstdio>

ZOR_VERSION_RECORD(1, 3, 10, 27)

namespace {
const char kUsage[] =
    "Usage: analyta [FILE]\n"
    "Shows one hour of one channel of a recording; the analyst marks where each waveform\n"
    "begins and keeps the marks in an analysis file.\n"
    "\n"
    "  FILE           opened at start: an hour file (.D01, .D02, ...), an Asyst data file\n"
    "                 (.DTA, .DTB, ...) or an analysis file (.ANA) loaded into the grid\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and the licence and exit\n"
    "\n"
    "Holding Shift while the program starts skips the stored window placement.\n"
    "\n";
} // namespace

int main(int argc, char** argv) {
    SetProgramIdentity(kAnalyserIdentity);
    // Answered before the application object exists: no display is needed for them.
    if (const QString info = InfoOptionText(ArgumentsOf(argc, argv), QString::fromLatin1(kUsage));
        !info.isEmpty())
        return PrintInfo(info);
    ZorApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    // Qt has taken its own options (-geometry, -platform, ...) out of the arguments by now.
    const analyser::TAnalyserArguments args =
        analyser::ParseAnalyserArguments(app.arguments().mid(1));
    for (const QString& u : args.unknown)
        std::fprintf(stderr, "analyta: unknown option %s (see analyta --help)\n", qPrintable(u));
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    analyser::TfrmMain w(shift);
    w.show();
    // Opened once the window is up, so a refusal has a window to stand in front of.
    if (!args.file.isEmpty())
        QTimer::singleShot(0, &w, [&w, file = args.file] { w.OpenFile(file); });
    const int rc = app.exec();
    SetDialogs(nullptr);
    return rc;
}
