// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "CommandSequencer.h"
#include "DeviceListFixtures.h"
#include "Dialogs.h"
#include "FrmSelDev.h"
#include "Options.h"
#include "OrvanSimulator.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "SerialPorts.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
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

// A DI-158 with the gain option, one without, a DI-710 PGH and the amplifier.
void FourDevices(TDataq& d) {
    d.ScanDevices = [](TDataq& l) {
        l.Add("DATAQ DI-158 (COM3)", "COM3");
        l.Add("DATAQ DI-158 (COM4)", "COM4");
        l.Add("DATAQ DI-710 (COM5)", "COM5");
        l.Add("ZOD ORVAN8D (COM7)", "COM7");
    };
    d.ReadSerial = [](int port) {
        return QString(port == 3 ? "5610012301" : port == 4 ? "5610012300" : "710000456781");
    };
}

QStringList Items(const QComboBox* box) {
    QStringList s;
    for (int i = 0; i < box->count(); ++i)
        s << box->itemText(i);
    return s;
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
    EXPECT_EQ(w.lbConnection->item(1)->text(), "COM3=16550A [/dev/ttyS2]");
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

// A DATAQ device's range is chosen among those of its variant, starting at the one chosen for the
// variant before, else the variant's default; the demo and the amplifier have none.
TEST(FrmSelDev, OffersTheRangesOfTheSelectedDataqVariant) {
    ScopedProgramFolder folder;
    FixedSerialEnumerator none({});
    ScopedSerialEnumerator noneInstalled(none);
    TOptions options;
    options.RangeChoices.insert("DI158_UP", 3);
    options.RangeChoices.insert("DI158_U", 2); // no range of that variant: forgotten
    const QStringList binary{"+/- 10.00 V", "+/- 5.00 V", "+/- 2.50 V", "+/- 1.25 V"};
    struct Case {
        int row;
        QStringList ranges;
        int code;
        bool enabled;
    };
    const Case cases[] = {
        {0, {}, -1, false},             // the demo
        {1, binary, 3, true},           // UP, as chosen before
        {2, {"+/- 10.00 V"}, 0, false}, // U: +-10 V only
        {3, binary, 1, true},           // PGH at its default
        {4, {}, -1, false},             // the amplifier
    };
    TfrmSelDev w(nullptr, FourDevices, &options);
    EXPECT_EQ(w.cbRange->accessibleName(), "Input range");
    for (const Case& c : cases) {
        w.lbDevice->setCurrentRow(c.row);
        w.lbDeviceClick();
        EXPECT_EQ(Items(w.cbRange), c.ranges) << c.row;
        EXPECT_EQ(w.SelectedGainCode(), c.code) << c.row;
        EXPECT_EQ(w.cbRange->isEnabled(), c.enabled) << c.row;
    }
    // The DI-710's low-gain column forced in the options.
    options.AlwaysDI710UL = true;
    TfrmSelDev forced(nullptr, FourDevices, &options);
    forced.lbDevice->setCurrentRow(3);
    forced.lbDeviceClick();
    EXPECT_EQ(Items(forced.cbRange),
              QStringList({"+/- 10.00 V", "+/- 1.00 V", "+/- 0.10 V", "+/- 0.01 V"}));
    EXPECT_EQ(forced.SelectedGainCode(), 0);
}

// The range chosen in the window is the one the engine records at, and is kept for the variant:
// the next start, and the next automatic choice, take it.
TEST(FrmSelDev, TheChosenRangeIsRecordedAtAndKept) {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedScriptedDialogs dialogs;
    SetProgramIdentity(kRecorderIdentity);
    ScopedDataDirectory dataInstalled(data.path());
    // The device's port, for the window's list of connections.
    FixedSerialEnumerator ports({{"ttyACM0", "/dev/ttyACM0", "DI-158", "", "", false, 0, 0}});
    ScopedSerialEnumerator portsInstalled(ports);
    TfrmMain w(true, {"rekorda"});
    ActivateWithOneDi158(w);
    ASSERT_EQ(w.spDevice->text(), "DATAQ DI-158 (COM61)/UP");
    auto codes = [&] {
        std::vector<int> c;
        for (int k = 0; k < w.Sampler()->ChannelCount; ++k)
            c.push_back(w.Sampler()->GainCodeOf(k));
        return c;
    };
    EXPECT_EQ(codes(), std::vector<int>(4, 1)); // the variant's default, +-5 V

    w.SelDevRunner = [](TfrmSelDev& dlg) {
        dlg.lbDevice->setCurrentRow(1);
        dlg.lbDeviceClick();
        EXPECT_EQ(dlg.SelectedPortNumber(), 61);
        dlg.cbRange->setCurrentIndex(dlg.cbRange->findText("+/- 1.25 V"));
        return int(QDialog::Accepted);
    };
    w.spDeviceClick(Qt::NoModifier);
    EXPECT_EQ(codes(), std::vector<int>(4, 3));
    double lo = 0, hi = 0;
    w.Sampler()->ValueRange(lo, hi);
    EXPECT_EQ(hi, 1.25);
    TOptions stored;
    stored.Load(SettingsFileName());
    EXPECT_EQ(stored.RangeChoices.value("DI158_UP", -1), 3);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    w.CheckDevices();
    EXPECT_EQ(codes(), std::vector<int>(4, 3));

    // The window opens on the device in use, and OK with nothing changed keeps it: the same
    // source, the same channels, never the demo.
    const IAcquisitionSource* before = w.Source();
    int shownRow = -1;
    w.SelDevRunner = [&](TfrmSelDev& dlg) {
        shownRow = dlg.SelectedDevice();
        EXPECT_EQ(dlg.SelectedPortNumber(), 61);
        EXPECT_EQ(dlg.cbRange->currentText(), "+/- 1.25 V");
        return int(QDialog::Accepted);
    };
    w.spDeviceClick(Qt::NoModifier);
    EXPECT_EQ(shownRow, 1);
    EXPECT_EQ(w.Source(), before);
    EXPECT_EQ(w.spDevice->text(), "DATAQ DI-158 (COM61)/UP");
    EXPECT_EQ(codes(), std::vector<int>(4, 3));
}
