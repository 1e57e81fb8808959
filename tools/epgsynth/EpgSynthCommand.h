// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The epgsynth command: made-up marked recordings written into a folder. The program's main only
// wires standard output and error to this, so tests run the very same code in-process.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TEpgSynthIo {
    // Standard output.
    std::function<void(const QByteArray&)> out;
    // One line on standard error.
    std::function<void(const QString&)> err;
    // A progress text replacing the one before; an empty text clears it. Only called when
    // progressWanted (standard error is a terminal).
    std::function<void(const QString&)> progress;
    bool progressWanted = false;
};

enum EpgSynthExit {
    esxOk = 0,
    esxWriteFailed = 1, // a file could not be written; those before it are complete
    esxUsage = 2,       // nothing was written: a wrong option, or files that exist
};

QString EpgSynthHelpText();

// args without the program name.
int RunEpgSynth(const QStringList& args, const TEpgSynthIo& io);
