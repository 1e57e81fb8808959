// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataqProtocol.h"

#include "Numbers.h"

#include <algorithm>
#include <cmath>

namespace recorder {

namespace dataq {

namespace {
const ModelTraits kModels[] = {
    {DeviceModel::DI158, "DI-158", Family::NulPrefixed, 4, 14400},
    {DeviceModel::DI148, "DI-148", Family::NulPrefixed, 8, 14400},
    {DeviceModel::DI710, "DI-710", Family::NulPrefixed, 8, 14400},
    {DeviceModel::DI149, "DI-149", Family::AsciiLines, 8, 10000},
    {DeviceModel::DI155, "DI-155", Family::AsciiLines, 4, 10000},
};

QByteArray Hex(int value, int digits) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

double Cap(const ModelTraits& t, double maxThroughputHz) {
    return maxThroughputHz > 0 ? std::min(maxThroughputHz, t.maxThroughputHz) : t.maxThroughputHz;
}

// The better of two plans for `wanted`: nearer wins, a tie keeps the first.
void KeepNearer(RatePlan& best, const RatePlan& candidate, double wanted) {
    if (!candidate.valid()) return;
    if (!best.valid() ||
        std::abs(candidate.perChannelHz - wanted) < std::abs(best.perChannelHz - wanted))
        best = candidate;
}
} // namespace

const ModelTraits* TraitsOf(DeviceModel m) {
    for (const ModelTraits& t : kModels)
        if (t.model == m) return &t;
    return nullptr;
}

DeviceModel ModelFromName(const QString& text) {
    return ParseModel(text);
}

std::vector<DeviceRange> DeviceRanges(DeviceModel m, bool pgl, const QString& gainOptions) {
    switch (m) {
    case DeviceModel::DI148:
    case DeviceModel::DI158:
        // Without the gain option ("00", or no answer at all) only the full range is there.
        if (gainOptions.size() != 2 || gainOptions == "00") return {{0, 10}};
        return {{0, 10}, {1, 5}, {2, 2.5}, {3, 1.25}};
    case DeviceModel::DI710:
        if (pgl) return {{0, 10}, {1, 1}, {2, 0.1}, {3, 0.01}};
        return {{0, 10}, {1, 5}, {2, 2.5}, {3, 1.25}};
    case DeviceModel::DI155: {
        static const int gains[8] = {1, 2, 4, 5, 8, 10, 16, 20};
        std::vector<DeviceRange> r;
        for (int f = 0; f < 8; ++f)
            r.push_back({f, 50.0 / gains[f]});
        return r;
    }
    case DeviceModel::DI149:
        return {{0, 10}};
    default:
        return {};
    }
}

int GainFieldForRange(const std::vector<DeviceRange>& ranges, double volts) {
    for (const DeviceRange& r : ranges)
        if (volts > 0 && std::abs(r.volts - volts) <= 1e-9 * volts) return r.field;
    return -1;
}

int RecorderGainCode(DeviceModel m, int received) {
    return m == DeviceModel::DI155 && received >= 0 && received < 100 ? received + 100 : received;
}

RatePlan PlanRate(DeviceModel m, int channels, double perChannelHz, double maxThroughputHz) {
    const ModelTraits* t = TraitsOf(m);
    RatePlan best;
    if (!t || channels < 1 || !(perChannelHz > 0)) return best;
    const double cap = Cap(*t, maxThroughputHz);
    const double wanted = perChannelHz;
    if (m == DeviceModel::DI710) {
        // per channel = 14400 / (X (n + M)); over all channels never more than the cap.
        for (int x = 1; x <= 255; ++x) {
            const double k = kDi710ClockHz / (x * wanted) - channels;
            for (double mm : {std::floor(k), std::ceil(k)}) {
                RatePlan p;
                p.timerScaler = x;
                p.divisor = int(std::clamp(mm, 0.0, 65535.0));
                p.perChannelHz = kDi710ClockHz / (double(x) * (channels + p.divisor));
                p.throughputHz = p.perChannelHz * channels;
                if (p.throughputHz > cap * (1 + 1e-12)) {
                    // The smallest divisor within the cap at this scaler.
                    const int least =
                        int(std::ceil(kDi710ClockHz * channels / (x * cap))) - channels;
                    if (least > 65535) continue;
                    p.divisor = std::max(0, least);
                    p.perChannelHz = kDi710ClockHz / (double(x) * (channels + p.divisor));
                    p.throughputHz = p.perChannelHz * channels;
                }
                KeepNearer(best, p, wanted);
            }
        }
        return best;
    }
    const double clock = t->family == Family::NulPrefixed ? kDi158ClockHz : kAsciiClockHz;
    const int least = int(std::ceil(clock / cap - 1e-9));
    const double k = clock / (wanted * channels);
    for (double d : {std::floor(k), std::ceil(k)}) {
        RatePlan p;
        p.divisor = int(std::clamp(d, double(std::max(1, least)), 65535.0));
        p.throughputHz = clock / p.divisor;
        p.perChannelHz = p.throughputHz / channels;
        KeepNearer(best, p, wanted);
    }
    return best;
}

QString DescribeRate(DeviceModel m, int channels, double requested, const RatePlan& p) {
    if (!p.valid())
        return Format("requested %.2f Hz per channel; the device cannot make it", requested);
    QString how;
    if (m == DeviceModel::DI710)
        how = Format("14400 Hz / (%d x (%d + %d))", p.timerScaler, channels, p.divisor);
    else if (const ModelTraits* t = TraitsOf(m); t && t->family == Family::NulPrefixed)
        how = Format("14745600 Hz / %d, %d channels", p.divisor, channels);
    else
        how = Format("750000 Hz / %d, %d channels", p.divisor, channels);
    return Format("requested %.2f Hz per channel; the device makes %.4f Hz (%s)", requested,
                  p.perChannelHz, how);
}

QByteArray Framed(Family f, const QByteArray& text) {
    return f == Family::NulPrefixed ? QByteArray(1, '\0') + text : text + '\r';
}

QByteArray EchoOf(Family f, const QByteArray& text) {
    return f == Family::NulPrefixed ? text : QByteArray();
}

QList<QByteArray> StopCommands(DeviceModel m) {
    const ModelTraits* t = TraitsOf(m);
    if (!t) return {};
    return {t->family == Family::NulPrefixed ? QByteArray("T0") : QByteArray("stop")};
}

QList<QByteArray> IdentityCommands(DeviceModel m) {
    const ModelTraits* t = TraitsOf(m);
    if (!t) return {};
    if (t->family == Family::NulPrefixed) return {"A1", "A2", "N0"};
    return {"info 1", "info 2", "info 6"};
}

QByteArray StartCommand(DeviceModel m) {
    const ModelTraits* t = TraitsOf(m);
    if (!t) return {};
    return t->family == Family::NulPrefixed ? QByteArray("S1") : QByteArray("start");
}

QList<QByteArray> ConfigureCommands(const ScanConfig& c) {
    const ModelTraits* t = TraitsOf(c.model);
    QList<QByteArray> out;
    if (!t) return out;
    const int n = int(c.channels.size());
    if (t->family == Family::NulPrefixed) {
        if (c.model == DeviceModel::DI710) out << "X" + Hex(c.rate.timerScaler, 2);
        out << "M" + Hex(c.rate.divisor, 4);
        for (int at = 0; at < n; at += 4) {
            QByteArray cmd = "L" + Hex(at, 2);
            for (int i = at; i < std::min(n, at + 4); ++i)
                cmd += Hex(((c.gainFields.value(i) & 0xf) << 8) | (c.channels[i] & 0xff), 4);
            out << cmd;
        }
        out << "C" + Hex(n, 2);
    } else {
        out << "bin";
        for (int i = 0; i < n; ++i) {
            const int word = ((c.gainFields.value(i) & 0x7) << 8) | (c.channels[i] & 0xf);
            out << "slist " + QByteArray::number(i) + ' ' + QByteArray::number(word);
        }
        out << "srate " + QByteArray::number(c.rate.divisor);
    }
    return out;
}

QString ReplyText(const QByteArray& query, const QByteArray& raw) {
    QByteArray r = raw;
    r.replace('\0', QByteArray());
    r = r.trimmed();
    if (!query.isEmpty() && r.startsWith(query)) r = r.mid(query.size()).trimmed();
    return QString::fromLatin1(r);
}

TScanDecoder::TScanDecoder(int channels)
    : channels_(std::clamp(channels, 1, 16)), bytesPerScan_(2 * channels_) {}

void TScanDecoder::Feed(const char* data, size_t n, std::vector<int16_t>& out) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(data[i]);
        const bool syncClear = (b & 1) == 0;
        // Only the very first byte of a scan has its sync bit clear.
        if (syncClear != (have_ == 0)) {
            if (inStream_) ++losses_;
            inStream_ = false;
            refused_ += have_;
            have_ = 0;
            if (!syncClear) {
                ++refused_;
                continue;
            }
        }
        scan_[have_++] = b;
        if (have_ == bytesPerScan_) {
            for (int c = 0; c < channels_; ++c) {
                const int lo = scan_[2 * c] >> 1, hi = scan_[2 * c + 1] >> 1;
                out.push_back(CountFromValue((hi << 7) | lo));
            }
            have_ = 0;
            inStream_ = true;
        }
    }
}

} // namespace dataq

} // namespace recorder
