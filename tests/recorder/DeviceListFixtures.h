// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window whose device scan finds one real device: a DATAQ DI-158 on COM61 (the UP
// variant by its serial number), as a computer with the device plugged in would list it.

#include "RecorderMain.h"
#include "acqdataq.h"

namespace recorder {

inline void OneDi158OnCom61(TDataq& d) {
    d.ScanDevices = [](TDataq& l) { l.Add("DATAQ DI-158 (COM61)", "COM61"); };
    d.ReadSerial = [](int) { return QString("5610012301"); };
}

// Activates the window on that device list (the device is chosen, as at a program start).
inline void ActivateWithOneDi158(TfrmMain& w) {
    w.DeviceListSetup = OneDi158OnCom61;
    OneDi158OnCom61(w.Dataq);
    w.FormActivate();
}

} // namespace recorder
