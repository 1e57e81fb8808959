// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The epgmark command: train a model on a lab's marked recordings, draft the marks of new ones,
// and say how good the drafts are (evaluate, cross-validate). The program's main only wires
// standard output and error to this, so the tests run the very same code in-process.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TEpgMarkIo {
    // Standard output; false when it could not take the bytes.
    std::function<bool(const QByteArray&)> out;
    // One line on standard error.
    std::function<void(const QString&)> err;
    // A progress text replacing the one before; an empty text clears it. Only called when
    // progressWanted (standard error is a terminal) and the work has taken more than a second.
    std::function<void(const QString&)> progress;
    bool progressWanted = false;
};

enum EpgMarkExit {
    emxOk = 0,
    emxSomeFailed = 1, // some recordings could not be drafted; the others were
    emxUsage = 2,      // nothing was written: a wrong option, bad input, an output not written
};

// The help text: what each command does, and how far a draft may be trusted.
QString EpgMarkHelpText();

// args without the program name.
int RunEpgMark(const QStringList& args, const TEpgMarkIo& io);
