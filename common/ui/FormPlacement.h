// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remembering where windows were: left, top, state and (for sizeable windows) size, in the
// window's own section of the program's settings file.

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

enum PlacementDefault {
    pdCentre = 0,
    pdTop = 1,
    pdBottom = 2,
    pdLeft = 3,
    pdRight = 4,
};

// A window is sizeable unless its minimum and maximum sizes are equal (a fixed dialog border).
bool IsSizeable(const QWidget* w);
// The part of the screen that holds point windows may use (without panels and docks): the
// primary screen's when no screen holds it. In device-independent pixels, so a scale factor
// shrinks it.
QRect AvailableArea(const QPoint& point);
// The window's minimum size, cut to the free area of its screen.
void SetFittingMinimumSize(QWidget* w, const QSize& minimum);
// The size of a first start, with nothing stored: share of the free area in each direction, at
// least minimum (as far as the area allows).
QSize FirstStartSize(const QWidget* w, const QSize& minimum, double share);
// Called before the window is first shown. A stored placement is brought inside the free area of
// the screen it was on (the primary screen when that one is gone), and cut to it.
void RestoreFormPlacement(QWidget* w, const QString& section, int horizontal = pdCentre,
                          int vertical = pdCentre);
// Called when the window goes away.
void SaveFormPlacement(const QWidget* w, const QString& section);
// Called when the window is shown and when it is activated. Once the window system has put on
// the frame (title bar and borders), a window still of the size it was shown with whose frame
// reaches past the free area is made smaller and moved inside it, its minimum cut to match, so
// that nothing at its bottom (the status bar) hides under the screen's edge. The window's size
// and place were worked out for its inside alone; at a scale factor of 2 the title bar alone
// pushes a window of the screen's height 20 px too far.
void KeepFrameOnScreen(QWidget* w);
