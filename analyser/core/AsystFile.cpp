// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsystFile.h"

#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <vector>

namespace analyser {

namespace {

// The four text lines take 4 * 64 = 256 bytes from offset 1024, so they end at byte 1280, where
// the header ends.
constexpr int64_t kPerBlockOffset = 34;
constexpr int64_t kTextOffset = 1024;
constexpr int kTextLines = 4;
constexpr int kTextLineBytes = 64;

void OpenForReading(QFile& f, const QString& name) {
    f.setFileName(name);
    if (!f.open(QIODevice::ReadOnly)) throw EFileError(f.errorString());
}

} // namespace

// Reads from the device's current position. The size is passed apart from the read because the
// block count rests on it.
TAsystLayout ReadAsystHeader(QIODevice& dev, int64_t fileSize, QStringList* comments) {
    QByteArray header(qsizetype(kAsystHeaderBytes), '\0');
    const int64_t got = dev.read(header.data(), kAsystHeaderBytes);
    if (got < 0) throw EFileError(dev.errorString());
    // Both the bytes read and the file size must cover the header; the message names the larger of
    // the two.
    if (got < kAsystHeaderBytes || fileSize < kAsystHeaderBytes)
        throw EFileError(Format("The file is too short for an Asyst data file (%d bytes, the "
                                "header alone takes %d).",
                                std::max(got, fileSize), kAsystHeaderBytes));
    TAsystLayout layout;
    layout.perBlock = qFromLittleEndian<int16_t>(header.constData() + kPerBlockOffset);
    if (layout.perBlock <= 0)
        throw EFileError(
            Format("Damaged Asyst data file header: %d samples per block.", layout.perBlock));
    // A block counts only with its 80-byte gap. At 1000 samples a block takes 2080 bytes, so 1280
    // + 3 * 2080 + 2000 bytes give 3 blocks, and the last 2000 bytes go unused.
    layout.blocks = (fileSize - kAsystHeaderBytes) / (2 * layout.perBlock + kAsystBlockGap);
    if (comments) {
        for (int k = 0; k < kTextLines; ++k) {
            // Taken byte for byte, not trimmed; "&" doubled as the hour file header reader does,
            // so every comment list reads the same way.
            QString line =
                FromBytes8(header.mid(qsizetype(kTextOffset + k * kTextLineBytes), kTextLineBytes));
            line.replace(QStringLiteral("&"), QStringLiteral("&&"));
            comments->append(line);
        }
    }
    return layout;
}

struct TAsystBlocks::File {
    QFile file;
    std::vector<char> buf;
};

TAsystBlocks::TAsystBlocks(const QString& name, QStringList* comments)
    : file_(std::make_unique<File>()) {
    OpenForReading(file_->file, name);
    layout_ = ReadAsystHeader(file_->file, file_->file.size(), comments);
    file_->buf.resize(size_t(2 * layout_.perBlock));
}

TAsystBlocks::~TAsystBlocks() = default;

int64_t TAsystBlocks::Next(const char*& codes) {
    const int64_t total = layout_.Count();
    if (done_ >= total) return 0;
    QFile& f = file_->file;
    // done_ grows by whole blocks or jumps to total, so here it is a multiple of perBlock and
    // block is the one it begins.
    const int64_t block = done_ / layout_.perBlock;
    // Seeking to each block's start steps over the previous block's gap.
    const int64_t at = kAsystHeaderBytes + block * (2 * layout_.perBlock + kAsystBlockGap);
    if (!f.seek(at)) throw EFileError(f.errorString());
    const int64_t want = 2 * std::min(layout_.perBlock, total - done_);
    int64_t got = 0;
    while (got < want) {
        const int64_t r = f.read(file_->buf.data() + got, want - got);
        if (r < 0) throw EFileError(f.errorString());
        if (r == 0) break; // the file shrank since its size was taken
        got += r;
    }
    // An odd byte count loses its half code.
    const int64_t count = got / 2;
    if (count == 0) return 0;
    // A block cut short ends the file: what follows it would not lie where the layout says.
    done_ = count * 2 < want ? total : done_ + count;
    // The codes stay valid until the next call, which refills the same buffer.
    codes = file_->buf.data();
    return count;
}

THourData ReadAsystFile(const QString& name, int hour, QStringList* comments,
                        const ReadProgress& progress) {
    THourData d;
    // d is the store: the samples go into it, and the returned header information is copied into
    // its THourInfo part.
    static_cast<THourInfo&>(d) = ReadAsystFileInto(name, hour, comments, d, progress);
    return d;
}

int64_t AsystSampleCount(const QString& name) {
    QFile f;
    OpenForReading(f, name);
    // Reads the header only; the count follows from it and the file size.
    return ReadAsystHeader(f, f.size(), nullptr).Count();
}

double AsystDuration(const QString& name) {
    return double(AsystSampleCount(name)) / kAsystSampleRate;
}

} // namespace analyser
