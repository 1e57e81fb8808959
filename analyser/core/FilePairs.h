// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An hour file and the analysis file of its channel find each other by name: the analysis file
// is the hour's path without its extension, "_", the label set's tag and ".ANA"
// (d/rec7-ch2.D03 and d/rec7-ch2_.ANA, d/rec7-ch2_Whi.ANA); one analysis file covers every hour.

#include <QString>
#include <QStringList>

class QMimeData;

namespace analyser {

// The recording and channel an hour file belongs to, as an absolute path without extension:
// "d/rec7-ch2.D03" gives "/.../d/rec7-ch2". Empty for an empty name.
QString HourFileRecording(const QString& hourFile);
// The same for an analysis file: its path without extension and without the set tag after the
// last "_" ("d/rec7-ch2_Whi.ANA" gives "/.../d/rec7-ch2"). A name without "_" gives its path
// without extension.
QString AnalysisFileRecording(const QString& analysisFile);
// The hour file beside an analysis file that holds time t (seconds from the start of hour 1; the
// hour of t, hour 1 for t below 3600), when it exists (".D02", ".d02", or the Asyst data file
// ".DTB"); empty when not.
QString HourBesideAnalysisFile(const QString& analysisFile, double t);
// The analysis file of an hour's channel for the label set with the given tag, when it exists
// beside the hour; empty when not.
QString AnalysisFileBesideHour(const QString& hourFile, const QString& setTag);

// An analysis file by its extension (".ANA" in any case); anything else is taken for an hour.
bool IsAnalysisFileName(const QString& path);
// Of files dropped together, the first hour file and the first analysis file (either empty when
// there is none): the hour is opened first, so that the grid's marks meet their samples; of
// several hours only the first can be shown.
struct TDroppedFiles {
    QString hour, grid;
};
TDroppedFiles PickDroppedFiles(const QStringList& files);
// The local files among what a drag brings (none for null).
QStringList LocalFilesOf(const QMimeData* mime);

} // namespace analyser
