// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisGrid.h"

#include "Paths.h"

#include "Numbers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

// Marks further away than this from the cursor are not worth selecting.
constexpr double kNearestMarkLimit = 100.0;

// A wave cell that does not parse counts as code 0.
int WaveCode(const TGridRow& row) {
    int64_t c = 0;
    return ParseInt(row[gcWave], c) ? int(c) : 0;
}

} // namespace

double GridStart(const TGridRow& row) {
    double t = 0;
    return ParseLocaleFloat(row[gcStart], t) ? t : 0.0;
}

// Each start is parsed once into a key instead of inside the comparator. Rows whose start does not
// parse sort as 0.
void SortGridRows(TGridRows& rows, bool latestFirst) {
    std::vector<std::pair<double, TGridRow>> keyed;
    keyed.reserve(rows.size());
    for (const TGridRow& r : rows)
        keyed.emplace_back(GridStart(r), r);
    std::stable_sort(keyed.begin(), keyed.end(), [latestFirst](const auto& a, const auto& b) {
        return latestFirst ? a.first > b.first : a.first < b.first;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

// The result is true when no two adjacent rows share a non-zero code. Example: codes 5, 5 fail; 5,
// 0, 5 pass.
bool GridRowsValid(const TGridRows& rows) {
    int previous = -1, errors = 0;
    for (const TGridRow& r : rows) {
        const int c = WaveCode(r);
        if (c != 0 && c == previous) ++errors;
        previous = c; // a row without a code separates two equal codes
    }
    return errors == 0;
}

// With the strict comparison, the first of two equally near rows wins. If every row is skipped,
// best stays 1e10, which exceeds the limit, so -1 is returned.
int NearestGridRow(const TGridRows& rows, double x) {
    if (rows.size() < 2) return -1;
    double best = 1e10;
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double t = GridStart(rows[i]);
        if (t <= 0) continue;
        const double d = std::abs(t - x);
        if (d < best) {
            best = d;
            found = int(i);
        }
    }
    return best > kNearestMarkLimit ? -1 : found;
}
QString DefaultAnalysisFileName(const QString& currentFile, const QString& dataFolder,
                                const QString& setTag) {
    QString base;
    if (currentFile.isEmpty()) {
        base = QDir(dataFolder).filePath(QStringLiteral("grid"));
    } else {
        base = PathWithoutExtension(currentFile);
    }
    return base + '_' + setTag + QStringLiteral(".ANA");
}

// The tail is bounded by what the head left in each list, so prefix and suffix never overlap.
// Example: before A, B, C and after A, X, C give at 1, removed B and inserted X.
TGridRowsChange DiffGridRows(const TGridRows& before, const TGridRows& after) {
    const size_t n = before.size(), m = after.size();
    size_t head = 0;
    while (head < n && head < m && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == after[m - 1 - tail])
        ++tail;
    TGridRowsChange c;
    c.at = int(head);
    c.removed.assign(before.begin() + qsizetype(head), before.end() - qsizetype(tail));
    c.inserted.assign(after.begin() + qsizetype(head), after.end() - qsizetype(tail));
    return c;
}

// out.size() rows are erased at at, and in is inserted where they were. Going backward swaps the
// two lists.
void ApplyGridRowsChange(TGridRows& rows, const TGridRowsChange& change, bool forward) {
    const TGridRows& out = forward ? change.removed : change.inserted;
    const TGridRows& in = forward ? change.inserted : change.removed;
    const auto at = rows.begin() + change.at;
    rows.insert(rows.erase(at, at + qsizetype(out.size())), in.begin(), in.end());
}

int PhloemButtonsAfterMark(int code) {
    return code == 8 ? 1 : (code == 2 || code == 4) ? 0 : -1;
}

} // namespace analyser
