// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Analyser-wide constants.

#include <QString>
#include <QStringList>

namespace analyser {

// The sample rate the analyser assumes until a loaded hour tells it otherwise.
constexpr double kDefaultSampleRate = 100.0;

// The analyser's command line once Qt has taken its own options out: the file to open (made
// absolute; the first argument that is no option) and the options it does not know.
struct TAnalyserArguments {
    QString file;
    QStringList unknown;
};
TAnalyserArguments ParseAnalyserArguments(const QStringList& args);

} // namespace analyser
