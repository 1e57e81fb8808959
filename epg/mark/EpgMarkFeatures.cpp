// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkFeatures.h"

#include "FFTs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A frame counts as quiet (np, a flat stretch) when its spread stays within this many
// times the amplifier's noise.
constexpr double kQuietFactor = 2.5;
// The quiet stretches taken for np have a typical spread within this many times the noise.
constexpr double kOpenNoiseFactor = 1.5;
// Quiet stretches shorter than this many frames say nothing about the open-circuit level: a pd's
// plateau or a pause in a wave can be as quiet for a few seconds.
constexpr int kMinQuietRun = 8;
// The frames after a quiet stretch that show where the probe went (the first is the transition).
constexpr int kProbeLevelFrames = 6;
// A frame more than half lost is described by nothing.
constexpr float kGapFrame = 0.5f;
// Quietness is judged on the signal smoothed over this time: it keeps the rhythms of the
// waveforms (up to F's 19 Hz, halved) and takes away most of the amplifier's white noise and
// the mains hum folded to 0 or 40 Hz, which an np stretch may carry.
constexpr double kCalmSeconds = 0.05;
// Frames of the quietest stretch that gives the amplifier's noise.
constexpr size_t kNoiseFrames = 20;
// Steepness is measured as the change over this time: a pd's fall takes well under a second.
constexpr double kEdgeSeconds = 0.2;
// How far the edge features look for a fall or a rise (a pd lasts 4 to 10 s), in frames.
constexpr int kEdgeReach = 12;
// The neighbourhood whose levels place a frame among its surroundings, in frames each side.
constexpr int kWideReach = 60;

// Band edges of the rhythm features, in Hz: slow pathway waves, E1's 2 to 4 Hz, E2's 4 to 7,
// G's 4 to 9, F's 11 to 19, and what lies above.
constexpr std::array<double, 13> kBandEdges = {0.25, 1, 2, 3, 4, 5.5, 7, 9, 11, 14, 19, 25, 50};
constexpr int kBands = kEpgMarkBands;
static_assert(int(kBandEdges.size()) == kBands + 1);
// The rhythm's peak is looked for in this range.
constexpr double kPeakLow = 1, kPeakHigh = 25;

const char* const kFixedNames[] = {
    "level", "level-extra", "low", "high", "spread", "noise", "roughness", "fall", "rise", "skew",
};
const char* const kBandNames[kBands] = {"band0.25-1", "band1-2",   "band2-3",   "band3-4",
                                        "band4-5.5",  "band5.5-7", "band7-9",   "band9-11",
                                        "band11-14",  "band14-19", "band19-25", "band25-50"};
const char* const kShareNames[kBands] = {"share0.25-1", "share1-2",   "share2-3",   "share3-4",
                                         "share4-5.5",  "share5.5-7", "share7-9",   "share9-11",
                                         "share11-14",  "share14-19", "share19-25", "share25-50"};
const char* const kLaterNames[] = {
    "peak-hz",        "peak-sharpness", "entropy",       "level-back1",  "level-ahead1",
    "level-back3",    "level-ahead3",   "level-back8",   "level-ahead8", "min9",
    "max9",           "min25",          "max25",         "spread9",      "fall-before",
    "fall-before-at", "rise-after",     "rise-after-at", "rise-before",  "fall-after",
    "wide-p10",       "wide-p50",       "wide-p90",      "wide-quiet",   "noise-step",
    "skew9",
};
static_assert(std::size(kFixedNames) == mfBand0);
static_assert(std::size(kLaterNames) == mfCount - mfPeakHz);

double Percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    const size_t at = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(at), v.end());
    return v[at];
}

double WeightedMedian(std::vector<std::pair<double, double>> valueWeight) {
    if (valueWeight.empty()) return 0;
    std::sort(valueWeight.begin(), valueWeight.end());
    double total = 0;
    for (const auto& [v, w] : valueWeight)
        total += w;
    double sum = 0;
    for (const auto& [v, w] : valueWeight) {
        sum += w;
        if (sum >= total / 2) return v;
    }
    return valueWeight.back().first;
}

// Values known at some frames, interpolated in between and held beyond the first and the last.
std::vector<float> Interpolated(const std::vector<std::pair<double, double>>& atFrame,
                                int64_t frames, double fallback) {
    std::vector<float> out(static_cast<size_t>(frames), float(fallback));
    if (atFrame.empty()) return out;
    size_t j = 0;
    for (int64_t k = 0; k < frames; ++k) {
        while (j + 1 < atFrame.size() && atFrame[j + 1].first <= double(k))
            ++j;
        const auto& [k0, v0] = atFrame[j];
        if (double(k) <= k0 || j + 1 == atFrame.size()) {
            out[size_t(k)] = float(v0);
        } else {
            const auto& [k1, v1] = atFrame[j + 1];
            out[size_t(k)] = float(v0 + (v1 - v0) * (double(k) - k0) / (k1 - k0));
        }
    }
    return out;
}

// The amplifier's noise: the spread of the quietest frames that are many enough to be a stretch
// of np (or a flat one), not a chance lull. A recording may hold only minutes of np among hours
// of E2, whose small waves are quiet too, so no fixed share of the frames will do: the lowest
// tight cluster of spreads (within a factor of two) with kNoiseFrames frames is taken.
double NoiseFloor(const TEpgMarkFrameStats& stats, const std::vector<float>& gap) {
    std::vector<double> logs;
    for (size_t k = 0; k < stats.resid.size(); ++k)
        if (stats.spread[k] > 0 && gap[k] <= kGapFrame) logs.push_back(std::log10(stats.spread[k]));
    if (logs.empty()) return 1e-6;
    std::sort(logs.begin(), logs.end());
    const double width = std::log10(2.0);
    for (size_t i = 0, j = 0; i < logs.size(); ++i) {
        while (j < logs.size() && logs[j] <= logs[i] + width)
            ++j;
        if (j - i >= kNoiseFrames) return std::pow(10.0, logs[i + (j - i) / 2]);
    }
    return std::pow(10.0, logs[logs.size() / 2]);
}

} // namespace

TEpgMarkFraming::TEpgMarkFraming(double sampleRate) : rate(sampleRate) {
    frame = std::max(1, int(std::lround(sampleRate * kEpgMarkFrameSeconds)));
    fftLength = 16;
    while (fftLength < 2.56 * sampleRate)
        fftLength *= 2;
}

TEpgMarkCleanSignal CleanEpgMarkSignal(const std::vector<float>& samples,
                                       const TEpgMarkFraming& framing) {
    TEpgMarkCleanSignal s;
    s.x.resize(samples.size());
    s.gap.assign(size_t(framing.Frames(int64_t(samples.size()))), 0.0f);
    // The first good value stands for the lost ones before it.
    float last = 0;
    for (float v : samples)
        if (!std::isnan(v)) {
            last = v;
            break;
        }
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::isnan(samples[i])) {
            s.gap[i / size_t(framing.frame)] += 1.0f;
            s.x[i] = last;
        } else {
            s.x[i] = last = samples[i];
        }
    }
    for (size_t k = 0; k < s.gap.size(); ++k) {
        const size_t a = k * size_t(framing.frame);
        const size_t b = std::min(samples.size(), a + size_t(framing.frame));
        s.gap[k] /= float(b - a);
    }
    return s;
}

TEpgMarkFrameStats EpgMarkFrameStats(const std::vector<float>& x, const TEpgMarkFraming& framing) {
    const int64_t frames = framing.Frames(int64_t(x.size()));
    TEpgMarkFrameStats st;
    st.mean.resize(size_t(frames));
    st.spread.resize(size_t(frames));
    st.resid.resize(size_t(frames));
    // Running sums (about the first value) for the smoothed signal.
    std::vector<double> sum(x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        sum[i + 1] = sum[i] + (double(x[i]) - x[0]);
    const int half = std::max(0, int(std::lround(kCalmSeconds * framing.rate / 2)));
    for (int64_t k = 0; k < frames; ++k) {
        const size_t a = size_t(k) * size_t(framing.frame);
        const size_t b = std::min(x.size(), a + size_t(framing.frame));
        const double m = double(b - a);
        // Sums about the frame's first value, so that a large offset costs no precision.
        const double x0 = x[0];
        double sx = 0, sxx = 0, sjx = 0;
        for (size_t i = a; i < b; ++i) {
            const double v = x[i] - x0, j = double(i - a);
            sx += v;
            sxx += v * v;
            sjx += j * v;
        }
        const double mean = sx / m;
        const double jm = (m - 1) / 2;
        const double sjj = m * (m * m - 1) / 12; // sum of (j - jm)^2
        const double cxx = std::max(0.0, sxx - sx * mean);
        const double cjx = sjx - jm * sx;
        const double res = sjj > 0 ? std::max(0.0, cxx - cjx * cjx / sjj) : cxx;
        st.mean[size_t(k)] = float(x0 + mean);
        st.resid[size_t(k)] = float(std::sqrt(res / m));
        // The spread of the signal smoothed over kCalmSeconds, about the same mean.
        double sc = 0;
        for (size_t i = a; i < b; ++i) {
            const size_t lo = i >= size_t(half) ? i - size_t(half) : 0;
            const size_t hi = std::min(x.size(), i + size_t(half) + 1);
            const double v = (sum[hi] - sum[lo]) / double(hi - lo) - mean;
            sc += v * v;
        }
        st.spread[size_t(k)] = float(std::sqrt(sc / m));
    }
    return st;
}

TEpgMarkLevels EstimateEpgMarkLevels(const TEpgMarkFrameStats& stats,
                                     const std::vector<float>& gap) {
    TEpgMarkLevels lv;
    const int64_t frames = int64_t(stats.mean.size());
    if (frames == 0) return lv;
    lv.noise = NoiseFloor(stats, gap);
    const double quiet = kQuietFactor * lv.noise;

    // Quiet runs; one frame that is not quiet (a spike) does not end a run.
    struct Run {
        int64_t a, b; // frames [a, b)
        double level;
    };
    std::vector<Run> runs;
    // Quiet: no more than noise, and not a lost or saturated stretch (held values have none).
    auto isQuiet = [&](int64_t k) {
        return stats.spread[size_t(k)] <= quiet && stats.spread[size_t(k)] > 0 &&
               gap[size_t(k)] <= kGapFrame;
    };
    for (int64_t k = 0; k < frames;) {
        if (!isQuiet(k)) {
            ++k;
            continue;
        }
        int64_t b = k + 1;
        while (b < frames && (isQuiet(b) || (b + 1 < frames && isQuiet(b + 1))))
            ++b;
        if (b - k >= kMinQuietRun) {
            std::vector<float> levels, spreads;
            for (int64_t j = k; j < b; ++j)
                if (isQuiet(j)) {
                    levels.push_back(stats.mean[size_t(j)]);
                    spreads.push_back(stats.spread[size_t(j)]);
                }
            // A stretch of small regular waves (E2 of a weak insect) can be as quiet as np with
            // hum; np itself sits at the noise.
            if (Percentile(spreads, 0.5) <= kOpenNoiseFactor * lv.noise)
                runs.push_back({k, b, Percentile(levels, 0.5)});
        }
        k = b;
    }

    // Where each probe went: the level a few frames after a quiet run ends.
    std::vector<std::pair<double, double>> starts; // frame, level after
    std::vector<std::pair<double, double>> diffs;  // difference, weight
    std::vector<std::pair<double, double>> openW;
    for (const Run& r : runs) {
        openW.push_back({r.level, double(r.b - r.a)});
        if (r.b + 2 >= frames) continue;
        std::vector<float> after;
        for (int64_t j = r.b + 1; j < std::min(frames, r.b + 1 + kProbeLevelFrames); ++j) {
            if (isQuiet(j)) break;
            after.push_back(stats.mean[size_t(j)]);
        }
        if (after.empty()) continue;
        const double level = Percentile(after, 0.5);
        if (std::abs(level - r.level) < 4 * quiet) continue;
        starts.push_back({double(r.b), level});
        // Long quiet runs are np; a short one may be a lull in the pathway's slow waves.
        diffs.push_back({level - r.level, double(r.b - r.a)});
    }
    const double open = WeightedMedian(openW);
    if (!diffs.empty()) {
        const double d = WeightedMedian(diffs);
        lv.sign = d >= 0 ? 1 : -1;
        std::vector<float> same;
        for (const auto& [v, w] : diffs)
            if (v * lv.sign > 0) same.push_back(float(std::abs(v)));
        lv.step = std::max(Percentile(same, 0.5), 10 * lv.noise);
        lv.found = true;
    } else {
        // No probe start: the recording is taken as starting at its lowest level.
        std::vector<float> m(stats.mean);
        const double lo = Percentile(m, 0.05), hi = Percentile(m, 0.95);
        lv.step = std::max(hi - lo, 10 * lv.noise);
    }

    // The open-circuit level where quiet runs were seen (runs far off it are no np: a loose
    // wire, a saturated stretch), and the extracellular level where probes started.
    std::vector<std::pair<double, double>> openAt, extraAt;
    for (const Run& r : runs)
        if (std::abs(r.level - open) <= 0.3 * lv.step)
            openAt.push_back({0.5 * double(r.a + r.b - 1), r.level});
    for (const auto& [k, level] : starts) {
        const double d = (level - open) * lv.sign;
        if (d >= 0.4 * lv.step && d <= 2.5 * lv.step) extraAt.push_back({k, level});
    }
    const double fallbackOpen =
        runs.empty() ? Percentile(stats.mean, lv.sign > 0 ? 0.05 : 0.95) : open;
    lv.open = Interpolated(openAt, frames, fallbackOpen);
    lv.extra = Interpolated(extraAt, frames, fallbackOpen + lv.sign * lv.step);
    return lv;
}

int EpgMarkFeatureCount() {
    return mfCount;
}

const char* EpgMarkFeatureName(int i) {
    if (i < 0 || i >= mfCount) return "";
    if (i < mfBand0) return kFixedNames[i];
    if (i < mfShare0) return kBandNames[i - mfBand0];
    if (i < mfPeakHz) return kShareNames[i - mfShare0];
    return kLaterNames[i - mfPeakHz];
}

std::vector<float> EpgMarkFeatures(const TEpgMarkCleanSignal& signal,
                                   const TEpgMarkFrameStats& stats, const TEpgMarkLevels& levels,
                                   const TEpgMarkFraming& framing) {
    const std::vector<float>& x = signal.x;
    const int64_t n = int64_t(x.size());
    const int64_t frames = framing.Frames(n);
    const int F = framing.frame;
    const int N = framing.fftLength;
    std::vector<float> out(static_cast<size_t>(frames) * mfCount, kNaN);
    if (frames == 0) return out;
    auto at = [&](int64_t k, int f) -> float& { return out[size_t(k) * mfCount + size_t(f)]; };
    const double sign = levels.sign, unit = 1.0 / levels.step;
    const double quiet = kQuietFactor * levels.noise;
    auto u = [&](double v, int64_t k) { return sign * (v - levels.open[size_t(k)]) * unit; };

    // The frame's own level, amplitude and steepness.
    const int edge = std::max(1, int(std::lround(kEdgeSeconds * framing.rate)));
    const size_t count = static_cast<size_t>(frames);
    std::vector<float> z(count), fall(count), rise(count), skew(count);
    for (int64_t k = 0; k < frames; ++k) {
        const int64_t a = k * F, b = std::min(n, a + F);
        float lo = x[size_t(a)], hi = lo;
        double rough = 0, maxFall = 0, maxRise = 0;
        for (int64_t i = a; i < b; ++i) {
            lo = std::min(lo, x[size_t(i)]);
            hi = std::max(hi, x[size_t(i)]);
            if (i + 1 < n) rough += std::abs(double(x[size_t(i + 1)]) - x[size_t(i)]);
            const int64_t j = std::min(n - 1, i + edge);
            const double d = sign * (double(x[size_t(j)]) - x[size_t(i)]);
            maxRise = std::max(maxRise, d);
            maxFall = std::max(maxFall, -d);
        }
        z[size_t(k)] = float(u(stats.mean[size_t(k)], k));
        fall[size_t(k)] = float(maxFall * unit);
        rise[size_t(k)] = float(maxRise * unit);
        // Skewness over two frames about this one, of the signal less its straight line, with
        // the polarity's sign: the direction the peaks point in.
        const int64_t sa = std::max<int64_t>(0, a - F / 2), sb = std::min(n, a + F + F / 2);
        const double m = double(sb - sa);
        double sx = 0, sjx = 0;
        for (int64_t i = sa; i < sb; ++i) {
            sx += x[size_t(i)];
            sjx += double(i - sa) * x[size_t(i)];
        }
        const double jm = (m - 1) / 2, sjj = m * (m * m - 1) / 12;
        const double mean = sx / m, slope = sjj > 0 ? (sjx - jm * sx) / sjj : 0;
        double m2 = 0, m3 = 0;
        for (int64_t i = sa; i < sb; ++i) {
            const double r = sign * (x[size_t(i)] - mean - slope * (double(i - sa) - jm));
            m2 += r * r;
            m3 += r * r * r;
        }
        m2 /= m;
        m3 /= m;
        skew[size_t(k)] =
            m2 > 1e-12 * levels.step * levels.step ? float(m3 / std::pow(m2, 1.5)) : 0.0f;
        const double ze = sign * (levels.extra[size_t(k)] - levels.open[size_t(k)]) * unit;
        at(k, mfLevel) = z[size_t(k)];
        at(k, mfLevelExtra) = float(z[size_t(k)] - ze);
        at(k, mfLow) = float(u(sign > 0 ? lo : hi, k) - z[size_t(k)]);
        at(k, mfHigh) = float(u(sign > 0 ? hi : lo, k) - z[size_t(k)]);
        at(k, mfSpread) = float(stats.resid[size_t(k)] * unit);
        at(k, mfNoise) = float(
            std::log10(std::max(stats.spread[size_t(k)], 1e-12f) / std::max(levels.noise, 1e-12)));
        at(k, mfRoughness) = float(rough / double(b - a) * unit);
        at(k, mfFall) = fall[size_t(k)];
        at(k, mfRise) = rise[size_t(k)];
        at(k, mfSkew) = skew[size_t(k)];
        at(k, mfNoiseStep) = float(std::log10(std::max(levels.noise, 1e-12) * unit));
    }

    // Rhythm: the spectrum of fftLength samples about each frame, two frames per transform (one
    // as the real part, the next as the imaginary part).
    std::vector<double> window(static_cast<size_t>(N));
    double windowPower = 0;
    for (int i = 0; i < N; ++i) {
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / N);
        windowPower += window[size_t(i)] * window[size_t(i)];
    }
    const double df = framing.rate / N;
    std::array<int, kBands + 1> bandBin{};
    for (int b = 0; b <= kBands; ++b)
        bandBin[size_t(b)] = std::clamp(int(std::lround(kBandEdges[size_t(b)] / df)), 1, N / 2 + 1);
    const int peakLo = std::max(1, int(std::ceil(kPeakLow / df)));
    const int peakHi = std::min(N / 2, int(std::floor(kPeakHigh / df)));
    std::vector<analyser::TComplex> work(static_cast<size_t>(N));
    std::vector<double> seg(static_cast<size_t>(N)), power(static_cast<size_t>(N / 2 + 1));
    auto prepare = [&](int64_t k) {
        // fftLength samples centred on the frame, inside the recording (zeros beyond a short one).
        int64_t s = k * F + F / 2 - N / 2;
        s = std::clamp<int64_t>(s, 0, std::max<int64_t>(0, n - N));
        const int m = int(std::min<int64_t>(N, n - s));
        double sx = 0, sjx = 0;
        for (int i = 0; i < m; ++i) {
            sx += x[size_t(s + i)];
            sjx += double(i) * x[size_t(s + i)];
        }
        const double jm = (m - 1) / 2.0, sjj = double(m) * (double(m) * m - 1) / 12;
        const double mean = sx / m, slope = sjj > 0 ? (sjx - jm * sx) / sjj : 0;
        for (int i = 0; i < N; ++i)
            seg[size_t(i)] =
                i < m ? (x[size_t(s + i)] - mean - slope * (i - jm)) * window[size_t(i)] : 0.0;
    };
    auto describe = [&](int64_t k) {
        // power[] holds the one-sided power of frame k, in units of the step squared.
        double total = 0;
        std::array<double, kBands> band{};
        for (int b = 0; b < kBands; ++b) {
            for (int j = bandBin[size_t(b)]; j < bandBin[size_t(b) + 1] && j <= N / 2; ++j)
                band[size_t(b)] += power[size_t(j)];
            total += band[size_t(b)];
        }
        const double floor = 1e-12;
        for (int b = 0; b < kBands; ++b) {
            at(k, mfBand0 + b) = float(std::log10(band[size_t(b)] + floor));
            at(k, mfShare0 + b) = float(total > 0 ? band[size_t(b)] / total : 0);
        }
        int peak = peakLo;
        double sum = 0;
        for (int j = peakLo; j <= peakHi; ++j) {
            sum += power[size_t(j)];
            if (power[size_t(j)] > power[size_t(peak)]) peak = j;
        }
        const int bins = peakHi - peakLo + 1;
        double entropy = 0;
        for (int j = peakLo; j <= peakHi && sum > 0; ++j) {
            const double p = power[size_t(j)] / sum;
            if (p > 0) entropy -= p * std::log(p);
        }
        at(k, mfPeakHz) = float(peak * df);
        at(k, mfPeakSharpness) =
            float(std::log10((power[size_t(peak)] + floor) / (sum / bins + floor)));
        at(k, mfEntropy) = float(bins > 1 ? entropy / std::log(double(bins)) : 0);
    };
    const double scale = sign * unit; // the polarity does not change a power, the unit does
    const double norm = scale * scale / windowPower;
    for (int64_t k = 0; k < frames; k += 2) {
        const bool pair = k + 1 < frames;
        prepare(k);
        for (int i = 0; i < N; ++i)
            work[size_t(i)] = {float(seg[size_t(i)]), 0.0f};
        if (pair) {
            prepare(k + 1);
            for (int i = 0; i < N; ++i)
                work[size_t(i)].im = float(seg[size_t(i)]);
        }
        analyser::ForwardFFT(work.data(), work.data(), N);
        for (int half = 0; half < (pair ? 2 : 1); ++half) {
            for (int j = 0; j <= N / 2; ++j) {
                const analyser::TComplex a = work[size_t(j)];
                const analyser::TComplex b = work[size_t((N - j) % N)];
                // Frame k: (Z[j] + conj Z[N-j]) / 2; frame k + 1: (Z[j] - conj Z[N-j]) / 2i.
                const double re = half == 0 ? 0.5 * (a.re + b.re) : 0.5 * (a.im + b.im);
                const double im = half == 0 ? 0.5 * (a.im - b.im) : -0.5 * (a.re - b.re);
                power[size_t(j)] = (re * re + im * im) * norm * (j == 0 || j == N / 2 ? 1 : 2);
            }
            describe(k + half);
        }
    }

    // The neighbourhood.
    auto zAt = [&](int64_t k) { return z[size_t(std::clamp<int64_t>(k, 0, frames - 1))]; };
    std::vector<float> wide;
    for (int64_t k = 0; k < frames; ++k) {
        const float zk = z[size_t(k)];
        at(k, mfLevelBack1) = zAt(k - 1) - zk;
        at(k, mfLevelAhead1) = zAt(k + 1) - zk;
        at(k, mfLevelBack3) = zAt(k - 3) - zk;
        at(k, mfLevelAhead3) = zAt(k + 3) - zk;
        at(k, mfLevelBack8) = zAt(k - 8) - zk;
        at(k, mfLevelAhead8) = zAt(k + 8) - zk;
        float mn9 = zk, mx9 = zk, mn25 = zk, mx25 = zk;
        double spread9 = 0, skew9 = 0;
        int count9 = 0;
        for (int64_t j = std::max<int64_t>(0, k - 12); j <= std::min(frames - 1, k + 12); ++j) {
            const float v = z[size_t(j)];
            mn25 = std::min(mn25, v);
            mx25 = std::max(mx25, v);
            if (std::abs(j - k) <= 4) {
                mn9 = std::min(mn9, v);
                mx9 = std::max(mx9, v);
                spread9 += stats.resid[size_t(j)] * unit;
                skew9 += skew[size_t(j)];
                ++count9;
            }
        }
        at(k, mfMin9) = mn9 - zk;
        at(k, mfMax9) = mx9 - zk;
        at(k, mfMin25) = mn25 - zk;
        at(k, mfMax25) = mx25 - zk;
        at(k, mfSpread9) = float(spread9 / count9);
        at(k, mfSkew9) = float(skew9 / count9);
        // The steepest edges around: a pd is a fall, a plateau and a rise within kEdgeReach.
        float fb = 0, ra = 0, rb = 0, fa = 0;
        int fbAt = kEdgeReach + 1, raAt = kEdgeReach + 1;
        for (int d = 0; d <= kEdgeReach; ++d) {
            if (k - d >= 0) {
                if (fall[size_t(k - d)] > fb) {
                    fb = fall[size_t(k - d)];
                    fbAt = d;
                }
                rb = std::max(rb, rise[size_t(k - d)]);
            }
            if (k + d < frames) {
                if (rise[size_t(k + d)] > ra) {
                    ra = rise[size_t(k + d)];
                    raAt = d;
                }
                fa = std::max(fa, fall[size_t(k + d)]);
            }
        }
        at(k, mfFallBefore) = fb;
        at(k, mfFallBeforeAt) = float(fbAt);
        at(k, mfRiseAfter) = ra;
        at(k, mfRiseAfterAt) = float(raAt);
        at(k, mfRiseBefore) = rb;
        at(k, mfFallAfter) = fa;
    }
    // Where the frame lies among the levels of the minutes around it, and how much of them is
    // quiet. The window slides one frame at a time; the quantiles are taken from a sorted copy
    // kept up to date.
    {
        std::vector<float> sorted;
        int quietCount = 0;
        auto isQuiet = [&](int64_t j) { return stats.spread[size_t(j)] <= quiet; };
        int64_t lo = 0, hi = -1; // the window's frames [lo, hi]
        for (int64_t k = 0; k < frames; ++k) {
            const int64_t wantLo = std::max<int64_t>(0, k - kWideReach);
            const int64_t wantHi = std::min(frames - 1, k + kWideReach);
            while (hi < wantHi) {
                ++hi;
                sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), z[size_t(hi)]),
                              z[size_t(hi)]);
                quietCount += isQuiet(hi);
            }
            while (lo < wantLo) {
                sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), z[size_t(lo)]));
                quietCount -= isQuiet(lo);
                ++lo;
            }
            const size_t m = sorted.size();
            at(k, mfWideP10) = sorted[size_t(0.1 * double(m - 1) + 0.5)];
            at(k, mfWideP50) = sorted[size_t(0.5 * double(m - 1) + 0.5)];
            at(k, mfWideP90) = sorted[size_t(0.9 * double(m - 1) + 0.5)];
            at(k, mfWideQuiet) = float(quietCount) / float(m);
        }
    }
    for (int64_t k = 0; k < frames; ++k)
        if (signal.gap[size_t(k)] > kGapFrame)
            std::fill_n(out.begin() + ptrdiff_t(size_t(k) * mfCount), mfCount, kNaN);
    return out;
}

TEpgMarkFrames DescribeEpgMarkFrames(const std::vector<float>& samples,
                                     const TEpgMarkFraming& framing) {
    TEpgMarkFrames f;
    f.count = framing.Frames(int64_t(samples.size()));
    f.signal = CleanEpgMarkSignal(samples, framing);
    f.stats = EpgMarkFrameStats(f.signal.x, framing);
    f.levels = EstimateEpgMarkLevels(f.stats, f.signal.gap);
    f.features = EpgMarkFeatures(f.signal, f.stats, f.levels, framing);
    return f;
}

namespace {

// Frames of C whose levels make one point of the pathway level.
constexpr int kPathwayBlock = 30;

enum TSecond : int {
    s2Pathway,
    s2Open,
    s2Spread,
    s2Fall,
    s2Rise,
    s2FallBefore,
    s2RiseAfter,
    s2RiseBefore,
    s2FallAfter,
    s2Min9,
    s2Max9,
    s2Min25,
    s2Max25,
    s2Band0,
    s2DropStep = s2Band0 + 10,
    s2Count
};
static_assert(s2Count == kEpgMarkSecondFeatures);

const char* const kSecondNames[] = {
    "pathway-drops",    "open-drops",        "spread-drops",     "fall-drops",
    "rise-drops",       "fall-before-drops", "rise-after-drops", "rise-before-drops",
    "fall-after-drops", "min9-drops",        "max9-drops",       "min25-drops",
    "max25-drops",      "band1-2-drops",     "band2-3-drops",    "band3-4-drops",
    "band4-5.5-drops",  "band5.5-7-drops",   "band7-9-drops",    "band9-11-drops",
    "band11-14-drops",  "band14-19-drops",   "band19-25-drops",  "drop-step",
};
static_assert(std::size(kSecondNames) == s2Count);

} // namespace

TEpgMarkWaveLevels EpgMarkWaveLevels(const std::vector<int>& levelClass,
                                     const TEpgMarkFrames& frames) {
    TEpgMarkWaveLevels w;
    const int64_t count = frames.count;
    const std::vector<float>& mean = frames.stats.mean;
    // A frame well inside its stretch: its neighbours have its class too.
    auto settled = [&](int64_t k, int cls) {
        return levelClass[size_t(k)] == cls && k > 0 && k + 1 < count &&
               levelClass[size_t(k - 1)] == cls && levelClass[size_t(k + 1)] == cls &&
               frames.signal.gap[size_t(k)] <= kGapFrame;
    };
    // The pathway level: the median of every kPathwayBlock frames of C, at their middle.
    std::vector<std::pair<double, double>> anchors;
    std::vector<float> block;
    double at = 0;
    for (int64_t k = 0; k < count; ++k) {
        if (!settled(k, elcPathway)) continue;
        block.push_back(mean[size_t(k)]);
        at += double(k);
        if (int(block.size()) == kPathwayBlock) {
            anchors.push_back({at / double(block.size()), Percentile(block, 0.5)});
            block.clear();
            at = 0;
        }
    }
    if (!block.empty()) anchors.push_back({at / double(block.size()), Percentile(block, 0.5)});
    if (anchors.empty()) {
        w.pathway = frames.levels.extra;
    } else {
        w.pathway = Interpolated(anchors, count, anchors.front().second);
    }
    // The drop: the median distance of the frames inside a cell below the pathway.
    std::vector<float> drops;
    for (int64_t k = 0; k < count; ++k)
        if (settled(k, elcInside))
            drops.push_back(float(frames.levels.sign * (w.pathway[size_t(k)] - mean[size_t(k)])));
    const double least = 0.05 * frames.levels.step;
    if (drops.size() >= 3) {
        w.drop = std::max(least, Percentile(drops, 0.5));
        w.found = true;
    } else {
        w.drop = frames.levels.step;
    }
    return w;
}

int EpgMarkSecondRowLength() {
    return int(mfCount) + int(s2Count);
}

const char* EpgMarkSecondFeatureName(int i) {
    if (i < mfCount) return EpgMarkFeatureName(i);
    i -= mfCount;
    return i >= 0 && i < s2Count ? kSecondNames[i] : "";
}

std::vector<float> EpgMarkSecondRows(const TEpgMarkFrames& frames,
                                     const TEpgMarkWaveLevels& levels) {
    const int64_t count = frames.count;
    const int length = EpgMarkSecondRowLength();
    std::vector<float> rows(size_t(count) * size_t(length), kNaN);
    const double sign = frames.levels.sign, step = frames.levels.step, drop = levels.drop;
    // Features in steps become features in drops.
    const double perDrop = step / drop;
    const double powerPerDrop = 2 * std::log10(perDrop);
    for (int64_t k = 0; k < count; ++k) {
        const float* first = frames.features.data() + size_t(k) * mfCount;
        float* row = rows.data() + size_t(k) * size_t(length);
        std::copy(first, first + mfCount, row);
        if (std::isnan(first[mfLevel])) continue;
        // What the first look measured in steps the second measures in drops; the steps are
        // left out (missing), so that nothing is learned from how the two units compare in the
        // insects learned from.
        for (int f :
             {mfLevel,      mfLevelExtra,  mfLow,        mfHigh,        mfSpread,     mfRoughness,
              mfFall,       mfRise,        mfLevelBack1, mfLevelAhead1, mfLevelBack3, mfLevelAhead3,
              mfLevelBack8, mfLevelAhead8, mfMin9,       mfMax9,        mfMin25,      mfMax25,
              mfSpread9,    mfFallBefore,  mfRiseAfter,  mfRiseBefore,  mfFallAfter,  mfWideP10,
              mfWideP50,    mfWideP90,     mfNoiseStep})
            row[f] = kNaN;
        for (int b = 0; b < kBands; ++b)
            row[mfBand0 + b] = kNaN;
        float* s = row + mfCount;
        const double m = frames.stats.mean[size_t(k)];
        s[s2Pathway] = float(sign * (m - levels.pathway[size_t(k)]) / drop);
        s[s2Open] = float(sign * (m - frames.levels.open[size_t(k)]) / drop);
        s[s2Spread] = float(frames.stats.resid[size_t(k)] / drop);
        const std::pair<int, int> scaled[] = {
            {s2Fall, mfFall},
            {s2Rise, mfRise},
            {s2FallBefore, mfFallBefore},
            {s2RiseAfter, mfRiseAfter},
            {s2RiseBefore, mfRiseBefore},
            {s2FallAfter, mfFallAfter},
            {s2Min9, mfMin9},
            {s2Max9, mfMax9},
            {s2Min25, mfMin25},
            {s2Max25, mfMax25},
        };
        for (const auto& [to, from] : scaled)
            s[to] = float(first[from] * perDrop);
        // The rhythms from 1 to 25 Hz, in drops squared.
        for (int b = 0; b < 10; ++b)
            s[s2Band0 + b] = float(first[mfBand0 + 1 + b] + powerPerDrop);
        s[s2DropStep] = float(std::log10(drop / step));
    }
    return rows;
}
