// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hour files written by the analyser tests: the three header lines byte by byte, then
// little-endian single-precision samples.

#include "HourFile.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <functional>

inline QByteArray SampleBytes(int64_t n, const std::function<float(int64_t)>& value) {
    QByteArray b(qsizetype(n * 4), Qt::Uninitialized);
    for (int64_t i = 0; i < n; ++i)
        qToLittleEndian(value(i), b.data() + i * 4);
    return b;
}

// A small wave that stays well inside the recorder's range.
inline float Wave(int64_t i) {
    return float((i % 200) - 100) / 100.0f;
}

inline const QByteArray kPlainHeader =
    "ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz\r\nplant 7\r\n\r\n";

// The header the recorder writes for a recording at rate: comment line 1 from CommentLine1 (with
// this computer's decimal separator), then "plant 7" and an empty line.
inline QByteArray RateHeader(double rate) {
    return HeaderBytes(
        {CommentLine1(QDateTime(QDate(2010, 7, 5), QTime(14, 12, 54)), 1.0, rate), "plant 7"});
}

// Writes header + n samples of value(i) to path.
inline void WriteHourFile(const QString& path, int64_t n,
                          const std::function<float(int64_t)>& value = Wave,
                          const QByteArray& header = kPlainHeader) {
    WriteAll(path, header + SampleBytes(n, value));
}
