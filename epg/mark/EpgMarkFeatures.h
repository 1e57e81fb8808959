// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the classifier sees of a recording: one row of numbers per frame (a second of signal).
//
// Absolute volts do not carry from one insect to the next (every insect has its own gain,
// extracellular step, membrane potential and noise), so every number is taken relative to the
// insect's own levels: its open-circuit level (np), its extracellular level (pathway) and the
// step between them, found in the recording itself before any frame is classified. Within those
// units a frame is described by where it lies, how it moves (amplitude, steepness, the direction
// its peaks point in), its rhythm (band powers of its spectrum, by the analyser's Fourier
// transform) and its neighbourhood (the levels and edges of the frames around it).
//
// Any change to what a feature means, or to their order, changes kEpgMarkFeatureVersion: a model
// is only ever used with the features it was trained on.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kEpgMarkFeatureVersion = 1;
constexpr double kEpgMarkFrameSeconds = 1.0;

// How a recording at one rate is cut into frames.
struct TEpgMarkFraming {
    double rate = 0;
    int frame = 0;     // samples per frame
    int fftLength = 0; // samples of the spectrum around each frame (a power of two, ~2.56 s)

    explicit TEpgMarkFraming(double sampleRate);
    // Frames of a recording of n samples; the last one may be short.
    int64_t Frames(int64_t n) const { return frame > 0 ? (n + frame - 1) / frame : 0; }
    // The start of frame k and the frame that holds time t, in seconds.
    double FrameStart(int64_t k) const { return double(k) * frame / rate; }
    int64_t FrameAt(double t) const { return int64_t(t * rate) / frame; }
};

// The insect's levels, found without any mark: the open-circuit level from the long quiet
// stretches (np), and the extracellular level from where the signal goes when it leaves them
// (every probe opens with pathway). Both may drift, so each is given per frame, interpolated
// between the places it was seen at. The step between them gives the units of every feature and
// its sign the polarity of the recording.
struct TEpgMarkLevels {
    int sign = 1;       // +1 when the extracellular level lies above the open-circuit level
    double step = 1;    // volts between the two (positive)
    double noise = 0;   // the amplifier's noise in the quietest frames (residual std, volts)
    bool found = false; // false: no probe start was seen, the levels are guesses
    std::vector<float> open, extra; // volts, per frame
};

// Signal values as drafting reads them: a lost or bad sample (NaN) takes the value before it, so
// that no feature sees a hole; gap[k] says how much of frame k was lost (0 to 1).
struct TEpgMarkCleanSignal {
    std::vector<float> x;
    std::vector<float> gap;
};
TEpgMarkCleanSignal CleanEpgMarkSignal(const std::vector<float>& samples,
                                       const TEpgMarkFraming& framing);

// The per-frame summaries the levels are found from.
struct TEpgMarkFrameStats {
    std::vector<float> mean;
    std::vector<float> spread; // std of the smoothed signal about the mean: np is quiet by it
    std::vector<float> resid;  // std about the frame's straight line: waves, not slopes
};
TEpgMarkFrameStats EpgMarkFrameStats(const std::vector<float>& x, const TEpgMarkFraming& framing);

TEpgMarkLevels EstimateEpgMarkLevels(const TEpgMarkFrameStats& stats,
                                     const std::vector<float>& gap);

// The features of a frame, in their order in a row. Levels are in units of the step, with the
// polarity's sign (0 the open circuit, about 1 the extracellular level); band powers are log10
// of the power in units of the step squared; shares are of the power from 0.25 to 50 Hz.
constexpr int kEpgMarkBands = 12;
enum TEpgMarkFeature : int {
    mfLevel,
    mfLevelExtra,
    mfLow,
    mfHigh,
    mfSpread,
    mfNoise,
    mfRoughness,
    mfFall,
    mfRise,
    mfSkew,
    mfBand0,
    mfShare0 = mfBand0 + kEpgMarkBands,
    mfPeakHz = mfShare0 + kEpgMarkBands,
    mfPeakSharpness,
    mfEntropy,
    mfLevelBack1,
    mfLevelAhead1,
    mfLevelBack3,
    mfLevelAhead3,
    mfLevelBack8,
    mfLevelAhead8,
    mfMin9,
    mfMax9,
    mfMin25,
    mfMax25,
    mfSpread9,
    mfFallBefore,
    mfFallBeforeAt,
    mfRiseAfter,
    mfRiseAfterAt,
    mfRiseBefore,
    mfFallAfter,
    mfWideP10,
    mfWideP50,
    mfWideP90,
    mfWideQuiet,
    mfNoiseStep,
    mfSkew9,
    mfCount
};

// The number of features per frame and their names (for people reading a model's importance).
int EpgMarkFeatureCount();
const char* EpgMarkFeatureName(int i);

// The features of every frame, frame after frame (Frames(n) rows of EpgMarkFeatureCount()); a
// frame mostly lost has NaN in every feature, which the classifier takes as missing.
std::vector<float> EpgMarkFeatures(const TEpgMarkCleanSignal& signal,
                                   const TEpgMarkFrameStats& stats, const TEpgMarkLevels& levels,
                                   const TEpgMarkFraming& framing);

// Everything above in one call, for a recording read whole. The clean signal is kept: the
// decoder places the edges of what it drafts on its samples.
struct TEpgMarkFrames {
    int64_t count = 0;
    TEpgMarkCleanSignal signal;
    TEpgMarkFrameStats stats;
    TEpgMarkLevels levels;
    std::vector<float> features;
};
TEpgMarkFrames DescribeEpgMarkFrames(const std::vector<float>& samples,
                                     const TEpgMarkFraming& framing);

// --- The second look --------------------------------------------------------------------------
// The step between the open circuit and the pathway is one unit; the membrane potential (the
// drop from the pathway to a cell's inside) is another, and it varies from insect to insect as
// much: a pd may fall a fifth of the step in one insect and twice the step in the next. Once the
// frames have a first waveform each (the marks of a recording learned from, or a first draft),
// the pathway level can be followed where C is and the drop measured where the stylets are
// inside a cell; the second look describes every frame in those units too.

// The level class of a frame's waveform for the second look: the pathway itself (C), inside a
// cell (pd, E1, E2), anything else.
enum TEpgMarkLevelClass : int { elcOther = -1, elcPathway = 1, elcInside = 2 };

struct TEpgMarkWaveLevels {
    std::vector<float> pathway; // volts, per frame: interpolated between stretches of C
    double drop = 0;            // volts from the pathway down to a cell's inside (positive)
    bool found = false;         // false: nothing was inside a cell; the drop is the step
};
TEpgMarkWaveLevels EpgMarkWaveLevels(const std::vector<int>& levelClass,
                                     const TEpgMarkFrames& frames);

constexpr int kEpgMarkSecondFeatures = 24;
// The rows of the second look: each frame's features followed by kEpgMarkSecondFeatures more.
int EpgMarkSecondRowLength();
const char* EpgMarkSecondFeatureName(int i);
std::vector<float> EpgMarkSecondRows(const TEpgMarkFrames& frames,
                                     const TEpgMarkWaveLevels& levels);
