// SPDX-License-Identifier: GPL-3.0-or-later
// The hour file reader: header lines, then every whole sample. Property: the samples are exactly
// the floats behind the header, one every 1/fs seconds from the hour's start.

#include "FuzzSupport.h"
#include "HourFile.h"
#include "HourLoading.h"
#include "ZorErrors.h"

#include <QBuffer>
#include <QtEndian>
#include <cstring>

using namespace analyser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const int64_t header = ReadHeader(buffer);
    FUZZ_CHECK(header >= 0 && header <= bytes.size());

    const QString path = WriteFuzzFile(QStringLiteral("rec-ch1.D02"), bytes);
    QStringList comments;
    THourData d;
    try {
        d = ReadHourFile(path, 2, 100.0, &comments);
    } catch (const EZorError&) {
        FUZZ_CHECK(false); // a readable file always loads
    }
    FUZZ_CHECK(comments.size() <= 3);
    FUZZ_CHECK(d.n == SampleCount(bytes.size(), header));
    FUZZ_CHECK(d.n == HourSampleCount(path));
    for (int64_t i = 0; i < d.n; ++i) {
        float f;
        std::memcpy(&f, bytes.constData() + header + 4 * i, 4);
        FUZZ_CHECK(SameFloat(d.values[size_t(i)], qFromLittleEndian(f)));
        FUZZ_CHECK(i == 0 || d.times[size_t(i)] > d.times[size_t(i - 1)]);
    }
    if (d.n > 0) FUZZ_CHECK(d.times[0] == 3600.0);
    return 0;
}
