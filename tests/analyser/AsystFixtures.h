// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asyst data files written by the analyser tests, byte by byte: a 1280-byte header with the
// samples per block at offset 34 and four 64-byte text lines from offset 1024, then blocks of
// 16-bit codes, each followed by 80 unused bytes.

#include "TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <functional>

// The header alone; text lines are padded with blanks to 64 bytes.
inline QByteArray AsystHeader(int16_t perBlock, const QStringList& lines = {}) {
    QByteArray h(1280, '\0');
    qToLittleEndian(perBlock, h.data() + 34);
    for (int k = 0; k < 4; ++k) {
        QByteArray line = lines.value(k).toLatin1().leftJustified(64, ' ', true);
        h.replace(1024 + 64 * k, 64, line);
    }
    return h;
}

// Header, then blocks of perBlock codes code(i) (i counts over all blocks); the 80 bytes after
// each block are filled with 0x7F so a reader that takes them shows codes of 32639.
inline QByteArray AsystBytes(int16_t perBlock, int blocks,
                             const std::function<int16_t(int64_t)>& code,
                             const QStringList& lines = {}) {
    QByteArray b = AsystHeader(perBlock, lines);
    int64_t i = 0;
    for (int k = 0; k < blocks; ++k) {
        QByteArray block(qsizetype(perBlock) * 2, '\0');
        for (int j = 0; j < perBlock; ++j, ++i)
            qToLittleEndian(code(i), block.data() + 2 * j);
        b += block + QByteArray(80, '\x7f');
    }
    return b;
}

// A code that rises through the converter's range.
inline int16_t Ramp(int64_t i) {
    return int16_t(i % 4096);
}
