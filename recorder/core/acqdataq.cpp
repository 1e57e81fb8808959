// SPDX-License-Identifier: GPL-3.0-or-later
#include "acqdataq.h"

#include "DeviceModel.h"
#include "DeviceScan.h"
#include "Numbers.h"
#include "acqclasses.h"

#include <QRegularExpression>

namespace recorder {

int TDataq::Enumerate() {
    names_.clear();
    ports_.clear();
    identities_.clear();
    Add("Demo device", "Demo port");
    if (ScanDevices) ScanDevices(*this);
    return Count();
}

void TDataq::Add(const QString& name, const QString& port) {
    names_ << name;
    ports_ << port;
}

QString TDataq::DeviceName(int i) const {
    return i >= 0 && i < Count() ? names_[i] : QString();
}
QString TDataq::PortName(int i) const {
    return i >= 0 && i < Count() ? ports_[i] : QString();
}

int TDataq::PortNumber(int i) const {
    const QString p = PortName(i);
    const auto at = p.indexOf("COM");
    if (at < 0) return -1;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString rest = p.mid(at + 3);
    int64_t n = 0;
    return digits.match(rest).hasMatch() && ParseInt(rest, n) ? int(n) : -1;
}

void TDataq::SetPortNumber(int i, int n) {
    if (i >= 0 && i < Count()) ports_[i] = "COM" + QString::number(n);
}

QString TDataq::ModelId(int i) const {
    if (i < 0 || i >= Count()) return {};
    if (names_[i] == "Demo device") return "Demo";
    return ModelIdFromName(names_[i].section(' ', 1, 1));
}

QString TDataq::SerialReply(int i) const {
    const DataqIdentity id = IdentityOf(i);
    if (id.Answered()) return id.serial;
    const int port = PortNumber(i);
    return ReadSerial && port > 0 ? ReadSerial(port) : QString();
}

QString TDataq::ModelVariant(int i) const {
    if (i < 0 || i >= Count()) return "Undefined";
    const QString m = ModelId(i);
    if (m == "158" || m == "148" || m == "710") return ModelVariantFromSerial(m, SerialReply(i));
    return ModelVariantFromSerial(m, QString());
}

QString ModelIdFromName(const QString& w) {
    if (w.contains("DI158") || w.contains("DI-158")) return "158";
    if (w.contains("DI155") || w.contains("DI-155")) return "155";
    if (w.contains("DI148") || w.contains("DI-148")) return "148";
    if (w.contains("DI149") || w.contains("DI-149")) return "149";
    if (w.contains("DI710") || w.contains("DI-710")) return "710";
    if (w.contains("ORVAN8D")) return "ORVAN8D";
    if (w.contains("Demo")) return "Demo";
    return {};
}

QString ModelVariantFromSerial(const QString& m, const QString& reply) {
    if (m == "158") {
        if (reply.endsWith("00")) return "U";
        if (reply.endsWith("01")) return "UP";
        return "Undefined";
    }
    if (m == "155" || m == "149" || m == "ORVAN8D") return "Std";
    if (m == "148") return reply.endsWith("00") ? "U" : "Undefined";
    if (m == "710") {
        if (reply.size() >= 12 && reply.back().isDigit())
            return reply.back().digitValue() % 2 == 0 ? "PGL" : "PGH";
        return "Undefined";
    }
    if (m == "Demo") return "Demo";
    return "Unknown device";
}

bool HasModelVariant(const QString& m) {
    return !m.contains("Demo") && !m.contains("155") && !m.contains("149");
}

bool PglModelFor(const QString& m, const QString& variant, bool alwaysDI710UL) {
    if (m != "710") return false;
    return alwaysDI710UL || variant != "PGH";
}

QString DataqPortProcessName(int port) {
    return Format("DISCN1%.2d.EXE", port);
}

QStringList DeviceReportLines(const TDataq& list, int n, bool alwaysDI710UL) {
    QStringList r;
    if (n == 1)
        r << "No real device found, drivers may need to be installed:"
          << "  * DATAQ driver CD (USB and virtual serial port)"
          << "  * Device driver and ActiveX, e.g. new170.exe"
          << "  * FTDI driver in case of Orvan8d";
    r << " "
      << "Devices detected:";
    for (int i = 0; i < n; ++i) {
        const QString model = list.ModelId(i);
        if (model.isEmpty()) continue;
        const DeviceModel kind = ParseModel(model);
        r << Format("  Device name : %s", list.DeviceName(i)) << Format("  Device ID   : %s", model)
          << Format("  COM port    : %s", list.PortName(i))
          << Format("  Max channels: %d", TSampler::MaxChannels(kind));
        QString variant = list.ModelVariant(i);
        const bool pgl = PglModelFor(model, variant, alwaysDI710UL);
        if (kind == DeviceModel::DI710 && alwaysDI710UL) variant = "PGL (forced)";
        const int g = TSampler::DefaultGainCode(kind, pgl);
        // The DI-155's gain codes count from 100; the report shows the range's own number.
        r << Format("  Range       : +/- %.2f V (%d)", RangeVolts(g, pgl),
                    kind == DeviceModel::DI155 ? g - 100 : g);
        if (IsDataqModel(kind)) {
            r << Format("  Serial num  : %s", list.SerialReply(i))
              << Format("  Model       : %s", variant);
            const DataqIdentity id = list.IdentityOf(i);
            if (id.Answered()) r << Format("  Firmware    : %s", id.firmware);
            if (IsSimulatedDataq(model, list.PortNumber(i)))
                r << "  Simulated   : yes, a device in software (its data are synthetic)";
        }
        r << " ";
    }
    return r;
}

QString ForcedModelLine(const QString& modelId, bool alwaysDI710UL) {
    return ParseModel(modelId) == DeviceModel::DI710 && alwaysDI710UL
               ? QStringLiteral("DI-710 model forced to UL in Options")
               : QString();
}

} // namespace recorder
