// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Serial ports by the names the recorder uses everywhere ("COM3"). On systems whose devices have
// other names, a port table maps COM numbers to device paths: entries in section "ComPorts" of the
// settings file ("COM7=/dev/pts/4") win; otherwise the system's serial devices get fixed numbers
// by their kind and index:
//   ttyS<n> -> COM<n+1>, ttyUSB<n> -> COM<n+41>, ttyACM<n> -> COM<n+61>,
//   any other serial device -> COM81 upward, in the order of their names.
// So a device keeps its number whatever else is plugged in, and a test can map a number to a
// pseudo-terminal.

#include <QList>
#include <QMap>
#include <QSerialPort>
#include <QString>

namespace recorder {

// The number after the first "COM" in text (before any "="), -1 when missing or not a number.
int ComNumberFromText(const QString& text);

// COM number -> device path, from the settings table and the system's devices.
QMap<int, QString> ComPortTable();
// The device path of COM<number>; empty when there is none.
QString ComPortPath(int number);
// The COM number of a device path or system port name; -1 when it has none.
int ComNumberOfDevice(const QString& pathOrName);
// Writes "COM<number>=<path>" into the settings table (an empty path removes the mapping's
// effect by leaving the default numbering in charge).
void SetComPortPath(int number, const QString& path);

// The COM ports of the port table, sorted, one line each: "COM<n>", or with details
// "COM<n>=<description>/<manufacturer> (v<version> <date>)" (the system records no driver
// version or date here, the form stays) followed by " [<device path>]".
QStringList ListComPorts(bool details);

// Opens COM<number> at the given rate with 8 data bits, no parity, one stop bit and no flow
// control, then switches DTR and RTS on. A device that cannot switch them (a pseudo-terminal)
// still counts as open. false with the port's error text in errorText when it does not open.
bool OpenComPort(QSerialPort& port, int number, qint32 baud, QString* errorText = nullptr);
// The same for the device path that the port table gave for COM<number> (empty: none), for a
// thread that is not to read the table itself.
bool OpenComPortAt(QSerialPort& port, const QString& path, int number, qint32 baud,
                   QString* errorText = nullptr);

} // namespace recorder
