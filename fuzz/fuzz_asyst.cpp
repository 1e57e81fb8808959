// SPDX-License-Identifier: GPL-3.0-or-later
// The Asyst data file reader. Properties: either a clear refusal, or exactly the samples of the
// whole blocks the header and size promise, each the volts of the code at its place.

#include "AsystFile.h"
#include "FuzzSupport.h"
#include "ZorErrors.h"

#include <QtEndian>

using namespace analyser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const QString path = WriteFuzzFile(QStringLiteral("old.DTA"), bytes);
    QStringList comments;
    THourData d;
    try {
        d = ReadAsystFile(path, 1, &comments);
    } catch (const EZorError& e) {
        FUZZ_CHECK(!e.text().isEmpty());
        return 0;
    }
    FUZZ_CHECK(comments.size() == 4);
    const int64_t perBlock = qFromLittleEndian<int16_t>(bytes.constData() + 34);
    FUZZ_CHECK(perBlock > 0);
    const int64_t blockBytes = 2 * perBlock + kAsystBlockGap;
    FUZZ_CHECK(d.n == (bytes.size() - kAsystHeaderBytes) / blockBytes * perBlock);
    FUZZ_CHECK(d.n == AsystSampleCount(path));
    for (int64_t i = 0; i < d.n; ++i) {
        const int64_t at = kAsystHeaderBytes + i / perBlock * blockBytes + 2 * (i % perBlock);
        FUZZ_CHECK(d.values[size_t(i)] ==
                   AsystVolts(qFromLittleEndian<int16_t>(bytes.constData() + at)));
        FUZZ_CHECK(i == 0 || d.times[size_t(i)] > d.times[size_t(i - 1)]);
    }
    return 0;
}
