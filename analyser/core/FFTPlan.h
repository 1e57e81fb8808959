// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plan of a Fourier transform of one length: how the length splits into radices, the
// twiddle tables of every stage, and for lengths with a large prime factor the chirp and the
// transformed kernel of Bluestein's convolution. Made once per length (see FFTs.cpp for how the
// transform runs on it); internal to the FFTs unit.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace analyser {

namespace fft {

// Arrays that start on a cache line: the default 16-byte alignment would make every other 32-byte
// load cross a line, and how often depended on where the heap happened to put an array.
template <class T> struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    LineAligned() = default;
    template <class U> LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
    template <class U> bool operator==(const LineAligned<U>&) const { return true; }
    template <class U> bool operator!=(const LineAligned<U>&) const { return false; }
};
using Floats = std::vector<float, LineAligned<float>>;

// Above this radix the O(p^2) butterfly loses to the convolution (and its rounding grows).
constexpr int kMaxDirectRadix = 64;

int LargestPrimeFactor(int n);

// The lanes a stage combining transforms of length L computes at a time on an engine of the
// given width: the widest of 8, 4 and 1 that is no wider than the engine and fits in L.
inline int StageLanes(int L, int lanes) {
    if (lanes >= 8 && L >= 8) return 8;
    if (lanes >= 4 && L >= 4) return 4;
    return 1;
}

struct Stage {
    int p = 0;  // radix
    int L = 0;  // length of the transforms combined by this stage
    int rp = 0; // N / (L * p): number of transforms of length L * p made
    int w = 1;  // StageLanes(L, lanes): the k of a block of w run together
    // Floats left free after each length-L transform of the input (inPad) and after each
    // length-L*p transform of the output (outPad; always 0 for the first and the last stage).
    int inPad = 0, outPad = 0;
    // exp(-2*pi*i*c*k/(L*p)) for c = 1..p-1, in the order the stage reads them: block after
    // block of w consecutive k (the blocks of ForEachBlock in FFTs.cpp, the last one ending at
    // L), each block holding w real parts then w imaginary parts for c = 1, then for c = 2 ...
    Floats tw;
    std::vector<float> cs, sn; // odd radices: cos and sin of 2*pi*j/p
};

// The floats left free after each of the four work arrays of a length-n transform. The arrays
// would otherwise start at the same place modulo 4 KiB for the power-of-two lengths, and the rows
// a stage reads and writes at once would compete for the same few sets of the first-level cache.
inline int WorkGap(int n) {
    return n >= 256 ? 80 : 0;
}

struct Plan {
    int n = 0;
    int lanes = 1;
    // Mixed radix
    std::vector<Stage> stages;
    // Two split buffers, reals and imaginaries, WorkGap apart; each array holds n values and the
    // stages' padding.
    Floats work;
    int workLen = 0; // floats of one array, padding included
    // Bluestein
    bool bluestein = false;
    int m = 0;
    std::unique_ptr<Plan> inner;
    Floats chirpRe, chirpIm;   // exp(-i*pi*n^2/N), n < N
    Floats kernelRe, kernelIm; // the kernel's transform, divided by M
    Floats conv;               // interleaved work array of M values
};

// The plan for length n (n >= 1) on a machine that computes lanes floats at a time: the
// mixed-radix transform, or Bluestein's algorithm when a prime factor exceeds kMaxDirectRadix.
std::unique_ptr<Plan> MakePlan(int n, int lanes);

} // namespace fft

} // namespace analyser
