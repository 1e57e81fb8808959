// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drafted marks in the bands of waveforms (the timeline and the overview): drawn among the
// accepted marks, in their waveform's colour under white hatching with a dotted line along the
// middle, so that a draft stands apart from a checked mark at a glance and also in grey.

#include "AnalysisDocument.h"
#include "EpgTimeline.h"

#include <QRectF>
#include <utility>
#include <vector>

class QPainter;

namespace analyser {

// Stretches of the recording (from, to), seconds.
using TDraftedStretches = std::vector<std::pair<double, double>>;

// The band of the accepted marks with the drafts among them; drafted receives the stretches the
// drafts open. Without drafts (or when the two do not make marks together) the accepted marks'
// band alone, and no stretches.
TEpgBand MarksAndDraftsBand(const TAnalysisDocument& doc, TDraftedStretches& drafted);

// Hatches the drafted stretches of a band drawn in rect over the times t0 to t1.
void HatchDraftedStretches(QPainter& p, const QRectF& rect, const TDraftedStretches& drafted,
                           double t0, double t1);

} // namespace analyser
