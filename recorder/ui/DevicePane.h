// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device pane of the status bar: the chosen device's name, or for a while what is wrong with
// it (it sends nothing, its port is gone) on a yellow ground. A click on it is the window's: it
// chooses the device, opens the terminal or the amplifier's information.

#include "ElidedLabel.h"

namespace recorder {

class TDevicePane : public TElidedLabel {
public:
    explicit TDevicePane(QWidget* parent);

    // The name of the device chosen now; whatever the pane said of the last one is gone.
    void ShowDevice(const QString& name);
    // The device sends nothing for this many seconds; 0 brings back the device's name.
    void ShowSilence(int seconds);
    // The device's port cannot be opened; the hint gives the system's words. Stays until the next
    // recording or device choice.
    void ShowPortUnavailable(const QString& systemText);

private:
    // The pane's text and hint while it shows a silence or an unavailable port.
    QString caption_, tip_;
};

} // namespace recorder
