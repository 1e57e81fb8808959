// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's three logs kept in memory: what happened at start-up, the report of the last
// device check, and the measurement log of the last run. They are shown together in the info
// window and written next to the recording as its log file.

#include <QString>
#include <QStringList>

namespace recorder {

struct TRecorderLogs {
    QStringList startup;
    QStringList deviceReport;
    QStringList measurement;
    // Detail of the measurement log: 0, 1 (a line per block), 2 and up (four lines per block).
    int level = 0;
    // Communication logging of the amplifier loop.
    bool logComm = false;

    // The logs as the info window shows them: start-up log and device report each followed by
    // a line holding one blank when they are not empty, then the measurement log.
    void Dump(QStringList& into) const;
};

// The measurement log file of a recording: the data directory, the name typed in the file name
// box without surrounding blanks, and "_log.txt".
QString LogFilePath(const QString& fileNameBoxText);
// Writes the lines as 8-bit text with CR LF line ends, replacing the file; throws EFileError
// with the system's text.
void SaveLines8(const QString& path, const QStringList& lines);

// The switches of the recorder's command line.
struct TCommandLine {
    bool test = false;
    int logLevel = 0;
    bool logComm = false;
};
// Searches the command line as a whole: "/TEST", "/LOGMEAS=" followed by a level up to the next
// blank (0 when it is no number), "/LOGCOMM=" with anything after it.
TCommandLine ParseCommandLine(const QStringList& arguments);

} // namespace recorder
