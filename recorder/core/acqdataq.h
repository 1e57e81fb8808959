#pragma once
// The list of acquisition devices the recorder can choose from. Entry 0 is always the demo
// device; the devices found on the computer follow. Finding them (serial driver registrations,
// the amplifier probe, the DATAQ serial number query) plugs in through ScanDevices.

#include <QString>
#include <QStringList>
#include <functional>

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

    QStringList Trace;

private:
    QStringList names_, ports_;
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
// a DATAQ device its serial number and model.
QStringList DeviceReportLines(const TDataq& list, int count, bool alwaysDI710UL);
// The report line for a device chosen by hand whose model the options force; empty otherwise.
QString ForcedModelLine(const QString& modelId, bool alwaysDI710UL);
