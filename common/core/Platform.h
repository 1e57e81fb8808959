// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few questions to the operating system that Qt does not answer, one small function each with
// a branch per system: Linux reads /proc, Windows asks the Win32 API.

#include <QList>
#include <QString>
#include <cstdint>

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
