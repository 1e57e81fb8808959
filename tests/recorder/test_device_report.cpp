// SPDX-License-Identifier: GPL-3.0-or-later
// The device report and the automatic choice with fake device lists.

#include "Dialogs.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "SerialPorts.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace recorder;

TEST(DeviceReport, AmplifierTwoDataqDevicesAndAnUnknownModel) {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedScriptedDialogs dialogs;
    SetProgramIdentity(kRecorderIdentity);
    ScopedDataDirectory dataInstalled(data.path());
    TfrmMain w(true, {"rekorda"});
    w.Dataq.ScanDevices = [](TDataq& l) {
        l.Add("ZOD ORVAN8D (COM7)", "COM7");
        l.Add("DATAQ DI-158 (COM61)", "COM61");
        l.Add("DATAQ DI-710 (COM62)", "COM62");
        l.Add("Acme XYZ-1 (COM63)", "COM63");
    };
    w.Dataq.ReadSerial = [](int port) {
        return port == 61 ? QString("5610012301") : port == 62 ? QString("1234") : QString();
    };
    w.FormActivate();
    const QStringList& r = w.Logs.deviceReport;
    EXPECT_FALSE(r.contains("No real device found, drivers may need to be installed:"));
    EXPECT_TRUE(r.contains("  Device name : ZOD ORVAN8D (COM7)"));
    EXPECT_TRUE(r.contains("  Device ID   : ORVAN8D"));
    EXPECT_TRUE(r.contains("  Max channels: 8"));
    EXPECT_TRUE(r.contains("  Serial num  : 5610012301"));
    EXPECT_TRUE(r.contains("  Model       : UP"));
    // A DI-710 whose serial reply is short is "Undefined", and so taken as the low-gain model.
    EXPECT_TRUE(r.contains("  Serial num  : 1234"));
    EXPECT_TRUE(r.contains("  Model       : Undefined"));
    EXPECT_FALSE(r.join('\n').contains("Acme")); // no model identifier: not reported
    EXPECT_EQ(w.Dataq.ModelVariant(4), "Unknown device");
    // The automatic choice is the first device found.
    EXPECT_EQ(w.spDevice->text(), "ZOD ORVAN8D (COM7)/Std");
    EXPECT_EQ(w.Source()->Model(), DeviceModel::Orvan8d);
    EXPECT_TRUE(w.timerChanInfo->isActive());
    w.timerChanInfo->stop();
}
