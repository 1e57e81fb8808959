// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the analyser's two charts share: their look, the value axis title that fits the chart's
// height, the width of the caption beside them and what counts as a click on a drawn line.

#include <QString>
#include <functional>

class QCustomPlot;
class QPushButton;
class QWidget;
class TfrmInspect;

namespace analyser {

// A click this close to a drawn line is a click on the line, not on the background.
constexpr double kLineHitPixels = 2.0;
// The turned caption at the left of each chart.
constexpr int kCaptionWidth = 16;

// No interactions, white plot area, time and voltage titles, dotted silver grid.
void SetupChart(QCustomPlot* ch);

// The value axis title, turned on its side, needs most of the chart's height; a chart made short
// by a small screen or a large scale factor says only "V" rather than showing a cut title.
void FitValueAxisTitle(QCustomPlot* ch);

// A push button of the analyser's panels; accessible names the glyph-only ones.
QPushButton* NewButton(const QString& caption, QWidget* parent, const QString& accessible = {});

// An inspect window of its own, closed with its owner, filled by load and shown; a failure is
// reported as a message and leaves no window behind.
void ShowInspectWindow(QWidget* owner, const std::function<void(TfrmInspect&)>& load);

} // namespace analyser
