// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalOps.h"

#include "FFTs.h"
#include "MyStRegIni.h"
#include "Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace analyser {

// --- Smoothing -----------------------------------------------------------------------------------

void SmoothSignal(TPlotVector& values, double sampleRate) {
    ZeroFrequencyBand(values, sampleRate, kSmoothLowEdge, kSmoothHighEdge);
}

// --- Band filter ---------------------------------------------------------------------------------

QString FilterSettingsSection() {
    return QStringLiteral("FilterPar");
}

TFilterParams LoadFilterParams(TStRegIni& ini) {
    TFilterParams p;
    // The caller's current section is remembered and restored, so reading the filter settings does
    // not move it to another section.
    const QString previous = ini.CurrentSection();
    ini.SetCurrentSection(FilterSettingsSection());
    p.filterType = ini.ReadInteger(QStringLiteral("FilterType"), ftLowPass);
    // An out-of-range stored type, such as 7, reads as low pass; the corner frequencies are read
    // without any range check here.
    if (p.filterType < ftLowPass || p.filterType > ftBandStop) p.filterType = ftLowPass;
    p.attenuation = ini.ReadInteger(QStringLiteral("FilterAtt"), fa24dB);
    if (p.attenuation != fa24dB && p.attenuation != fa48dB) p.attenuation = fa24dB;
    p.hpf = ini.ReadFloat(QStringLiteral("HPF"), 5.0);
    p.lpf = ini.ReadFloat(QStringLiteral("LPF"), 10.0);
    ini.SetCurrentSection(previous);
    return p;
}

void SaveFilterParams(TStRegIni& ini, const TFilterParams& p) {
    const QString previous = ini.CurrentSection();
    ini.SetCurrentSection(FilterSettingsSection());
    ini.WriteInteger(QStringLiteral("FilterType"), p.filterType);
    ini.WriteInteger(QStringLiteral("FilterAtt"), p.attenuation);
    ini.WriteFloat(QStringLiteral("HPF"), p.hpf);
    ini.WriteFloat(QStringLiteral("LPF"), p.lpf);
    ini.SetCurrentSection(previous);
}

bool FilterUsesLPF(int type) {
    // Only high pass leaves the LPF box unused; both band types use both corners.
    return type != ftHighPass;
}

bool FilterUsesHPF(int type) {
    return type != ftLowPass;
}

namespace {
// The boxes hold two decimals, so a band typed as exactly 0.50 Hz wide may differ from 0.5 by a
// rounding error of the subtraction; such a band is as wide as the minimum, not narrower.
bool NarrowerThanMinimum(double width) {
    // For example, 10.50 - 10.00 may come out a hair below 0.5; the 1e-9 allowance still counts it
    // as 0.5 wide.
    return width < kMinFilterBandWidth - 1e-9;
}
} // namespace

// The checks run in order: corner order, then band width, then each corner's limit. Only the first
// failing check's message is returned.
QString CheckFilterParams(const TFilterParams& p) {
    const QString narrow = QStringLiteral("Specified bandpass is too narrow. Min width=0.5 Hz.");
    if (p.filterType == ftBandPass) {
        if (p.lpf < p.hpf)
            return QStringLiteral("High pass frequency must be lower than low pass frequency.");
        if (NarrowerThanMinimum(p.lpf - p.hpf)) return narrow;
    }
    if (p.filterType == ftBandStop) {
        if (p.lpf > p.hpf)
            return QStringLiteral("Low pass frequency must be lower than high pass frequency.");
        if (NarrowerThanMinimum(p.hpf - p.lpf)) return narrow;
    }
    if (FilterUsesLPF(p.filterType) && p.lpf < kMinLowPassCorner)
        return Format("Specified lowpass is too low, min=%.1f Hz", kMinLowPassCorner);
    if (FilterUsesHPF(p.filterType) && p.hpf > kMaxHighPassCorner)
        return Format("Specified highpass is too high, max=%.1f Hz", kMaxHighPassCorner);
    return {};
}

bool FilterTypeSwapsCorners(int previousType, int newType) {
    // A swap happens only when the type really changes and band stop is on one side of the change.
    // Low pass to band pass keeps both corners; band pass to band stop swaps them.
    return previousType != newType && (newType == ftBandStop || previousType == ftBandStop);
}

void ApplyBandFilter(TPlotVector& values, const TFilterParams& p, double sampleRate) {
    switch (p.filterType) {
    case ftLowPass:
        // Low pass clears from LPF up to the sample rate, an upper edge no frequency in the
        // spectrum reaches.
        ZeroFrequencyBand(values, sampleRate, p.lpf, sampleRate);
        break;
    case ftHighPass:
        ZeroFrequencyBand(values, sampleRate, 0.0, p.hpf);
        break;
    case ftBandPass: {
        // Two complete passes; the caller's values change only when both succeed.
        TPlotVector work = values;
        ZeroFrequencyBand(work, sampleRate, 0.0, p.hpf);
        ZeroFrequencyBand(work, sampleRate, p.lpf, sampleRate);
        values.swap(work);
        break;
    }
    case ftBandStop:
        // Band stop clears from LPF up to HPF, matching the corner naming in TFilterParams.
        ZeroFrequencyBand(values, sampleRate, p.lpf, p.hpf);
        break;
    default:
        break;
    }
}

// --- Spectrum ------------------------------------------------------------------------------------

int MovingAverageLength(const QString& text) {
    int64_t l = 0;
    // Text that is not a whole number gives 5, while "0" or "-3" gives 1.
    if (!ParseInt(text, l)) return kDefaultMovingAverage;
    if (l < 1) return 1;
    // Any window wider than the spectrum averages the same bins; the cap only keeps the
    // arithmetic below in range.
    l = std::min<int64_t>(l, 2 * int64_t(cMaxSignalPoints) + 1);
    // An even length is made odd so the window is centred: 4 becomes 5, with h = 2 bins on each
    // side.
    if (l % 2 == 0) ++l;
    return int(l);
}

// Counts points from first until the first one more than 10 s (plus tolerance) after t0, including
// that point. At 100 Hz from t = 0, the point at 10.00 s stays inside, and the one at 10.01 s ends
// the stretch at 1002 points. The count also stops at cMaxSignalPoints or at last, and is 0 when
// last < first.
int64_t SpectrumStretchEnd(const double* times, int64_t first, int64_t last) {
    constexpr double kTimeTolerance = 1e-6;
    if (last < first) return 0;
    const double t0 = times[first];
    int64_t i = first;
    for (;; ++i) {
        const int64_t count = i - first + 1;
        if (times[i] - t0 > kSpectrumSeconds + kTimeTolerance) return count;
        if (count >= cMaxSignalPoints || i >= last) return count;
    }
}

bool RelativeSpectrum(const TPlotVector& values, double sampleRate, int movingAverage,
                      TSpectrum& out) {
    // Values past cMaxSignalPoints are ignored.
    const int n = int(std::min<std::size_t>(values.size(), cMaxSignalPoints));
    if (n < kMinSpectrumPoints || !(sampleRate > 0) || !std::isfinite(sampleRate)) return false;
    TPlotVector r(values.begin(), values.begin() + n);
    AmplitudeSpectrum(r);

    const int half = n / 2; // highest computed bin
    // For example, 1000 points at 100 Hz give df = 0.1 Hz, so bins 0 and 1 (0 and 0.1 Hz) are
    // cleared by the loop below.
    const double df = sampleRate / n;
    r[0] = 0;
    for (int j = 1; j <= half && j * df <= 0.1; ++j)
        r[j] = 0;

    // d is the last bin in the output. Bin half is never output and serves only as a neighbour
    // inside the averages.
    const int d = half - 1;
    const int h = std::max(movingAverage, 1) / 2;
    // Prefix sums turn each window's sum into one subtraction, whatever the window length.
    std::vector<double> prefix(std::size_t(half) + 2, 0.0); // prefix[k] = r[0] + ... + r[k-1]
    for (int k = 0; k <= half; ++k)
        prefix[std::size_t(k) + 1] = prefix[std::size_t(k)] + r[std::size_t(k)];
    TPlotVector s(std::size_t(half), 0.0);
    s[0] = r[0];
    // With half = 2, d is 1, and s[1] is set only by the line below.
    if (d >= 2) s[std::size_t(d)] = (r[std::size_t(d) - 1] + r[std::size_t(d)]) / 2;
    // With only two bins (4 or 5 points) bin 1 is both the first and the last averaged bin; it
    // takes its neighbour above, not the cleared mean.
    s[1] = (r[1] + r[2]) / 2;
    for (int j = 2; j <= d - 1; ++j) {
        // hj shrinks the window equally on both sides near the ends. With h = 2, bin 2 averages
        // bins 0 to 4, and bin half - 1 averages only its two neighbours and itself.
        const int hj = std::min({h, j, half - j});
        s[std::size_t(j)] =
            (prefix[std::size_t(j + hj) + 1] - prefix[std::size_t(j - hj)]) / (2 * hj + 1);
    }

    double peak = 0;
    // The peak is taken only over bins 2 to d - 1, so the edge bins do not set the scale. When
    // those bins are all zero or there are none, the peak becomes 1 and the amplitudes stay
    // unscaled instead of being divided by zero.
    for (int j = 2; j <= d - 1; ++j)
        if (s[std::size_t(j)] > peak) peak = s[std::size_t(j)];
    if (peak == 0) peak = 1;

    out.df = df;
    out.freq.resize(std::size_t(half));
    out.amplitude.resize(std::size_t(half));
    for (int j = 0; j < half; ++j) {
        out.freq[std::size_t(j)] = j * df;
        out.amplitude[std::size_t(j)] = s[std::size_t(j)] / peak;
    }
    return true;
}

} // namespace analyser
