// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The epgvars command: EPG variables of many analysis files into one table. The program's main
// only wires standard output and error to this, so tests and the benchmark run the very same code
// in-process.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TEpgVarsIo {
    // Standard output; false when it could not take the bytes.
    std::function<bool(const QByteArray&)> out;
    // One line on standard error.
    std::function<void(const QString&)> err;
    // A progress text replacing the one before; an empty text clears it. Only called when
    // progressWanted (standard error is a terminal) and the run has taken more than a second.
    std::function<void(const QString&)> progress;
    bool progressWanted = false;
};

enum EpgVarsExit {
    evxOk = 0,
    evxBadFiles = 1, // some files could not be computed; their rows say why
    evxUsage = 2,    // nothing was computed: a wrong option, no files, an output not written
};

// The analysis files (*.ana in any case) in the folder and its subfolders, in name order: files
// and links to files, not hidden ones, not in hidden subfolders, not behind links to folders.
QStringList FindAnalysisFiles(const QString& folder);

// args without the program name.
int RunEpgVars(const QStringList& args, const TEpgVarsIo& io);
