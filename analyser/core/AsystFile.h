// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Old Asyst data files (.DTA for hour 1, .DTB for hour 2, ...): the loader and the export hand
// them here instead of reading them as hour files.
//
// Layout: a 1280-byte header (the samples per block n at offset 34, four 64-byte text lines from
// offset 1024), then blocks of n signed 16-bit little-endian codes, each followed by 80 unused
// bytes. The samples are always 100 per second, whatever rate the analyser works with.

#include "HourSamples.h"

#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstdint>
#include <memory>

class QIODevice;

namespace analyser {

constexpr int64_t kAsystHeaderBytes = 1280;
constexpr int64_t kAsystBlockGap = 80;
constexpr double kAsystSampleRate = 100.0;

// Volts of one sample code: 0 is -5 V, 4095 is +5 V.
inline double AsystVolts(int16_t code) {
    return code * 10.0 / 4095.0 - 5.0;
}

// What the header and the file size tell: samples per block, whole blocks and samples.
struct TAsystLayout {
    int64_t perBlock = 0;
    int64_t blocks = 0;
    int64_t Count() const { return perBlock * blocks; }
};

// Reads the header of an open file (and its four text lines into comments, when given). Throws
// EFileError when the header is short or gives no samples per block.
TAsystLayout ReadAsystHeader(QIODevice& dev, int64_t fileSize, QStringList* comments);

// Hands out the samples of an Asyst data file block by block, never more than the whole blocks
// that the size promised; a last block cut short is not used. Throws EFileError.
class TAsystBlocks {
public:
    TAsystBlocks(const QString& name, QStringList* comments);
    ~TAsystBlocks();
    TAsystBlocks(const TAsystBlocks&) = delete;
    TAsystBlocks& operator=(const TAsystBlocks&) = delete;
    int64_t Count() const { return layout_.Count(); }
    // The next block's little-endian 16-bit codes: their number (0 at the end) and where they are.
    int64_t Next(const char*& codes);

private:
    struct File;
    std::unique_ptr<File> file_;
    TAsystLayout layout_;
    int64_t done_ = 0;
};

// Reads an Asyst data file into store like ReadHourFileInto: the four text lines into comments,
// then every sample of the whole blocks, sample i at (hour - 1) * 3600 + i / 100 s (the format's
// own rate). Throws EFileError.
template <typename Store>
THourInfo ReadAsystFileInto(const QString& name, int hour, QStringList* comments, Store& store,
                            const ReadProgress& progress = {}) {
    TAsystBlocks blocks(name, comments);
    const auto decode = [](const char* p) { return AsystVolts(qFromLittleEndian<int16_t>(p)); };
    return ReadSampleBlocksInto(blocks, 2, decode, hour, kAsystSampleRate, store, progress);
}

// The same into two arrays.
THourData ReadAsystFile(const QString& name, int hour, QStringList* comments,
                        const ReadProgress& progress = {});
// Samples in the file's whole blocks, from its header and size alone. Throws EFileError.
int64_t AsystSampleCount(const QString& name);
// Length of the file's recording in seconds: the samples at 100 per second. Throws EFileError.
double AsystDuration(const QString& name);

} // namespace analyser
