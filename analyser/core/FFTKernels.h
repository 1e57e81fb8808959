// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the transform in FFTs.cpp: lane types, butterflies and the stages of the
// mixed-radix and Bluestein transforms, as templates over the lane type. Only FFTs.cpp includes
// this: it instantiates them once per engine, inside functions built for the instructions each
// engine may use (see the notes at the top of FFTs.cpp).

#include "FFTPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace analyser {

namespace fft::kernels {

// ---------------------------------------------------------------------------------------------
// Lane types

// Vector code needs GCC's vector extensions and __builtin_shufflevector (GCC 12 and later, every
// clang); one spelling of the shuffles then serves both compilers. Anything else (MSVC) computes
// with plain floats.
#if defined(__GNUC__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define ZOR_FFT_VECTORS 1
#endif
#endif
#ifndef ZOR_FFT_VECTORS
#define ZOR_FFT_VECTORS 0
#endif

#if ZOR_FFT_VECTORS
typedef float V4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));
// Lanes of two vectors picked by constant indices (0 .. W-1 from a, W .. 2W-1 from b).
#define ZOR_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#if defined(__x86_64__) || defined(__i386__)
#define ZOR_FFT_AVX2 1
#endif
#endif

// Unrolling hints in GCC's spelling, which clang reads too; other compilers choose for themselves.
#if defined(__GNUC__)
#define ZOR_PRAGMA(text) _Pragma(#text)
#define ZOR_UNROLL(n) ZOR_PRAGMA(GCC unroll n)
#else
#define ZOR_UNROLL(n)
#endif

template <class V> struct Lanes {};
template <> struct Lanes<float> { static constexpr int W = 1; };
#if ZOR_FFT_VECTORS
template <> struct Lanes<V4> { static constexpr int W = 4; };
template <> struct Lanes<V8> { static constexpr int W = 8; };
#endif

// Vectors are passed by reference only: a by-value 32-byte vector would change the calling
// convention between the AVX2 and the baseline code.
inline void Load(float& v, const float* p) {
    v = *p;
}
inline void Store(float* p, const float& v) {
    *p = v;
}
#if ZOR_FFT_VECTORS
// Unaligned views of the vectors, so that a load or store is one instruction of full width.
typedef float V4u __attribute__((vector_size(16), aligned(4), may_alias));
typedef float V8u __attribute__((vector_size(32), aligned(4), may_alias));
inline void Load(V4& v, const float* p) {
    v = *reinterpret_cast<const V4u*>(p);
}
inline void Store(float* p, const V4& v) {
    *reinterpret_cast<V4u*>(p) = v;
}
inline void Load(V8& v, const float* p) {
    v = *reinterpret_cast<const V8u*>(p);
}
inline void Store(float* p, const V8& v) {
    *reinterpret_cast<V8u*>(p) = v;
}
#endif
inline float Lane(const float& v, int) {
    return v;
}
#if ZOR_FFT_VECTORS
inline float Lane(const V4& v, int l) {
    return v[l];
}
inline float Lane(const V8& v, int l) {
    return v[l];
}
#endif

// Interleaved (re, im, re, im ...) to split vectors and back.
inline void LoadInterleaved(float& re, float& im, const float* p) {
    re = p[0];
    im = p[1];
}
inline void StoreInterleaved(float* p, const float& re, const float& im) {
    p[0] = re;
    p[1] = im;
}
#if ZOR_FFT_VECTORS
inline void LoadInterleaved(V4& re, V4& im, const float* p) {
    V4 a, b;
    Load(a, p);
    Load(b, p + 4);
    re = ZOR_SHUFFLE(a, b, 0, 2, 4, 6);
    im = ZOR_SHUFFLE(a, b, 1, 3, 5, 7);
}
inline void StoreInterleaved(float* p, const V4& re, const V4& im) {
    Store(p, V4(ZOR_SHUFFLE(re, im, 0, 4, 1, 5)));
    Store(p + 4, V4(ZOR_SHUFFLE(re, im, 2, 6, 3, 7)));
}
inline void LoadInterleaved(V8& re, V8& im, const float* p) {
    V8 a, b;
    Load(a, p);
    Load(b, p + 8);
    re = ZOR_SHUFFLE(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    im = ZOR_SHUFFLE(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}
inline void StoreInterleaved(float* p, const V8& re, const V8& im) {
    Store(p, V8(ZOR_SHUFFLE(re, im, 0, 8, 1, 9, 2, 10, 3, 11)));
    Store(p + 8, V8(ZOR_SHUFFLE(re, im, 4, 12, 5, 13, 6, 14, 7, 15)));
}
#endif

// The same as LoadInterleaved where the order of the lanes does not matter: lane l then holds
// point ShuffledLane<V>(l). For 8 lanes that saves four of the six shuffles.
template <class V> constexpr int ShuffledLane(int l) {
    if constexpr (Lanes<V>::W == 8) {
        constexpr int order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
        return order[l];
    }
    return l;
}
template <class V> inline void LoadInterleavedShuffled(V& re, V& im, const float* p) {
    LoadInterleaved(re, im, p);
}
#if ZOR_FFT_VECTORS
template <> inline void LoadInterleavedShuffled(V8& re, V8& im, const float* p) {
    V8 a, b;
    Load(a, p);
    Load(b, p + 8);
    re = ZOR_SHUFFLE(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
    im = ZOR_SHUFFLE(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}
#endif

// In-place transpose of a W x W block held as W vectors (row i becomes column i).
#if ZOR_FFT_VECTORS
inline void Transpose(V4* r) {
    const V4 t0 = ZOR_SHUFFLE(r[0], r[1], 0, 4, 1, 5);
    const V4 t1 = ZOR_SHUFFLE(r[0], r[1], 2, 6, 3, 7);
    const V4 t2 = ZOR_SHUFFLE(r[2], r[3], 0, 4, 1, 5);
    const V4 t3 = ZOR_SHUFFLE(r[2], r[3], 2, 6, 3, 7);
    r[0] = ZOR_SHUFFLE(t0, t2, 0, 1, 4, 5);
    r[1] = ZOR_SHUFFLE(t0, t2, 2, 3, 6, 7);
    r[2] = ZOR_SHUFFLE(t1, t3, 0, 1, 4, 5);
    r[3] = ZOR_SHUFFLE(t1, t3, 2, 3, 6, 7);
}
inline void Transpose(V8* r) {
    // Fully unrolled: left as loops, GCC keeps t and u in memory and the first stage, which
    // transposes every block it writes, runs at half speed.
    V8 t[8], u[8];
    ZOR_UNROLL(4)
    for (int i = 0; i < 8; i += 2) {
        t[i] = ZOR_SHUFFLE(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = ZOR_SHUFFLE(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    ZOR_UNROLL(2)
    for (int i = 0; i < 8; i += 4) {
        u[i] = ZOR_SHUFFLE(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = ZOR_SHUFFLE(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[i + 2] = ZOR_SHUFFLE(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 3] = ZOR_SHUFFLE(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    ZOR_UNROLL(4)
    for (int i = 0; i < 4; ++i) {
        r[i] = ZOR_SHUFFLE(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[i + 4] = ZOR_SHUFFLE(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}
#endif

// a *= w
template <class V> inline void MulInPlace(V& ar, V& ai, const V& wr, const V& wi) {
    const V t = ar * wr - ai * wi;
    ai = ar * wi + ai * wr;
    ar = t;
}

// Calls f(start) for blocks of W consecutive indices covering [0, len). The last block is moved
// back to end at len, so it may repeat indices; the kernels write results that do not depend on
// the order of blocks and never read what they write, so a repeated index gets the same value.
template <class F> inline void ForEachBlock(int len, int w, F&& f) {
    for (int b = 0;; b += w) {
        if (b > len - w) b = len - w;
        f(b);
        if (b + w >= len) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Butterflies: the length-p transform of p values, in place (index c in, index d out).

template <class V> inline void Butterfly2(V* r, V* i) {
    const V tr = r[0] - r[1], ti = i[0] - i[1];
    r[0] += r[1];
    i[0] += i[1];
    r[1] = tr;
    i[1] = ti;
}

template <class V> inline void Butterfly4(V* r, V* i) {
    const V t0r = r[0] + r[2], t0i = i[0] + i[2], t1r = r[0] - r[2], t1i = i[0] - i[2];
    const V t2r = r[1] + r[3], t2i = i[1] + i[3], t3r = r[1] - r[3], t3i = i[1] - i[3];
    r[0] = t0r + t2r;
    i[0] = t0i + t2i;
    r[2] = t0r - t2r;
    i[2] = t0i - t2i;
    r[1] = t1r + t3i;
    i[1] = t1i - t3r;
    r[3] = t1r - t3i;
    i[3] = t1i + t3r;
}

template <class V> inline void Butterfly8(V* r, V* i) {
    V er[4] = {r[0], r[2], r[4], r[6]}, ei[4] = {i[0], i[2], i[4], i[6]};
    V orr[4] = {r[1], r[3], r[5], r[7]}, oi[4] = {i[1], i[3], i[5], i[7]};
    Butterfly4(er, ei);
    Butterfly4(orr, oi);
    const float h = 0.707106781186547524f;
    // The odd half times exp(-2*pi*i*d/8) for d = 1, 2, 3.
    const V a1r = (orr[1] + oi[1]) * h, a1i = (oi[1] - orr[1]) * h;
    const V a2r = oi[2], a2i = -orr[2];
    const V a3r = (oi[3] - orr[3]) * h, a3i = -(oi[3] + orr[3]) * h;
    r[0] = er[0] + orr[0];
    i[0] = ei[0] + oi[0];
    r[4] = er[0] - orr[0];
    i[4] = ei[0] - oi[0];
    r[1] = er[1] + a1r;
    i[1] = ei[1] + a1i;
    r[5] = er[1] - a1r;
    i[5] = ei[1] - a1i;
    r[2] = er[2] + a2r;
    i[2] = ei[2] + a2i;
    r[6] = er[2] - a2r;
    i[6] = ei[2] - a2i;
    r[3] = er[3] + a3r;
    i[3] = ei[3] + a3i;
    r[7] = er[3] - a3r;
    i[7] = ei[3] - a3i;
}

// Sixteen points as four by four: length-4 transforms down the columns, the twiddles
// exp(-2*pi*i*n2*k1/16), then length-4 transforms along the rows.

// Column n2: x holds points n2, n2 + 4, n2 + 8, n2 + 12 and becomes entries k1 = 0..3 of the
// column's transform times its twiddles.
template <int N2, class V> inline void Butterfly16Column(V* xr, V* xi) {
    constexpr float c1 = 0.923879532511286756f, s1 = 0.382683432365089772f;
    constexpr float h = 0.707106781186547524f;
    // cos and sin of 2*pi*e/16 for e = 0..9
    constexpr float cs[10] = {1, c1, h, s1, 0, -s1, -h, -c1, -1, -c1};
    constexpr float sn[10] = {0, s1, h, c1, 1, c1, h, s1, 0, -s1};
    Butterfly4(xr, xi);
    ZOR_UNROLL(4)
    for (int k1 = 1; k1 < 4; ++k1) {
        const int e = N2 * k1;
        if (e == 0) continue;
        if (e == 4) {
            const V t = xr[k1];
            xr[k1] = xi[k1];
            xi[k1] = -t;
        } else {
            const V t = xr[k1] * cs[e] + xi[k1] * sn[e];
            xi[k1] = xi[k1] * cs[e] - xr[k1] * sn[e];
            xr[k1] = t;
        }
    }
}

// The four columns into br, bi (entry n2 + 4 * k1 of column n2): load(n2, xr, xi) puts points
// n2, n2 + 4, n2 + 8, n2 + 12 into xr, xi, with n2 a std::integral_constant.
template <class V, class LoadColumn>
inline void Butterfly16Columns(LoadColumn&& load, V* br, V* bi) {
    auto column = [&](auto n2) {
        constexpr int N2 = decltype(n2)::value;
        V xr[4], xi[4];
        load(n2, xr, xi);
        Butterfly16Column<N2>(xr, xi);
        ZOR_UNROLL(4)
        for (int k1 = 0; k1 < 4; ++k1) {
            br[N2 + 4 * k1] = xr[k1];
            bi[N2 + 4 * k1] = xi[k1];
        }
    };
    column(std::integral_constant<int, 0>{});
    column(std::integral_constant<int, 1>{});
    column(std::integral_constant<int, 2>{});
    column(std::integral_constant<int, 3>{});
}

// The rows: entries 4 * k1 .. 4 * k1 + 3 of b give outputs k1 + 4 * k2 of r, i.
template <class V> inline void Butterfly16Rows(V* br, V* bi, V* r, V* i) {
    ZOR_UNROLL(4)
    for (int k1 = 0; k1 < 4; ++k1) {
        Butterfly4(br + 4 * k1, bi + 4 * k1);
        ZOR_UNROLL(4)
        for (int k2 = 0; k2 < 4; ++k2) {
            r[k1 + 4 * k2] = br[4 * k1 + k2];
            i[k1 + 4 * k2] = bi[4 * k1 + k2];
        }
    }
}

template <class V> inline void Butterfly16(V* r, V* i) {
    V br[16], bi[16];
    auto load = [&](auto n2, V* xr, V* xi) {
        constexpr int N2 = decltype(n2)::value;
        ZOR_UNROLL(4)
        for (int m = 0; m < 4; ++m) {
            xr[m] = r[N2 + 4 * m];
            xi[m] = i[N2 + 4 * m];
        }
    };
    Butterfly16Columns(load, br, bi);
    Butterfly16Rows(br, bi, r, i);
}

// Any odd p. cs[j] = cos(2*pi*j/p), sn[j] = sin(2*pi*j/p). Pairs c and p-c share their cosines
// and sines, which halves the multiplications. H = (p - 1) / 2 when the radix is known at compile
// time: the loops then unroll completely, every table index is a constant and the values stay in
// registers. H = 0: p given at run time.
template <class V, int H>
inline void ButterflyOddLoops(V* r, V* i, int p, const float* cs, const float* sn) {
    const int h = H ? H : (p - 1) / 2;
    constexpr int kHalf = H ? H : (kMaxDirectRadix - 1) / 2;
    V sr[kHalf + 1], si[kHalf + 1], tr[kHalf + 1], ti[kHalf + 1];
    const V a0r = r[0], a0i = i[0];
    V y0r = a0r, y0i = a0i;
    auto pairs = [&](int c) {
        sr[c] = r[c] + r[p - c];
        si[c] = i[c] + i[p - c];
        tr[c] = r[c] - r[p - c];
        ti[c] = i[c] - i[p - c];
        y0r += sr[c];
        y0i += si[c];
    };
    auto outputs = [&](int d, const V& ur, const V& ui, const V& vr, const V& vi) {
        r[d] = ur + vi;
        i[d] = ui - vr;
        r[p - d] = ur - vi;
        i[p - d] = ui + vr;
    };
    if constexpr (H > 0) {
        ZOR_UNROLL(32)
        for (int c = 1; c <= H; ++c)
            pairs(c);
        ZOR_UNROLL(32)
        for (int d = 1; d <= H; ++d) {
            V ur = a0r, ui = a0i, vr = V{}, vi = V{};
            ZOR_UNROLL(32)
            for (int c = 1; c <= H; ++c) {
                const int j = (c * d) % (2 * H + 1);
                ur += sr[c] * cs[j];
                ui += si[c] * cs[j];
                vr += tr[c] * sn[j];
                vi += ti[c] * sn[j];
            }
            outputs(d, ur, ui, vr, vi);
        }
    } else {
        for (int c = 1; c <= h; ++c)
            pairs(c);
        for (int d = 1; d <= h; ++d) {
            V ur = a0r, ui = a0i, vr = V{}, vi = V{};
            int j = d;
            for (int c = 1; c <= h; ++c) {
                ur += sr[c] * cs[j];
                ui += si[c] * cs[j];
                vr += tr[c] * sn[j];
                vi += ti[c] * sn[j];
                j += d;
                if (j >= p) j -= p;
            }
            outputs(d, ur, ui, vr, vi);
        }
    }
    r[0] = y0r;
    i[0] = y0i;
}

// P = 0: p given at run time.
template <class V, int P>
inline void ButterflyOdd(V* r, V* i, int pRun, const float* cs, const float* sn) {
    ButterflyOddLoops<V, P ? (P - 1) / 2 : 0>(r, i, P ? P : pRun, cs, sn);
}

// ---------------------------------------------------------------------------------------------
// Stage kernels

constexpr int kMaxRadix = kMaxDirectRadix;

template <int P> using Radix = std::integral_constant<int, P>;

// Dispatches a radix to its butterfly. The kernel gets the radix as a constant where it is one of
// the common ones (so its loops unroll), else 0 and the radix at run time.
template <class V, class F> inline void WithButterfly(const Stage& s, F&& f) {
    const float* cs = s.cs.data();
    const float* sn = s.sn.data();
    switch (s.p) {
    case 2:
        f(Radix<2>{}, [](V* r, V* i) { Butterfly2(r, i); });
        break;
    case 4:
        f(Radix<4>{}, [](V* r, V* i) { Butterfly4(r, i); });
        break;
    case 8:
        f(Radix<8>{}, [](V* r, V* i) { Butterfly8(r, i); });
        break;
    case 16:
        f(Radix<16>{}, [](V* r, V* i) { Butterfly16(r, i); });
        break;
    case 3:
        f(Radix<3>{}, [=](V* r, V* i) { ButterflyOdd<V, 3>(r, i, 3, cs, sn); });
        break;
    case 5:
        f(Radix<5>{}, [=](V* r, V* i) { ButterflyOdd<V, 5>(r, i, 5, cs, sn); });
        break;
    case 7:
        f(Radix<7>{}, [=](V* r, V* i) { ButterflyOdd<V, 7>(r, i, 7, cs, sn); });
        break;
    case 11:
        f(Radix<11>{}, [=](V* r, V* i) { ButterflyOdd<V, 11>(r, i, 11, cs, sn); });
        break;
    case 13:
        f(Radix<13>{}, [=](V* r, V* i) { ButterflyOdd<V, 13>(r, i, 13, cs, sn); });
        break;
    default: {
        const int p = s.p;
        f(Radix<0>{}, [=](V* r, V* i) { ButterflyOdd<V, 0>(r, i, p, cs, sn); });
        break;
    }
    }
}

// First stage (L = 1, no twiddles): reads the interleaved input x and writes the length-p
// transforms with the frequency index running fastest: y[d + p*q].
template <class V, int P, class B>
void FirstStageP(const Stage& s, const float* x, float* yr, float* yi, const B& butterfly) {
    constexpr int W = Lanes<V>::W;
    // A radix that is a multiple of the lane count (always one of the unrolled ones) writes its
    // results through register transposes, which may take the lanes in any order; the others
    // write lane by lane in the loaded order.
    constexpr bool kTransposed = W > 1 && P != 0 && P % W == 0;
    const int rp = s.rp;
    const int p = P ? P : s.p;
    ForEachBlock(rp, W, [&](int q0) {
        V ar[P ? P : kMaxRadix], ai[P ? P : kMaxRadix];
        float* outR = yr + static_cast<std::ptrdiff_t>(p) * q0;
        float* outI = yi + static_cast<std::ptrdiff_t>(p) * q0;
        if constexpr (kTransposed) {
            // The lanes are the transforms q0 .. q0 + W - 1 in the order ShuffledLane gives.
            const float* row = x + 2 * static_cast<std::ptrdiff_t>(q0);
            const std::ptrdiff_t stride = 2 * static_cast<std::ptrdiff_t>(rp);
            if constexpr (P == 16) {
                // Column by column, as in the later stages.
                V br[16], bi[16];
                auto load = [&](auto n2, V* xr, V* xi) {
                    constexpr int N2 = decltype(n2)::value;
                    ZOR_UNROLL(4)
                    for (int m = 0; m < 4; ++m)
                        LoadInterleavedShuffled(xr[m], xi[m], row + stride * (N2 + 4 * m));
                };
                Butterfly16Columns(load, br, bi);
                Butterfly16Rows(br, bi, ar, ai);
            } else {
                ZOR_UNROLL(16)
                for (int c = 0; c < P; ++c)
                    LoadInterleavedShuffled(ar[c], ai[c], row + stride * c);
                butterfly(ar, ai);
            }
            ZOR_UNROLL(16)
            for (int j = 0; j < P; j += W) {
                Transpose(ar + j);
                Transpose(ai + j);
                ZOR_UNROLL(8)
                for (int l = 0; l < W; ++l) {
                    Store(outR + j + P * ShuffledLane<V>(l), ar[j + l]);
                    Store(outI + j + P * ShuffledLane<V>(l), ai[j + l]);
                }
            }
        } else {
            LoadInterleaved(ar[0], ai[0], x + 2 * q0);
            ZOR_UNROLL(16)
            for (int c = 1; c < p; ++c)
                LoadInterleaved(ar[c], ai[c], x + 2 * (q0 + static_cast<std::ptrdiff_t>(rp) * c));
            butterfly(ar, ai);
            for (int l = 0; l < W; ++l) {
                for (int d = 0; d < p; ++d) {
                    outR[d + p * l] = Lane(ar[d], l);
                    outI[d + p * l] = Lane(ai[d], l);
                }
            }
        }
    });
}

template <class V> void FirstStage(const Stage& s, const float* x, float* yr, float* yi) {
    WithButterfly<V>(s, [&](auto radix, const auto& butterfly) {
        FirstStageP<V, decltype(radix)::value>(s, x, yr, yi, butterfly);
    });
}

// Later stages: x[k + L*(q + rp*c)] times its twiddle, combined over c, to y[k + L*d + L*p*q]
// (split arrays), or to the interleaved array out when this is the last stage.
template <class V, bool ToInterleaved, int P, class B>
void LaterStageP(const Stage& s, const float* xr, const float* xi, float* yr, float* yi, float* out,
                 const B& butterfly) {
    constexpr int W = Lanes<V>::W;
    const int L = s.L, rp = s.rp;
    const int p = P ? P : s.p;
    // Each row c (and each output row d) is reached from the previous one by one addition, and
    // the imaginary parts at a fixed distance from the real ones: a handful of registers address
    // all 2p rows, where offsets kept per row would not fit in the registers.
    const std::ptrdiff_t inChunk = static_cast<std::ptrdiff_t>(L) + s.inPad;
    const std::ptrdiff_t inStride = inChunk * rp;
    const std::ptrdiff_t inIm = xi - xr;
    const std::ptrdiff_t outIm = ToInterleaved ? 0 : yi - yr;
    const std::ptrdiff_t outStride = ToInterleaved ? 2 * static_cast<std::ptrdiff_t>(L) : L;
    const std::ptrdiff_t outChunk = static_cast<std::ptrdiff_t>(L) * p + s.outPad;
    for (int q = 0; q < rp; ++q) {
        const float* inRow = xr + inChunk * q;
        float* outRow = ToInterleaved ? out + 2 * outChunk * q : yr + outChunk * q;
        const float* tw = s.tw.data();
        ForEachBlock(L, W, [&](int k0) {
            float* dst = outRow + (ToInterleaved ? 2 * k0 : k0);
            if constexpr (P == 16) {
                // Column by column, so that only one column's loads are in flight and the
                // registers run short only between the columns and the rows.
                V br[16], bi[16];
                const std::ptrdiff_t inStride4 = 4 * inStride;
                auto load = [&](auto n2, V* xr, V* xi) {
                    constexpr int N2 = decltype(n2)::value;
                    const float* a = inRow + k0 + N2 * inStride;
                    ZOR_UNROLL(4)
                    for (int m = 0; m < 4; ++m) {
                        Load(xr[m], a);
                        Load(xi[m], a + inIm);
                        a += inStride4;
                        const int c = N2 + 4 * m;
                        if (c > 0) {
                            V wr, wi;
                            Load(wr, tw + 2 * W * (c - 1));
                            Load(wi, tw + 2 * W * (c - 1) + W);
                            MulInPlace(xr[m], xi[m], wr, wi);
                        }
                    }
                };
                Butterfly16Columns(load, br, bi);
                tw += 2 * W * 15;
                const std::ptrdiff_t outStride4 = 4 * outStride;
                ZOR_UNROLL(4)
                for (int k1 = 0; k1 < 4; ++k1) {
                    Butterfly4(br + 4 * k1, bi + 4 * k1);
                    float* o = dst + k1 * outStride;
                    ZOR_UNROLL(4)
                    for (int k2 = 0; k2 < 4; ++k2) {
                        if constexpr (ToInterleaved) {
                            StoreInterleaved(o, br[4 * k1 + k2], bi[4 * k1 + k2]);
                        } else {
                            Store(o, br[4 * k1 + k2]);
                            Store(o + outIm, bi[4 * k1 + k2]);
                        }
                        o += outStride4;
                    }
                }
                (void)butterfly;
                return;
            }
            V ar[P ? P : kMaxRadix], ai[P ? P : kMaxRadix];
            const float* src = inRow + k0;
            Load(ar[0], src);
            Load(ai[0], src + inIm);
            ZOR_UNROLL(16)
            for (int c = 1; c < p; ++c) {
                V wr, wi;
                src += inStride;
                Load(ar[c], src);
                Load(ai[c], src + inIm);
                Load(wr, tw);
                Load(wi, tw + W);
                tw += 2 * W;
                MulInPlace(ar[c], ai[c], wr, wi);
            }
            butterfly(ar, ai);
            ZOR_UNROLL(16)
            for (int d = 0; d < p; ++d) {
                if constexpr (ToInterleaved) {
                    StoreInterleaved(dst, ar[d], ai[d]);
                } else {
                    Store(dst, ar[d]);
                    Store(dst + outIm, ai[d]);
                }
                dst += outStride;
            }
        });
    }
}

template <class V, bool ToInterleaved>
void LaterStage(const Stage& s, const float* xr, const float* xi, float* yr, float* yi,
                float* out) {
    WithButterfly<V>(s, [&](auto radix, const auto& butterfly) {
        LaterStageP<V, ToInterleaved, decltype(radix)::value>(s, xr, xi, yr, yi, out, butterfly);
    });
}

template <class T> struct LaneTag { using type = T; };

// Runs a kernel with the widest lane type that the loop length can fill.
template <class V, class F> inline void WithLanes(int len, F&& f) {
#if ZOR_FFT_VECTORS
    if constexpr (Lanes<V>::W >= 8) {
        if (len >= 8) return f(LaneTag<V8>{});
    }
    if constexpr (Lanes<V>::W >= 4) {
        if (len >= 4) return f(LaneTag<V4>{});
    }
#endif
    (void)len;
    f(LaneTag<float>{});
}

template <class V> void ExecuteMixed(Plan& plan, const float* in, float* out) {
    const int n = plan.n;
    if (n == 1) {
        out[0] = in[0];
        out[1] = in[1];
        return;
    }
    float* const w = plan.work.data();
    const std::ptrdiff_t len = plan.workLen + fft::WorkGap(n);
    float* buf[2][2] = {{w, w + len}, {w + 2 * len, w + 3 * len}};
    const auto& stages = plan.stages;
    WithLanes<V>(stages[0].rp, [&](auto lane) {
        FirstStage<typename decltype(lane)::type>(stages[0], in, buf[0][0], buf[0][1]);
    });
    // The last stage writes p rows a power of two apart at once, a cache line per row when the
    // output starts on a line. When it does not, every row spans two lines that all fall into the
    // same few cache sets, and the lines leave the cache before the next block of k completes
    // them; an aligned copy in the work array followed by one plain copy is then much cheaper.
    const bool viaCopy = n >= 8192 && reinterpret_cast<std::uintptr_t>(out) % 64 != 0;
    float* copy = nullptr;
    int cur = 0;
    for (std::size_t s = 1; s < stages.size(); ++s) {
        const bool last = s + 1 == stages.size();
        WithLanes<V>(stages[s].L, [&](auto lane) {
            using L = typename decltype(lane)::type;
            if (last) {
                // The other pair of arrays holds 2 n contiguous floats.
                if (viaCopy) copy = buf[1 - cur][0];
                LaterStage<L, true>(stages[s], buf[cur][0], buf[cur][1], nullptr, nullptr,
                                    copy ? copy : out);
            } else
                LaterStage<L, false>(stages[s], buf[cur][0], buf[cur][1], buf[1 - cur][0],
                                     buf[1 - cur][1], nullptr);
        });
        cur = 1 - cur;
    }
    if (copy) std::memcpy(out, copy, sizeof(float) * 2 * static_cast<std::size_t>(n));
    if (stages.size() == 1) {
        for (int k = 0; k < n; ++k) {
            out[2 * k] = buf[0][0][k];
            out[2 * k + 1] = buf[0][1][k];
        }
    }
}

// out = b * a (ConjA: conj(a)), conjugated when ConjOut; a and out interleaved, b split.
template <class V, bool ConjA, bool ConjOut>
void PointwiseProduct(const float* a, const float* br, const float* bi, float* out, int n) {
    constexpr int W = Lanes<V>::W;
    int k = 0;
    if constexpr (W > 1) {
        for (; k + W <= n; k += W) {
            V ar, ai, wr, wi;
            LoadInterleaved(ar, ai, a + 2 * k);
            Load(wr, br + k);
            Load(wi, bi + k);
            if constexpr (ConjA) ai = -ai;
            MulInPlace(ar, ai, wr, wi);
            if constexpr (ConjOut) ai = -ai;
            StoreInterleaved(out + 2 * k, ar, ai);
        }
    }
    for (; k < n; ++k) {
        float ar = a[2 * k], ai = a[2 * k + 1];
        if constexpr (ConjA) ai = -ai;
        MulInPlace(ar, ai, br[k], bi[k]);
        if constexpr (ConjOut) ai = -ai;
        out[2 * k] = ar;
        out[2 * k + 1] = ai;
    }
}

template <class V> void ExecuteBluestein(Plan& plan, const float* in, float* out) {
    const int n = plan.n, m = plan.m;
    float* a = plan.conv.data();
    PointwiseProduct<V, false, false>(in, plan.chirpRe.data(), plan.chirpIm.data(), a, n);
    std::fill(a + 2 * static_cast<std::size_t>(n), a + 2 * static_cast<std::size_t>(m), 0.0f);
    ExecuteMixed<V>(*plan.inner, a, a);
    // The inverse transform is the forward one on conjugated data.
    PointwiseProduct<V, false, true>(a, plan.kernelRe.data(), plan.kernelIm.data(), a, m);
    ExecuteMixed<V>(*plan.inner, a, a);
    PointwiseProduct<V, true, false>(a, plan.chirpRe.data(), plan.chirpIm.data(), out, n);
}

template <class V> void Execute(Plan& plan, const float* in, float* out) {
    if (plan.bluestein)
        ExecuteBluestein<V>(plan, in, out);
    else
        ExecuteMixed<V>(plan, in, out);
}

} // namespace fft::kernels

} // namespace analyser
