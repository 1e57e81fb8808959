// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of a damaged primary file into hour files. The first byte picks the channel count,
// the second the sample rate (a few frames an hour, so that small inputs make many hours).
// Properties: the conversion succeeds; every channel's hour files together hold exactly the values
// the primary reader reads for that channel, in order, behind the header they were given.

#include "Conversion.h"
#include "FuzzSupport.h"
#include "HourFile.h"
#include "PrimaryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <vector>

using namespace recorder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ClearFuzzFolder();
    const int channels = 1 + data[0] % 8;
    const double rate = (1 + data[1] % 50) / 3600.0 * 4; // 4 to 200 frames an hour
    const QString path = WriteFuzzFile(QStringLiteral("p.aq8"), FuzzBytes(data + 2, size - 2));

    std::vector<std::vector<float>> expected{size_t(channels)};
    TPrimaryReader reader;
    FUZZ_CHECK(reader.Open(path, channels));
    std::vector<float> values;
    for (int64_t frames; (frames = reader.ReadPiece(values)) > 0;)
        for (int64_t i = 0; i < frames * channels; ++i)
            expected[size_t(i % channels)].push_back(values[size_t(i)]);
    reader.Close();

    const QStringList lines{"ZOR: fuzz", "two", "three"};
    QStringList messages;
    ConversionHooks hooks;
    hooks.message = [&](const QString& m) { messages << m; };
    FUZZ_CHECK(ConvertPrimaryFile(path, channels, rate, lines, hooks));
    FUZZ_CHECK(messages.isEmpty());

    const int64_t header = HeaderBytes(lines).size();
    for (int c = 0; c < channels; ++c) {
        size_t at = 0;
        for (int hour = 1;; ++hour) {
            QFile f(HourFileName(path, c, hour));
            if (!f.open(QIODevice::ReadOnly)) break;
            const QByteArray b = f.readAll();
            FUZZ_CHECK(b.startsWith(HeaderBytes(lines)));
            FUZZ_CHECK((b.size() - header) % 4 == 0);
            for (int64_t k = header; k < b.size(); k += 4) {
                float v;
                std::memcpy(&v, b.constData() + k, 4);
                FUZZ_CHECK(at < expected[size_t(c)].size());
                FUZZ_CHECK(SameFloat(double(expected[size_t(c)][at]), qFromLittleEndian(v)));
                ++at;
            }
        }
        FUZZ_CHECK(at == expected[size_t(c)].size());
    }
    return 0;
}
