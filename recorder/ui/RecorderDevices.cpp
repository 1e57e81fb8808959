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
#include "OrvanPort.h"
#include "OrvanStatus.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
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
        const int ch = Selection().displayed - 1;
        if (!HasDeviceInformation()) {
            labSelChan->setText(Format("Ch%d", Selection().displayed));
        } else if (IsRecording()) {
            labSelChan->setText(ChannelLabelFromStatus(ch, Selection().statusLines));
        } else {
            labSelChan->setText(ChannelLabel(ch, frmOrvan->ChannelGainText(ch),
                                             frmOrvan->ChannelResistanceText(ch)));
        }
        // The amplifier's label has three lines: the label grows with its text.
        labSelChan->adjustSize();
    };
}

void TfrmMain::ManualDeviceChoice() {
    // The device list asks every port, the amplifier's too.
    if (source_)
        source_->WhenPortFree([self = QPointer<TfrmMain>(this)] {
            if (self) self->manualDeviceChoice();
        });
    else
        manualDeviceChoice();
}

void TfrmMain::manualDeviceChoice() {
    if (run_->State() != RunState::Idle) return;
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
    // One query at a time: the timer goes on once the reply is in.
    timerChanInfo->stop();
    IAcquisitionSource* asked = source_.get();
    asked->QueryInfo(-1,
                     [this, self = QPointer<TfrmMain>(this), asked](const TOrvanInfoReply& reply) {
                         // The window or the device may have gone while the query waited.
                         if (!self || asked != source_.get()) return;
                         frmOrvan->ShowReply(reply);
                         if (RebuildChannelLabel) RebuildChannelLabel();
                         if (frmOrvan->ErrorFlag()) Status("Error: " + frmOrvan->ErrorText());
                         if (!IsRecording() && run_->State() == RunState::Idle)
                             timerChanInfo->start();
                     });
}

void TfrmMain::miShowOrvanSettingsClick() {
    if (!HasDeviceInformation() || IsRecording()) return;
    Selection().statusLines.clear();
    frmInfo->Clear();
    frmInfo->ShowInfo();
    const bool timerRan = timerChanInfo->isActive();
    timerChanInfo->stop();
    // The dump takes a few seconds of the amplifier's stream; its lines come as they are read.
    IAcquisitionSource* asked = source_.get();
    const QPointer<TfrmMain> self(this);
    asked->SettingsDump(
        [this, self](const QString& l) {
            if (self) frmInfo->AddLine(l);
        },
        [this, self, asked, timerRan](const QStringList& status) {
            if (!self || asked != source_.get()) return;
            Selection().statusLines = status;
            if (timerRan && !IsRecording()) timerChanInfo->start();
            frmInfo->ShowInfo();
        });
}
