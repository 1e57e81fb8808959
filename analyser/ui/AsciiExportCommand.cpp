// "Save measured data as ASCII": every hour of the loaded channel as a text file beside it.

#include "AnalyserMain.h"
#include "AsciiExport.h"
#include "BusyCursor.h"
#include "Dialogs.h"
#include "Numbers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

void TfrmMain::miSaveAsciiClick() {
    if (exporting_) return;
    exporting_ = true;
    // Copies: loading another file while the export shows its progress must not change them.
    const QString file = doc_.Hour().file;
    const double rate = doc_.Hour().sampleRate;
    const QString statusBefore = spStatus->text();
    TExportResult r;
    {
        TBusyCursor busy;
        r = ExportAllHours(file, rate, [this](const QString& text) {
            ShowStatus(text);
            QCoreApplication::processEvents();
        });
    }
    ShowStatus(statusBefore);
    exporting_ = false;
    if (!r.failedFile.isEmpty())
        Dialogs().showMessage(QStringLiteral("Error exporting data (%1): ").arg(r.failedFile) +
                                  r.error,
                              MsgKind::Error);
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (r.count == 0 || folder.isEmpty()) {
        Dialogs().showMessage(Format("%d files converted.", r.count), MsgKind::Information);
        return;
    }
    if (Dialogs().showMessageOffering(
            Format("%d files converted in %s", r.count, QDir::toNativeSeparators(folder)),
            QStringLiteral("Open folder")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
