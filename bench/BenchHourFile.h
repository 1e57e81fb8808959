// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An hour file at 100 Hz for the benchmarks: a slow wave, a ripple and a little deterministic
// noise, written once per program into a temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdlib>

constexpr int kBenchHourSamples = 360000;

inline QTemporaryDir& BenchFolder() {
    static QTemporaryDir dir;
    return dir;
}

inline const QString& BenchHourFile() {
    static const QString path = [] {
        const QString p = BenchFolder().filePath("bench-ch1.D01");
        QByteArray bytes("ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz\r\n"
                         "bench\r\n\r\n");
        const qsizetype header = bytes.size();
        bytes.resize(header + qsizetype(kBenchHourSamples) * 4);
        uint32_t seed = 12345;
        for (int i = 0; i < kBenchHourSamples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double t = i * 0.01;
            const float v =
                float(2 * std::sin(t * 0.05) + 0.5 * std::sin(t * 7) + (seed >> 8) * 1e-7);
            qToLittleEndian(v, bytes.data() + header + i * 4);
        }
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
        return p;
    }();
    return path;
}
