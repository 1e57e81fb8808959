#pragma once
// Recorder-wide constants.

#include <QString>

// The recording time proposed at start, in hours.
constexpr double kDefaultRecordingHours = 0.01;
