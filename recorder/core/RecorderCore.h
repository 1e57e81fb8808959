// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorder-wide constants.

#include <QString>

namespace recorder {

// The recording time proposed at start, in hours.
constexpr double kDefaultRecordingHours = 0.01;

} // namespace recorder
