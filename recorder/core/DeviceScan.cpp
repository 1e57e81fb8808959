// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceScan.h"

#include "ComPorts.h"
#include "DataqProtocol.h"
#include "DataqSerial.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "Paths.h"
#include "SerialPorts.h"
#include "ZorErrors.h"
#include "acqdataq.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace recorder {

namespace {

const char* kSimSection = "SimulatedDevices";
const char* kSerialSection = "SerialDevices";

struct Instance {
    QString id; // "USB\VID_0403&PID_6001\A1"
    SerialDeviceInfo info;
};

// The trace is a help for finding out why a device was not found: when it cannot be written the
// scan goes on without it. It goes to the data folder, never the current one (which may be any
// folder the program was started from), and a symbolic link planted under its name is not
// followed, so a program run with rights of its own never writes through one.
void WriteTrace(const QStringList& trace) {
    const QString path = DataFilePath(QStringLiteral("trace.txt"));
    const QByteArray bytes = ToBytes8(trace.join("\r\n") + "\r\n");
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    QFile f;
    if (f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        f.write(bytes);
    else
        ::close(fd);
#else
    if (QFileInfo(path).isSymLink()) return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
#endif
}

QString InstanceId(const SerialDeviceInfo& d) {
    const QString tail = d.serialNumber.isEmpty() ? d.portName : d.serialNumber;
    return Format("USB\\VID_%.4X&PID_%.4X\\%s", int(d.vendorId), int(d.productId), tail);
}

// Asks a DATAQ device who it is and names it after the model it reports; a device that does
// not answer keeps the name it was found under (and its START will say that it did not answer).
TDeviceEntry IdentifyDataq(TDataq& list, const QString& name, const QString& portName,
                           TDeviceOrigin origin) {
    QStringList& t = list.Trace;
    TDeviceEntry e = MakeDeviceEntry(name, portName, origin);
    if (!list.Identify) return e;
    const DataqIdentity id =
        list.Identify(ComNumberFromText(portName), ModelIdFromName(name.section(' ', 1, 1)));
    if (!id.Answered()) {
        t << "  No answer to the DATAQ identity query";
        return e;
    }
    t << Format("  Device reply: [%s] firmware [%s] serial [%s]", id.name, id.firmware, id.serial);
    e.identity = id;
    if (const dataq::TDataqModel* m = dataq::ModelOf(ParseModel(id.name)))
        e.name = Format("DATAQ %s (%s)", QString::fromLatin1(m->name), portName);
    return e;
}

// One driver's devices: the counterpart of one service key with its instance list.
int ScanDriver(TDataq& list, const QString& key, const QList<Instance>& instances) {
    QStringList& t = list.Trace;
    int added = 0;
    t << "Key: " + key;
    t << Format("  Count=%d", int(instances.size()));
    for (int i = 0; i < instances.size(); ++i)
        t << Format("  %d: %s", i, instances[i].id);
    t << " ";
    for (const Instance& in : instances) {
        const QString k = in.id.toUpper();
        t << "Key: [" + k + "]";
        const bool ftdi = k.contains("VID_0403") && k.contains("PID_6001");
        const bool dataq = k.contains("VID_0683");
        if (!ftdi && !dataq) {
            t << "  Not a DATAQ or FTDI device (not VID_0683 or VID_0403)";
            t << " ";
            continue;
        }
        t << (ftdi ? "  FTDI device" : "  DATAQ device");
        // The friendly name carries the model as its second word, as the system names them.
        QString friendly = (in.info.manufacturer + " " + in.info.description).trimmed();
        const int com = ComNumberOfDevice(in.info.systemLocation);
        const QString portName = com > 0 ? Format("COM%d", com) : QStringLiteral("COM??");
        friendly += " (" + portName + ")";
        t << "  Friendly name: " + friendly;
        t << "  Manufacturer: " + in.info.manufacturer;
        t << "Key: [" + k + "\\Device Parameters]";
        TDeviceEntry entry = MakeDeviceEntry(friendly, portName, TDeviceOrigin::Scanned);
        if (com > 0) {
            t << "  Port name: " + portName;
        } else {
            t << "Opening key failed";
        }
        if (ftdi) {
            t << "  Check for ORVAN8d";
            const QString reply = OrvanLink::AboutReply(com > 0 ? com : 1);
            t << "  Device reply: [" + reply + "]";
            if (reply.isEmpty()) {
                t << " ";
                continue;
            }
            entry.name = Format("ZOD %s (COM%d)", "ORVAN8D", com > 0 ? com : 1);
        } else if (com > 0) {
            entry = IdentifyDataq(list, friendly, portName, TDeviceOrigin::Scanned);
        }
        list.Add(entry);
        ++added;
        t << "  Device ID    : " + list.ModelId(list.Count() - 1);
        t << " ";
    }
    WriteTrace(t);
    return added;
}

// Why the amplifier configured on a COM port did not answer, in the user's words.
QString AmplifierAbsence(int port) {
    if (port <= 0) return QStringLiteral("no port is given for it in the settings");
    const QString path = ComPortPath(port);
    if (path.isEmpty()) return Format("COM%d does not exist", port);
    if (!QFileInfo::exists(path)) return Format("COM%d (%s) does not exist", port, path);
    return Format("no answer on COM%d (%s)", port, path);
}

} // namespace

QList<SimulatedDevice> SimulatedDevices() {
    QList<SimulatedDevice> out;
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSimSection);
    for (const QString& prefix : {QStringLiteral("DATAQ"), QStringLiteral("Orvan")}) {
        for (int i = 1; i <= 16; ++i) {
            const QString v = ini.ReadString(prefix + QString::number(i), QString());
            if (v.isEmpty()) continue;
            const QStringList parts = v.split(',');
            SimulatedDevice d;
            d.dataq = prefix == "DATAQ";
            if (d.dataq) {
                d.model = parts.value(0).trimmed();
                d.port = ComNumberFromText(parts.value(1).trimmed());
                d.serial = parts.value(2).trimmed();
            } else {
                d.model = "ORVAN8D";
                d.port = ComNumberFromText(parts.value(0).trimmed());
            }
            out << d;
        }
    }
    return out;
}

QList<SerialDeviceEntry> SerialDevicesFromSettings() {
    QList<SerialDeviceEntry> out;
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSerialSection);
    for (int i = 1; i <= 16; ++i) {
        const QStringList parts =
            ini.ReadString("DATAQ" + QString::number(i), QString()).split(',');
        if (parts.size() < 2) continue;
        out << SerialDeviceEntry{parts[0].trimmed(), ComNumberFromText(parts[1].trimmed())};
    }
    return out;
}

void ScanSerialDevices(TDataq& list) {
    QList<Instance> ftdi, modem;
    for (const SerialDeviceInfo& d : SerialEnumerator().ports()) {
        if (!d.hasIds) continue;
        Instance in{InstanceId(d), d};
        (d.vendorId == 0x0403 || d.portName.startsWith("ttyUSB") ? ftdi : modem) << in;
    }
    ScanDriver(list, "usb-serial/ftdi_sio", ftdi);
    ScanDriver(list, "usb/cdc_acm", modem);

    QStringList& t = list.Trace;
    const auto named = SerialDevicesFromSettings();
    if (!named.isEmpty()) {
        t << "Key: " + QString(kSerialSection);
        for (const SerialDeviceEntry& d : named) {
            const QString port = d.port > 0 ? Format("COM%d", d.port) : QStringLiteral("COM??");
            const QString name = Format("DATAQ %s (%s)", d.model, port);
            t << "  Serial DATAQ device: " + name;
            list.Add(d.port > 0 ? IdentifyDataq(list, name, port, TDeviceOrigin::Named)
                                : MakeDeviceEntry(name, port, TDeviceOrigin::Named));
            t << "  Device ID    : " + list.ModelId(list.Count() - 1);
        }
        t << " ";
        WriteTrace(t);
    }

    const auto sims = SimulatedDevices();
    if (sims.isEmpty()) return;
    t << "Key: " + QString(kSimSection);
    for (const SimulatedDevice& d : sims) {
        if (d.dataq) {
            const QString name = Format("DATAQ %s (COM%d)", d.model, d.port);
            t << "  Simulated DATAQ device: " + name;
            // Never asked on its port: a device in software answers from its settings entry.
            list.Add(MakeDeviceEntry(name,
                                     d.port > 0 ? Format("COM%d", d.port) : QStringLiteral("COM??"),
                                     TDeviceOrigin::Simulated, d.serial));
        } else {
            t << Format("  Check for ORVAN8d on COM%d", d.port);
            const QString reply = d.port > 0 ? OrvanLink::AboutReply(d.port) : QString();
            t << "  Device reply: [" + reply + "]";
            TDeviceEntry entry = MakeDeviceEntry(Format("ZOD %s (COM%d)", "ORVAN8D", d.port),
                                                 Format("COM%d", d.port), TDeviceOrigin::Simulated);
            // An amplifier the settings name but that does not answer stays in the list, marked,
            // instead of vanishing without a word.
            if (reply.isEmpty()) entry.unavailable = AmplifierAbsence(d.port);
            list.Add(entry);
        }
        t << "  Device ID    : " + list.ModelId(list.Count() - 1);
    }
    t << " ";
    WriteTrace(t);
}

QString ReadDataqSerial(int port) {
    QSerialPort p;
    if (!OpenComPort(p, port, 38400)) return {};
    const char query[3] = {0, 'N', '0'};
    if (p.write(query, 3) != 3) return {};
    p.waitForBytesWritten(100);
    QByteArray reply;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500) {
        if (p.waitForReadyRead(20)) {
            reply += p.readAll();
            quiet.restart();
        }
        if (p.error() == QSerialPort::ReadError || p.error() == QSerialPort::ResourceError)
            return {};
        p.clearError();
    }
    return dataq::ReplyText("N0", reply);
}

void UseSystemDevices(TDataq& list) {
    list.ScanDevices = ScanSerialDevices;
    list.ReadSerial = ReadDataqSerial;
    list.Identify = [](int port, const QString& modelId) {
        return QueryDataqIdentity(port, ComPortPath(port), ParseModel(modelId));
    };
}

} // namespace recorder
