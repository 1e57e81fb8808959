// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialPorts.h"

#include <QSerialPortInfo>

namespace {

class SystemSerialEnumerator : public ISerialEnumerator {
public:
    QList<SerialDeviceInfo> ports() const override {
        QList<SerialDeviceInfo> out;
        for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
            SerialDeviceInfo d;
            d.portName = p.portName();
            d.systemLocation = p.systemLocation();
            d.description = p.description();
            d.manufacturer = p.manufacturer();
            d.serialNumber = p.serialNumber();
            // The ids are copied either way, but they mean something only when hasIds is set.
            d.hasIds = p.hasVendorIdentifier() && p.hasProductIdentifier();
            d.vendorId = p.vendorIdentifier();
            d.productId = p.productIdentifier();
            out << d;
        }
        return out;
    }
};

// Null means the system's enumerator. An installed one is not owned here, so whoever installs it
// must keep it alive while it is in use.
const ISerialEnumerator* g_enum = nullptr;

} // namespace

const ISerialEnumerator& SerialEnumerator() {
    // Built on first use and kept for the program's life.
    static SystemSerialEnumerator system;
    return g_enum ? *g_enum : system;
}

const ISerialEnumerator* SetSerialEnumerator(const ISerialEnumerator* e) {
    const ISerialEnumerator* previous = g_enum;
    g_enum = e;
    // Handing back the previous one lets a caller restore it, as ScopedSerialEnumerator does.
    return previous;
}
