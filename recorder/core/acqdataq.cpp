// SPDX-License-Identifier: GPL-3.0-or-later
#include "acqdataq.h"

#include "DeviceModel.h"
#include "DeviceScan.h"
#include "Numbers.h"
#include "acqclasses.h"

#include <QRegularExpression>

namespace recorder {

// Keeps the list of acquisition devices and answers questions about each entry. Enumerate rebuilds
// the list with the demo entry at index 0, then lets the ScanDevices callback add the devices it
// finds through Add. Add derives each entry's model id from its name. A parallel serials_ vector
// caches each entry's serial reply, which ModelVariant, RangeVariantOf and DeviceReportLines draw
// on. The free functions map names to model ids and serial replies to variant names, decide the
// DI-710 low-gain column, and write the device report.
int TDataq::Enumerate() {
    entries_.clear();
    serials_.clear();
    Add("Demo device", "Demo port", TDeviceOrigin::Demo);
    if (ScanDevices) ScanDevices(*this);
    return Count();
}

void TDataq::Add(TDeviceEntry entry) {
    // Only the exact name "Demo device" becomes "Demo"; any other name is judged by its second
    // space-separated word. For example, "USB DI-158U" is judged by "DI-158U". serials_ grows with
    // entries_ so each index has a cache slot.
    entry.modelId = entry.name == "Demo device" ? QStringLiteral("Demo")
                                                : ModelIdFromName(entry.name.section(' ', 1, 1));
    entry.model = ParseModel(entry.modelId);
    entries_.push_back(std::move(entry));
    serials_.emplace_back();
}

const TDeviceEntry& TDataq::Entry(int i) const {
    static const TDeviceEntry none;
    // An index out of range gets one shared empty entry.
    return i >= 0 && i < Count() ? entries_[size_t(i)] : none;
}

int TDataq::PortNumber(int i) const {
    const QString p = PortName(i);
    const auto at = p.indexOf("COM");
    if (at < 0) return -1;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString rest = p.mid(at + 3);
    int64_t n = 0;
    // Everything after "COM" must be digits: "COM3" gives 3, while "COM3x" or "Demo port" give -1.
    return digits.match(rest).hasMatch() && ParseInt(rest, n) ? int(n) : -1;
}

void TDataq::SetPortNumber(int i, int n) {
    if (i < 0 || i >= Count()) return;
    entries_[size_t(i)].port = "COM" + QString::number(n);
    // The cached serial belonged to the old port, so the next SerialReply reads again.
    serials_[size_t(i)].reset();
}

QString TDataq::SerialReply(int i) const {
    if (i < 0 || i >= Count()) return {};
    const TDeviceEntry& e = entries_[size_t(i)];
    // A device in software answers with its own number; its port is never asked.
    if (e.origin == TDeviceOrigin::Simulated) return e.simulatedSerial;
    if (e.identity.Answered()) return e.identity.serial;
    // An empty result is cached as well, so a failed read is not retried until the port changes.
    // With no ReadSerial or no valid port, the reply is empty.
    std::optional<QString>& kept = serials_[size_t(i)];
    if (!kept) {
        const int port = PortNumber(i);
        kept = ReadSerial && port > 0 ? ReadSerial(port) : QString();
    }
    return *kept;
}

QString TDataq::ModelVariant(int i) const {
    // An index out of range gives "Undefined".
    if (i < 0 || i >= Count()) return "Undefined";
    const QString m = ModelId(i);
    // Only a model whose variants its serial number names is asked for it.
    const dataq::TDataqModel* d = dataq::ModelOf(Model(i));
    if (d && d->serialRule != dataq::SerialRule::None)
        return ModelVariantFromSerial(m, SerialReply(i));
    return ModelVariantFromSerial(m, QString());
}

QString ModelIdFromName(const QString& w) {
    for (const dataq::TDataqModel& d : dataq::Models()) {
        // The first table model whose name appears, with or without its hyphen, wins. A name
        // matching nothing gives an empty id, which DeviceReportLines skips.
        const QString name = QString::fromLatin1(d.name); // "DI-158", and "DI158" as well
        if (w.contains(name) || w.contains(QString(name).remove('-')))
            return QString::fromLatin1(d.id);
    }
    if (w.contains("ORVAN8D")) return "ORVAN8D";
    if (w.contains("Demo")) return "Demo";
    return {};
}

QString ModelVariantFromSerial(const QString& m, const QString& reply) {
    const DeviceModel model = ParseModel(m);
    if (const dataq::TDataqModel* d = dataq::ModelOf(model))
        return QString::fromLatin1(d->VariantFromSerial(reply).name);
    // Non-DATAQ models get fixed names: "Std" for ORVAN8D, "Demo" for the demo, "Unknown device"
    // otherwise.
    if (model == DeviceModel::Orvan8d) return "Std";
    if (model == DeviceModel::Demo) return "Demo";
    return "Unknown device";
}

bool HasModelVariant(const QString& m) {
    // A DATAQ model of a single variant has none to show.
    const DeviceModel model = ParseModel(m);
    if (model == DeviceModel::Demo) return false;
    const dataq::TDataqModel* d = dataq::ModelOf(model);
    // Models outside the DATAQ table, such as ORVAN8D, count as having a variant.
    return !d || d->variants.size() > 1;
}

bool PglModelFor(const QString& m, const QString& variant, bool alwaysDI710UL) {
    if (m != "710") return false;
    // Example: "710" with variant "PGL" gives true, and with "PGH" false unless forced. Any other
    // model gives false.
    return alwaysDI710UL || variant != "PGH";
}

const dataq::TVariant* RangeVariantOf(const TDataq& list, int i, bool alwaysDI710UL) {
    const dataq::TDataqModel* d = dataq::ModelOf(list.Model(i));
    // Only DATAQ models have range variants; others give null.
    if (!d) return nullptr;
    const QString variant = list.ModelVariant(i);
    return &d->RangeVariant(variant, PglModelFor(list.ModelId(i), variant, alwaysDI710UL));
}

QString DataqPortProcessName(int port) {
    // The port is padded to two digits: port 5 gives "DISCN105.EXE".
    return Format("DISCN1%.2d.EXE", port);
}

QStringList DeviceReportLines(const TDataq& list, int n, bool alwaysDI710UL) {
    QStringList r;
    // Since Enumerate always puts the demo entry first, a count of 1 means no device was found.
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
        // pgl was already taken from the real variant; forcing changes only the shown text.
        if (kind == DeviceModel::DI710 && alwaysDI710UL) variant = "PGL (forced)";
        // A DATAQ device's default range is its variant's.
        const dataq::TVariant* ranges = RangeVariantOf(list, i, alwaysDI710UL);
        const int g = ranges ? ranges->defaultGainCode : TSampler::DefaultGainCode(kind, pgl);
        // The report shows the code the control receives (the DI-155's count from 100 here).
        const dataq::TDataqModel* d = dataq::ModelOf(kind);
        r << Format("  Range       : +/- %.2f V (%d)", RangeVolts(g, pgl),
                    g - (d ? d->gainCodeOffset : 0));
        if (IsDataqModel(kind)) {
            r << Format("  Serial num  : %s", list.SerialReply(i))
              << Format("  Model       : %s", variant);
            const DataqIdentity id = list.IdentityOf(i);
            if (id.Answered()) r << Format("  Firmware    : %s", id.firmware);
            if (list.Origin(i) == TDeviceOrigin::Simulated)
                r << "  Simulated   : yes, a device in software (its data are synthetic)";
        }
        if (!list.Entry(i).unavailable.isEmpty())
            r << "  Available   : no, " + list.Entry(i).unavailable;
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
