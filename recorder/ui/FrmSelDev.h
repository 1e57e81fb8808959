// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device selection window: the devices found, the serial connections of this computer, the
// input range of a DATAQ device (those its variant offers), and a test that runs the amplifier's
// commands on the chosen device's port.

#include "acqdataq.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace recorder {

class CommandSequencer;
class TOptions;

class TfrmSelDev : public QDialog {
    Q_OBJECT
public:
    // scan: how the window's own device list finds devices (installed on it before it
    // enumerates); empty: the system's devices. options: the ranges chosen before and whether
    // the DI-710's low-gain column is forced (none: every device at its variant's default).
    explicit TfrmSelDev(QWidget* parent = nullptr, std::function<void(TDataq&)> setupList = nullptr,
                        const TOptions* options = nullptr);

    QListWidget* lbDevice = nullptr;
    QListWidget* lbConnection = nullptr;
    QCheckBox* cbShowPortDetails = nullptr;
    QComboBox* cbRange = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnTest = nullptr;
    QPushButton* bnCancel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    CommandSequencer* timerCmd = nullptr;

    const TDataq& Devices() const { return dataq_; }
    int SelectedDevice() const;
    // Opens on the device in use (its row in the list), with its port and range.
    void ShowDeviceInUse(int device);
    // The COM number of the selected connection line; -1 for "Demo port" or none.
    int SelectedPortNumber() const;
    // The gain code of the range chosen for the selected DATAQ device; -1 for any other device.
    int SelectedGainCode() const;

    void lbDeviceClick();
    void cbShowPortDetailsClick();
    void bnTestClick();

private:
    void fillConnections();
    void fillRanges();

    TDataq dataq_;
    const TOptions* options_ = nullptr;
};

} // namespace recorder
