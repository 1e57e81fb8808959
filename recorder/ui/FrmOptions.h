// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings window: update intervals, channels per device model, the demo's signal, process
// priority, sample rate and signal inversion.

#include "DeviceModel.h"
#include "Options.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace recorder {

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // Opened for the model of the current device; OK writes into options.
    TfrmOptions(TOptions& options, DeviceModel model, QWidget* parent = nullptr);

    QLineEdit* edDATAQ_4chan_request = nullptr;
    QLineEdit* edDATAQ_8chan_request = nullptr;
    QPushButton* bnDATAQ_Help = nullptr;
    QPushButton* bnReset = nullptr;
    QCheckBox* cbInvertSignal = nullptr;
    QRadioButton *rbDI710_2chan, *rbDI710_4chan, *rbDI710_8chan;
    QRadioButton *rbDI155_2chan, *rbDI155_4chan;
    QRadioButton *rbDI148_2chan, *rbDI148_4chan, *rbDI148_8chan;
    QRadioButton *rbDI158_2chan, *rbDI158_4chan;
    QRadioButton *rbDemo_2chan, *rbDemo_4chan, *rbDemo_8chan;
    // The demo draws made-up insects' EPG signals instead of its sine and noise.
    QCheckBox* cbDemoEpgSignal = nullptr;
    QRadioButton *rbOrvan8d_2chan, *rbOrvan8d_4chan, *rbOrvan8d_8chan;
    QButtonGroup* rgProcessPriority = nullptr;
    QWidget* pnSampling = nullptr;
    QRadioButton* rbStdSampleFreq = nullptr;
    QRadioButton* rbOtherSampleFreq = nullptr;
    QLineEdit* edOtherSampleFreq = nullptr;
    QLabel* labMaxSampleFreqInfo = nullptr;
    QCheckBox* cbAlwaysDI710UL = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

    void bnOKClick();
    void bnResetClick();
    void bnDATAQ_HelpClick();
    void edDATAQ_requestExit();

    // The text of the Help button's message.
    static QString HelpText();

private:
    TOptions& options_;
    bool fixedRate_;
};

} // namespace recorder
