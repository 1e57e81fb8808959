// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilePairs.h"

#include "AnalysisGrid.h"
#include "HourSamples.h"
#include "Numbers.h"
#include "Paths.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace analyser {

// Turns the name into an absolute path before dropping the extension, so relative and absolute
// names of one recording give the same result; an empty name gives an empty result.
QString HourFileRecording(const QString& hourFile) {
    if (hourFile.isEmpty()) return QString();
    return PathWithoutExtension(QFileInfo(hourFile).absoluteFilePath());
}

QString AnalysisFileRecording(const QString& analysisFile) {
    if (analysisFile.isEmpty()) return QString();
    const QString base = PathWithoutExtension(QFileInfo(analysisFile).absoluteFilePath());
    // The last "_" counts only when it lies after the last "/": in "/d_x/rec7-ch2" it belongs to a
    // directory, so the whole path is kept.
    const qsizetype underscore = base.lastIndexOf('_');
    const qsizetype slash = base.lastIndexOf('/');
    return underscore > slash ? base.left(underscore) : base;
}

QString HourBesideAnalysisFile(const QString& analysisFile, double t) {
    const QString recording = AnalysisFileRecording(analysisFile);
    if (recording.isEmpty() || !std::isfinite(t)) return QString();
    // Whole hours of t plus one, kept within 1 to 99: t = 3700 gives floor(1.03) + 1 = 2, and a
    // negative t gives hour 1. Non-finite t was turned away just above.
    const int hour = int(std::clamp(std::floor(t / kSecondsPerHour) + 1, 1.0, 99.0));
    // An hour file, or an old Asyst data file (.DTA is hour 1).
    const QString asyst = QStringLiteral(".DT") + QChar(char16_t('A' + hour - 1));
    // Candidates are tried in this order, and the first that exists as a file wins.
    for (const QString& candidate :
         {recording + Format(".D%.2d", hour), recording + Format(".d%.2d", hour), recording + asyst,
          recording + asyst.toLower()})
        if (QFileInfo(candidate).isFile()) return candidate;
    return QString();
}

QString AnalysisFileBesideHour(const QString& hourFile, const QString& setTag) {
    if (hourFile.isEmpty()) return QString();
    const QString name = DefaultAnalysisFileName(hourFile, QString(), setTag);
    if (QFileInfo(name).isFile()) return name;
    // Written on a system that keeps the case of names, the lower-case extension counts too.
    const QString lower = PathWithoutExtension(name) + QStringLiteral(".ana");
    return QFileInfo(lower).isFile() ? lower : QString();
}

bool IsAnalysisFileName(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("ana"), Qt::CaseInsensitive) == 0;
}

TDroppedFiles PickDroppedFiles(const QStringList& files) {
    TDroppedFiles picked;
    for (const QString& f : files) {
        // The extension picks the slot; a slot already filled keeps its file, so ["a.D01",
        // "b.ANA", "c.D02"] gives hour "a.D01" and grid "b.ANA".
        QString& slot = IsAnalysisFileName(f) ? picked.grid : picked.hour;
        if (slot.isEmpty()) slot = f;
    }
    return picked;
}

QStringList LocalFilesOf(const QMimeData* mime) {
    QStringList files;
    // A null pointer or a drag without URLs gives an empty list; URLs that are not local files are
    // skipped.
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    return files;
}

} // namespace analyser
