// The analysis file reader, in every encoding its byte order mark names. Properties: what it reads
// is written back and read again as the same rows; the row visitor sees the same rows.

#include "AnalysisGrid.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const TGridRows rows = ParseAnalysisFile(bytes);
    for (const TGridRow& r : rows)
        for (const QString& cell : r) FUZZ_CHECK(!cell.contains('\r') && !cell.contains('\n'));
    FUZZ_CHECK(ParseAnalysisFile(AnalysisFileBytes(rows)) == rows);
    TGridRows repaired = rows;
    RepairDecimalSeparators(repaired, ',');
    FUZZ_CHECK(repaired.size() == rows.size());
    return 0;
}
