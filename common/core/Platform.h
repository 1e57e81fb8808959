// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few questions to the operating system that Qt does not answer, one small function each with
// a branch per system: Linux reads /proc, Windows asks the Win32 API.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// The running program file's full path, found without an application object.
QString RunningProgramFile();

// One running process: its identifier and the file name (no folder) of its executable. The name
// is empty when the system does not tell it.
struct TProcessInfo {
    int64_t pid = 0;
    QString exeName;
};
// Every running process this program may see, in ascending order of identifier.
QList<TProcessInfo> RunningProcesses();
// Whether the process runs as the user this program runs as; false when that cannot be told.
bool RunsAsCurrentUser(int64_t pid);

// The whole file into bytes: on Linux one open, one size and one read (QFile asks for the size
// three times and allocates anew). False with the system's reason.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error);
// The files under folder, its subfolders searched in turn, whose names end in suffix (case
// ignored), as the system names them, in no order: files and links to files, not hidden ones,
// not in hidden subfolders, not behind links to folders. A subfolder that cannot be read is passed
// over.
void FindFilesBySuffix(const QByteArray& folder, const char* suffix,
                       std::vector<QByteArray>& found);
// Whether standard error goes to a terminal, where a person watches.
bool StandardErrorIsTerminal();
