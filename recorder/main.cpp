// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Paths.h"
#include "QtDialogs.h"
#include "RecorderMain.h"
#include "VersionRecord.h"
#include "ZorApplication.h"

ZOR_VERSION_RECORD(1, 33, 1, 33)

namespace recorder {
namespace {
const char kUsage[] =
    "Usage: rekorda [/TEST] [/LOGMEAS=LEVEL] [/LOGCOMM=]\n"
    "Records 2, 4 or 8 channels into a primary file and converts it into hour files.\n"
    "\n"
    "  /TEST           fill in a file name and comments for a quick trial\n"
    "  /LOGMEAS=LEVEL  write the measurement log with this detail (1, 2, ...)\n"
    "  /LOGCOMM=       log the amplifier's communication\n"
    "  -h, --help      show this text and exit\n"
    "  -v, --version   show the version and the licence and exit\n"
    "\n"
    "Holding Shift while the program starts skips the stored window placement and options.\n"
    "\n";
} // namespace
} // namespace recorder

int main(int argc, char** argv) {
    SetProgramIdentity(kRecorderIdentity);
    // Answered before the application object exists: no display is needed for them.
    if (const QString info =
            InfoOptionText(ArgumentsOf(argc, argv), QString::fromLatin1(recorder::kUsage));
        !info.isEmpty())
        return PrintInfo(info);
    ZorApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    QtDialogs dialogs;
    // Registers this local dialogs object for the windows' dialogs; it is unset again after the
    // event loop, before the object is destroyed at the end of main.
    SetDialogs(&dialogs);
    // Read once at start-up and handed to the main window: Shift held means the stored window
    // placement and options are skipped.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    recorder::TfrmMain w(shift, app.arguments());
    w.show();
    const int rc = app.exec();
    SetDialogs(nullptr);
    return rc;
}
