// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Made-up EPG recordings with their true marks: the DC signal of one insect, sample by sample,
// and the marks an analyst would give it. Everything follows from a seed and the insect's number,
// so tests, benchmarks and a new user's first try can share recordings that nobody has to send
// around. The random numbers are drawn by our own rules from a generator the C++ standard fixes,
// the same with every compiler and library; only the last digit of a sine or a logarithm may
// round differently in another mathematics library.
//
// What the signal shows (levels, rhythms, usual durations and sequence) follows the published
// descriptions of aphid recordings:
//  - three levels: open circuit (np), extracellular (C, E1e, F, G; G a little above C) and
//    intracellular (pd, E1, E2; E2 a little further from the extracellular level than E1);
//  - C irregular waves of large amplitude, slow and faster mixed; pd a steep fall, a plateau with
//    small waves (sub-phases II-2 and II-3 when asked for) and a steep rise, every half minute to
//    few minutes of pathway; E1 sharp peaks at 2-4 Hz pointing towards the extracellular level,
//    E1e the same peaks at the extracellular level; E2 4-7 Hz waves with sharp peaks pointing
//    away from it, smaller than E1's; F fast regular waves at 11-19 Hz; G very regular large
//    waves at 4-9 Hz;
//  - the sequence np, then probes that open with C, C interrupted by pds, from C to the phloem
//    (E1, mostly followed by E2 with short E1 in it), to the xylem (G) or derailed (F) and back
//    to C, and out to np.
// Each insect has its own levels, gain, noise, rhythms and habits, and its extracellular level
// drifts slowly. Unless switched off, the signal also has what makes real recordings hard:
// spikes (more of them while the insect walks), stretches of mains hum, stretches where the
// amplifier saturates, and np-like flat stretches in the middle of a probe (a loose wire). These
// never change the marks: an analyst marks the waveform underneath.
//
// The marks pass the mark checks: every probe opens with C, every E2 has E1 before it in its
// phloem period, sub-phases only follow a pd, no two marks in a row name the same waveform and
// marks lie at least a second apart.

#include "AnalysisFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// Wave codes of the marks: the label slots of the default label set (np is slot 1, pd slot 8,
// II-2 and II-3 slots 9 and 10); the end mark is kEndMarkCode.
enum TEpgWave : int {
    ewNp = 1,
    ewC = 2,
    ewE1e = 3,
    ewE1 = 4,
    ewE2 = 5,
    ewF = 6,
    ewG = 7,
    ewPd = 8,
    ewII2 = 9,
    ewII3 = 10,
};

struct TEpgSynthOptions {
    // Samples per second.
    double rate = 100;
    // The recording's length, when known: no waveform starts in its last second, so the end mark
    // never comes right after a mark. 0: endless (a live source).
    double seconds = 0;
    // pd plateaus marked pd, II-2 and II-3; false: marked pd as a whole.
    bool subPhases = true;
    // Spikes, hum, saturated and flat stretches; false: the waveforms and their noise alone.
    bool artefacts = true;
    // The share of insects recorded with the source's polarity reversed (every level and peak
    // mirrored about the open-circuit level).
    double reversedShare = 0;
};

// One insect's own character, drawn from the seed and its number.
struct TEpgSynthInsect {
    // Levels in volts as recorded: open circuit, the extracellular step above it and the
    // membrane potential below that. step and membrane carry the polarity's sign.
    double npLevel = 0;
    double step = 1;
    double membrane = 1;
    bool reversed = false;
    // The amplification the step, the membrane potential and every wave are scaled by.
    double gain = 1;
    // The amplifier's range: values beyond +-range are stuck at its ends.
    double range = 5;
    // Amplifier noise, volts RMS.
    double noise = 0.005;
    // The slow drift of the extracellular level, as a share of the step.
    double drift = 0.1;
    // Rhythms, Hz.
    double e1Hz = 3, e2Hz = 5, fHz = 15, gHz = 6;
    // Amplitudes, volts: C's RMS, the peaks of E1, E2, E1e, F and G.
    double cAmplitude = 0.2, e1Amplitude = 0.3, e2Amplitude = 0.15, e1eAmplitude = 0.1;
    double fAmplitude = 0.1, gAmplitude = 0.3;
    // Habits: the mean pd length and the mean pathway between pds (seconds), and the shares of
    // probes that reach the phloem, the xylem, or derail.
    double pdSeconds = 6, pdInterval = 60;
    double phloemShare = 0.2, xylemShare = 0.05, derailedShare = 0.04;
};

// One mark: its wave code, its first sample and the signal's value there (volts), as an analyst
// marking at the cursor gets it.
struct TEpgSynthMark {
    int code = ewNp;
    int64_t sample = 0;
    float value = 0;
};

// One insect's recording, made sample by sample, endless unless the options give its length.
class TEpgSynth {
public:
    // insect: 0, 1, 2, ... Insects of one seed differ from each other and from those of other
    // seeds; the same seed and insect give the same samples and marks (at the same options).
    TEpgSynth(uint64_t seed, int insect, const TEpgSynthOptions& options = {});
    ~TEpgSynth();
    TEpgSynth(TEpgSynth&&) noexcept;
    TEpgSynth& operator=(TEpgSynth&&) noexcept;

    const TEpgSynthInsect& Insect() const;
    const TEpgSynthOptions& Options() const;

    // The next n samples, volts.
    void Generate(float* out, int64_t n);
    // Samples made so far.
    int64_t Position() const;
    // The marks of the samples made so far, earliest first; the first is np at sample 0.
    const std::vector<TEpgSynthMark>& Marks() const;
    // Those marks as the rows of an analysis file, earliest first, ended by the end mark at the
    // time of Position() (what the analyser would save for the recording made so far).
    TGridRows Rows() const;

private:
    struct TState;
    std::unique_ptr<TState> s_;
};

// The rows of marks before `samples` at `rate`, ended by the end mark at samples / rate.
TGridRows EpgSynthRows(const std::vector<TEpgSynthMark>& marks, double rate, int64_t samples);
