// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserCore.h"

#include <QFileInfo>

namespace analyser {

TAnalyserArguments ParseAnalyserArguments(const QStringList& args) {
    TAnalyserArguments a;
    bool optionsEnd = false;
    for (const QString& arg : args) {
        // "--" ends the options, for a file whose name starts with a dash.
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg.startsWith('-') && arg.size() > 1) {
            a.unknown << arg;
        } else if (a.file.isEmpty()) {
            a.file = QFileInfo(arg).absoluteFilePath();
        }
    }
    return a;
}

} // namespace analyser
