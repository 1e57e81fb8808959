// The main window's device side: finding devices, the manual choice through the selection
// window, the amplifier information window and timer, and the amplifier's settings dump.

#include "RecorderMain.h"

#include "BusyCursor.h"
#include "DeviceScan.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "FrmSelDev.h"
#include "Numbers.h"
#include "OrvanInfo.h"
#include "OrvanLink.h"
#include "OrvanStatus.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <optional>
#include <qcustomplot.h>

void TfrmMain::installDeviceSupport() {
    DeviceListSetup = UseSystemDevices;
    DeviceListSetup(Dataq);
    frmOrvan = new TfrmOrvan;
    connect(timerChanInfo, &QTimer::timeout, this, &TfrmMain::timerChanInfoTimer);
    connect(miShowOrvanSettings, &QAction::triggered, this, &TfrmMain::miShowOrvanSettingsClick);
    RebuildChannelLabel = [this] {
        const int ch = DisplayedChannel - 1;
        if (!amplifierSelected()) {
            labSelChan->setText(Format("Ch%d", DisplayedChannel));
        } else if (IsRecording()) {
            labSelChan->setText(ChannelLabelFromStatus(ch, StatusLines));
        } else {
            labSelChan->setText(ChannelLabel(ch, frmOrvan->ChannelGainText(ch),
                                             frmOrvan->ChannelResistanceText(ch)));
        }
        // The amplifier's label has three lines: the label grows with its text.
        labSelChan->adjustSize();
    };
}

void TfrmMain::ManualDeviceChoice() {
    if (source_) source_->ReleasePort(); // the device list asks every port
    const int before = C;
    std::optional<TBusyCursor> busy(std::in_place);
    Dataq.Enumerate();
    TfrmSelDev dlg(this, DeviceListSetup);
    busy.reset();
    const int result = SelDevRunner ? SelDevRunner(dlg) : dlg.exec();
    if (result != QDialog::Accepted) return;
    const int i = dlg.SelectedDevice();
    if (i < 0 || i >= Dataq.Count()) return;
    const QString model = Dataq.ModelId(i);
    const QString variant = Dataq.ModelVariant(i);
    const QString forced = ForcedModelLine(model, Options.AlwaysDI710UL);
    if (!forced.isEmpty()) Logs.deviceReport << forced;
    QString caption = Dataq.DeviceName(i);
    if (i != 0) caption += "/" + variant;
    spDevice->setText(caption);
    const int n = TSampler::MaxChannels(model);
    Dataq.SetPortNumber(i, dlg.SelectedPortNumber());
    ChooseDevice(i, n);
    if (n != before) BuildStrips(n);
    processCheck();
    Status(i == 0 ? "OK (demo)" : "OK");
    if (RebuildChannelLabel) RebuildChannelLabel();
}

void TfrmMain::timerChanInfoTimer() {
    // A run holds the amplifier's port until it is over, conversion and questions included.
    if (!source_ || Sampler()->Running || run_->State() != RunState::Idle) return;
    timerChanInfo->stop();
    source_->ReleasePort();
    frmOrvan->QueryInfo(Sampler()->PortNumber(), -1);
    if (RebuildChannelLabel) RebuildChannelLabel();
    if (frmOrvan->ErrorFlag()) Status("Error: " + frmOrvan->ErrorText());
    // The device may have changed while the query waited.
    if (amplifierSelected()) timerChanInfo->start();
}

void TfrmMain::miShowOrvanSettingsClick() {
    if (!amplifierSelected() || IsRecording()) return;
    source_->ReleasePort();
    StatusLines.clear();
    frmInfo->Clear();
    frmInfo->ShowInfo();
    const bool timerRan = timerChanInfo->isActive();
    timerChanInfo->stop();
    {
        TBusyCursor busy;
        OrvanLink link;
        link.Open(Sampler()->PortNumber());
        OrvanSettingsDump(
            link, [this](const QString& l) { frmInfo->AddLine(l); }, StatusLines);
        link.Close();
    }
    if (timerRan) timerChanInfo->start();
    frmInfo->ShowInfo();
}
