// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A combo box that a screen reader announces by its name. Qt's own interface for combo boxes
// gives the current value as the name on Linux (the name is left to the label relation there),
// so a row of choices reads "na, gt, keep" with nothing to say what each one decides.

class QComboBox;
class QString;

// Sets the box's accessible name and makes it the name screen readers announce; the current
// text stays its value. Called right after the box is made: once anything has asked for the
// box's accessibility interface (adding items does when a screen reader listens), Qt keeps the
// one it made.
void SetAnnouncedName(QComboBox* box, const QString& name);
