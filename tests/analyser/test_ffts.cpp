// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric library: transforms against a plain double-precision DFT, the refusal of lengths
// with a large prime factor, band zeroing and the amplitude spectrum.

#include "FFTs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace analyser;

namespace {

using CVec = std::vector<TComplex>;
using DVec = std::vector<std::complex<double>>;

const char* const kTooLarge =
    "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";

// sum over n of x[n]*exp(sign*2*pi*i*k*n/N), in double with exactly reduced angles.
DVec ReferenceDft(const CVec& x, int sign) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> w(n);
    for (std::size_t j = 0; j < n; ++j) {
        const long double a = 2.0L * 3.141592653589793238462643383279L * j / n;
        w[j] = {double(std::cos(a)), double(sign * std::sin(a))};
    }
    DVec out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0.0;
        std::size_t idx = 0;
        for (std::size_t j = 0; j < n; ++j) {
            acc += std::complex<double>(x[j].re, x[j].im) * w[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        out[k] = acc;
    }
    return out;
}

// Root-mean-square error relative to the root-mean-square of the reference.
double RelativeError(const CVec& got, const DVec& want) {
    double err = 0.0, norm = 0.0;
    for (std::size_t j = 0; j < want.size(); ++j) {
        err += std::norm(std::complex<double>(got[j].re, got[j].im) - want[j]);
        norm += std::norm(want[j]);
    }
    return norm == 0.0 ? std::sqrt(err) : std::sqrt(err / norm);
}

CVec RandomSignal(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    CVec x(n);
    for (auto& v : x)
        v = {dist(gen), dist(gen)};
    return x;
}

int LargestPrime(int n) {
    int largest = 1;
    for (int d = 2; d * d <= n; ++d)
        while (n % d == 0)
            largest = d, n /= d;
    return std::max(largest, n);
}

// Single-precision rounding over a transform of up to 32768 points stays well below this; any
// wrong twiddle, index or scale is far above it.
constexpr double kTolerance = 1e-6;

// Powers of two, the radices alone and mixed, odd and even lengths with prime factors handled
// directly (up to 61) and through the convolution (67 and up, 4073 the largest allowed).
const std::vector<int> kLengths = {1,    2,    3,    4,    5,    6,    7,     8,    9,
                                   11,   12,   13,   16,   25,   30,   32,    49,   61,
                                   64,   67,   97,   128,  210,  366,  1000,  1001, 1002,
                                   2048, 3600, 4066, 4073, 4096, 8146, 10000, 16384};

// Restores the widest engine when a test that narrows it ends.
struct ScopedLanes {
    explicit ScopedLanes(int lanes, bool wideRegisters = true)
        : used(SetFFTLanesForTesting(lanes, wideRegisters)), wide(wideRegisters) {}
    ~ScopedLanes() { SetFFTLanesForTesting(8); }
    std::string Name() const {
        return "lanes " + std::to_string(used) + (wide ? "" : " without AVX-512 registers");
    }
    int used;
    bool wide;
};

// Every engine where the processor has it: 8 lanes with and without the AVX-512 registers, 4
// lanes and plain floats (a narrower one stands in where the processor lacks one).
const std::vector<std::pair<int, bool>> kEngines = {{8, true}, {8, false}, {4, true}, {1, true}};

TEST(FFTs, ForwardMatchesDoubleDftForManyLengths) {
    for (int n : kLengths) {
        const CVec x = RandomSignal(n, 100 + n);
        const DVec want = ReferenceDft(x, -1);
        for (auto [lanes, wide] : kEngines) {
            ScopedLanes engine(lanes, wide);
            SCOPED_TRACE("N = " + std::to_string(n) + ", " + engine.Name());
            CVec out(n);
            ForwardFFT(x.data(), out.data(), n);
            EXPECT_LT(RelativeError(out, want), kTolerance);

            // In place gives the same numbers.
            CVec inPlace = x;
            ForwardFFT(inPlace.data(), inPlace.data(), n);
            EXPECT_EQ(inPlace, out);
        }
    }
}

TEST(FFTs, RandomLengthsTransformOrAreRefused) {
    std::mt19937 gen(4242);
    std::uniform_int_distribution<int> dist(2, 6000);
    int refused = 0, done = 0;
    while (refused < 3 || done < 12) {
        const int n = dist(gen);
        SCOPED_TRACE("N = " + std::to_string(n));
        const CVec x = RandomSignal(n, n);
        CVec out(n, TComplex{7.0f, 7.0f});
        if (LargestPrime(n) > cMaxPrimeFactor) {
            if (refused >= 3) continue;
            ++refused;
            EXPECT_THROW(ForwardFFT(x.data(), out.data(), n), EMathError);
            EXPECT_EQ(out, CVec(n, TComplex{7.0f, 7.0f}));
        } else {
            if (done >= 12) continue;
            ++done;
            ForwardFFT(x.data(), out.data(), n);
            EXPECT_LT(RelativeError(out, ReferenceDft(x, -1)), kTolerance);
        }
    }
}

TEST(FFTs, InverseMatchesDoubleDftAndUndoesForward) {
    for (int n : {1, 8, 12, 1001, 1002, 4073, 16384}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const CVec x = RandomSignal(n, 7 * n);
        CVec back(n);
        InverseFFT(x.data(), back.data(), n);
        DVec want = ReferenceDft(x, +1);
        for (auto& v : want)
            v /= n;
        EXPECT_LT(RelativeError(back, want), kTolerance);

        CVec roundTrip = x;
        ForwardFFT(roundTrip.data(), roundTrip.data(), n);
        InverseFFT(roundTrip.data(), roundTrip.data(), n);
        DVec original(x.size());
        std::transform(x.begin(), x.end(), original.begin(),
                       [](TComplex v) { return std::complex<double>(v.re, v.im); });
        EXPECT_LT(RelativeError(roundTrip, original), kTolerance);
    }
}

TEST(FFTs, ImpulseGivesFlatSpectrumAndConstantGivesOneBin) {
    for (int n : {8, 1000, 1001, 4073, 16384}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        CVec impulse(n);
        impulse[0] = {1.0f, 0.0f};
        ForwardFFT(impulse.data(), impulse.data(), n);
        for (const auto& v : impulse) {
            ASSERT_NEAR(v.re, 1.0f, 1e-6);
            ASSERT_NEAR(v.im, 0.0f, 1e-6);
        }

        CVec ones(n, TComplex{1.0f, 0.0f});
        ForwardFFT(ones.data(), ones.data(), n);
        EXPECT_NEAR(ones[0].re, n, n * 1e-6);
        EXPECT_NEAR(ones[0].im, 0.0, n * 1e-6);
        for (int k = 1; k < n; ++k) {
            ASSERT_NEAR(ones[k].re, 0.0, n * 1e-6) << "bin " << k;
            ASSERT_NEAR(ones[k].im, 0.0, n * 1e-6) << "bin " << k;
        }
    }
}

TEST(FFTs, LengthWithPrimeFactorAbove4073IsRefusedAndDataKept) {
    for (int n : {4079, 2 * 4079, 4091 * 3}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const CVec x = RandomSignal(n, 1);
        CVec out(n, TComplex{5.0f, -5.0f});
        try {
            ForwardFFT(x.data(), out.data(), n);
            ADD_FAILURE() << "no error";
        } catch (const EZorError& e) {
            EXPECT_EQ(e.text(), QString(kTooLarge));
        }
        EXPECT_EQ(out, CVec(n, TComplex{5.0f, -5.0f}));
        CVec inPlace = x;
        EXPECT_THROW(ForwardFFT(inPlace.data(), inPlace.data(), n), EMathError);
        EXPECT_THROW(InverseFFT(inPlace.data(), inPlace.data(), n), EMathError);
        EXPECT_EQ(inPlace, x);
    }
}

// Where the caller's arrays sit in memory (on a cache line or not, which the transform treats
// differently for long lengths) does not change a single bit of the result, out of place or in
// place, on every engine.
TEST(FFTs, ResultDoesNotDependOnWhereTheArraysStart) {
    for (int n : {1000, 8192, 10000, 16384}) {
        const CVec x = RandomSignal(n, 31 * n);
        for (auto [lanes, wide] : kEngines) {
            ScopedLanes engine(lanes, wide);
            CVec want(n);
            ForwardFFT(x.data(), want.data(), n); // the other tests check these numbers
            // Room for a start on a 64-byte line plus up to seven points after it.
            CVec inStore(n + 16), outStore(n + 16);
            auto lineStart = [](CVec& v) {
                const auto address = reinterpret_cast<std::uintptr_t>(v.data());
                return v.data() + ((64 - address % 64) % 64) / sizeof(TComplex);
            };
            for (int shift = 0; shift < 8; ++shift) {
                SCOPED_TRACE("N = " + std::to_string(n) + ", " + engine.Name() + ", shift " +
                             std::to_string(shift));
                TComplex* in = lineStart(inStore) + (7 - shift);
                TComplex* out = lineStart(outStore) + shift;
                std::copy(x.begin(), x.end(), in);
                ForwardFFT(in, out, n);
                EXPECT_TRUE(std::equal(want.begin(), want.end(), out));
                EXPECT_TRUE(std::equal(x.begin(), x.end(), in)); // the input is left alone
                ForwardFFT(in, in, n);
                EXPECT_TRUE(std::equal(want.begin(), want.end(), in));
            }
        }
    }
}

TEST(FFTs, LengthZeroDoesNothing) {
    TComplex a{1.0f, 2.0f}, b{3.0f, 4.0f};
    ForwardFFT(&a, &b, 0);
    InverseFFT(&a, &b, 0);
    EXPECT_EQ(b, (TComplex{3.0f, 4.0f}));
}

// ------------------------------------------------------------------------------------------
// Band zeroing

TPlotVector Cosines(int n, double rate, const std::vector<std::pair<double, double>>& parts,
                    double offset = 0.0) {
    TPlotVector v(n, offset);
    for (int j = 0; j < n; ++j)
        for (auto [freq, amp] : parts)
            v[j] += amp * std::cos(2 * std::numbers::pi * freq * j / rate);
    return v;
}

double MaxDifference(const TPlotVector& a, const TPlotVector& b, std::size_t from = 0,
                     std::size_t to = SIZE_MAX) {
    double m = 0.0;
    for (std::size_t j = from; j < std::min({a.size(), b.size(), to}); ++j)
        m = std::max(m, std::abs(a[j] - b[j]));
    return m;
}

TEST(ZeroFrequencyBand, RemovesTheBinsInsideTheClosedBandOnly) {
    // 1000 points at 1000 per second: bin k is k Hz. Cosines on bins 4 to 8, band [5, 7].
    const TPlotVector input =
        Cosines(1000, 1000.0, {{4, 1.0}, {5, 1.0}, {6, 1.0}, {7, 1.0}, {8, 1.0}}, 0.5);
    TPlotVector v = input;
    ZeroFrequencyBand(v, 1000.0, 5.0, 7.0);
    EXPECT_LT(MaxDifference(v, Cosines(1000, 1000.0, {{4, 1.0}, {8, 1.0}}, 0.5)), 1e-5);
}

TEST(ZeroFrequencyBand, KeepsTheMeanEvenWhenTheBandStartsAtZero) {
    TPlotVector constant(1001, 3.75);
    ZeroFrequencyBand(constant, 100.0, 0.0, 50.0);
    EXPECT_LT(MaxDifference(constant, TPlotVector(1001, 3.75)), 1e-5);

    // Everything but the mean goes.
    TPlotVector v = Cosines(1000, 100.0, {{3, 2.0}, {17, 1.0}}, -2.0);
    ZeroFrequencyBand(v, 100.0, 0.0, 50.0);
    EXPECT_LT(MaxDifference(v, TPlotVector(1000, -2.0)), 1e-5);
}

TEST(ZeroFrequencyBand, BandAboveHalfTheRateChangesNothing) {
    for (int n : {1000, 1001}) {
        const TPlotVector input = Cosines(n, 100.0, {{10, 1.0}, {30, 0.5}, {49, 0.25}}, 1.0);
        TPlotVector v = input;
        ZeroFrequencyBand(v, 100.0, 60.0, 100.0);
        EXPECT_LT(MaxDifference(v, input), 1e-5) << n;
    }
}

TEST(ZeroFrequencyBand, ProcessesTheFirst16384PointsOnly) {
    // 50 Hz hum on a 2 Hz wave at 1000 points per second.
    const TPlotVector input = Cosines(20000, 1000.0, {{2, 1.0}, {50, 0.5}});
    TPlotVector v = input;
    ZeroFrequencyBand(v, 1000.0, 45.0, 65.0);
    EXPECT_GT(MaxDifference(v, input, 0, 16384), 0.4);
    for (std::size_t j = 16384; j < v.size(); ++j)
        ASSERT_EQ(v[j], input[j]) << j;
    // 16384 points do not hold whole periods, so the remainder is only near the pure wave.
    const TPlotVector wave = Cosines(16384, 1000.0, {{2, 1.0}});
    EXPECT_LT(MaxDifference(v, wave, 2000, 14000), 0.05);
}

TEST(ZeroFrequencyBand, HighestIndexLimitsTheStretch) {
    const TPlotVector input = Cosines(300, 100.0, {{5, 1.0}, {25, 1.0}});
    TPlotVector v = input;
    ZeroFrequencyBand(v, 199, 100.0, 20.0, 30.0);
    EXPECT_LT(MaxDifference(v, Cosines(200, 100.0, {{5, 1.0}})), 1e-5);
    for (std::size_t j = 200; j < v.size(); ++j)
        ASSERT_EQ(v[j], input[j]);

    TPlotVector untouched = input;
    ZeroFrequencyBand(untouched, -1, 100.0, 20.0, 30.0);
    EXPECT_EQ(untouched, input);
    TPlotVector clamped = input;
    ZeroFrequencyBand(clamped, 100000, 100.0, 20.0, 30.0);
    EXPECT_LT(MaxDifference(clamped, Cosines(300, 100.0, {{5, 1.0}})), 1e-5);

    TPlotVector empty;
    ZeroFrequencyBand(empty, 100.0, 45.0, 65.0);
    AmplitudeSpectrum(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ZeroFrequencyBand, RefusedLengthLeavesTheSignalUnchanged) {
    const TPlotVector input = Cosines(4079, 100.0, {{5, 1.0}});
    TPlotVector v = input;
    EXPECT_THROW(ZeroFrequencyBand(v, 100.0, 45.0, 65.0), EMathError);
    EXPECT_EQ(v, input);
    EXPECT_THROW(AmplitudeSpectrum(v), EMathError);
    EXPECT_EQ(v, input);
}

// ------------------------------------------------------------------------------------------
// Amplitude spectrum

TEST(AmplitudeSpectrum, MatchesTheBinAmplitudesOfTheReference) {
    for (int n : {1, 2, 3, 10, 1001, 1002}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        std::mt19937 gen(n);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        TPlotVector v(n);
        for (auto& x : v)
            x = dist(gen);
        CVec asComplex(n);
        for (int j = 0; j < n; ++j)
            asComplex[j].re = float(v[j]);
        const DVec want = ReferenceDft(asComplex, -1);
        const TPlotVector input = v;

        AmplitudeSpectrum(v);
        const double scale = std::sqrt(double(n));
        if (n > 1) {
            EXPECT_EQ(v[0], 0.0);
        }
        for (int k = 1; k < n / 2; ++k)
            EXPECT_NEAR(v[k], std::sqrt(2.0) * std::abs(want[k]), 1e-5 * scale) << k;
        // The middle bin is not doubled, for even and odd N alike (with N = 1 it is bin 0).
        EXPECT_NEAR(v[n / 2], std::abs(want[n / 2]), 1e-5 * scale);
        for (int j = n / 2 + 1; j < n; ++j)
            ASSERT_EQ(v[j], input[j]);
    }
}

TEST(AmplitudeSpectrum, SineOnABinGivesRootTwoTimesAmplitudeTimesHalfN) {
    const int n = 1000, k = 37;
    const double a = 0.8;
    TPlotVector v(n);
    for (int j = 0; j < n; ++j)
        v[j] = a * std::sin(2 * std::numbers::pi * k * j / n);
    AmplitudeSpectrum(v);
    EXPECT_NEAR(v[k], std::sqrt(2.0) * a * n / 2, 1e-3);
    EXPECT_NEAR(v[k - 1], 0.0, 1e-3);
    EXPECT_NEAR(v[k + 1], 0.0, 1e-3);
}

TEST(AmplitudeSpectrum, UsesTheFirst16384PointsOnly) {
    TPlotVector v = Cosines(20000, 16384.0, {{100, 1.0}}, 0.25);
    const TPlotVector input = v;
    AmplitudeSpectrum(v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_NEAR(v[100], std::sqrt(2.0) * 16384 / 2, 0.05);
    for (std::size_t j = 8193; j < v.size(); ++j)
        ASSERT_EQ(v[j], input[j]) << j;
}

} // namespace
