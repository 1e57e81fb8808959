// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataqProtocol.h"

#include "Numbers.h"
#include "acqclasses.h"

#include <algorithm>
#include <cmath>

namespace recorder {

namespace dataq {

namespace {
QByteArray Hex(int value, int digits) {
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

double Cap(const TDataqModel& t, double maxThroughputHz) {
    return maxThroughputHz > 0 ? std::min(maxThroughputHz, t.maxThroughputHz) : t.maxThroughputHz;
}

// The better of two plans for `wanted`: nearer wins, a tie (to rounding) keeps the first.
void KeepNearer(RatePlan& best, const RatePlan& candidate, double wanted) {
    if (!candidate.valid()) return;
    if (!best.valid() || std::abs(candidate.perChannelHz - wanted) <
                             std::abs(best.perChannelHz - wanted) - 1e-12 * wanted)
        best = candidate;
}

// per channel = clock / (X (n + M)); over all channels never more than the cap.
RatePlan PlanScalerAndDivisor(const TDataqModel& t, int channels, double wanted, double cap) {
    RatePlan best;
    for (int x = 1; x <= t.maxScaler; ++x) {
        const double k = t.clockHz / (x * wanted) - channels;
        for (double mm : {std::floor(k), std::ceil(k)}) {
            RatePlan p;
            p.timerScaler = x;
            p.entries = channels;
            p.divisor = int(std::clamp(mm, 0.0, double(t.maxDivisor)));
            p.perChannelHz = t.clockHz / (double(x) * (channels + p.divisor));
            p.throughputHz = p.perChannelHz * channels;
            if (p.throughputHz > cap * (1 + 1e-12)) {
                // The smallest divisor within the cap at this scaler.
                const int least = int(std::ceil(t.clockHz * channels / (x * cap))) - channels;
                if (least > t.maxDivisor) continue;
                p.divisor = std::max(0, least);
                p.perChannelHz = t.clockHz / (double(x) * (channels + p.divisor));
                p.throughputHz = p.perChannelHz * channels;
            }
            KeepNearer(best, p, wanted);
        }
    }
    return best;
}

// clock / divisor over all entries; a scan list that may be padded is tried at every length.
RatePlan PlanThroughputDivisor(const TDataqModel& t, int channels, double wanted, double cap) {
    RatePlan best;
    const int least = std::max(t.minDivisor, int(std::ceil(t.clockHz / cap - 1e-9)));
    const int longest = t.SupportsPadding() ? t.scanListLength : channels;
    for (int entries = channels; entries <= longest; ++entries) {
        const double k = t.clockHz / (wanted * entries);
        for (double d : {std::floor(k), std::ceil(k)}) {
            RatePlan p;
            p.entries = entries;
            p.divisor = int(std::clamp(d, double(least), double(t.maxDivisor)));
            p.throughputHz = t.clockHz / p.divisor;
            p.perChannelHz = p.throughputHz / entries;
            KeepNearer(best, p, wanted);
        }
    }
    return best;
}
} // namespace

DeviceModel ModelFromName(const QString& text) {
    return ParseModel(text);
}

int RecorderGainCode(DeviceModel m, int received) {
    const TDataqModel* t = ModelOf(m);
    const int offset = t ? t->gainCodeOffset : 0;
    return received >= 0 && received < offset ? received + offset : received;
}

RatePlan PlanRate(DeviceModel m, int channels, double perChannelHz, double maxThroughputHz) {
    const TDataqModel* t = ModelOf(m);
    if (!t || channels < 1 || channels > t->scanListLength || !(perChannelHz > 0)) return {};
    const double cap = Cap(*t, maxThroughputHz);
    return t->rateRule == RateRule::ScalerAndDivisor
               ? PlanScalerAndDivisor(*t, channels, perChannelHz, cap)
               : PlanThroughputDivisor(*t, channels, perChannelHz, cap);
}

QString DescribeRate(DeviceModel m, int channels, double requested, const RatePlan& p) {
    const TDataqModel* t = ModelOf(m);
    if (!t || !p.valid())
        return Format("requested %.2f Hz per channel; the device cannot make it", requested);
    QString how;
    if (t->rateRule == RateRule::ScalerAndDivisor)
        how = Format("%.0f Hz / (%d x (%d + %d))", t->clockHz, p.timerScaler, channels, p.divisor);
    else if (p.entries > channels)
        how = Format("%.0f Hz / %d over %d scan-list entries, %d recorded", t->clockHz, p.divisor,
                     p.entries, channels);
    else
        how = Format("%.0f Hz / %d, %d channels", t->clockHz, p.divisor, channels);
    return Format("requested %.2f Hz per channel; the device makes %.4f Hz (%s)", requested,
                  p.perChannelHz, how);
}

QString RateRefusal(DeviceModel m, int channels, double requested, double made) {
    if (requested > 0 && made > 0 && std::abs(made - requested) <= kRateTolerance * requested)
        return {};
    const TDataqModel* t = ModelOf(m);
    const QString what = Format("The DATAQ %s cannot record at %.2f Hz per channel with %d %s",
                                t ? QString::fromLatin1(t->name) : QStringLiteral("device"),
                                requested, channels, channels == 1 ? "channel" : "channels");
    if (!(made > 0)) return what + "; it makes no rate near it";
    return what + Format("; the nearest rate it makes is %.2f Hz", made);
}

QByteArray Framed(Family f, const QByteArray& text) {
    return f == Family::NulPrefixed ? QByteArray(1, '\0') + text : text + '\r';
}

QByteArray EchoOf(Family f, const QByteArray& text) {
    return f == Family::NulPrefixed ? text : QByteArray();
}

QList<QByteArray> StopCommands(DeviceModel m) {
    const TDataqModel* t = ModelOf(m);
    if (!t) return {};
    return {t->family == Family::NulPrefixed ? QByteArray("T0") : QByteArray("stop")};
}

QList<QByteArray> IdentityCommands(DeviceModel m) {
    const TDataqModel* t = ModelOf(m);
    if (!t) return {};
    if (t->family == Family::NulPrefixed) return {"A1", "A2", "N0"};
    return {"info 1", "info 2", "info 6"};
}

QByteArray StartCommand(DeviceModel m) {
    const TDataqModel* t = ModelOf(m);
    if (!t) return {};
    return t->family == Family::NulPrefixed ? QByteArray("S1") : QByteArray("start");
}

QList<QByteArray> ConfigureCommands(const ScanConfig& c) {
    const TDataqModel* t = ModelOf(c.model);
    QList<QByteArray> out;
    if (!t || c.channels.isEmpty()) return out;
    const int n = int(c.channels.size());
    // Padding repeats the first entry: the multiplexer then stays on the channel the next scan
    // starts with, and nothing settles on a range of its own.
    const int entries = std::max(n, c.rate.entries);
    auto channel = [&](int i) { return c.channels[i < n ? i : 0]; };
    auto gain = [&](int i) { return c.gainFields.value(i < n ? i : 0); };
    if (t->family == Family::NulPrefixed) {
        if (t->rateRule == RateRule::ScalerAndDivisor) out << "X" + Hex(c.rate.timerScaler, 2);
        out << "M" + Hex(c.rate.divisor, 4);
        for (int at = 0; at < entries; at += 4) {
            QByteArray cmd = "L" + Hex(at, 2);
            for (int i = at; i < std::min(entries, at + 4); ++i)
                cmd += Hex(((gain(i) & 0xf) << 8) | (channel(i) & 0xff), 4);
            out << cmd;
        }
        out << "C" + Hex(entries, 2);
    } else {
        out << "bin";
        for (int i = 0; i < entries; ++i) {
            const int word = ((gain(i) & 0x7) << 8) | (channel(i) & 0xf);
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

TScanDecoder::TScanDecoder(int entries, int channels, int valueBits)
    : entries_(std::clamp(entries, 1, 16)), channels_(std::clamp(channels, 1, entries_)),
      bytesPerScan_(2 * entries_) {
    const int cleared = 14 - std::clamp(valueBits, 1, 14);
    mask_ = (0x3fff >> cleared) << cleared;
}

int64_t TScanDecoder::ScansLostIn(int64_t refused, int bytesPerScan, bool cutShort) {
    // Every scan takes the same bytes, so what was refused between two whole scans is counted as
    // the scans it would fill, to the nearest whole one. Scans garbled where they stand (a
    // corrupted byte on a serial line, garbage in place of scans) refuse exactly their bytes and
    // are counted exactly; a scan that lost fewer than half of its bytes counts once. Less than
    // half a scan is taken as noise between two scans, never as a scan: a stray byte must not
    // move every later sample. Exactly half counts only when it began as a scan (its first byte
    // opened it and the next scan's cut it short): with one channel, that is how a scan that
    // lost its second byte looks. Bytes lost in whole scans leave no trace in the stream and
    // cannot be counted here.
    const int64_t whole = refused / bytesPerScan, left = refused % bytesPerScan;
    return whole + (2 * left > bytesPerScan || (2 * left == bytesPerScan && left > 0 && cutShort));
}

void TScanDecoder::emitScan(std::vector<int16_t>& out) {
    if (started_ && gap_ > 0) {
        const int64_t lost = ScansLostIn(gap_, bytesPerScan_, cutShort_);
        if (lost > 0) {
            pendingLosses_.push_back({scans_, lost});
            out.insert(out.end(), size_t(lost * channels_), int16_t(TSampler::kLostCount));
            scans_ += lost;
            lost_ += lost;
        }
    }
    gap_ = 0;
    cutShort_ = false;
    // The entries after the channels pad the scan list and are nobody's.
    for (int c = 0; c < channels_; ++c) {
        const int lo = scan_[2 * c] >> 1, hi = scan_[2 * c + 1] >> 1;
        out.push_back(CountFromValue(((hi << 7) | lo) & mask_));
    }
    ++scans_;
    started_ = true;
}

void TScanDecoder::Feed(const char* data, size_t n, std::vector<int16_t>& out) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(data[i]);
        const bool syncClear = (b & 1) == 0;
        // Only the very first byte of a scan has its sync bit clear.
        if (syncClear != (have_ == 0)) {
            if (inStream_) ++losses_;
            inStream_ = false;
            if (have_ > 0) cutShort_ = true; // a scan begun and cut short by the next start
            refused_ += have_;
            gap_ += have_;
            have_ = 0;
            if (!syncClear) {
                ++refused_;
                ++gap_;
                continue;
            }
        }
        scan_[have_++] = b;
        if (have_ == bytesPerScan_) {
            emitScan(out);
            have_ = 0;
            inStream_ = true;
        }
    }
}

} // namespace dataq

} // namespace recorder
