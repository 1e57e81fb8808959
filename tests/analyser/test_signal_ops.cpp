// SPDX-License-Identifier: GPL-3.0-or-later
#include "FFTs.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "SignalOps.h"
#include "TestSupport.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

using namespace analyser;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds n samples of offset + amplitude·sin(2π·freq·i/rate). For example, Sine(1000, 100, 20,
// 0.5) repeats every 5 samples, so it holds 200 whole cycles.
TPlotVector Sine(int n, double rate, double freq, double amplitude, double offset = 0) {
    TPlotVector v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = offset + amplitude * std::sin(2 * kPi * freq * i / rate);
    return v;
}

// Returns the largest absolute difference between paired samples. It walks a's length only, so b
// must be at least as long as a, and an empty a gives 0.
double MaxDiff(const TPlotVector& a, const TPlotVector& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

} // namespace

// Each case pairs typed text with the expected length. Even numbers go up by one (4→5, 8→9), zero
// and negatives give 1, and text that is not a whole number ("abc", "2.5") gives 5. Spaces around
// a number are accepted, and an oversized number comes out as 32769.
TEST(MovingAverageLength, TypedTextBecomesAnOddLengthOfAtLeastOne) {
    const struct {
        const char* text;
        int length;
    } cases[] = {{"5", 5},   {"4", 5},   {"1", 1}, {"0", 1},   {"-3", 1}, {"7", 7},
                 {"abc", 5}, {"2.5", 5}, {"", 5},  {" 3 ", 3}, {"8", 9},  {"99999999999", 32769}};
    for (const auto& c : cases)
        EXPECT_EQ(MovingAverageLength(QString::fromLatin1(c.text)), c.length) << c.text;
}

TEST(SpectrumStretch, TenSecondsPlusThePointThatCrossesTheMark) {
    // Times built the way the loader builds them: accumulated steps of 1 / 100 s.
    std::vector<double> t(3001);
    double x = 0;
    for (auto& v : t) {
        v = x;
        x += 0.01;
    }
    // The second and third arguments are the first and last visible index, both included. The
    // result is an exclusive end, so 1002 means indices 0..1001: 0 to 10.00 s plus the 10.01 s
    // point that crosses the mark.
    EXPECT_EQ(SpectrumStretchEnd(t.data(), 0, 3000), 1002);
    // Fewer visible points than ten seconds: all of them.
    EXPECT_EQ(SpectrumStretchEnd(t.data(), 0, 499), 500);
    // A single visible point (index 0 to 0) still yields an end of 1.
    EXPECT_EQ(SpectrumStretchEnd(t.data(), 0, 0), 1);
    // Long stretches stop at the transform's limit.
    std::vector<double> dense(20000);
    // At 2000 points per second, the last of 20000 points is at 9.9995 s, so every point would
    // qualify. The test expects the end capped at cMaxSignalPoints instead.
    for (std::size_t i = 0; i < dense.size(); ++i)
        dense[i] = double(i) / 2000;
    EXPECT_EQ(SpectrumStretchEnd(dense.data(), 0, 19999), cMaxSignalPoints);
}

// For n = 1002 the spectrum has n/2 = 501 bins spaced df = rate/n ≈ 0.0998 Hz, so the top bin sits
// at 500·df ≈ 49.9 Hz.
TEST(RelativeSpectrum, ThousandAndTwoPointsAt100Hz) {
    // 5 Hz sine: bin 5 / df = 50.1 is not exact, so neighbours share it; the peak is 1.
    const TPlotVector v = Sine(1002, 100, 5, 1.0, 0.3);
    TSpectrum s;
    ASSERT_TRUE(RelativeSpectrum(v, 100, 5, s));
    ASSERT_EQ(s.freq.size(), 501u);
    ASSERT_EQ(s.amplitude.size(), 501u);
    EXPECT_NEAR(s.df, 100.0 / 1002, 1e-15);
    EXPECT_NEAR(s.freq.back(), 500 * 100.0 / 1002, 1e-12);
    // Bins 0 and 1 lie at or below 0.1 Hz and are cleared; bin 1's average takes bin 2 only.
    EXPECT_EQ(s.amplitude[0], 0.0);
    // The scan skips the cleared bins 0 and 1 and stops at 498. Because amplitudes are relative to
    // their peak, the largest value found must be exactly 1, and its bin must lie within 0.2 Hz of
    // 5 Hz (bin 50 is at 4.99 Hz).
    double peak = 0;
    int at = 0;
    for (int j = 2; j <= 498; ++j)
        if (s.amplitude[std::size_t(j)] > peak) peak = s.amplitude[std::size_t(j)], at = j;
    EXPECT_DOUBLE_EQ(peak, 1.0);
    EXPECT_NEAR(at * s.df, 5.0, 0.2);
}

TEST(RelativeSpectrum, MovingAverageMatchesAPlainReference) {
    // Random signal; the reference averages the amplitude bins directly, shrinking the window
    // symmetrically at the ends.
    TPlotVector v(64);
    // A linear congruential step from seed 7 gives a repeatable sequence. The top 24 bits, scaled
    // to [0, 1) and shifted by 0.5, give values in [-0.5, 0.5).
    uint32_t seed = 7;
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = double(seed >> 8) / double(1u << 24) - 0.5;
    }
    // Length 41 is wider than the 32 bins, so the window has to shrink everywhere.
    for (int length : {1, 3, 5, 9, 41}) {
        TPlotVector r = v;
        // AmplitudeSpectrum overwrites r in place, and the reference reads bins 0..d from it.
        AmplitudeSpectrum(r);
        // At 50 points per second, n = 64 gives half = 32 bins (indices 0..d = 31) and df = 50/64
        // = 0.78125 Hz.
        const int n = 64, half = 32, d = half - 1;
        const double df = 50.0 / n;
        r[0] = 0;
        // This follows the rule that clears bins at or below 0.1 Hz. With df = 0.78 Hz the loop
        // body does not run here.
        for (int j = 1; j * df <= 0.1; ++j)
            r[std::size_t(j)] = 0;
        std::vector<double> s(static_cast<std::size_t>(half));
        // Three bins have fixed rules: bin 0 is copied, bin 1 is averaged with bin 2, and the last
        // bin d is averaged with d-1.
        s[0] = r[0];
        s[1] = (r[1] + r[2]) / 2;
        s[std::size_t(d)] = (r[std::size_t(d) - 1] + r[std::size_t(d)]) / 2;
        for (int j = 2; j <= d - 1; ++j) {
            // The half-width is length/2, cut to the distance from either end so the window stays
            // symmetric. For example, length 9 at j = 2 gives h = 2, a 5-bin average of bins 0..4.
            const int h = std::min({length / 2, j, half - j});
            double sum = 0;
            for (int k = j - h; k <= j + h; ++k)
                sum += r[std::size_t(k)];
            s[std::size_t(j)] = sum / (2 * h + 1);
        }
        // The normalising peak is the largest averaged value over bins 2..d-1, the range the
        // window loop fills.
        double peak = 0;
        for (int j = 2; j <= d - 1; ++j)
            peak = std::max(peak, s[std::size_t(j)]);
        TSpectrum out;
        ASSERT_TRUE(RelativeSpectrum(v, 50, length, out));
        ASSERT_EQ(out.amplitude.size(), std::size_t(half));
        // Every bin, including the fixed-rule ones, must match the reference divided by its peak.
        for (int j = 0; j < half; ++j)
            EXPECT_NEAR(out.amplitude[std::size_t(j)], s[std::size_t(j)] / peak, 1e-12)
                << "length " << length << " bin " << j;
    }
}

TEST(RelativeSpectrum, ZerosAndTooFewPoints) {
    TSpectrum s;
    // An all-zero signal has a zero peak. The call must still succeed and report every amplitude
    // as 0.
    ASSERT_TRUE(RelativeSpectrum(TPlotVector(200, 0.0), 100, 5, s));
    for (double a : s.amplitude)
        EXPECT_EQ(a, 0.0);
    // Three points are too few and a zero rate is refused; both cases return false rather than
    // throwing.
    EXPECT_FALSE(RelativeSpectrum(TPlotVector(3, 1.0), 100, 5, s));
    EXPECT_FALSE(RelativeSpectrum(TPlotVector(100, 1.0), 0, 5, s));
    // Four points give two bins: the mean (cleared) and bin 1 averaged with bin 2.
    ASSERT_TRUE(RelativeSpectrum({1, -1, 1, -1}, 100, 5, s));
    ASSERT_EQ(s.amplitude.size(), 2u);
    EXPECT_EQ(s.amplitude[0], 0.0);
    EXPECT_NEAR(s.amplitude[1], 2.0, 1e-6); // (0 + |X[2]| = 4) / 2, peak 1
}

TEST(RelativeSpectrum, RefusedLengthThrows) {
    TSpectrum s;
    // The transform refuses a length of 4079, and this reaches the caller as EMathError rather
    // than as a false return.
    EXPECT_THROW(RelativeSpectrum(TPlotVector(4079, 1.0), 100, 5, s), EMathError);
}

TEST(BandFilter, ConstantSignalPassesEveryType) {
    const TPlotVector c(3000, 0.75);
    // The test expects a constant 0.75 to come through every filter type within 1e-5.
    for (int type : {ftLowPass, ftHighPass, ftBandPass, ftBandStop}) {
        TFilterParams p;
        p.filterType = type;
        p.hpf = 5;
        // Band stop takes its corners the other way round, with lpf below hpf, as
        // CheckFilterParams requires.
        p.lpf = type == ftBandStop ? 2 : 10;
        TPlotVector v = c;
        ApplyBandFilter(v, p, 100);
        EXPECT_LT(MaxDiff(v, c), 1e-5) << "type " << type;
    }
}

TEST(BandFilter, EachTypeClearsItsStopBand) {
    // 2 Hz + 20 Hz at 100 points per second, whole cycles in 1000 points.
    const TPlotVector low = Sine(1000, 100, 2, 1), high = Sine(1000, 100, 20, 0.5);
    TPlotVector mix(1000);
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = low[i] + high[i];
    const struct {
        int type;
        double hpf, lpf;
        const TPlotVector* kept; // nullptr: everything removed
    } cases[] = {
        {ftLowPass, 0, 10, &low},    // LPF 10: 20 Hz goes
        {ftHighPass, 10, 0, &high},  // HPF 10: 2 Hz goes
        {ftBandPass, 10, 30, &high}, // pass 10..30 Hz
        {ftBandPass, 1, 5, &low},    // pass 1..5 Hz
        {ftBandStop, 30, 10, &low},  // stop 10..30 Hz
        {ftBandStop, 5, 1, &high},   // stop 1..5 Hz
    };
    for (const auto& c : cases) {
        TFilterParams p;
        p.filterType = c.type;
        p.hpf = c.hpf;
        p.lpf = c.lpf;
        TPlotVector v = mix;
        ApplyBandFilter(v, p, 100);
        // Each filter must remove one component and leave the other within 1e-4 of its pure sine.
        EXPECT_LT(MaxDiff(v, *c.kept), 1e-4) << "type " << c.type << " " << c.hpf << " " << c.lpf;
    }
}

TEST(BandFilter, LowPassAboveHalfTheRateAndSmoothAtTheRateLimit) {
    const TPlotVector s = Sine(1000, 100, 30, 1.0);
    TFilterParams p;
    p.filterType = ftLowPass;
    // An LPF of 60 Hz is above the 50 Hz half-rate, so the 30 Hz sine is expected to pass
    // unchanged.
    p.lpf = 60;
    TPlotVector v = s;
    ApplyBandFilter(v, p, 100);
    EXPECT_LT(MaxDiff(v, s), 1e-5);
    // Smooth removes 45..65 Hz: at 100 points per second a 47 Hz line goes, a 30 Hz line stays.
    const TPlotVector hum = Sine(1000, 100, 47, 0.2);
    TPlotVector mix(1000);
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = s[i] + hum[i];
    // SmoothSignal works in place and needs the rate to place its removed band in hertz.
    SmoothSignal(mix, 100);
    EXPECT_LT(MaxDiff(mix, s), 1e-4);
}

TEST(BandFilter, RefusedLengthLeavesTheSignalAsItWas) {
    // The throw must come before the samples are touched, so v still equals its copy afterwards.
    TPlotVector v = Sine(4079, 100, 3, 1.0);
    const TPlotVector before = v;
    TFilterParams p;
    p.filterType = ftBandPass;
    EXPECT_THROW(ApplyBandFilter(v, p, 100), EMathError);
    EXPECT_EQ(v, before);
}

TEST(FilterChecks, FirstFailureOnlyInTheGivenOrder) {
    // Each case gives the first message expected, or an empty string when the parameters pass. The
    // limits seen are a 0.5 Hz minimum width, a 0.5 Hz minimum lowpass and a 49 Hz maximum
    // highpass.
    const QString narrow = "Specified bandpass is too narrow. Min width=0.5 Hz.";
    const QString low = "Specified lowpass is too low, min=0.5 Hz";
    const QString high = "Specified highpass is too high, max=49.0 Hz";
    const struct {
        int type;
        double hpf, lpf;
        QString message;
    } cases[] = {
        {ftBandPass, 5, 5.4, narrow},
        {ftBandPass, 5, 5.5, ""},
        {ftBandPass, 5.1, 5.6, ""}, // 0.50 wide as typed, whatever the subtraction rounds to
        {ftBandPass, 6, 5, "High pass frequency must be lower than low pass frequency."},
        {ftBandPass, -0.3, 0.4, low},
        {ftBandPass, 49.5, 60, high},
        {ftBandStop, 5, 10, "Low pass frequency must be lower than high pass frequency."},
        {ftBandStop, 5.4, 5, narrow},
        {ftBandStop, 0.9, 0.2, low},
        {ftBandStop, 50, 20, high},
        {ftLowPass, 1000, 0.5, ""}, // HPF unchecked, LPF exactly at the limit
        {ftLowPass, 1000, 0.49, low},
        {ftHighPass, 49, -7, ""}, // LPF unchecked, HPF exactly at the limit
        {ftHighPass, 49.01, 10, high},
    };
    for (const auto& c : cases) {
        TFilterParams p;
        p.filterType = c.type;
        p.hpf = c.hpf;
        p.lpf = c.lpf;
        EXPECT_EQ(CheckFilterParams(p), c.message) << c.type << " " << c.hpf << " " << c.lpf;
    }
    // Under a locale with a comma decimal mark, the limit in the message is written 0,5.
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    TFilterParams p;
    p.lpf = 0.1;
    EXPECT_EQ(CheckFilterParams(p), "Specified lowpass is too low, min=0,5 Hz");
}

TEST(FilterChecks, TypeChangesThatExchangeTheCorners) {
    // In every case checked, the corners swap exactly when band stop is on one side of the change
    // and not the other.
    EXPECT_TRUE(FilterTypeSwapsCorners(ftBandPass, ftBandStop));
    EXPECT_TRUE(FilterTypeSwapsCorners(ftBandStop, ftBandPass));
    EXPECT_TRUE(FilterTypeSwapsCorners(ftLowPass, ftBandStop));
    EXPECT_TRUE(FilterTypeSwapsCorners(ftBandStop, ftHighPass));
    EXPECT_FALSE(FilterTypeSwapsCorners(ftLowPass, ftHighPass));
    EXPECT_FALSE(FilterTypeSwapsCorners(ftHighPass, ftBandPass));
    EXPECT_FALSE(FilterTypeSwapsCorners(ftBandStop, ftBandStop));
}

TEST(FilterSettings, DefaultsOutOfRangeValuesAndRoundTrip) {
    TempFolder tmp;
    const QString ini = tmp.file("a.ini");
    TStRegIni store(ini);
    // An empty settings file gives the defaults: low pass, 24 dB, HPF 5 and LPF 10.
    TFilterParams p = LoadFilterParams(store);
    EXPECT_EQ(p.filterType, ftLowPass);
    EXPECT_EQ(p.attenuation, fa24dB);
    EXPECT_EQ(p.hpf, 5.0);
    EXPECT_EQ(p.lpf, 10.0);

    // Filter type 4, attenuation -1 and an unparsable HPF all fall back to their defaults, while
    // the in-range LPF of 1e3 is kept.
    WriteAll(ini, "[FilterPar]\r\nFilterType=4\r\nFilterAtt=-1\r\nHPF=x\r\nLPF=1e3\r\n");
    p = LoadFilterParams(store);
    EXPECT_EQ(p.filterType, ftLowPass);
    EXPECT_EQ(p.attenuation, fa24dB);
    EXPECT_EQ(p.hpf, 5.0);
    EXPECT_EQ(p.lpf, 1000.0);

    // Load and save use their own section. The caller's current section "Other" must survive the
    // save, and the load still finds the saved values.
    store.SetCurrentSection("Other");
    // The brace order is type, attenuation, hpf, lpf.
    SaveFilterParams(store, {ftBandStop, fa48dB, 12.25, 3.5});
    EXPECT_EQ(store.CurrentSection(), "Other");
    p = LoadFilterParams(store);
    EXPECT_EQ(p.filterType, ftBandStop);
    EXPECT_EQ(p.attenuation, fa48dB);
    EXPECT_EQ(p.hpf, 12.25);
    EXPECT_EQ(p.lpf, 3.5);
}
