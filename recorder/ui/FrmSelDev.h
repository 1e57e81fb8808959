// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device selection window: the devices found, the serial connections of this computer, and a
// test that runs the amplifier's commands on the chosen device's port.

#include "acqdataq.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace recorder {

class CommandSequencer;

class TfrmSelDev : public QDialog {
    Q_OBJECT
public:
    // scan: how the window's own device list finds devices (installed on it before it
    // enumerates); empty: the system's devices.
    explicit TfrmSelDev(QWidget* parent = nullptr,
                        std::function<void(TDataq&)> setupList = nullptr);

    QListWidget* lbDevice = nullptr;
    QListWidget* lbConnection = nullptr;
    QCheckBox* cbShowPortDetails = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnTest = nullptr;
    QPushButton* bnCancel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    CommandSequencer* timerCmd = nullptr;

    const TDataq& Devices() const { return dataq_; }
    int SelectedDevice() const;
    // The COM number of the selected connection line; -1 for "Demo port" or none.
    int SelectedPortNumber() const;

    void lbDeviceClick();
    void cbShowPortDetailsClick();
    void bnTestClick();

private:
    void fillConnections();

    TDataq dataq_;
};

} // namespace recorder
