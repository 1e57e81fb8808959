// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "OrvanSimulator.h"
#include "SerialPorts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace recorder;

TEST(ComPorts, NumberFromText) {
    const struct {
        const char* text;
        int n;
    } cases[] = {
        {"COM3", 3},          {"COM12=FT232R/FTDI (v )", 12},
        {"Demo port", -1},    {"COM??", -1},
        {"COM", -1},          {"xCOM7y", 7},
        {"ttyUSB0=COM4", -1},
    };
    // Digits must follow "COM", and they count anywhere in the text ("xCOM7y" is 7). Yet
    // "ttyUSB0=COM4" gives -1 while "COM12=…" gives 12, so a match after the '=' does not count.
    for (const auto& c : cases)
        EXPECT_EQ(ComNumberFromText(c.text), c.n) << c.text;
}

TEST(ComPorts, DefaultNumberingAndSettingsTable) {
    ScopedProgramFolder folder;
    FixedSerialEnumerator fake({
        {"ttyUSB1", "/dev/ttyUSB1", "FT232R", "FTDI", "A1", true, 0x0403, 0x6001},
        {"ttyS0", "/dev/ttyS0", "", "", "", false, 0, 0},
        {"ttyACM0", "/dev/ttyACM0", "DI-158", "DATAQ", "", true, 0x0683, 0x1580},
        {"rfcomm0", "/dev/rfcomm0", "", "", "", false, 0, 0},
    });
    // The fake list stays installed only while this scoped object lives, so every lookup below
    // sees these four devices.
    ScopedSerialEnumerator fakeInstalled(fake);
    // Each device family gets its own block of numbers: ttyS0 is COM1, ttyUSB1 COM42, ttyACM0
    // COM61 and rfcomm0 COM81, while COM5 maps to nothing.
    EXPECT_EQ(ComPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(ComPortPath(42), "/dev/ttyUSB1");
    EXPECT_EQ(ComPortPath(61), "/dev/ttyACM0");
    EXPECT_EQ(ComPortPath(81), "/dev/rfcomm0");
    EXPECT_EQ(ComPortPath(5), "");
    EXPECT_EQ(ComNumberOfDevice("ttyUSB1"), 42);
    // An explicit path replaces the enumerated one for COM42 and adds COM7. The reverse lookup
    // then finds COM7 by its full path.
    SetComPortPath(42, "/dev/pts/9");
    SetComPortPath(7, "/dev/pts/8");
    EXPECT_EQ(ComPortPath(42), "/dev/pts/9");
    EXPECT_EQ(ComPortPath(7), "/dev/pts/8");
    EXPECT_EQ(ComNumberOfDevice("/dev/pts/8"), 7);
}

TEST(ComPorts, OpensAPseudoTerminalDespiteModemLines) {
    ScopedProgramFolder folder;
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open());
    SetComPortPath(7, sim.devicePath());
    QSerialPort port;
    QString error;
    ASSERT_TRUE(OpenComPort(port, 7, 115200, &error)) << error.toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.error(), QSerialPort::NoError);
    // An unassigned number fails with a fixed message naming the port.
    EXPECT_FALSE(OpenComPort(port, 9, 115200, &error));
    EXPECT_EQ(error, "COM9 does not exist");
    // An assigned path that cannot be opened also fails, with whatever error text the open
    // reports.
    SetComPortPath(9, "/dev/does-not-exist");
    EXPECT_FALSE(OpenComPort(port, 9, 115200, &error));
    EXPECT_FALSE(error.isEmpty());
}
