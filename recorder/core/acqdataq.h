// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of acquisition devices the recorder can choose from. Entry 0 is always the demo
// device; the devices found on the computer follow. Finding them (serial driver registrations,
// the amplifier probe, the DATAQ serial number query) plugs in through ScanDevices.

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace recorder {

// What a DATAQ device said about itself over its protocol: the name it reports (its model),
// firmware revision and serial number reply. Empty when it did not answer.
struct DataqIdentity {
    QString name, firmware, serial;
    bool Answered() const { return !name.isEmpty(); }
};

class TDataq {
public:
    // Empties the lists, adds the demo entry, appends what ScanDevices finds and returns the
    // number of entries including the demo entry.
    int Enumerate();
    int Count() const { return int(names_.size()); }
    QString DeviceName(int i) const;
    QString PortName(int i) const;
    // The digits after the first "COM" of the port name; -1 when missing or not a number.
    int PortNumber(int i) const;
    void SetPortNumber(int i, int n);
    QString ModelId(int i) const;
    // "U", "UP", "PGL", "Std", "Demo", "Undefined", ... from the model and its serial number.
    QString ModelVariant(int i) const;
    void Add(const QString& name, const QString& port);

    // Appends the real devices found as (name, port) pairs; none until enumeration is built.
    std::function<void(TDataq&)> ScanDevices;
    // The DATAQ serial number query on a COM port number; empty on any failure.
    std::function<QString(int port)> ReadSerial;
    // The DATAQ identity query (name, firmware, serial number) on a COM port number, in the
    // protocol of the model named (any DATAQ model when it names none).
    std::function<DataqIdentity(int port, const QString& modelId)> Identify;

    // What the device on a port answered when the scan asked it; the report and the model
    // variant take the serial number from it instead of asking the port again.
    void SetIdentity(const QString& port, const DataqIdentity& id) { identities_[port] = id; }
    DataqIdentity IdentityOf(int i) const { return identities_.value(PortName(i)); }
    // The serial number reply of entry i: from its identity, else from the port.
    QString SerialReply(int i) const;

    QStringList Trace;

private:
    QStringList names_, ports_;
    QMap<QString, DataqIdentity> identities_;
};

QString ModelIdFromName(const QString& word);
QString ModelVariantFromSerial(const QString& modelId, const QString& serialReply);
bool HasModelVariant(const QString& modelId);
// Whether a new engine for the model takes the DI-710 low-gain ranges.
bool PglModelFor(const QString& modelId, const QString& variant, bool alwaysDI710UL);
// The process that holds a DATAQ device's COM port.
QString DataqPortProcessName(int port);

// The report of a device check over the `count` entries enumerated: the driver hints when only
// the demo device was found, then every device with its id, port, channels and range, and for
// a DATAQ device its serial number, firmware and model; a device configured as simulated says so.
QStringList DeviceReportLines(const TDataq& list, int count, bool alwaysDI710UL);
// The report line for a device chosen by hand whose model the options force; empty otherwise.
QString ForcedModelLine(const QString& modelId, bool alwaysDI710UL);

} // namespace recorder
