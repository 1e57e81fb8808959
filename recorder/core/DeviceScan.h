// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the acquisition devices attached to this computer. The system's list of USB serial
// devices stands where the serial drivers' registrations would be read elsewhere: devices of the
// FTDI driver (the amplifier's converter) are scanned first, then those of the USB modem driver
// (DATAQ devices). An FTDI device is listed only when it answers the amplifier's "About". Every
// step is traced, and the trace goes to "trace.txt" in the data folder after each scan.
//
// Every DATAQ device found is asked for its identity over its own protocol (name, firmware,
// serial number) and listed under the model it reports.
//
// A DATAQ device the system does not show (a serial adapter, a device behind a pseudo-terminal)
// is named in section "SerialDevices", one key per device, and spoken to with its protocol:
//   DATAQ1=DI-158,COM5             model, port (map COM5 to a device path in "ComPorts")
//
// Devices for trying the recorder without hardware are configured in section "SimulatedDevices"
// of the recorder's settings file, one key per device; the list marks their entries as simulated,
// and only such an entry is recorded from the device in software (a real device on the same port
// under the same model stays itself):
//   DATAQ1=DI-158,COM90,56001200   a DATAQ device: model, port, serial number it answers with
//   Orvan1=COM7                    an amplifier (simulator) on COM7; map COM7 to the simulator's
//                                  device in section "ComPorts": COM7=/dev/pts/5

#include "acqdataq.h"

#include <QString>
#include <QStringList>

namespace recorder {

class TDataq;

// Appends the devices found (and the configured simulated ones) to the list, tracing each step.
void ScanSerialDevices(TDataq& list);
// The DATAQ serial number query on COM<port>: bytes 0, "N", "0" (the argument the devices'
// command list gives), then every byte until 500 ms pass without one, less an echo of the
// command. Empty on any failure. (A simulated DATAQ entry of the list answers from its settings
// entry and never gets here.)
QString ReadDataqSerial(int port);
// Installs both on a device list.
void UseSystemDevices(TDataq& list);

// One entry of section "SimulatedDevices".
struct SimulatedDevice {
    bool dataq = false; // else the amplifier
    QString model;      // "DI-158", ...
    int port = -1;
    QString serial;
};
QList<SimulatedDevice> SimulatedDevices();

// One entry of section "SerialDevices".
struct SerialDeviceEntry {
    QString model; // "DI-158"
    int port = -1;
};
QList<SerialDeviceEntry> SerialDevicesFromSettings();

} // namespace recorder
