// SPDX-License-Identifier: GPL-3.0-or-later
// The forward transform against FFTW (single precision, planned once with FFTW_MEASURE outside
// the timing) and KissFFT, per length: BM_Ours/N, BM_Fftw/N, BM_Kiss/N; BM_Ours4Lanes/N is our
// baseline engine. Each benchmark also reports its error against a double-precision DFT of the
// same input: rel_rms (root-mean-square error over root-mean-square of the reference) and rel_max
// (largest bin error over the largest reference bin).

#include "FFTs.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft/kiss_fft.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <random>
#include <vector>

using namespace analyser;

namespace {

const std::vector<int> kLengths = {16384, 4096, 10000, 1001, 1002, 3600, 4073, 4066};

std::vector<TComplex> Input(int n) {
    std::mt19937 gen(12345 + n);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<TComplex> x(n);
    for (auto& v : x)
        v = {dist(gen), dist(gen)};
    return x;
}

const std::vector<std::complex<double>>& Reference(int n) {
    static std::map<int, std::vector<std::complex<double>>> cache;
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    const auto x = Input(n);
    std::vector<std::complex<double>> w(n), out(n);
    for (int j = 0; j < n; ++j) {
        const long double a = 2.0L * 3.141592653589793238462643383279L * j / n;
        w[j] = {double(std::cos(a)), double(-std::sin(a))};
    }
    for (int k = 0; k < n; ++k) {
        std::complex<double> acc = 0.0;
        long long idx = 0;
        for (int j = 0; j < n; ++j) {
            acc += std::complex<double>(x[j].re, x[j].im) * w[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        out[k] = acc;
    }
    return cache.emplace(n, std::move(out)).first->second;
}

// out holds n interleaved single-precision complex values.
void ReportError(benchmark::State& state, int n, const float* out) {
    const auto& ref = Reference(n);
    double err2 = 0.0, ref2 = 0.0, errMax = 0.0, refMax = 0.0;
    for (int k = 0; k < n; ++k) {
        const double e = std::abs(std::complex<double>(out[2 * k], out[2 * k + 1]) - ref[k]);
        err2 += e * e;
        ref2 += std::norm(ref[k]);
        errMax = std::max(errMax, e);
        refMax = std::max(refMax, std::abs(ref[k]));
    }
    state.counters["rel_rms"] = std::sqrt(err2 / ref2);
    state.counters["rel_max"] = errMax / refMax;
}

void BM_Ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto x = Input(n);
    std::vector<TComplex> out(n);
    ForwardFFT(x.data(), out.data(), n); // the plan is made once per length and kept
    for (auto _ : state) {
        ForwardFFT(x.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportError(state, n, reinterpret_cast<const float*>(out.data()));
}

// The same with the baseline 4-lane engine (SSE2 on x86-64), as on processors without AVX2.
void BM_Ours4Lanes(benchmark::State& state) {
    SetFFTLanesForTesting(4);
    BM_Ours(state);
    SetFFTLanesForTesting(8);
}

void BM_Fftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* in = fftwf_alloc_complex(n);
    auto* out = fftwf_alloc_complex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    const auto x = Input(n);
    std::memcpy(in, x.data(), sizeof(TComplex) * n);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    ReportError(state, n, reinterpret_cast<const float*>(out));
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_Kiss(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    const auto x = Input(n);
    std::vector<kiss_fft_cpx> in(n), out(n);
    std::memcpy(in.data(), x.data(), sizeof(TComplex) * n);
    for (auto _ : state) {
        kiss_fft(cfg, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportError(state, n, reinterpret_cast<const float*>(out.data()));
    kiss_fft_free(cfg);
}

void Lengths(benchmark::internal::Benchmark* b) {
    for (int n : kLengths)
        b->Arg(n);
}

BENCHMARK(BM_Ours)->Apply(Lengths);
BENCHMARK(BM_Fftw)->Apply(Lengths);
BENCHMARK(BM_Kiss)->Apply(Lengths);
BENCHMARK(BM_Ours4Lanes)->Apply(Lengths);

} // namespace
