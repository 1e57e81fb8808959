// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Single-precision complex values, the element type of the Fourier transforms. The layout (real
// part, then imaginary part, no padding) is relied upon: arrays of them are handed to the
// transform as interleaved floats.

namespace analyser {

struct TComplex {
    float re = 0.0f;
    float im = 0.0f;
};

static_assert(sizeof(TComplex) == 2 * sizeof(float), "TComplex must be two packed floats");

inline TComplex operator+(TComplex a, TComplex b) {
    return {a.re + b.re, a.im + b.im};
}
inline TComplex operator-(TComplex a, TComplex b) {
    return {a.re - b.re, a.im - b.im};
}
inline TComplex operator*(TComplex a, TComplex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline TComplex operator*(TComplex a, float s) {
    return {a.re * s, a.im * s};
}
inline TComplex operator*(float s, TComplex a) {
    return {a.re * s, a.im * s};
}
inline bool operator==(TComplex a, TComplex b) {
    return a.re == b.re && a.im == b.im;
}

} // namespace analyser
