// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "CommandSequencer.h"
#include "Dialogs.h"
#include "FrmSelDev.h"
#include "OrvanSimulator.h"
#include "SerialPorts.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
// A device list with the demo device, a DATAQ device on COM3 and the amplifier on COM7.
void ThreeDevices(TDataq& d) {
    d.ScanDevices = [](TDataq& l) {
        l.Add("DATAQ DI-158 (COM3)", "COM3");
        l.Add("ZOD ORVAN8D (COM7)", "COM7");
    };
}
} // namespace

TEST(FrmSelDev, ListsDevicesAndConnections) {
    ScopedProgramFolder folder;
    FixedSerialEnumerator ports({{"ttyS2", "/dev/ttyS2", "16550A", "", "", false, 0, 0}});
    ScopedSerialEnumerator portsInstalled(ports);
    SetComPortPath(7, "/dev/pts/77");
    TfrmSelDev w(nullptr, ThreeDevices);
    EXPECT_EQ(w.windowTitle(), "Select recording device");
    ASSERT_EQ(w.lbDevice->count(), 3);
    EXPECT_EQ(w.lbDevice->item(0)->text(), "Demo device");
    EXPECT_EQ(w.SelectedDevice(), 0);
    ASSERT_EQ(w.lbConnection->count(), 3);
    EXPECT_EQ(w.lbConnection->item(0)->text(), "Demo port");
    EXPECT_EQ(w.lbConnection->item(1)->text(), "COM3");
    EXPECT_EQ(w.lbConnection->item(2)->text(), "COM7");
    EXPECT_FALSE(w.lbConnection->isEnabled());
    EXPECT_FALSE(w.bnTest->isEnabled());

    w.lbDevice->setCurrentRow(2);
    w.lbDeviceClick();
    EXPECT_TRUE(w.bnTest->isEnabled());
    EXPECT_TRUE(w.lbConnection->isEnabled());
    EXPECT_EQ(w.SelectedPortNumber(), 7);

    w.cbShowPortDetails->setChecked(true);
    w.cbShowPortDetailsClick();
    EXPECT_EQ(w.lbConnection->item(1)->text(), "COM3=16550A/ (v ) [/dev/ttyS2]");
    EXPECT_EQ(w.lbConnection->currentRow(), 2);
    w.lbConnection->setCurrentRow(0);
    EXPECT_EQ(w.SelectedPortNumber(), -1);
}

TEST(FrmSelDev, TestRunsTheSixCommandsOncePerPress) {
    ScopedProgramFolder folder;
    FixedSerialEnumerator none({});
    ScopedSerialEnumerator noneInstalled(none);
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open());
    SetComPortPath(7, sim.devicePath());
    TfrmSelDev w(nullptr, ThreeDevices);
    w.lbDevice->setCurrentRow(2);
    w.lbDeviceClick();
    for (int press = 1; press <= 2; ++press) {
        w.bnTest->click();
        QElapsedTimer t;
        t.start();
        while (w.timerCmd->busy() && t.elapsed() < 5000)
            QTest::qWait(20);
        const QString log = w.Memo1->toPlainText();
        EXPECT_TRUE(log.startsWith("Open port: COM7\nSend [About]\n")) << log.toStdString();
        EXPECT_TRUE(log.contains("Received [G512,512,1023,0,256,768,1056,4095]"));
        EXPECT_TRUE(log.contains("Received [PC=1]"));
        EXPECT_TRUE(log.endsWith("Received [PO=0]\nClose COM port"));
        EXPECT_EQ(log.count("Send ["), 6);
        EXPECT_FALSE(log.contains("CmdIndex"));
    }
    EXPECT_EQ(sim.commands().size(), 12);
}

TEST(FrmSelDev, TestOnAPortThatDoesNotOpen) {
    ScopedProgramFolder folder;
    FixedSerialEnumerator none({});
    ScopedSerialEnumerator noneInstalled(none);
    ScopedScriptedDialogs dialogs;
    TfrmSelDev w(nullptr, ThreeDevices);
    w.lbDevice->setCurrentRow(2);
    w.lbDeviceClick();
    w.bnTest->click();
    EXPECT_EQ(dialogs.messages, QStringList({"Test error: COM7 does not exist"}));
    EXPECT_FALSE(w.timerCmd->busy());
}
