#pragma once
// What the analyser works on, without a window: the analysis grid's rows and the loaded hour.
// The main window shows them; the spectrum, the filter, the export and the grid's rules ask here,
// so they can be driven and checked with no chart and no table.

#include "AnalyserCore.h"
#include "AnalysisGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// The grid's data rows, top (latest) first as the table shows them. The table is only a mirror:
// every change is made here first and then shown.
class TGridModel {
public:
    const TGridRows& Rows() const { return rows_; }
    int Count() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    void SetRows(TGridRows rows) { rows_ = std::move(rows); }
    void Sort(bool latestFirst) { SortGridRows(rows_, latestFirst); }
    bool IsValid() const { return GridRowsValid(rows_); }
    // A new mark goes in on top and the rows are sorted latest first, so of two marks at the
    // same time the newer one is shown above.
    void AddMark(const TGridRow& row);
    // False when there is no such row.
    bool RemoveRow(int row);
    // Puts text into one cell and sorts latest first; returns where the edited row went (the
    // first row equal to it), or -1 when there is no such cell.
    int SetCell(int row, int column, const QString& text);
    // Index (0-based) of the row whose mark is nearest to x within 100 s, or -1.
    int NearestRow(double x) const { return NearestGridRow(rows_, x); }
    // The analysis file's image: the rows earliest first, whatever order they are shown in.
    QByteArray FileBytes() const;
    // Replaces the rows with a file's: separators repaired for this computer, latest first.
    void SetFromFileBytes(const QByteArray& bytes, QChar decimalSeparator);

private:
    TGridRows rows_;
};

// The document: the grid now, and later the hour it belongs to.
class TAnalysisDocument {
public:
    TGridModel& Grid() { return grid_; }
    const TGridModel& Grid() const { return grid_; }

private:
    TGridModel grid_;
};
