// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A draft from the levels alone, for a lab without marked recordings to learn from: np where the
// signal lies quiet at the open-circuit level, probes everywhere else (marked C), and pds where it
// falls steeply, stays low for a few seconds and rises back. Nothing else is told apart.

#include "EpgMarkDecode.h"
#include "EpgMarkFeatures.h"

// np, C and pd, with the codes of the default label set.
const TEpgMarkWaves& EpgMarkRuleWaves();

// The draft, decoded under the same sequence rules as a learned one; probabilities (frames x 3)
// receives what the rules made of each frame when given.
TEpgMarkDraft DraftEpgMarksByRules(const TEpgMarkFrames& frames, const TEpgMarkFraming& framing,
                                   std::vector<float>* probabilities = nullptr);
