#include "Paths.h"
#include "QtDialogs.h"
#include "RecorderMain.h"
#include "VersionRecord.h"
#include "ZorApplication.h"

ZOR_VERSION_RECORD(1, 33, 1, 33)

int main(int argc, char** argv) {
    SetProgramIdentity(kRecorderIdentity);
    ZorApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    TfrmMain w(shift, app.arguments());
    w.show();
    const int rc = app.exec();
    SetDialogs(nullptr);
    return rc;
}
