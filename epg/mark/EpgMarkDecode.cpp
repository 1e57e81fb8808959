// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkDecode.h"

#include "EpgProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();
// The cost of any change of waveform, beyond how rare the change was in the marks learned from:
// a flicker of one frame must be worth it.
constexpr double kSwitchCost = 4.0;
// How much each frame's probability is divided by the waveform's share of the time (0: not at
// all, 1: wholly): a little, so that rare waveforms (pd) are not drowned by common ones.
constexpr double kPriorWeight = 0.3;
// A frame's probability is never taken as lower than this.
constexpr double kFloor = 1e-4;
// Minimum stretches are a share of the shortest stretch learned, and never more than this.
constexpr double kShortestShare = 0.6;
constexpr int kMaxMinFrames = 6;
// Edges are looked for within this many frames of the boundary.
constexpr double kEdgeReachFrames = 1.5;
// The two sides compared to find an edge, and how far the signal must have moved from the level
// before it for the edge to have set off, as a share of the whole change.
constexpr double kEdgeHalfSeconds = 0.3;
constexpr double kOnsetShare = 0.15;
// No mark is placed closer than this to its neighbours (the file keeps hundredths of seconds).
constexpr double kMinStretchSeconds = 0.2;

} // namespace

bool EpgMarkMayFollow(int fromRole, int toRole) {
    if (fromRole == toRole) return false;
    if (IsSubPhaseRole(fromRole) || IsSubPhaseRole(toRole)) return false;
    if (fromRole == erNP && !(toRole == erPath || toRole == erPd || toRole == erE1e)) return false;
    if (toRole == erIng && fromRole != erSal) return false;
    return true;
}

bool EpgMarkMayOpen(int role) {
    return role != erIng && !IsSubPhaseRole(role);
}

int EpgMarkLevelOf(int role) {
    switch (role) {
    case erNP:
        return 0;
    case erPath:
    case erE1e:
    case erDer:
    case erXyl:
        return 1;
    case erPd:
    case erSal:
    case erIng:
        return 2;
    default:
        return -1;
    }
}

TEpgMarkGrammar EpgMarkGrammarOf(const TEpgMarkModel& model, const TEpgMarkFraming& framing) {
    TEpgMarkGrammar g;
    const int n = model.Waves();
    g.waves = n;
    g.mayFollow.assign(size_t(n * n), 0);
    g.switchCost.assign(size_t(n * n), 0);
    g.mayOpen.assign(size_t(n), 0);
    g.minFrames.assign(size_t(n), 1);
    g.priorWeight.assign(size_t(n), 0);
    for (int a = 0; a < n; ++a) {
        g.mayOpen[size_t(a)] = EpgMarkMayOpen(model.waves[size_t(a)].role);
        // Changes the marks learned from never made are not drafted either, when the waveform
        // was seen to change at all.
        double total = 0;
        int seen = 0;
        for (int b = 0; b < n; ++b)
            if (EpgMarkMayFollow(model.waves[size_t(a)].role, model.waves[size_t(b)].role)) {
                total += model.Transitions(a, b);
                seen += model.Transitions(a, b) > 0;
            }
        for (int b = 0; b < n; ++b) {
            if (!EpgMarkMayFollow(model.waves[size_t(a)].role, model.waves[size_t(b)].role))
                continue;
            const double count = model.Transitions(a, b);
            if (seen > 0 && count <= 0) continue;
            g.mayFollow[size_t(a * n + b)] = 1;
            const double p = seen > 0 ? count / total : 1.0 / n;
            g.switchCost[size_t(a * n + b)] = kSwitchCost - std::log(p);
        }
        const double frames =
            model.shortest[size_t(a)] * kShortestShare * framing.rate / double(framing.frame);
        g.minFrames[size_t(a)] = std::clamp(int(frames), 1, kMaxMinFrames);
        g.priorWeight[size_t(a)] = kPriorWeight * std::log(std::max(model.prior[size_t(a)], 1e-6));
    }
    return g;
}

std::vector<int> DecodeEpgMarkFrames(const std::vector<float>& probabilities,
                                     const std::vector<float>& gap, const TEpgMarkGrammar& g) {
    const int n = g.waves;
    const int64_t frames = int64_t(gap.size());
    std::vector<int> result(static_cast<size_t>(frames), 0);
    if (frames == 0 || n == 0) return result;
    // States: for each waveform its frames 1 .. minFrames (the last one repeats).
    std::vector<int> first(static_cast<size_t>(n) + 1, 0);
    for (int c = 0; c < n; ++c)
        first[size_t(c) + 1] = first[size_t(c)] + g.minFrames[size_t(c)];
    const int states = first[size_t(n)];
    std::vector<int> waveOf(static_cast<size_t>(states));
    for (int c = 0; c < n; ++c)
        for (int s = first[size_t(c)]; s < first[size_t(c) + 1]; ++s)
            waveOf[size_t(s)] = c;
    std::vector<double> score(static_cast<size_t>(states), kNever);
    std::vector<double> next(static_cast<size_t>(states), kNever);
    std::vector<int16_t> back(static_cast<size_t>(frames) * size_t(states), -1);
    std::vector<double> logp(static_cast<size_t>(n));
    auto emission = [&](int64_t k) {
        const bool lost = gap[size_t(k)] > 0.5f;
        for (int c = 0; c < n; ++c)
            logp[size_t(c)] =
                lost ? 0.0
                     : std::log(std::max<double>(probabilities[size_t(k) * size_t(n) + size_t(c)],
                                                 kFloor)) -
                           g.priorWeight[size_t(c)];
    };
    emission(0);
    for (int c = 0; c < n; ++c)
        if (g.mayOpen[size_t(c)]) score[size_t(first[size_t(c) + 1] - 1)] = logp[size_t(c)];
    for (int64_t k = 1; k < frames; ++k) {
        emission(k);
        int16_t* bk = back.data() + size_t(k) * size_t(states);
        for (int c = 0; c < n; ++c) {
            const int a = first[size_t(c)], last = first[size_t(c) + 1] - 1;
            // Entering c from the last state of another waveform.
            double entry = kNever;
            int from = -1;
            for (int p = 0; p < n; ++p) {
                if (!g.mayFollow[size_t(p * n + c)]) continue;
                const int ps = first[size_t(p) + 1] - 1;
                const double v = score[size_t(ps)] - g.switchCost[size_t(p * n + c)];
                if (v > entry) {
                    entry = v;
                    from = ps;
                }
            }
            const double e = logp[size_t(c)];
            if (a == last) {
                // One state: it stays or it is entered.
                if (score[size_t(a)] >= entry) {
                    next[size_t(a)] = score[size_t(a)] + e;
                    bk[a] = int16_t(a);
                } else {
                    next[size_t(a)] = entry + e;
                    bk[a] = int16_t(from);
                }
                continue;
            }
            next[size_t(a)] = entry + e;
            bk[a] = int16_t(from);
            for (int s = a + 1; s < last; ++s) {
                next[size_t(s)] = score[size_t(s - 1)] + e;
                bk[s] = int16_t(s - 1);
            }
            if (score[size_t(last)] >= score[size_t(last - 1)]) {
                next[size_t(last)] = score[size_t(last)] + e;
                bk[last] = int16_t(last);
            } else {
                next[size_t(last)] = score[size_t(last - 1)] + e;
                bk[last] = int16_t(last - 1);
            }
        }
        score.swap(next);
    }
    // The recording's end may cut any stretch short.
    int s = int(std::max_element(score.begin(), score.end()) - score.begin());
    for (int64_t k = frames - 1; k >= 0; --k) {
        result[size_t(k)] = waveOf[size_t(s)];
        if (k > 0) s = back[size_t(k) * size_t(states) + size_t(s)];
        if (s < 0) s = 0; // cannot happen on a path that was reached
    }
    return result;
}

namespace {

// Sums of the signal for means over any stretch.
struct TPrefix {
    explicit TPrefix(const std::vector<float>& x) : sum(x.size() + 1, 0.0) {
        for (size_t i = 0; i < x.size(); ++i)
            sum[i + 1] = sum[i] + x[i];
    }
    double Mean(int64_t a, int64_t b) const {
        return b > a ? (sum[size_t(b)] - sum[size_t(a)]) / double(b - a) : 0.0;
    }
    std::vector<double> sum;
};

// The sample where the change between the two levels sets off, within [lo, hi], or -1 when
// there is no room to look. direction: +1 a rise, -1 a fall (in the polarity's sense), 0 either.
int64_t EdgeSample(const TPrefix& prefix, int64_t lo, int64_t hi, int64_t n, int h,
                   double direction, int sign) {
    lo = std::max<int64_t>(lo, h);
    hi = std::min<int64_t>(hi, n - h);
    if (hi <= lo) return -1;
    int64_t best = -1;
    double bestValue = 0;
    for (int64_t i = lo; i <= hi; ++i) {
        const double d = sign * (prefix.Mean(i, i + h) - prefix.Mean(i - h, i));
        const double v = direction == 0 ? std::abs(d) : direction * d;
        if (v > bestValue) {
            bestValue = v;
            best = i;
        }
    }
    if (best < 0) return -1;
    // Back from the steepest point to where the signal left the level before it.
    const double before = prefix.Mean(std::max<int64_t>(0, best - 2 * h), best - h);
    const double change = prefix.Mean(best, best + h) - before;
    const int smooth = std::max(1, h / 6);
    int64_t j = best;
    while (j - smooth > std::max<int64_t>(lo - h, 0)) {
        const double v = prefix.Mean(j - smooth, j) - before;
        if (v * change <= kOnsetShare * change * change) break;
        j -= smooth;
    }
    return j - smooth / 2;
}

} // namespace

TEpgMarkDraft PlaceEpgMarks(const std::vector<int>& frameWaves,
                            const std::vector<float>& probabilities, const TEpgMarkFrames& frames,
                            const TEpgMarkWaves& waves, const TEpgMarkFraming& framing) {
    TEpgMarkDraft draft;
    const std::vector<float>& x = frames.signal.x;
    const int64_t n = int64_t(x.size());
    draft.end = double(n) / framing.rate;
    const int64_t count = int64_t(frameWaves.size());
    if (count == 0) return draft;
    const int waveCount = int(waves.size());

    // Stretches of frames: wave, first frame, frame after the last.
    struct Run {
        int wave;
        int64_t a, b;
        int64_t start; // sample
    };
    std::vector<Run> runs;
    for (int64_t k = 0; k < count; ++k)
        if (runs.empty() || runs.back().wave != frameWaves[size_t(k)])
            runs.push_back({frameWaves[size_t(k)], k, k + 1, k * framing.frame});
        else
            runs.back().b = k + 1;

    const TPrefix prefix(x);
    const int h = std::max(2, int(std::lround(kEdgeHalfSeconds * framing.rate)));
    const int64_t minGap =
        std::max<int64_t>(1, int64_t(std::ceil(kMinStretchSeconds * framing.rate)));
    for (size_t r = 1; r < runs.size(); ++r) {
        const int la = EpgMarkLevelOf(waves[size_t(runs[r - 1].wave)].role);
        const int lb = EpgMarkLevelOf(waves[size_t(runs[r].wave)].role);
        if (la < 0 || lb < 0 || la == lb) continue;
        // Rises: out of the open circuit into the extracellular level, and from the
        // intracellular level back up; falls the other way. To and from the intracellular level
        // from the open circuit either may be.
        double direction = 0;
        if ((la == 0 && lb == 1) || (la == 2 && lb == 1)) direction = 1;
        if ((la == 1 && lb == 0) || (la == 1 && lb == 2)) direction = -1;
        const int64_t boundary = runs[r].start;
        const int64_t reach = int64_t(kEdgeReachFrames * framing.frame);
        // Never past the middle of either neighbour, never nearer its other end than minGap.
        const int64_t prevStart = runs[r - 1].start;
        const int64_t nextEnd = r + 1 < runs.size() ? runs[r + 1].b * framing.frame : n;
        const int64_t lo =
            std::max(boundary - reach, prevStart + std::max(minGap, (boundary - prevStart) / 2));
        const int64_t hi =
            std::min(boundary + reach, nextEnd - std::max(minGap, (nextEnd - boundary) / 2));
        const int64_t edge = EdgeSample(prefix, lo, hi, n, h, direction, frames.levels.sign);
        if (edge > prevStart + minGap && edge < nextEnd - minGap) runs[r].start = edge;
    }

    for (const Run& run : runs) {
        double confidence = 0;
        for (int64_t k = run.a; k < run.b; ++k)
            confidence += probabilities[size_t(k) * size_t(waveCount) + size_t(run.wave)];
        confidence /= double(run.b - run.a);
        const int64_t at = std::clamp<int64_t>(run.start, 0, n - 1);
        draft.marks.push_back(
            {run.wave, double(run.start) / framing.rate, x[size_t(at)], confidence});
    }
    // A last stretch too short to be kept apart from the end mark joins the one before it.
    while (draft.marks.size() > 1 && draft.end - draft.marks.back().start < kMinStretchSeconds)
        draft.marks.pop_back();
    return draft;
}
