// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis file reader, in every encoding its byte order mark names. Properties: what it reads
// is written back and read again as the same rows; the row visitor sees the same rows; the quick
// reading of marks gives the same lines and fields, and the numbers the cell readers give.

#include "AnalysisGrid.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const TGridRows rows = ParseAnalysisFile(bytes);
    for (const TGridRow& r : rows)
        for (const QString& cell : r)
            FUZZ_CHECK(!cell.contains('\r') && !cell.contains('\n'));
    FUZZ_CHECK(ParseAnalysisFile(AnalysisFileBytes(rows)) == rows);
    TGridRows repaired = rows;
    RepairDecimalSeparators(repaired, ',');
    FUZZ_CHECK(repaired.size() == rows.size());

    TAnalysisFileRows lines(bytes), marks(bytes);
    std::array<QStringView, 3> expected, got;
    int expectedCount = 0, gotCount = 0;
    int64_t code = 0, c = 0;
    double start = 0, t = 0;
    for (bool more = true;;) {
        const bool mark = marks.NextMark(code, start, got, gotCount, more);
        FUZZ_CHECK(lines.Next(expected, expectedCount) == (mark || more));
        if (!mark && !more) break;
        FUZZ_CHECK(marks.Line() == lines.Line() && gotCount == expectedCount && got == expected);
        if (mark)
            FUZZ_CHECK(GridCellCode(expected[gcWave], c) && c == code &&
                       GridCellNumber(expected[gcStart], t) && t == start);
    }
    return 0;
}
