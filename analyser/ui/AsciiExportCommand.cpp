// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsciiExportCommand.h"

#include "AsciiExport.h"
#include "BusyCursor.h"
#include "Dialogs.h"
#include "Numbers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace analyser {

namespace {

// Names listed in a message before the rest are only counted.
constexpr int kListedFiles = 12;

// File names one per line, indented, at most kListedFiles of them, then how many more.
QString FileList(const QStringList& names) {
    QString text;
    for (int i = 0; i < names.size() && i < kListedFiles; ++i)
        text += QStringLiteral("\r   ") + names[i];
    if (names.size() > kListedFiles)
        text += QStringLiteral("\r   and %1 more").arg(names.size() - kListedFiles);
    return text;
}

} // namespace

void SaveMeasuredDataAsAscii(const TAnalysisDocument& doc,
                             const std::function<QString()>& statusText,
                             const std::function<void(const QString&)>& showStatus) {
    // The flag is static, so it holds across calls. A second call that arrives while the export
    // below processes events returns here at once. The flag is set only after the question dialog,
    // so declining that dialog leaves it false.
    static bool exporting = false;
    if (exporting) return;
    // Copies: loading another file while the export shows its progress must not change them.
    const QString file = doc.Hour().file;
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();

    // Text files of an earlier export may hold a day's work of another program's settings:
    // replaced only when the user says so.
    QStringList existing;
    // Each target's text file is checked before anything is written, so the question names only
    // files that are already on disk.
    for (const TExportTarget& t : ExportTargets(file))
        if (QFileInfo::exists(t.textFile)) existing << QFileInfo(t.textFile).fileName();
    if (!existing.isEmpty() &&
        !Dialogs().askYesNo(Format("%d text files of an earlier export exist in %s:",
                                   int(existing.size()), QDir::toNativeSeparators(folder)) +
                            FileList(existing) + QStringLiteral("\rReplace them?")))
        return;

    exporting = true;
    // The status bar's text is kept so that, once the progress texts written during the export are
    // done, the bar can be put back as it was.
    const QString statusBefore = statusText();
    TExportResult r;
    {
        // The busy cursor lives only in this block, so it is gone before any of the message boxes
        // below appear.
        TBusyCursor busy;
        r = ExportAllHours(file, [&showStatus](const QString& text) {
            showStatus(text);
            // Processing events lets the status bar repaint with each progress text. It also lets
            // other commands run meanwhile, which is why the exporting flag guards against a
            // second start.
            QCoreApplication::processEvents();
        });
    }
    showStatus(statusBefore);
    exporting = false;
    // A failure is reported but does not end the command: the count of converted files is still
    // shown after it.
    if (!r.failedFile.isEmpty())
        Dialogs().showMessage(QStringLiteral("Error exporting data (%1): ").arg(r.failedFile) +
                                  r.error,
                              MsgKind::Error);
    // When nothing was converted, or the file has no folder, only the count is shown, with no
    // offer to open a folder.
    if (r.count == 0 || folder.isEmpty()) {
        Dialogs().showMessage(Format("%d files converted.", r.count), MsgKind::Information);
        return;
    }
    QStringList written;
    // Each written file is listed by name with its size in SI units to one decimal.
    for (const QString& f : r.written)
        written << QFileInfo(f).fileName() + QStringLiteral(" (") +
                       QLocale().formattedDataSize(QFileInfo(f).size(), 1,
                                                   QLocale::DataSizeSIFormat) +
                       ')';
    const QString format =
        QStringLiteral("Each line holds one sample: the time in seconds, \";\", the value in "
                       "volts, with \"%1\" as decimal separator; lines end with CR LF.")
            .arg(QChar::fromLatin1(AsciiDecimalSeparator()));
    QStringList withoutRate;
    for (const QString& f : r.withoutRate)
        withoutRate << QFileInfo(f).fileName();
    // Files whose header had no sample rate are named after the format line. The part is empty
    // when every file had one.
    const QString rates =
        withoutRate.isEmpty()
            ? QString()
            : QStringLiteral("\rEach file is timed by the sample rate in its header; these have "
                             "none and are taken as %1 Hz:")
                      .arg(kFallbackSampleRate) +
                  FileList(withoutRate);
    // The folder is opened only when the user picks the offered button, which makes
    // showMessageOffering return true.
    if (Dialogs().showMessageOffering(
            Format("%d files converted in %s", r.count, QDir::toNativeSeparators(folder)) +
                FileList(written) + '\r' + format + rates,
            QStringLiteral("Open folder")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace analyser
