// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The accessibility walk: every control a user acts on in one window, with the name a screen
// reader announces for it.

#include <QString>
#include <QStringList>

class QWidget;

// What is wrong in window: each input (button, edit box, spin box, combo box, slider, list, table,
// text area) that a screen reader would announce without a name, and each name that two inputs
// share. Parts that belong to another input (the edit box of a spin box, a table's headers and
// scroll bars) are left to that input. Empty when all is well.
QStringList AccessibilityProblems(QWidget* window);
