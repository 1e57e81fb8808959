// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis grid's own rules: order, validity, the nearest row, undo steps and the proposed
// file name. The grid holds texts; the rules live here where they can be checked without a window.
// The rows and their file are in AnalysisFile.h.

#include "AnalysisFile.h"

#include <QString>

namespace analyser {

// Start read as a number in the user's locale; 0 when it is not one.
double GridStart(const TGridRow& row);
// Sorts by Start as numbers; equal starts keep their order.
void SortGridRows(TGridRows& rows, bool latestFirst);
// Two consecutive rows (in display order, latest first) with the same non-zero wave code.
bool GridRowsValid(const TGridRows& rows);
// Index (0-based) of the row whose Start is nearest to x within 100 s, or -1; rows with a start
// of 0 or less take no part, and with fewer than two rows there is never a nearest one.
int NearestGridRow(const TGridRows& rows, double x);

// What one change did to the rows, kept small for undo: the rows it took out at index at and
// those it put in their place. A mark added is one row in, a row deleted one row out, an edit
// that moves a row the rows between its old and new place; only loading or clearing keeps a
// whole grid.
struct TGridRowsChange {
    int at = 0;
    TGridRows removed;
    TGridRows inserted;
};
// The change that turns before into after: everything between their common first and last rows.
TGridRowsChange DiffGridRows(const TGridRows& before, const TGridRows& after);
// Makes the change (forward) or takes it back on rows that are as it left them.
void ApplyGridRowsChange(TGridRows& rows, const TGridRowsChange& change, bool forward);

// The proposed name for saving: the hour file's path without extension (or dataFolder/grid when
// no file is loaded), "_", the label set tag and ".ANA".
QString DefaultAnalysisFileName(const QString& currentFile, const QString& dataFolder,
                                const QString& setTag);

// II-2 and II-3 (codes 9 and 10) of the default waveforms only follow a potential drop: after a
// mark of code 8 their buttons show (1), after a probe (2) or pathway (4) phase they hide (0);
// other marks leave them as they are (-1).
int PhloemButtonsAfterMark(int code);

} // namespace analyser
