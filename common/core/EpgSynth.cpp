// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgSynth.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The standard fixes mt19937_64's sequence but not what its distributions make of it, which may
// change with the library's version: every distribution here is our own, so a seed gives the
// same recording everywhere.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : engine_(seed) {}
    // [0, 1) with the 53 bits a double holds.
    double Uniform() { return double(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double a, double b) { return a + (b - a) * Uniform(); }
    bool Chance(double p) { return Uniform() < p; }
    double Sign() { return Chance(0.5) ? 1.0 : -1.0; }
    // Box and Muller's transform, both values of a pair used.
    double Normal() {
        if (spare_) {
            spare_ = false;
            return second_;
        }
        const double u = 1.0 - Uniform(); // (0, 1]: the logarithm stays finite
        const double r = std::sqrt(-2.0 * std::log(u));
        const double a = kTwoPi * Uniform();
        second_ = r * std::sin(a);
        spare_ = true;
        return r * std::cos(a);
    }
    // Near enough to normal for sample noise, at a fraction of the cost: the sum of four uniform
    // values (two from each draw), centred and scaled to unit variance. Its tails end at 3.5.
    double Noise() {
        const uint64_t a = engine_(), b = engine_();
        constexpr double k = 0x1.0p-32;
        const double sum =
            double(a >> 32) + double(a & 0xffffffffu) + double(b >> 32) + double(b & 0xffffffffu);
        return (sum * k - 2.0) * 1.7320508075688772;
    }
    double Exponential(double mean) { return -mean * std::log(1.0 - Uniform()); }
    double LogNormal(double median, double sigma) { return median * std::exp(sigma * Normal()); }

private:
    std::mt19937_64 engine_;
    bool spare_ = false;
    double second_ = 0;
};

// Seeds of independent streams from one seed (splitmix64, the usual seeder of such engines).
uint64_t NextSeed(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Clamp(double v, double lo, double hi) {
    return std::min(hi, std::max(lo, v));
}

// Sharp peaks once a cycle: ((1 + cos 2 pi phase) / 2)^k, 1 at the peak and near 0 most of the
// cycle, less its mean over a cycle so that a rhythm does not move its level.
class TPeaks {
public:
    explicit TPeaks(int k) : k_(k) {
        // The mean of cos^2k (x / 2) over a cycle: (2k choose k) / 4^k.
        double m = 1;
        for (int i = 1; i <= k; ++i)
            m *= double(k + i) / double(4 * i);
        mean_ = m;
    }
    double operator()(double phase) const {
        const double c = 0.5 + 0.5 * std::cos(kTwoPi * phase);
        double p = c;
        for (int i = 1; i < k_; ++i)
            p *= c;
        return p - mean_;
    }

private:
    int k_;
    double mean_;
};

// White noise filtered to a band around one frequency (a two-pole resonator), scaled to unit
// variance: the irregular waves of pathway and the small waves of a pd plateau.
class TResonator {
public:
    TResonator() = default;
    TResonator(double hz, double bandwidth, double rate) {
        const double r = std::exp(-M_PI * bandwidth / rate);
        a1_ = 2 * r * std::cos(kTwoPi * hz / rate);
        a2_ = -r * r;
        const double variance = (1 - a2_) / ((1 + a2_) * ((1 - a2_) * (1 - a2_) - a1_ * a1_));
        scale_ = 1 / std::sqrt(variance);
    }
    double Next(double e) {
        const double x = a1_ * x1_ + a2_ * x2_ + e;
        x2_ = x1_;
        x1_ = x;
        return x * scale_;
    }

private:
    double a1_ = 0, a2_ = 0, scale_ = 1, x1_ = 0, x2_ = 0;
};

// A slow random wander of unit variance (an Ornstein-Uhlenbeck process at the sample rate).
class TWander {
public:
    TWander() = default;
    TWander(double tau, double rate)
        : a_(std::exp(-1 / (tau * rate))), b_(std::sqrt(1 - a_ * a_)) {}
    double Next(double e) { return x_ = a_ * x_ + b_ * e; }

private:
    double a_ = 0, b_ = 1, x_ = 0;
};

// What the insect does and for how long, in seconds from the start.
struct TEpisode {
    int code = 0;
    double start = 0, end = 0;
};

// The habits that only the plan uses.
struct THabits {
    double firstNp = 60;   // s of np before the first probe
    double npMedian = 120; // s between probes
    double pathMedian = 400, e2Median = 1800, e2Piece = 1200, gMedian = 1200, fMedian = 480;
    double shortShare = 0.3;
    double e1eChance = 0.015; // of a pathway stretch ending in E1e instead of a pd
};

// The sequence of waveforms, planned a probe at a time: np, a probe, np, a probe, ...
class TPlanner {
public:
    TPlanner(uint64_t seed, const TEpgSynthInsect& insect, const THabits& habits, bool subPhases)
        : r_(seed), insect_(insect), habits_(habits), subPhases_(subPhases) {}

    TEpisode Next() {
        if (queue_.empty()) {
            if (probeNext_)
                Probe();
            else
                Np();
            probeNext_ = !probeNext_;
        }
        const TEpisode e = queue_.front();
        queue_.pop_front();
        return e;
    }

private:
    void Push(int code, double seconds) {
        queue_.push_back({code, t_, t_ + seconds});
        t_ += seconds;
    }

    void Np() {
        if (first_) {
            first_ = false;
            Push(ewNp, habits_.firstNp);
            return;
        }
        Push(ewNp, Clamp(r_.LogNormal(habits_.npMedian, 0.8), 10, 1800));
    }

    // A pd, its plateau in sub-phases when they are marked; its length.
    double Pd() {
        const double d = Clamp(insect_.pdSeconds + 0.8 * r_.Normal(), 4, 10);
        if (!subPhases_) {
            Push(ewPd, d);
            return d;
        }
        const double ii1 = d * r_.Uniform(0.30, 0.40);
        const double ii2 = d * r_.Uniform(0.25, 0.35);
        Push(ewPd, ii1);
        Push(ewII2, ii2);
        Push(ewII3, d - ii1 - ii2);
        return d;
    }

    // About `seconds` of pathway: C interrupted by pds (now and then by E1e), ending with C.
    void Pathway(double seconds) {
        double done = 0;
        for (;;) {
            const double c = 5 + r_.Exponential(std::max(1.0, insect_.pdInterval - 5));
            if (done + c >= seconds) {
                Push(ewC, std::max(3.0, seconds - done));
                return;
            }
            Push(ewC, c);
            done += c;
            if (r_.Chance(habits_.e1eChance)) {
                const double d = r_.Uniform(20, 120);
                Push(ewE1e, d);
                done += d;
            } else {
                done += Pd();
            }
        }
    }

    void Probe() {
        const double u = r_.Uniform();
        const double phloem = insect_.phloemShare, xylem = phloem + insect_.xylemShare,
                     derailed = xylem + insect_.derailedShare,
                     shortProbe = derailed + habits_.shortShare;
        if (u < phloem) {
            Pathway(Clamp(r_.LogNormal(480, 0.5), 60, 2400));
            Push(ewE1, Clamp(r_.LogNormal(90, 0.5), 20, 600));
            if (!r_.Chance(0.85)) {
                Pathway(Clamp(r_.LogNormal(180, 0.6), 20, 1200));
                return;
            }
            // E2, now and then interrupted by a short E1.
            double left = Clamp(r_.LogNormal(habits_.e2Median, 0.8), 120, 4 * 3600);
            for (;;) {
                const double piece = 60 + r_.Exponential(habits_.e2Piece);
                if (piece + 60 >= left) {
                    Push(ewE2, left);
                    break;
                }
                Push(ewE2, piece);
                Push(ewE1, r_.Uniform(10, 60));
                left -= piece;
            }
            if (r_.Chance(0.6)) Pathway(Clamp(r_.LogNormal(180, 0.6), 20, 1200));
        } else if (u < xylem) {
            Pathway(Clamp(r_.LogNormal(360, 0.5), 60, 2400));
            Push(ewG, Clamp(r_.LogNormal(habits_.gMedian, 0.6), 120, 5400));
            Pathway(Clamp(r_.LogNormal(120, 0.6), 20, 900));
        } else if (u < derailed) {
            Pathway(Clamp(r_.LogNormal(360, 0.5), 60, 2400));
            Push(ewF, Clamp(r_.LogNormal(habits_.fMedian, 0.6), 60, 3600));
            Pathway(Clamp(r_.LogNormal(120, 0.6), 20, 900));
        } else if (u < shortProbe) {
            Pathway(r_.Uniform(10, 90));
        } else {
            Pathway(Clamp(r_.LogNormal(habits_.pathMedian, 0.6), 60, 2400));
        }
    }

    TRandom r_;
    const TEpgSynthInsect& insect_;
    THabits habits_;
    bool subPhases_;
    std::deque<TEpisode> queue_;
    double t_ = 0;
    bool first_ = true, probeNext_ = false;
};

// How fast the level moves to the next waveform's (time constant, seconds): a pd falls and rises
// steeply, stylets leave the plant quickly, and the extracellular waveforms glide into each other.
double LevelTau(int from, int to) {
    if (to == ewPd) return 0.04;
    if (to == ewC && (from == ewPd || from == ewII2 || from == ewII3)) return 0.05;
    if (to == ewII2 || to == ewII3) return 0.3;
    if (to == ewNp) return 0.1;
    if (from == ewNp) return 0.15;
    if (to == ewE1 && from == ewC) return 0.1;
    if (to == ewE1 || to == ewE2) return 0.5;
    if (to == ewC && (from == ewE1 || from == ewE2)) return 0.2;
    return 0.8;
}

} // namespace

struct TEpgSynth::TState {
    TEpgSynthOptions options;
    TEpgSynthInsect insect;
    THabits habits;
    TRandom signal{0}, events{0};
    std::unique_ptr<TPlanner> planner;
    double dt = 0.01;
    int64_t position = 0;
    std::vector<TEpgSynthMark> marks;
    bool markValuePending = false;

    // The waveform being made.
    TEpisode episode;
    int64_t episodeStart = 0, episodeEnd = 0; // samples
    double level = 0, alpha = 1;
    double hz = 1, phase = 0, jitterShare = 0.03;
    int64_t rampSamples = 1;
    // Slow wanders, a new value every kSlowStep samples: how far the rhythm's frequency strays
    // and how much the waves swell.
    static constexpr int kSlowStep = 4;
    TWander jitter, swell;
    double jitterNow = 0, swellNow = 0;
    TResonator c1, c2, plateau;
    TPeaks sharp{6}, blunt{4};

    // Levels and their slow drift.
    double gLift = 0.08, e2Drop = 0.1;
    double driftPeriod[3] = {}, driftPhase[3] = {};
    double npWander = 0;
    double drift = 0, npDrift = 0, membraneDrift = 0;

    // What makes recordings hard: the next of each in seconds, and the one in progress.
    double spikesPerHour = 8, humsPerHour = 0.25, saturationsPerHour = 0.15, flatsPerHour = 0.2;
    double nextSpike = 0, nextHum = 0, nextSaturation = 0, nextFlat = 0;
    double spike = 0, spikeDecay = 0;
    double humUntil = -1, humAmplitude = 0, humHz = 50, humPhase = 0;
    double saturationUntil = -1, saturationOffset = 0;
    double flatUntil = -1;

    void DrawInsect(TRandom& r);
    void Advance();
    void UpdateDrift(double t);
    double Target(int code) const;
    double Wave(int code);
    double Artefacts(double t, double v);
};

void TEpgSynth::TState::DrawInsect(TRandom& r) {
    TEpgSynthInsect& i = insect;
    // Always drawn, so that the share does not change the rest of the insect.
    const double u = r.Uniform();
    i.reversed = u < options.reversedShare;
    const double p = i.reversed ? -1 : 1;
    i.gain = r.Uniform(0.7, 1.4);
    i.npLevel = p * r.Uniform(-1.5, 0.5);
    i.step = p * i.gain * r.Uniform(0.7, 1.85);
    // The membrane potential in proportion to the step, never so small that the intracellular
    // level hides in the drift of the extracellular one (E1 against E1e, pd against C).
    i.membrane =
        i.step * Clamp(r.Uniform(0.45, 1.4), 0.4 / std::abs(i.step), 2.6 / std::abs(i.step));
    i.range = 5;
    i.noise = r.Uniform(0.003, 0.015);
    i.drift = r.Uniform(0.04, 0.15);
    i.e1Hz = r.Uniform(2, 4);
    i.e2Hz = r.Uniform(4, 7);
    i.fHz = r.Uniform(11, 19);
    i.gHz = r.Uniform(4, 9);
    const double step = std::abs(i.step), membrane = std::abs(i.membrane);
    i.cAmplitude = r.Uniform(0.07, 0.12) * step;
    i.e1Amplitude = r.Uniform(0.15, 0.35) * membrane;
    i.e2Amplitude = r.Uniform(0.4, 0.7) * i.e1Amplitude;
    i.e1eAmplitude = r.Uniform(0.06, 0.12) * step;
    i.fAmplitude = r.Uniform(0.04, 0.1) * step;
    i.gAmplitude = r.Uniform(0.12, 0.22) * step;
    i.pdSeconds = r.Uniform(5.5, 7.5);
    i.pdInterval = r.Uniform(30, 100);
    i.phloemShare = r.Uniform(0.1, 0.25);
    i.xylemShare = r.Uniform(0.03, 0.1);
    i.derailedShare = r.Uniform(0.02, 0.07);

    habits.firstNp = r.Uniform(20, 300);
    habits.npMedian = r.Uniform(60, 240);
    habits.pathMedian = r.Uniform(240, 600);
    habits.e2Median = r.Uniform(900, 3600);
    habits.e2Piece = r.Uniform(600, 2400);
    habits.gMedian = r.Uniform(600, 1800);
    habits.fMedian = r.Uniform(300, 900);
    habits.shortShare = r.Uniform(0.2, 0.4);

    gLift = r.Uniform(0.04, 0.12);
    e2Drop = r.Uniform(0.05, 0.15);
    const double periods[3][2] = {
        {1.5 * 3600, 6 * 3600}, {0.3 * 3600, 3600}, {0.5 * 3600, 3 * 3600}};
    for (int k = 0; k < 3; ++k) {
        driftPeriod[k] = r.Uniform(periods[k][0], periods[k][1]);
        driftPhase[k] = r.Uniform(0, kTwoPi);
    }
    npWander = r.Uniform(0.005, 0.03) * step;
    spikesPerHour = r.Uniform(4, 15);
    humHz = (r.Chance(0.8) ? 50 : 60) + r.Uniform(-0.2, 0.2);
}

void TEpgSynth::TState::UpdateDrift(double t) {
    const double s0 = std::sin(kTwoPi * t / driftPeriod[0] + driftPhase[0]);
    const double s1 = std::sin(kTwoPi * t / driftPeriod[1] + driftPhase[1]);
    const double s2 = std::sin(kTwoPi * t / driftPeriod[2] + driftPhase[2]);
    drift = insect.drift * (0.65 * s0 + 0.35 * s1);
    npDrift = npWander * s2;
    membraneDrift = 0.05 * s1;
}

double TEpgSynth::TState::Target(int code) const {
    const double np = insect.npLevel + npDrift;
    const double extra = np + insect.step * (1 + drift);
    const double intra = extra - insect.membrane * (1 + membraneDrift);
    switch (code) {
    case ewNp:
        return np;
    case ewG:
        return extra + gLift * insect.step;
    case ewPd:
    case ewE1:
        return intra;
    case ewII2:
        return intra + 0.05 * insect.membrane;
    case ewII3:
        return intra + 0.03 * insect.membrane;
    case ewE2:
        return intra - e2Drop * insect.membrane;
    default: // C, E1e, F
        return extra;
    }
}

void TEpgSynth::TState::Advance() {
    const int from = episode.code;
    const TEpisode next = planner->Next();
    // Nothing new starts in a known recording's last second: the waveform in progress runs to
    // its end, and the end mark never crowds a mark.
    if (!marks.empty() && options.seconds > 0 && next.start >= options.seconds - 1) {
        episodeEnd = kNever;
        return;
    }
    episode = next;
    episodeStart = std::llround(next.start * options.rate);
    episodeEnd = std::llround(next.end * options.rate);
    marks.push_back({next.code, episodeStart, 0.0f});
    markValuePending = true;
    alpha = 1 - std::exp(-dt / LevelTau(from, next.code));

    jitterShare = 0.03;
    switch (next.code) {
    case ewE1:
    case ewE1e:
        hz = insect.e1Hz;
        break;
    case ewE2:
        hz = insect.e2Hz;
        break;
    case ewF:
        hz = insect.fHz;
        break;
    case ewG:
        hz = insect.gHz;
        jitterShare = 0.01; // very regular
        break;
    case ewII2:
        hz = 0.9;
        break;
    case ewII3:
        hz = 2.2;
        break;
    default:
        hz = 1;
    }
    hz *= signal.Uniform(0.94, 1.06);
    phase = signal.Uniform();
    // Waves grow in over a quarter of a second rather than jump in.
    rampSamples = std::max<int64_t>(1, std::llround(0.25 * options.rate));
}

double TEpgSynth::TState::Wave(int code) {
    const double p = insect.reversed ? -1 : 1;
    const double membrane = std::abs(insect.membrane);
    // Waves swell and ebb over tens of seconds: strongly in pathway, a little in the rhythms.
    switch (code) {
    case ewNp:
        return 0;
    case ewC:
        return insect.cAmplitude * Clamp(1 + 0.4 * swellNow, 0.3, 1.8) *
               (0.8 * c1.Next(signal.Noise()) + 0.6 * c2.Next(signal.Noise()));
    case ewPd:
        return 0.05 * membrane * plateau.Next(signal.Noise());
    default:
        break;
    }
    // The rhythms wander a little around their frequency, as a living insect's do.
    phase += hz * (1 + jitterShare * jitterNow) * dt;
    phase -= std::floor(phase);
    const double a = 1 + 0.12 * swellNow;
    switch (code) {
    case ewII2:
        return 0.08 * membrane * std::sin(kTwoPi * phase);
    case ewII3:
        return p * 0.15 * membrane * blunt(phase);
    case ewE1e:
        return a * p * insect.e1eAmplitude * sharp(phase);
    case ewE1:
        return a * p * insect.e1Amplitude * sharp(phase);
    case ewE2:
        return a * p * insect.e2Amplitude * (0.25 * std::sin(kTwoPi * phase) - blunt(phase));
    case ewF:
        return a * insect.fAmplitude *
               (std::sin(kTwoPi * phase) + 0.25 * std::sin(2 * kTwoPi * phase));
    case ewG:
        return a * insect.gAmplitude *
               (0.8 * std::sin(kTwoPi * phase) + 0.3 * std::sin(2 * kTwoPi * phase + 0.8));
    default:
        return 0;
    }
}

double TEpgSynth::TState::Artefacts(double t, double v) {
    const double perHour = 3600;
    // Spikes from movement or handling, twice as many while the insect walks (candidates at
    // twice the rate, half of them kept during probes).
    if (t >= nextSpike) {
        if (episode.code == ewNp || events.Chance(0.5)) {
            spike += events.Sign() * events.Uniform(0.2, 1.0) * std::abs(insect.step);
            spikeDecay = std::exp(-dt / events.Uniform(0.02, 0.15));
        }
        nextSpike = t + events.Exponential(perHour / (2 * spikesPerHour));
    }
    if (spike != 0) {
        v += spike;
        spike *= spikeDecay;
        // Long gone: decayed further it would reach the denormal numbers, which cost the
        // processor a hundred times more to multiply.
        if (std::abs(spike) < 1e-9) spike = 0;
    }
    // Mains hum while the cage is open.
    if (t >= nextHum) {
        humUntil = t + events.Uniform(60, 900);
        humAmplitude = events.Uniform(0.01, 0.05);
        humPhase = events.Uniform();
        nextHum = humUntil + events.Exponential(perHour / humsPerHour);
    }
    if (t < humUntil) {
        humPhase += humHz * dt;
        humPhase -= std::floor(humPhase);
        v += humAmplitude * std::sin(kTwoPi * humPhase);
    }
    // The level pushed out of the amplifier's range for a while.
    if (t >= nextSaturation) {
        saturationUntil = t + events.Uniform(2, 20);
        saturationOffset = events.Sign() * insect.range * events.Uniform(1.1, 1.6);
        nextSaturation = saturationUntil + events.Exponential(perHour / saturationsPerHour);
    }
    if (t < saturationUntil) v += saturationOffset;
    // A loose wire in the middle of a probe: the open-circuit level and nothing else.
    if (t >= nextFlat) {
        if (episode.code != ewNp) flatUntil = t + events.Uniform(1, 12);
        nextFlat = std::max(t, flatUntil) + events.Exponential(perHour / flatsPerHour);
    }
    if (t < flatUntil) v = insect.npLevel + npDrift + insect.noise * signal.Noise();
    return v;
}

TEpgSynth::TEpgSynth(uint64_t seed, int insect, const TEpgSynthOptions& options)
    : s_(std::make_unique<TState>()) {
    TState& s = *s_;
    s.options = options;
    if (!(s.options.rate > 0)) s.options.rate = 100;
    s.dt = 1 / s.options.rate;
    // Four streams: the insect, its plan, its signal and its artefacts. The plan has a stream of
    // its own so that the marks (in seconds) do not depend on the rate or on the artefacts.
    uint64_t state = seed ^ (0xD1B54A32D192ED03ull * (uint64_t(uint32_t(insect)) + 1));
    TRandom insectRandom(NextSeed(state));
    const uint64_t planSeed = NextSeed(state);
    s.signal = TRandom(NextSeed(state));
    s.events = TRandom(NextSeed(state));
    s.DrawInsect(insectRandom);
    s.planner = std::make_unique<TPlanner>(planSeed, s.insect, s.habits, s.options.subPhases);

    const double rate = s.options.rate;
    s.jitter = TWander(3, rate / TState::kSlowStep);
    s.swell = TWander(20, rate / TState::kSlowStep);
    s.c1 = TResonator(insectRandom.Uniform(0.3, 0.8), 0.8, rate);
    s.c2 = TResonator(insectRandom.Uniform(1.2, 2.5), 1.0, rate);
    s.plateau = TResonator(2, 1, rate);
    s.level = s.insect.npLevel;
    s.UpdateDrift(0);
    if (s.options.artefacts) {
        s.nextSpike = s.events.Exponential(3600 / (2 * s.spikesPerHour));
        s.nextHum = s.events.Exponential(3600 / s.humsPerHour);
        s.nextSaturation = s.events.Exponential(3600 / s.saturationsPerHour);
        s.nextFlat = s.events.Exponential(3600 / s.flatsPerHour);
    }
}

TEpgSynth::~TEpgSynth() = default;
TEpgSynth::TEpgSynth(TEpgSynth&&) noexcept = default;
TEpgSynth& TEpgSynth::operator=(TEpgSynth&&) noexcept = default;

const TEpgSynthInsect& TEpgSynth::Insect() const {
    return s_->insect;
}

const TEpgSynthOptions& TEpgSynth::Options() const {
    return s_->options;
}

int64_t TEpgSynth::Position() const {
    return s_->position;
}

const std::vector<TEpgSynthMark>& TEpgSynth::Marks() const {
    return s_->marks;
}

void TEpgSynth::Generate(float* out, int64_t n) {
    TState& s = *s_;
    const double range = s.insect.range;
    for (int64_t i = 0; i < n; ++i, ++s.position) {
        while (s.position >= s.episodeEnd)
            s.Advance();
        const double t = double(s.position) * s.dt;
        // The drift takes hours: a new value every 32 samples is smooth enough.
        if ((s.position & 31) == 0) s.UpdateDrift(t);
        if (s.position % TState::kSlowStep == 0) {
            s.jitterNow = s.jitter.Next(s.signal.Noise());
            s.swellNow = s.swell.Next(s.signal.Noise());
        }
        s.level += (s.Target(s.episode.code) - s.level) * s.alpha;
        const int64_t into = s.position - s.episodeStart;
        const double ramp = into >= s.rampSamples ? 1.0 : double(into) / double(s.rampSamples);
        double v = s.level + ramp * s.Wave(s.episode.code) + s.insect.noise * s.signal.Noise();
        if (s.options.artefacts) v = s.Artefacts(t, v);
        out[i] = float(Clamp(v, -range, range));
        if (s.markValuePending) {
            s.marks.back().value = out[i];
            s.markValuePending = false;
        }
    }
}

TGridRows TEpgSynth::Rows() const {
    return EpgSynthRows(s_->marks, s_->options.rate, s_->position);
}

TGridRows EpgSynthRows(const std::vector<TEpgSynthMark>& marks, double rate, int64_t samples) {
    TGridRows rows;
    rows.reserve(marks.size() + 1);
    for (const TEpgSynthMark& m : marks) {
        if (m.sample >= samples) break;
        rows.push_back(MarkRow(m.code, double(m.sample) / rate, m.value));
    }
    rows.push_back(EndMarkRow(double(samples) / rate));
    return rows;
}
