// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of acquisition devices the recorder can choose from. Entry 0 is always the demo
// device; the devices found on the computer follow. Finding them (serial driver registrations,
// the amplifier probe, the DATAQ serial number query) plugs in through ScanDevices.

#include "DataqModels.h"
#include "DeviceModel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace recorder {

// What a DATAQ device said about itself over its protocol: the name it reports (its model),
// firmware revision and serial number reply. Empty when it did not answer.
struct DataqIdentity {
    QString name, firmware, serial;
    bool Answered() const { return !name.isEmpty(); }
};

// Where an entry of the device list came from. A device in software is recorded from only for
// an entry of origin Simulated: what decides is where the entry came from, never the model and
// port it names.
enum class TDeviceOrigin {
    Demo,      // the demo source, always entry 0
    Scanned,   // found on this computer by the device scan
    Named,     // named in section "SerialDevices" of the settings
    Simulated, // configured in section "SimulatedDevices"
};

// One entry of the device list.
struct TDeviceEntry {
    QString name; // "DATAQ DI-158 (COM5)"
    QString port; // "COM5", "Demo port"
    TDeviceOrigin origin = TDeviceOrigin::Scanned;
    // What a DATAQ device answered when the scan asked it; empty when it was not asked or did
    // not answer.
    DataqIdentity identity;
    // The serial number reply a simulated DATAQ device gives (from its settings entry).
    QString simulatedSerial;
    // Filled by TDataq::Add from the name: the model identifier ("158") and the model it names.
    QString modelId;
    DeviceModel model = DeviceModel::Unknown;
    // Why a configured device cannot be used now ("COM7 does not answer"); empty when it can.
    // Such an entry stays in the list, so that its absence is seen, but is never chosen.
    QString unavailable;
};
inline TDeviceEntry MakeDeviceEntry(const QString& name, const QString& port, TDeviceOrigin origin,
                                    const QString& simulatedSerial = {}) {
    TDeviceEntry e;
    e.name = name;
    e.port = port;
    e.origin = origin;
    e.simulatedSerial = simulatedSerial;
    return e;
}

class TDataq {
public:
    // Empties the list, adds the demo entry, appends what ScanDevices finds and returns the
    // number of entries including the demo entry.
    int Enumerate();
    int Count() const { return int(entries_.size()); }
    // Entry i; an empty one (no model, origin Scanned) outside the list.
    const TDeviceEntry& Entry(int i) const;
    QString DeviceName(int i) const { return Entry(i).name; }
    QString PortName(int i) const { return Entry(i).port; }
    // The digits after the first "COM" of the port name; -1 when missing or not a number.
    int PortNumber(int i) const;
    void SetPortNumber(int i, int n);
    QString ModelId(int i) const { return Entry(i).modelId; }
    DeviceModel Model(int i) const { return Entry(i).model; }
    TDeviceOrigin Origin(int i) const { return Entry(i).origin; }
    // "U", "UP", "PGL", "Std", "Demo", "Undefined", ... from the model and its serial number.
    QString ModelVariant(int i) const;
    // Appends an entry; its model is read from its name here, once.
    void Add(TDeviceEntry entry);
    void Add(const QString& name, const QString& port,
             TDeviceOrigin origin = TDeviceOrigin::Scanned) {
        Add(MakeDeviceEntry(name, port, origin));
    }

    // Appends the real devices found as (name, port) pairs; none until enumeration is built.
    std::function<void(TDataq&)> ScanDevices;
    // The DATAQ serial number query on a COM port number; empty on any failure.
    std::function<QString(int port)> ReadSerial;
    // The DATAQ identity query (name, firmware, serial number) on a COM port number, in the
    // protocol of the model named (any DATAQ model when it names none).
    std::function<DataqIdentity(int port, const QString& modelId)> Identify;

    // What the device of entry i answered when the scan asked it.
    DataqIdentity IdentityOf(int i) const { return Entry(i).identity; }
    // The serial number reply of entry i: a simulated device's own, else from its identity, else
    // asked on its port (once: the answer is kept until the list is enumerated again or the
    // entry's port changes).
    QString SerialReply(int i) const;

    QStringList Trace;

private:
    std::vector<TDeviceEntry> entries_;
    mutable std::vector<std::optional<QString>> serials_; // SerialReply's answers, by entry
};

QString ModelIdFromName(const QString& word);
QString ModelVariantFromSerial(const QString& modelId, const QString& serialReply);
bool HasModelVariant(const QString& modelId);
// Whether a new engine for the model takes the DI-710 low-gain ranges.
bool PglModelFor(const QString& modelId, const QString& variant, bool alwaysDI710UL);
// The variant whose ranges entry i offers and whose default range it records at unless another
// is chosen (DataqModels.h); nullptr for the demo, the amplifier and an unknown model.
const dataq::TVariant* RangeVariantOf(const TDataq& list, int i, bool alwaysDI710UL);
// The process that holds a DATAQ device's COM port.
QString DataqPortProcessName(int port);

// The report of a device check over the `count` entries enumerated: the driver hints when only
// the demo device was found, then every device with its id, port, channels and range, and for
// a DATAQ device its serial number, firmware and model; a device configured as simulated says so.
QStringList DeviceReportLines(const TDataq& list, int count, bool alwaysDI710UL);
// The report line for a device chosen by hand whose model the options force; empty otherwise.
QString ForcedModelLine(const QString& modelId, bool alwaysDI710UL);

} // namespace recorder
