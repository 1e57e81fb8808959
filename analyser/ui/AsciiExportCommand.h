// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Save measured data as ASCII": every hour of the loaded channel as a text file beside it, with
// the progress in the status bar and what was written in a message at the end.

#include "AnalysisDocument.h"

#include <functional>

namespace analyser {

// statusText reads the status bar, showStatus writes it. An export processes events while it
// works; a second one asked for meanwhile does not start.
void SaveMeasuredDataAsAscii(const TAnalysisDocument& doc,
                             const std::function<QString()>& statusText,
                             const std::function<void(const QString&)>& showStatus);

} // namespace analyser
