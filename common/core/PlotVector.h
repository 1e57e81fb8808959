// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dynamic array of 64-bit values in which signal stretches and spectra are passed around.

#include <vector>

using TPlotVector = std::vector<double>;
