// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail frame's signal operations without their windows: the mains hum removal, the band
// filter with its settings and checks, and the relative amplitude spectrum.

#include "PlotVector.h"

#include <QString>
#include <cstdint>

class TStRegIni;

namespace analyser {

// --- Smoothing -----------------------------------------------------------------------------------

// The band that "Smooth" clears: mains hum and its neighbourhood.
constexpr double kSmoothLowEdge = 45.0;
constexpr double kSmoothHighEdge = 65.0;

// Clears the smoothing band from the first points of values (see ZeroFrequencyBand).
void SmoothSignal(TPlotVector& values, double sampleRate);

// --- Band filter ---------------------------------------------------------------------------------

enum TFilterType { ftLowPass = 0, ftHighPass = 1, ftBandPass = 2, ftBandStop = 3 };
enum TFilterAttenuation { fa24dB = 0, fa48dB = 1 };

// What the filter dialog hands back. The corners keep their names in every type: a band pass
// runs from HPF up to LPF, a band stop from LPF up to HPF.
struct TFilterParams {
    int filterType = ftLowPass;
    int attenuation = fa24dB;
    double hpf = 5.0;
    double lpf = 10.0;
};

constexpr double kMinFilterBandWidth = 0.5;
constexpr double kMinLowPassCorner = 0.5;
constexpr double kMaxHighPassCorner = 49.0;

// The settings section of the filter dialog; values out of range fall back to their defaults.
TFilterParams LoadFilterParams(TStRegIni& ini);
void SaveFilterParams(TStRegIni& ini, const TFilterParams& p);
QString FilterSettingsSection();

// The first check the dialog's OK refuses, as the message it shows; empty when all pass.
QString CheckFilterParams(const TFilterParams& p);

// Whether changing the type exchanges the two corner values, so that a band entered for band
// pass stays the same band for band stop and back.
bool FilterTypeSwapsCorners(int previousType, int newType);

// Which corner boxes the type uses.
bool FilterUsesLPF(int type);
bool FilterUsesHPF(int type);

// Clears the stop band(s) of the chosen type from the first points of values. The signal is
// changed only when every transform succeeds (EMathError otherwise).
void ApplyBandFilter(TPlotVector& values, const TFilterParams& p, double sampleRate);

// --- Spectrum ------------------------------------------------------------------------------------

// Stretch that "Spectrum" analyses: at most this many seconds after its first point (plus the
// point that crosses the mark) and at most cMaxSignalPoints points.
constexpr double kSpectrumSeconds = 10.0;
constexpr int kDefaultMovingAverage = 5;

// The length of the moving average typed by the user: not a whole number gives the default,
// below 1 gives 1, an even length is raised by one.
int MovingAverageLength(const QString& text);

// How many points from first on form the spectrum's stretch; times ascending, last is the last
// visible index. Point times are nominal multiples of the sample period, so the 10-second mark is
// judged with a tolerance far below any sample period.
int64_t SpectrumStretchEnd(const double* times, int64_t first, int64_t last);

struct TSpectrum {
    TPlotVector freq;      // Hz, 0, df, 2 df, ...
    TPlotVector amplitude; // relative to the peak of the averaged inner bins
    double df = 0;
};

// Fewest points a spectrum is made of: fewer leave no bins to average.
constexpr int kMinSpectrumPoints = 4;

// The relative amplitude spectrum of values: amplitudes, bins up to 0.1 Hz cleared, a moving
// average of length movingAverage (odd), scaled to the peak of the inner bins. The window of the
// average shrinks symmetrically where it would reach past bin 0 or bin N div 2, so it always
// stays centred. Needs at least kMinSpectrumPoints values and a positive sample rate (returns
// false otherwise); a length the transform refuses throws EMathError.
bool RelativeSpectrum(const TPlotVector& values, double sampleRate, int movingAverage,
                      TSpectrum& out);

} // namespace analyser
