// The main window's device side: finding devices, the manual choice through the selection
// window, the amplifier information window and timer, the amplifier's settings dump, and
// recording from the amplifier.

#include "RecorderMain.h"

#include "Clock.h"
#include "DeviceScan.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "FrmSelDev.h"
#include "Numbers.h"
#include "OrvanInfo.h"
#include "OrvanLink.h"
#include "OrvanLoop.h"
#include "OrvanStatus.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <qcustomplot.h>

namespace {
// Set while an amplifier recording holds the amplifier's port: the end of a run (the
// conversion window, the questions) happens inside the loop, before it lets the port go.
bool g_amplifierStreaming = false;
} // namespace

void TfrmMain::installDeviceSupport() {
    DeviceListSetup = UseSystemDevices;
    DeviceListSetup(Dataq);
    frmOrvan = new TfrmOrvan;
    connect(timerChanInfo, &QTimer::timeout, this, &TfrmMain::timerChanInfoTimer);
    connect(miShowOrvanSettings, &QAction::triggered, this, &TfrmMain::miShowOrvanSettingsClick);
    AmplifierRecording = [this] { AmplifierLoop(); };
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Dataq.Enumerate();
    const int before = C;
    TfrmSelDev dlg(this, DeviceListSetup);
    QApplication::restoreOverrideCursor();
    const int result = SelDevRunner ? SelDevRunner(dlg) : dlg.exec();
    if (result != QDialog::Accepted) return;
    const int i = dlg.SelectedDevice();
    if (i < 0 || i >= Dataq.Count()) return;
    const QString model = Dataq.ModelId(i);
    const QString variant = Dataq.ModelVariant(i);
    if (TSampler::IsDI710(model) && Options.AlwaysDI710UL)
        Logs.deviceReport << "DI-710 model forced to UL in Options";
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
    if (!source_ || Sampler()->Running || g_amplifierStreaming) return;
    timerChanInfo->stop();
    frmOrvan->QueryInfo(Sampler()->PortNumber(), -1);
    if (RebuildChannelLabel) RebuildChannelLabel();
    if (frmOrvan->ErrorFlag()) Status("Error: " + frmOrvan->ErrorText());
    // The device may have changed while the query waited.
    if (amplifierSelected()) timerChanInfo->start();
}

void TfrmMain::miShowOrvanSettingsClick() {
    if (!amplifierSelected() || IsRecording()) return;
    StatusLines.clear();
    frmInfo->Clear();
    frmInfo->ShowInfo();
    const bool timerRan = timerChanInfo->isActive();
    timerChanInfo->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        OrvanLink link;
        link.Open(Sampler()->PortNumber());
        OrvanSettingsDump(link, [this](const QString& l) { frmInfo->AddLine(l); }, StatusLines);
        link.Close();
    }
    QApplication::restoreOverrideCursor();
    if (timerRan) timerChanInfo->start();
    frmInfo->ShowInfo();
}

void TfrmMain::AmplifierLoop() {
    RaiseProcessPriority();
    fs = 100;
    Chart1->yAxis->setRange(-6.144, 6.144);
    MarkRecordingStarted();
    const QString now = DateTimeText(Clock().now());
    StampedStatus(Format("Recording started %s", now));
    AddToMeasLog("------------------------------------------------------");
    AddToMeasLog(Format("Orvan8d measurement starts %s (%d)", now, int64_t(startCounter_)));

    TOrvanLoop loop;
    loop.Pending = &PendingChannel;
    loop.Displayed = [this] { return DisplayedChannel - 1; };
    loop.StatusLines = &StatusLines;
    loop.DataHandler = [this](int count) { DataqSdk1NewData(int16_t(std::min(count, 32767))); };
    // The data handler is where window events are processed; when the amplifier sends nothing
    // the loop does it, so STOP still works.
    loop.KeepAlive = [] { QApplication::processEvents(); };
    loop.DeviceLost = [this](const QString& error) {
        // Unplugged or switched off: end the run as a device error does, keeping what was
        // written.
        StampedStatus("Amplifier lost: " + error, true);
        if (!source_ || !Sampler()->Running) return;
        Dialogs().showMessage("Amplifier lost: " + error +
                                  "\rThe recording has been stopped. The data written before are kept.",
                              MsgKind::Error);
        deviceErrorStop();
    };
    struct Streaming {
        Streaming() { g_amplifierStreaming = true; }
        ~Streaming() { g_amplifierStreaming = false; }
    } streaming;
    try {
        loop.Run(*Sampler());
    } catch (const std::exception&) {
        if (source_ && Sampler()->Running) StopSequence();
        throw;
    }
}
