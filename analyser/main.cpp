#include "AnalyserMain.h"
#include "Paths.h"
#include "QtDialogs.h"
#include "VersionRecord.h"
#include "ZorApplication.h"

ZOR_VERSION_RECORD(1, 3, 10, 27)

int main(int argc, char** argv) {
    SetProgramIdentity(kAnalyserIdentity);
    ZorApplication app(argc, argv);
    app.setApplicationName(ProgramName());
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    TfrmMain w(shift);
    w.show();
    const int rc = app.exec();
    SetDialogs(nullptr);
    return rc;
}
