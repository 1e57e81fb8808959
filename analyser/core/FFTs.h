// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's frequency-domain tools: a single-precision discrete Fourier transform of any
// length whose prime factors are all at most cMaxPrimeFactor, and the two signal routines built on
// it (band zeroing, amplitude spectrum). Plain functions: no windows, files or settings.

#include "Complexs.h"
#include "PlotVector.h"
#include "ZorErrors.h"

namespace analyser {

// The largest prime factor a transform length may have.
constexpr int cMaxPrimeFactor = 4073;
// The signal routines process at most this many leading points of a vector.
constexpr int cMaxSignalPoints = 16384;

// Raised for a transform length the library refuses; the caller's data is left unchanged.
class EMathError : public EZorError {
public:
    using EZorError::EZorError;
};

// X[k] = sum over n of x[n]*exp(-2*pi*i*k*n/N), unscaled. input and output may be the same array;
// n <= 0 does nothing. Throws EMathError when n has a prime factor above cMaxPrimeFactor.
void ForwardFFT(const TComplex* input, TComplex* output, int n);

// x[n] = (1/N) * sum over k of X[k]*exp(+2*pi*i*k*n/N). Same contract as ForwardFFT.
void InverseFFT(const TComplex* input, TComplex* output, int n);

// Tests only: limits the transform to at most maxLanes SIMD lanes (8, 4 or 1) so that every code
// path can be checked on one machine; returns the lanes now in use. With wideRegisters false the
// 8-lane engine does without the AVX-512 registers even where the processor has them.
int SetFFTLanesForTesting(int maxLanes, bool wideRegisters = true);

// Clears every frequency bin in [lowEdge, highEdge] Hz (both ends included) of the first
// min(size, cMaxSignalPoints) points; the mean (bin 0) is always kept and points beyond that
// count keep their values. The signal is changed only when the transform succeeds.
void ZeroFrequencyBand(TPlotVector& signal, double sampleRate, double lowEdge, double highEdge);
// The same on items 0 to highIndex only (clamped to the vector); a negative index does nothing.
void ZeroFrequencyBand(TPlotVector& signal, int highIndex, double sampleRate, double lowEdge,
                       double highEdge);

// Replaces items 0 to N div 2 (N = min(size, cMaxSignalPoints)) by the bin amplitudes: item 0
// becomes 0, items 1 to N div 2 - 1 become sqrt(2*|X[k]|^2), item N div 2 becomes |X[N div 2]|.
// Not divided by N. Items above N div 2 keep their values.
void AmplitudeSpectrum(TPlotVector& signal);
// The same on items 0 to highIndex only (clamped to the vector); a negative index does nothing.
void AmplitudeSpectrum(TPlotVector& signal, int highIndex);

} // namespace analyser
