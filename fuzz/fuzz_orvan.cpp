// SPDX-License-Identifier: GPL-3.0-or-later
// The amplifier's data frame and status texts. The first byte picks the channel count. Properties:
// a frame gives at most that many values, each one the amplifier's 16-bit range allows; a status
// text holds no line end and no NUL; the label and change rules take any status lines.

#include "FuzzSupport.h"
#include "OrvanLink.h"
#include "OrvanStatus.h"
#include "UFloatList.h"

using namespace recorder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int channels = 1 + data[0] % 9;
    const QByteArray raw = FuzzBytes(data + 1, size - 1);
    const QString text = QString::fromLatin1(raw);

    TFloatList volts;
    orvan::DataFrameToVolts(text, channels, volts);
    FUZZ_CHECK(volts.Count() <= channels);
    const double lo = orvan::FrameVolts(0), hi = orvan::FrameVolts(65535);
    for (int64_t i = 0; i < volts.Count(); ++i) {
        const double v = volts.Get(i);
        FUZZ_CHECK(v >= std::min(lo, hi) - 1e-3 && v <= std::max(lo, hi) + 1e-3);
    }

    const QString status = orvan::StatusText(raw);
    FUZZ_CHECK(!status.contains(QChar(0)) && !status.contains("\r\n"));
    const QStringList lines = text.split('\n');
    StatusChanged(lines);
    // The channel is counted from 0 and shown from 1.
    FUZZ_CHECK(ChannelLabelFromStatus(channels, lines)
                   .startsWith(QStringLiteral("Ch%1").arg(channels + 1)));
    for (const QString& item : orvan::SplitStatusList(text))
        FUZZ_CHECK(!item.isEmpty());
    orvan::ResistanceText(text);
    return 0;
}
