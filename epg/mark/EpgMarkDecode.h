// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the probability of each waveform in each frame to marks: the most probable sequence of
// waveforms that the mark checks accept (a Viterbi pass whose transitions are the allowed ones,
// every stretch at least as long as the model says such stretches are), then each change of
// level placed on the sample where the signal falls or rises.

#include "EpgMarkFeatures.h"
#include "EpgMarkModel.h"

#include <vector>

// Whether a stretch of role to may follow one of role from in the marks (the sequence rules of
// the mark checks: a probe opens with pathway, E2 follows E1); first: whether a recording may
// open with it (E2 cannot: no E1 before it).
bool EpgMarkMayFollow(int fromRole, int toRole);
bool EpgMarkMayOpen(int role);

// The level a role lies at: 0 open circuit, 1 extracellular, 2 intracellular, -1 unknown.
int EpgMarkLevelOf(int role);

struct TEpgMarkGrammar {
    int waves = 0;
    std::vector<char> mayFollow; // from x to
    std::vector<char> mayOpen;
    std::vector<double> switchCost; // from x to: the cost of a change, as a negative log
    std::vector<int> minFrames;
    std::vector<double> priorWeight; // subtracted from each frame's log probability
};
TEpgMarkGrammar EpgMarkGrammarOf(const TEpgMarkModel& model, const TEpgMarkFraming& framing);

// The waveform of every frame. probabilities: frames x waves; a frame mostly lost (gap > 0.5)
// is left to its neighbours.
std::vector<int> DecodeEpgMarkFrames(const std::vector<float>& probabilities,
                                     const std::vector<float>& gap, const TEpgMarkGrammar& grammar);

struct TEpgMarkDraftMark {
    int wave = 0;
    double start = 0;      // seconds
    float level = 0;       // volts at the start
    double confidence = 0; // mean probability of the waveform over its frames
};
struct TEpgMarkDraft {
    std::vector<TEpgMarkDraftMark> marks; // earliest first, no two neighbours alike
    double end = 0;                       // seconds: the end mark
};

// The marks of the frames' waveforms. Where two neighbours lie at different levels the change
// is placed at full resolution: on the steepest fall or rise within a frame and a half of the
// frame boundary, at the sample where it sets off.
TEpgMarkDraft PlaceEpgMarks(const std::vector<int>& frameWaves,
                            const std::vector<float>& probabilities, const TEpgMarkFrames& frames,
                            const TEpgMarkWaves& waves, const TEpgMarkFraming& framing);
