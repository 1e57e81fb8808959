// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorder-wide constants.

#include <QString>

// The recording time proposed at start, in hours.
constexpr double kDefaultRecordingHours = 0.01;
