// SPDX-License-Identifier: GPL-3.0-or-later
// The primary file reader and its re-synchronisation. The first byte picks the channel count;
// the rest is the file. Properties: whole frames only; with 1 to 3 stray bytes the data is taken
// to start that many bytes before the first whole sample and the first value reads 0; every other
// value is the float at its place.

#include "FuzzSupport.h"
#include "PrimaryFile.h"

#include <QtEndian>
#include <cstring>
#include <vector>

using namespace recorder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int channels = 1 + data[0] % 8;
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    const QString path = WriteFuzzFile(QStringLiteral("p.aq8"), bytes);
    TPrimaryReader reader;
    FUZZ_CHECK(reader.Open(path, channels));
    const int64_t header = reader.HeaderBytes();
    FUZZ_CHECK(header >= 0 && header <= bytes.size());
    const int64_t dataBytes = bytes.size() - header;
    FUZZ_CHECK(reader.Rest() == dataBytes % 4);
    FUZZ_CHECK(reader.Frames() == dataBytes / 4 / channels);
    const int64_t start = reader.Rest() ? header + reader.Rest() - 4 : header;
    const int64_t expectedFrames = (bytes.size() - start) / 4 / channels;

    std::vector<float> values;
    int64_t index = 0;
    for (int64_t frames; (frames = reader.ReadPiece(values)) != 0;) {
        FUZZ_CHECK(frames > 0);
        FUZZ_CHECK(int64_t(values.size()) == frames * channels);
        for (float v : values) {
            float f;
            std::memcpy(&f, bytes.constData() + start + 4 * index, 4);
            if (index == 0 && reader.Rest())
                FUZZ_CHECK(v == 0.0f);
            else
                FUZZ_CHECK(SameFloat(double(v), qFromLittleEndian(f)));
            ++index;
        }
    }
    FUZZ_CHECK(reader.FramesRead() == expectedFrames);
    FUZZ_CHECK(index == expectedFrames * channels);
    return 0;
}
