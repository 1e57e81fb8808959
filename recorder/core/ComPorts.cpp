// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"

#include "MyStRegIni.h"
#include "Paths.h"
#include "SerialPorts.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace recorder {

namespace {
// Settings-file section whose COM<n> keys override the derived numbers; ComPortTable reads it and
// SetComPortPath writes it.
const char* kSection = "ComPorts";

// The fixed number of a device by its kind and index, 0 when it has none.
int DefaultNumber(const QString& name) {
    // Only ttyS, ttyUSB and ttyACM with a trailing index get a fixed number, in ranges that never
    // overlap: ttyS to COM1-40, ttyUSB to COM41-60, ttyACM to COM61-80. For example, ttyUSB2 gives
    // 43. An index past its range gives 0, so the device is numbered from COM81 upward instead.
    static const QRegularExpression rx(QStringLiteral("^tty(S|USB|ACM)(\\d+)$"));
    const auto m = rx.match(name);
    if (!m.hasMatch()) return 0;
    const int n = m.captured(2).toInt();
    if (m.captured(1) == "S") return n < 40 ? n + 1 : 0;
    if (m.captured(1) == "USB") return n < 20 ? n + 41 : 0;
    return n < 20 ? n + 61 : 0;
}
} // namespace

int ComNumberFromText(const QString& text) {
    const QString head = TextBefore(text, "=");
    const int at = int(head.indexOf("COM"));
    // Digits must follow "COM" directly, so "COM7=/dev/pts/4" gives 7 while "COMX" and "COM" alone
    // give -1.
    if (at < 0) return -1;
    int i = at + 3, n = 0;
    if (i >= head.size() || !head[i].isDigit()) return -1;
    for (; i < head.size() && head[i].isDigit(); ++i) {
        n = n * 10 + head[i].digitValue();
        // Ends a long run of digits before it can overflow int: a number above a million counts as
        // no number.
        if (n > 1000000) return -1;
    }
    return n;
}

QMap<int, QString> ComPortTable() {
    QMap<int, QString> table;
    QStringList others;
    for (const SerialDeviceInfo& d : SerialEnumerator().ports()) {
        // A device the system gives no location for is keyed by its port name.
        const QString path = d.systemLocation.isEmpty() ? d.portName : d.systemLocation;
        // A name already in COM form keeps its own number, and one that yields no positive number
        // is left out rather than numbered.
        if (d.portName.startsWith("COM")) {
            const int n = ComNumberFromText(d.portName);
            if (n > 0) table[n] = path;
            continue;
        }
        const int n = DefaultNumber(d.portName);
        if (n > 0)
            table[n] = path;
        else
            others << path;
    }
    others.sort();
    // Unmatched devices take numbers from COM81 in name order, skipping numbers already used; with
    // COM81 taken, the first two get COM82 and COM83.
    int next = 81;
    for (const QString& p : others) {
        while (table.contains(next))
            ++next;
        table[next++] = p;
    }
    // The settings table wins over the system's numbering.
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    // Only COM1 to COM256 are read from the settings; each non-empty entry replaces whatever
    // device had that number.
    for (int n = 1; n <= 256; ++n) {
        const QString p = ini.ReadString(QStringLiteral("COM%1").arg(n), QString());
        if (!p.isEmpty()) table[n] = p;
    }
    return table;
}

QString ComPortPath(int number) {
    if (number <= 0) return {};
    return ComPortTable().value(number);
}

int ComNumberOfDevice(const QString& pathOrName) {
    const QMap<int, QString> table = ComPortTable();
    // Matches the full path or just its file name, so "/dev/ttyUSB0" and "ttyUSB0" both find it;
    // map keys ascend, so the lowest number wins when several point at one device.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() == pathOrName || QFileInfo(it.value()).fileName() == pathOrName)
            return it.key();
    return -1;
}

void SetComPortPath(int number, const QString& path) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    ini.WriteString(QStringLiteral("COM%1").arg(number), path);
}

QStringList ListComPorts(bool details) {
    const QMap<int, QString> table = ComPortTable();
    const QList<SerialDeviceInfo> devices = SerialEnumerator().ports();
    QStringList out;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QString line = QStringLiteral("COM%1").arg(it.key());
        if (details) {
            SerialDeviceInfo info;
            info.systemLocation = it.value();
            for (const SerialDeviceInfo& d : devices)
                if (d.systemLocation == it.value()) info = d;
            line += "=" + PortDetailText(info) + " [" + it.value() + "]";
        }
        out << line;
    }
    // The sort is on text, so COM10 comes before COM2.
    out.sort();
    return out;
}

bool OpenComPort(QSerialPort& port, int number, qint32 baud, QString* errorText) {
    return OpenComPortAt(port, ComPortPath(number), number, baud, errorText);
}

bool OpenComPortAt(QSerialPort& port, const QString& path, int number, qint32 baud,
                   QString* errorText) {
    // An open port is closed first so its name and line settings can be changed.
    if (port.isOpen()) port.close();
    if (path.isEmpty()) {
        if (errorText) *errorText = QStringLiteral("COM%1 does not exist").arg(number);
        return false;
    }
    port.setPortName(path);
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        if (errorText) *errorText = port.errorString();
        return false;
    }
    // Pseudo-terminals refuse the modem lines but stay open: that is no failure.
    if (!port.setDataTerminalReady(true) || !port.setRequestToSend(true)) port.clearError();
    return true;
}

} // namespace recorder
