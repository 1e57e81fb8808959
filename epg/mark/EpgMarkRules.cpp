// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkRules.h"

#include "EpgProfile.h"
#include "Waves.h"

#include <algorithm>
#include <cmath>

namespace {

// A frame lies at the open-circuit level when it is this close to it, in steps.
constexpr double kOpenReach = 0.35;
// ... and is quiet when its spread is within this many times the amplifier's noise.
constexpr double kQuietNoise = 3.0;
// A pd's fall and rise are at least this deep, in steps, and the frames between them stay this
// share of the fall below the levels around.
constexpr double kMinDrop = 0.2;
constexpr double kDipShare = 0.6;
// A pd lasts at most this many frames between its fall and its rise.
constexpr int kMaxPdFrames = 14;
// How sure the rules are of what they see.
constexpr float kSure = 0.9f, kUnsure = 0.03f;

enum { rNp, rC, rPd };

} // namespace

const TEpgMarkWaves& EpgMarkRuleWaves() {
    static const TEpgMarkWaves waves = [] {
        const QStringList names = TWaves::DefaultWaveNames();
        auto code = [&](const char* label) { return int(names.indexOf(label)) + 1; };
        return TEpgMarkWaves{
            {"np", code("np"), erNP}, {"C", code("C"), erPath}, {"pd", code("pd"), erPd}};
    }();
    return waves;
}

TEpgMarkDraft DraftEpgMarksByRules(const TEpgMarkFrames& frames, const TEpgMarkFraming& framing,
                                   std::vector<float>* kept) {
    const int64_t count = frames.count;
    const int cols = EpgMarkFeatureCount();
    std::vector<float> p(static_cast<size_t>(count) * 3);
    for (int64_t k = 0; k < count; ++k) {
        const float* f = frames.features.data() + size_t(k) * size_t(cols);
        float* q = p.data() + size_t(k) * 3;
        if (std::isnan(f[mfLevel])) {
            q[rNp] = q[rC] = q[rPd] = 1.0f / 3;
            continue;
        }
        const bool open = std::abs(f[mfLevel]) < kOpenReach && f[mfNoise] < std::log10(kQuietNoise);
        const double drop = std::min(f[mfFallBefore], f[mfRiseAfter]);
        const bool dip = !open && drop >= kMinDrop && f[mfMax25] >= kDipShare * drop &&
                         f[mfFallBeforeAt] + f[mfRiseAfterAt] <= kMaxPdFrames;
        q[rNp] = open ? kSure : kUnsure;
        q[rPd] = dip ? kSure : kUnsure;
        q[rC] = 1.0f - q[rNp] - q[rPd];
        if (q[rC] < kUnsure) q[rC] = kUnsure;
    }
    TEpgMarkGrammar g;
    g.waves = 3;
    g.mayFollow.assign(9, 0);
    g.switchCost.assign(9, 4.0);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            g.mayFollow[size_t(a * 3 + b)] = EpgMarkMayFollow(EpgMarkRuleWaves()[size_t(a)].role,
                                                              EpgMarkRuleWaves()[size_t(b)].role);
    g.mayOpen = {1, 1, 1};
    // np and pd of at least two and three seconds.
    g.minFrames = {std::max(1, int(2 * framing.rate / framing.frame)), 1,
                   std::max(1, int(3 * framing.rate / framing.frame))};
    g.priorWeight = {0, 0, 0};
    const std::vector<int> waves = DecodeEpgMarkFrames(p, frames.signal.gap, g);
    TEpgMarkDraft draft = PlaceEpgMarks(waves, p, frames, EpgMarkRuleWaves(), framing);
    if (kept) *kept = std::move(p);
    return draft;
}
