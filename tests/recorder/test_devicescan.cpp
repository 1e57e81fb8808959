// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "DeviceScan.h"
#include "MyStRegIni.h"
#include "OrvanSimulator.h"
#include "Paths.h"
#include "SerialPorts.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "acqdataq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Switches the process working directory to dir for its own lifetime and restores the previous one
// when destroyed, so anything the scan writes relative to the working directory lands in a folder
// the test owns and can inspect.
class InFolder {
public:
    explicit InFolder(const QString& dir) : old_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(old_); }

private:
    // Filled in the constructor's initialiser list, which runs before the body calls setCurrent,
    // so it holds the directory that was current before the switch.
    QString old_;
};

} // namespace

// An enumerator that reports no ports still leaves one entry in the list, the demo device at index
// 0, and the scan writes its trace to the data folder.
TEST(DeviceScan, NoDevicesLeavesTheDemoDeviceAndWritesTheTrace) {
    ScopedProgramFolder folder;
    TempFolder data, cwdFolder;
    InFolder cwd(cwdFolder.path());
    ScopedDataDirectory dataInstalled(data.path());
    FixedSerialEnumerator none({});
    ScopedSerialEnumerator noneInstalled(none);
    TDataq list;
    UseSystemDevices(list);
    EXPECT_EQ(list.Enumerate(), 1);
    EXPECT_EQ(list.DeviceName(0), "Demo device");
    // With nothing found, the trace opens with the ftdi driver key, a count of zero and a
    // one-space separator line.
    EXPECT_EQ(list.Trace.mid(0, 3), QStringList({"Key: usb-serial/ftdi_sio", "  Count=0", " "}));
    // In the data folder, never the folder the program was started from.
    EXPECT_TRUE(data.read("trace.txt").startsWith("Key: usb-serial/ftdi_sio\r\n"));
    // The working directory was moved to cwdFolder above, so a trace.txt here would mean the trace
    // had been written relative to the working directory.
    EXPECT_FALSE(QFileInfo::exists(cwdFolder.file("trace.txt")));

    // A link planted under the trace's name is not written through, and the scan goes on.
    QFile::remove(data.file("trace.txt"));
    cwdFolder.write("victim", "keep me");
    // A symbolic link now sits where the trace goes and points at a file outside the data folder;
    // the second scan must still list the demo device and leave that file's content unchanged.
    ASSERT_TRUE(QFile::link(cwdFolder.file("victim"), data.file("trace.txt")));
    TDataq again;
    UseSystemDevices(again);
    EXPECT_EQ(again.Enumerate(), 1);
    EXPECT_EQ(cwdFolder.read("victim"), "keep me");
}

// Four ports are offered: an answering amplifier, an FTDI port that never replies, a DATAQ unit
// and a port with neither vendor ID. Only the amplifier and the DATAQ unit are listed, after the
// demo entry, which makes three.
TEST(DeviceScan, FindsTheAmplifierAndDataqDevices) {
    ScopedProgramFolder folder;
    InFolder cwd(folder.path());
    // At the amplifier's own pace: the scan asks each port once and waits for the reply only as
    // long as the amplifier needs, which a busy machine can miss at a faster pace.
    SimulatorThread amp, silentFtdi, dataq;
    silentFtdi.run([&] { silentFtdi.sim->setMode(OrvanSimulator::Mode::Silent); });
    dataq.run([&] { dataq.sim->setDataqSerial("5610012301"); });
    FixedSerialEnumerator devices({
        {"ttyUSB0", amp.sim->devicePath(), "FT232R USB UART", "FTDI", "A1", true, 0x0403, 0x6001},
        {"ttyUSB1", silentFtdi.sim->devicePath(), "FT232R USB UART", "FTDI", "B2", true, 0x0403,
         0x6001},
        {"ttyACM0", dataq.sim->devicePath(), "DI-158", "DATAQ", "", true, 0x0683, 0x1580},
        {"ttyACM1", "/dev/ttyACM1", "Modem", "Other", "", true, 0x1234, 0x0001},
    });
    ScopedSerialEnumerator devicesInstalled(devices);
    TDataq list;
    UseSystemDevices(list);
    ASSERT_EQ(list.Enumerate(), 3);
    // Entries are named and addressed by COM port names, not by the tty names the enumerator gave.
    EXPECT_EQ(list.DeviceName(1), "ZOD ORVAN8D (COM41)");
    EXPECT_EQ(list.PortName(1), "COM41");
    EXPECT_EQ(list.ModelId(1), "ORVAN8D");
    EXPECT_EQ(list.DeviceName(2), "DATAQ DI-158 (COM61)");
    EXPECT_EQ(list.ModelId(2), "158");
    EXPECT_EQ(ReadDataqSerial(61), "5610012301");
    EXPECT_EQ(list.ModelVariant(2), "UP");
    EXPECT_EQ(list.Origin(0), TDeviceOrigin::Demo);
    EXPECT_EQ(list.Origin(1), TDeviceOrigin::Scanned);
    EXPECT_EQ(list.Origin(2), TDeviceOrigin::Scanned);
    EXPECT_EQ(list.Model(2), DeviceModel::DI158);
    // Each USB port gets a trace key built from its vendor ID, product ID and serial number; the
    // silent FTDI port shows up only as an empty reply.
    EXPECT_TRUE(list.Trace.contains("Key: [USB\\VID_0403&PID_6001\\A1]"));
    EXPECT_TRUE(list.Trace.contains("  Device reply: []"));
    EXPECT_TRUE(list.Trace.contains("  Not a DATAQ or FTDI device (not VID_0683 or VID_0403)"));
    EXPECT_TRUE(list.Trace.contains("  Device ID    : 158"));
}

// No real ports are enumerated here: every entry after the demo comes from the SimulatedDevices
// section of the settings file.
TEST(DeviceScan, SimulatedDevicesFromTheSettings) {
    ScopedProgramFolder folder;
    InFolder cwd(folder.path());
    FixedSerialEnumerator none({});
    ScopedSerialEnumerator noneInstalled(none);
    SimulatorThread amp; // at the amplifier's own pace, as above
    // Maps COM7 onto the amplifier simulator's device, so the Orvan1 entry finds an amplifier that
    // answers.
    SetComPortPath(7, amp.sim->devicePath());
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("SimulatedDevices");
    ini.WriteString("DATAQ1", "DI-158,COM90,56001200");
    ini.WriteString("DATAQ2", "DI-710,COM91,123456789013");
    ini.WriteString("Orvan1", "COM7");
    ini.WriteString("Orvan2", "COM8"); // nothing there: listed as not available
    SetComPortPath(9, folder.path() + "/ttyQuiet");
    QFile quiet(folder.path() + "/ttyQuiet");
    ASSERT_TRUE(quiet.open(QIODevice::WriteOnly)); // there, but no amplifier answers
    quiet.close();
    ini.WriteString("Orvan3", "COM9");
    TDataq list;
    UseSystemDevices(list);
    // Six entries are the demo, two DATAQ entries and three amplifier entries. The DATAQ entries
    // come first, and amplifiers that cannot be reached stay in the list with their reason filled
    // in.
    ASSERT_EQ(list.Enumerate(), 6);
    EXPECT_EQ(list.DeviceName(4), "ZOD ORVAN8D (COM8)");
    EXPECT_EQ(list.Entry(4).unavailable, "COM8 does not exist");
    // COM9 maps to an existing empty file, so the reason names both the COM port and the path it
    // maps to, unlike COM8, which has no path at all.
    EXPECT_EQ(list.Entry(5).unavailable, "no answer on COM9 (" + folder.path() + "/ttyQuiet)");
    EXPECT_TRUE(list.Entry(3).unavailable.isEmpty());
    EXPECT_EQ(list.DeviceName(1), "DATAQ DI-158 (COM90)");
    // The variant is taken from the serial number written in the settings entry.
    EXPECT_EQ(list.ModelVariant(1), "U");
    EXPECT_EQ(list.DeviceName(2), "DATAQ DI-710 (COM91)");
    EXPECT_EQ(list.ModelVariant(2), "PGH");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(list.Origin(i), TDeviceOrigin::Simulated) << i;
    EXPECT_EQ(list.DeviceName(3), "ZOD ORVAN8D (COM7)");
    EXPECT_EQ(list.ModelId(3), "ORVAN8D");
    // A simulated device answers from its settings entry; its port is never asked.
    EXPECT_EQ(list.SerialReply(1), "56001200");
    EXPECT_EQ(ReadDataqSerial(90), "");
}
