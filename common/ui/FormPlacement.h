#pragma once
// Remembering where windows were: left, top, state and (for sizeable windows) size, in the
// window's own section of the program's settings file.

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
// Called before the window is first shown.
void RestoreFormPlacement(QWidget* w, const QString& section, int horizontal = pdCentre,
                          int vertical = pdCentre);
// Called when the window goes away.
void SaveFormPlacement(const QWidget* w, const QString& section);
