// SPDX-License-Identifier: GPL-3.0-or-later
#include "FFTs.h"

#include "FFTKernels.h"
#include "FFTPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace analyser {

// How the transform is computed
// -----------------------------
// Lengths whose prime factors are all small use a self-sorting (Stockham) mixed-radix transform
// on split real/imaginary arrays. Stage s combines the length-L transforms of the residue classes
// of the input into length-L*p transforms; intermediate results are kept with the frequency
// index k running fastest, so that every stage after the first walks contiguous memory over k
// and vectorises over k, reading its twiddles from one table in the order it uses them. The work
// arrays start on cache lines and are padded between transforms so that the rows one stage reads
// at once do not crowd a few cache sets. The first stage reads the caller's interleaved array
// directly and the last one writes the caller's array (through the work array and one copy when a
// long output does not start on a cache line), so input and output may be the same array.
//
// Lengths with a prime factor above kMaxDirectRadix use Bluestein's algorithm: a circular
// convolution of power-of-two length M >= 2N-1, carried out with the mixed-radix transform. The
// chirp exp(-i*pi*n^2/N) takes its angle from n^2 mod 2N in exact integer arithmetic, and the
// transform of the convolution kernel is computed in double precision when the plan is made;
// both keep the error of the long transforms near that of the short ones.
//
// Plans (factors, twiddles, work arrays) are made once per length and kept in a small per-thread
// cache. Twiddles are computed in long double from an exactly reduced angle index and stored as
// floats.
//
// The arithmetic kernels are templates over a "lane" type: float, or a GCC vector of 4 or 8
// floats. On x86-64 with AVX2 and FMA the whole transform is compiled a second time for 8 lanes in
// a function built for those and chosen at run time (a third time for processors that also have
// AVX-512's registers); elsewhere 4 lanes (SSE2, NEON) or plain floats.

namespace {

using fft::kMaxDirectRadix;
using fft::LargestPrimeFactor;
using fft::MakePlan;
using fft::Plan;
using fft::Stage;
using namespace fft::kernels;

const char* const kTooLargeText =
    "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";

// Plans kept per thread; the analyser uses only a few lengths at a time.
constexpr std::size_t kMaxCachedPlans = 8;

// ---------------------------------------------------------------------------------------------
// Engine choice and plan cache

using ExecuteFn = void (*)(Plan&, const float*, float*);

struct Engine {
    int lanes;
    ExecuteFn execute;
};

#if ZOR_FFT_AVX2
// Everything called from here is inlined and so compiled for AVX2 and FMA as well.
__attribute__((target("avx2,fma"), flatten)) void ExecuteAvx2(Plan& plan, const float* in,
                                                              float* out) {
    Execute<V8>(plan, in, out);
}

// The same 8-lane code where the processor has AVX-512: its 32 vector registers (AVX-512VL gives
// the 256-bit instructions all of them) hold a radix-16 butterfly that spills half its values
// with AVX2's 16. About 15-20% faster on the smooth lengths.
__attribute__((target("avx2,fma,avx512f,avx512vl"), flatten)) void
ExecuteAvx2WideRegisters(Plan& plan, const float* in, float* out) {
    Execute<V8>(plan, in, out);
}
#endif

#if ZOR_FFT_VECTORS
void ExecuteFourLanes(Plan& plan, const float* in, float* out) {
    Execute<V4>(plan, in, out);
}
#endif

void ExecuteScalar(Plan& plan, const float* in, float* out) {
    Execute<float>(plan, in, out);
}

// The widest engine this processor runs, no wider than maxLanes; without the AVX-512 registers
// unless wideRegisters.
Engine ChooseEngine(int maxLanes, bool wideRegisters) {
    (void)maxLanes; // only the vector engines look at them
    (void)wideRegisters;
#if ZOR_FFT_AVX2
    __builtin_cpu_init();
    if (maxLanes >= 8 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        if (wideRegisters && __builtin_cpu_supports("avx512f") &&
            __builtin_cpu_supports("avx512vl"))
            return {8, ExecuteAvx2WideRegisters};
        return {8, ExecuteAvx2};
    }
#endif
#if ZOR_FFT_VECTORS
    if (maxLanes >= 4) return {4, ExecuteFourLanes};
#endif
    return {1, ExecuteScalar};
}

Engine& TheEngine() {
    static Engine engine = ChooseEngine(8, true);
    return engine;
}

void CheckLength(int n) {
    if (LargestPrimeFactor(n) > cMaxPrimeFactor)
        throw EMathError(QString::fromLatin1(kTooLargeText));
}

// The plan for length n; throws EMathError for a length the library refuses (only lengths that
// passed that check have plans, so a length found in the cache needs no check).
Plan& PlanFor(int n) {
    thread_local std::vector<std::unique_ptr<Plan>> cache; // most recently used first
    const int lanes = TheEngine().lanes;
    for (std::size_t j = 0; j < cache.size(); ++j) {
        if (cache[j]->n == n && cache[j]->lanes == lanes) {
            if (j > 0) std::rotate(cache.begin(), cache.begin() + j, cache.begin() + j + 1);
            return *cache.front();
        }
    }
    CheckLength(n);
    auto plan = MakePlan(n, lanes);
    if (cache.size() >= kMaxCachedPlans) cache.pop_back();
    cache.insert(cache.begin(), std::move(plan));
    return *cache.front();
}

// Copies the first n points of the signal into a complex work array and transforms it.
std::vector<TComplex> TransformedSignal(const TPlotVector& signal, int n) {
    std::vector<TComplex> work(n);
    for (int j = 0; j < n; ++j)
        work[j].re = static_cast<float>(signal[j]);
    ForwardFFT(work.data(), work.data(), n);
    return work;
}

int SignalPoints(const TPlotVector& signal, int highIndex) {
    const long long last =
        std::min<long long>(highIndex, static_cast<long long>(signal.size()) - 1);
    return static_cast<int>(std::min<long long>(last + 1, cMaxSignalPoints));
}

} // namespace

int SetFFTLanesForTesting(int maxLanes, bool wideRegisters) {
    TheEngine() = ChooseEngine(maxLanes, wideRegisters);
    return TheEngine().lanes;
}

void ForwardFFT(const TComplex* input, TComplex* output, int n) {
    if (n <= 0) return;
    Plan& plan = PlanFor(n);
    TheEngine().execute(plan, reinterpret_cast<const float*>(input),
                        reinterpret_cast<float*>(output));
}

void InverseFFT(const TComplex* input, TComplex* output, int n) {
    if (n <= 0) return;
    CheckLength(n);
    std::vector<TComplex> conjugated(input, input + n);
    for (auto& v : conjugated)
        v.im = -v.im;
    ForwardFFT(conjugated.data(), output, n);
    const double scale = 1.0 / n;
    for (int j = 0; j < n; ++j) {
        output[j].re = static_cast<float>(output[j].re * scale);
        output[j].im = static_cast<float>(-output[j].im * scale);
    }
}

void ZeroFrequencyBand(TPlotVector& signal, int highIndex, double sampleRate, double lowEdge,
                       double highEdge) {
    const int n = SignalPoints(signal, highIndex);
    if (n <= 0) return;
    std::vector<TComplex> work = TransformedSignal(signal, n);
    const double df = sampleRate / n;
    // Bin 0 (the mean) is never cleared; bins above n div 2 are the mirrors of the tested ones.
    for (int k = 1; k <= n / 2; ++k) {
        const double f = k * df;
        if (lowEdge <= f && f <= highEdge) {
            work[k] = TComplex{};
            work[n - k] = TComplex{};
        }
    }
    InverseFFT(work.data(), work.data(), n);
    for (int j = 0; j < n; ++j)
        signal[j] = work[j].re;
}

void ZeroFrequencyBand(TPlotVector& signal, double sampleRate, double lowEdge, double highEdge) {
    ZeroFrequencyBand(signal, static_cast<int>(std::min<std::size_t>(signal.size(), INT32_MAX)) - 1,
                      sampleRate, lowEdge, highEdge);
}

void AmplitudeSpectrum(TPlotVector& signal, int highIndex) {
    const int n = SignalPoints(signal, highIndex);
    if (n <= 0) return;
    const std::vector<TComplex> work = TransformedSignal(signal, n);
    auto power = [&](int k) {
        const double re = work[k].re, im = work[k].im;
        return re * re + im * im;
    };
    signal[0] = 0.0;
    for (int k = 1; k <= n / 2 - 1; ++k)
        signal[k] = std::sqrt(2.0 * power(k));
    // The middle bin is not doubled, whether n is even or odd (for n = 1 that is bin 0 itself).
    signal[n / 2] = std::sqrt(power(n / 2));
}

void AmplitudeSpectrum(TPlotVector& signal) {
    AmplitudeSpectrum(signal,
                      static_cast<int>(std::min<std::size_t>(signal.size(), INT32_MAX)) - 1);
}

} // namespace analyser
