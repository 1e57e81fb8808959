// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of serial devices the system knows, behind a small interface so that tests can hand
// in a list of their own.

#include <QList>
#include <QString>
#include <cstdint>

struct SerialDeviceInfo {
    QString portName;       // "ttyUSB0", "COM3"
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;    // the device's own description
    QString manufacturer;
    QString serialNumber;
    bool hasIds = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

class ISerialEnumerator {
public:
    virtual ~ISerialEnumerator() = default;
    virtual QList<SerialDeviceInfo> ports() const = 0;
};

// The enumerator in use: the system's (QSerialPortInfo) unless a test installed another.
const ISerialEnumerator& SerialEnumerator();
// nullptr returns to the system's; returns the enumerator installed before (nullptr: the system's).
const ISerialEnumerator* SetSerialEnumerator(const ISerialEnumerator* e);

// Installs an enumerator for as long as the guard lives, then puts back the one before.
class ScopedSerialEnumerator {
public:
    explicit ScopedSerialEnumerator(const ISerialEnumerator& e)
        : previous_(SetSerialEnumerator(&e)) {}
    ~ScopedSerialEnumerator() { SetSerialEnumerator(previous_); }
    ScopedSerialEnumerator(const ScopedSerialEnumerator&) = delete;
    ScopedSerialEnumerator& operator=(const ScopedSerialEnumerator&) = delete;

private:
    const ISerialEnumerator* previous_;
};

// A fixed list, for tests.
class FixedSerialEnumerator : public ISerialEnumerator {
public:
    explicit FixedSerialEnumerator(QList<SerialDeviceInfo> list) : list_(std::move(list)) {}
    QList<SerialDeviceInfo> ports() const override { return list_; }

private:
    QList<SerialDeviceInfo> list_;
};
