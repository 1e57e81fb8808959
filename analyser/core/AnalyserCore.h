#pragma once
// Analyser-wide constants.

// The sample rate the analyser assumes until a loaded hour tells it otherwise.
constexpr double kDefaultSampleRate = 100.0;
