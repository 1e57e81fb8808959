// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisDocument.h"
#include "FrameNavigation.h"

void TGridModel::AddMark(const TGridRow& row) {
    rows_.insert(rows_.begin(), row);
    SortGridRows(rows_, true);
}

bool TGridModel::RemoveRow(int row) {
    if (row < 0 || row >= Count()) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

int TGridModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= Count() || column < 0 || column > 2) return -1;
    rows_[size_t(row)][size_t(column)] = text;
    const TGridRow edited = rows_[size_t(row)];
    SortGridRows(rows_, true);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == edited) return int(i);
    return -1;
}

QByteArray TGridModel::FileBytes() const {
    TGridRows rows = rows_;
    SortGridRows(rows, false);
    return AnalysisFileBytes(rows);
}

void TGridModel::SetFromFileBytes(const QByteArray& bytes, QChar decimalSeparator) {
    rows_ = ParseAnalysisFile(bytes);
    if (!rows_.empty()) {
        RepairDecimalSeparators(rows_, decimalSeparator);
        SortGridRows(rows_, true);
    }
}

int64_t TAnalysisDocument::NearestSample(double x) const {
    return NearestSampleBy(SampleCount(), x, [this](int64_t i) { return SampleTime(i); });
}

TSampleSpan TAnalysisDocument::SamplesWithin(double lower, double upper) const {
    // The times ascend: two binary searches.
    int64_t lo = 0, hi = SampleCount();
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (SampleTime(mid) < lower)
            lo = mid + 1;
        else
            hi = mid;
    }
    TSampleSpan span;
    span.first = lo;
    hi = SampleCount();
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (upper < SampleTime(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    span.last = lo - 1;
    return span;
}
