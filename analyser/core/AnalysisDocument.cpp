#include "AnalysisDocument.h"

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
