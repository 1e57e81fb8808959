// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataqModels.h"

#include "Numbers.h"

#include <algorithm>
#include <cmath>

namespace recorder {

namespace dataq {

namespace {

// The x1, x2, x4, x8 column of +-10 V (DI-158 with the gain option, DI-710 PGH) and the x1, x10,
// x100, x1000 column (DI-710 PGL).
const std::vector<TRange> kBinaryGains = {{0, 0, 10}, {1, 1, 5}, {2, 2, 2.5}, {3, 3, 1.25}};
const std::vector<TRange> kDecadeGains = {{0, 0, 10}, {1, 1, 1}, {2, 2, 0.1}, {3, 3, 0.01}};
const std::vector<TRange> kTenVoltsOnly = {{0, 0, 10}};
// +-50 V / x1, x2, x4, x5, x8, (x10 has no recorder code), x16, x20.
const std::vector<TRange> kDi155Gains = {{100, 0, 50}, {101, 1, 25},   {102, 2, 12.5},
                                         {103, 3, 10}, {104, 4, 6.25}, {105, 6, 3.125},
                                         {106, 7, 2.5}};

// MakeModels builds the list that Models() keeps for the program's life. Each model's variant list
// ends with its fallback, because VariantNamed and VariantFromSerial return variants.back() when
// nothing matches.
std::vector<TDataqModel> MakeModels() {
    std::vector<TDataqModel> m;
    // In the order the device list has always tried the identifiers ("158" before "155" ...).
    m.push_back({.model = DeviceModel::DI158,
                 .id = "158",
                 .name = "DI-158",
                 .boardId = 158,
                 .family = Family::NulPrefixed,
                 .rateRule = RateRule::ThroughputDivisor,
                 .clockHz = 14745600.0,
                 .maxThroughputHz = 14400.0,
                 .maxDivisor = 65535,
                 .minDivisor = 1,
                 .maxScaler = 0,
                 .maxChannels = 4,
                 .scanListLength = 16,
                 .valueBits = 12,
                 .burstHz = 0,
                 .burstShared = false,
                 .gainCodeOffset = 0,
                 .serialRule = SerialRule::GainOptionDigits,
                 .variants = {{"U", "00", kTenVoltsOnly, 0},
                              {"UP", "01", kBinaryGains, 1},
                              {"Undefined", "", kBinaryGains, 1}}});
    // The DI-155's gain codes 100..106 less gainCodeOffset 100 reach the control as 0..6. Its
    // fields skip 5 (x10), so code 105 maps to field 6. The default code 104 is +-6.25 V.
    m.push_back({.model = DeviceModel::DI155,
                 .id = "155",
                 .name = "DI-155",
                 .boardId = 155,
                 .family = Family::AsciiLines,
                 .rateRule = RateRule::ThroughputDivisor,
                 .clockHz = 750000.0,
                 .maxThroughputHz = 10000.0,
                 .maxDivisor = 65535,
                 .minDivisor = 75,
                 .maxScaler = 0,
                 .maxChannels = 4,
                 .scanListLength = 4,
                 .valueBits = 14,
                 .burstHz = 5000,
                 .burstShared = true,
                 .gainCodeOffset = 100,
                 .serialRule = SerialRule::None,
                 .variants = {{"Std", "", kDi155Gains, 104}}});
    m.push_back({.model = DeviceModel::DI148,
                 .id = "148",
                 .name = "DI-148",
                 .boardId = 148,
                 .family = Family::NulPrefixed,
                 .rateRule = RateRule::ThroughputDivisor,
                 .clockHz = 14745600.0,
                 .maxThroughputHz = 14400.0,
                 .maxDivisor = 65535,
                 .minDivisor = 1,
                 .maxScaler = 0,
                 .maxChannels = 8,
                 .scanListLength = 16,
                 .valueBits = 12,
                 .burstHz = 0,
                 .burstShared = false,
                 .gainCodeOffset = 0,
                 .serialRule = SerialRule::GainOptionDigits,
                 .variants = {{"U", "00", kTenVoltsOnly, 0}, {"Undefined", "", kTenVoltsOnly, 0}}});
    // valueBits 12 gives ValueMask (0x3fff >> 2) << 2 = 0x3ffc, clearing the two lowest bits of
    // each word.
    m.push_back({.model = DeviceModel::DI149,
                 .id = "149",
                 .name = "DI-149",
                 .boardId = 149,
                 .family = Family::AsciiLines,
                 .rateRule = RateRule::ThroughputDivisor,
                 .clockHz = 750000.0,
                 .maxThroughputHz = 10000.0,
                 .maxDivisor = 65535,
                 .minDivisor = 75,
                 .maxScaler = 0,
                 .maxChannels = 8,
                 .scanListLength = 8,
                 .valueBits = 12,
                 .burstHz = 5000,
                 .burstShared = true,
                 .gainCodeOffset = 0,
                 .serialRule = SerialRule::None,
                 .variants = {{"Std", "", kTenVoltsOnly, 0}}});
    // With scaler 1 and divisor 0 (minDivisor 0), n channels run at 14400 / n each, 14400 a second
    // in all. Only the variants whose fifth initializer is true carry pgl.
    m.push_back({.model = DeviceModel::DI710,
                 .id = "710",
                 .name = "DI-710",
                 .boardId = 710,
                 .family = Family::NulPrefixed,
                 .rateRule = RateRule::ScalerAndDivisor,
                 .clockHz = 14400.0,
                 .maxThroughputHz = 14400.0,
                 .maxDivisor = 65535,
                 .minDivisor = 0,
                 .maxScaler = 255,
                 .maxChannels = 8,
                 .scanListLength = 8,
                 .valueBits = 14,
                 .burstHz = 2400,
                 .burstShared = false,
                 .gainCodeOffset = 0,
                 .serialRule = SerialRule::LastDigitParity,
                 .variants = {{"PGL", "0", kDecadeGains, 0, true},
                              {"PGH", "1", kBinaryGains, 1},
                              {"Undefined", "", kDecadeGains, 0, true}}});
    return m;
}

} // namespace

// The returned pointer points into the static table built by Models(), so it stays valid for the
// program's life.
const TRange* TVariant::RangeOf(int gainCode) const {
    for (const TRange& r : ranges)
        if (r.gainCode == gainCode) return &r;
    return nullptr;
}

// For kBinaryGains this gives "+/- 10.00 V, +/- 5.00 V, +/- 2.50 V, +/- 1.25 V".
QString TVariant::RangesText() const {
    QStringList s;
    for (const TRange& r : ranges)
        s << Format("+/- %.2f V", r.volts);
    return s.join(", ");
}

// With burstHz 0 (DI-148/158), the baud rate is divided as an int: 115200 / 32 = 3600. A shared
// figure is also whole per channel: the DI-155 with 3 channels gets 5000 / 3 = 1666. max(1,
// channels) keeps zero channels from dividing by zero.
double TDataqModel::BurstRate(int channels, int baudRate) const {
    if (burstHz <= 0) return double(baudRate / 32);
    // Whole samples a second for each channel, as the control has always been given them.
    if (burstShared) return double(int(burstHz) / std::max(1, channels));
    // The DI-710's fixed 2400 is returned whatever the channel count.
    return burstHz;
}

// The name comparison is exact and case-sensitive. An unknown name yields the last variant,
// "Undefined" or "Std".
const TVariant& TDataqModel::VariantNamed(const QString& name) const {
    for (const TVariant& v : variants)
        if (name == QLatin1String(v.name)) return v;
    return variants.back();
}

// GainOptionDigits takes the reply's last two characters. LastDigitParity is read only from a
// reply of 12 characters or more that ends in a digit: a reply ending in 7 gives "1", a PGH. Under
// SerialRule::None the mark stays empty.
const TVariant& TDataqModel::VariantFromSerial(const QString& reply) const {
    QString mark;
    switch (serialRule) {
    case SerialRule::None:
        break;
    case SerialRule::GainOptionDigits:
        mark = reply.right(2);
        break;
    case SerialRule::LastDigitParity:
        if (reply.size() >= 12 && reply.back().isDigit())
            mark = QString::number(reply.back().digitValue() % 2);
        break;
    }
    // Variants with no mark characters are skipped, so "Undefined" is reached only through the
    // fallback below.
    for (const TVariant& v : variants)
        if (*v.serialMark && mark == QLatin1String(v.serialMark)) return v;
    return variants.back();
}

// For the DI-710 the name is ignored. pgl true picks the first marked variant with pgl set (PGL),
// and false picks PGH. Other models go by name.
const TVariant& TDataqModel::RangeVariant(const QString& variantName, bool pgl) const {
    if (serialRule == SerialRule::LastDigitParity) {
        for (const TVariant& v : variants)
            if (*v.serialMark && v.pgl == pgl) return v;
    }
    return VariantNamed(variantName);
}

// The result starts at 0 and is the highest code less the offset: 3 for a DI-158, 6 for a DI-155.
int TDataqModel::MaxReceivedGainCode() const {
    int most = 0;
    for (const TVariant& v : variants)
        for (const TRange& r : v.ranges)
            most = std::max(most, r.gainCode - gainCodeOffset);
    return most;
}

const std::vector<TDataqModel>& Models() {
    // A function-local static is built on the first call, and C++ makes that initialisation happen
    // once even across threads.
    static const std::vector<TDataqModel> models = MakeModels();
    return models;
}

// This returns the first model whose enum matches, or nullptr when none does.
const TDataqModel* ModelOf(DeviceModel m) {
    for (const TDataqModel& d : Models())
        if (d.model == m) return &d;
    return nullptr;
}

// Code 2 with pgl true finds the DI-710 PGL first and gives 0.1. With pgl false the model order
// reaches the DI-158 UP first and gives 2.5. Code 104 gives 6.25 in either pass.
double GainCodeVolts(int gainCode, bool pgl) {
    // The recorder numbers the ranges of every DATAQ variant in one scheme: a code means the same
    // range in every variant that has it, except 1 .. 3, which the DI-710 PGL column gives other
    // ranges. Its column is asked first when the engine shows it.
    for (bool column : {pgl, !pgl})
        for (const TDataqModel& m : Models())
            for (const TVariant& v : m.variants)
                if (v.pgl == column)
                    if (const TRange* r = v.RangeOf(gainCode)) return r->volts;
    // No variant of any model has the code.
    return 0;
}

// A DI-710 with pgl true gives "DI710_PGL", the dash being removed from "DI-710".
QString RangeChoiceKey(DeviceModel m, const QString& variantName, bool pgl) {
    const TDataqModel* d = ModelOf(m);
    // A model with no DATAQ facts has no key, and the empty string is returned.
    if (!d) return {};
    return QString::fromLatin1(d->name).remove('-') + '_' +
           QString::fromLatin1(d->RangeVariant(variantName, pgl).name);
}

} // namespace dataq

} // namespace recorder
