// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's device side: finding devices and choosing one, the manual choice through the
// selection window, the amplifier information window and timer, and the amplifier's settings dump.

#include "RecorderMain.h"

#include "BusyCursor.h"
#include "DataqSerial.h"
#include "DevicePane.h"
#include "DeviceScan.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "FrmSelDev.h"
#include "Numbers.h"
#include "OrvanInfo.h"
#include "OrvanPort.h"
#include "OrvanStatus.h"
#include "Paths.h"
#include "ProcessPriority.h"
#include "RunView.h"
#include "Terminal.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <optional>

namespace recorder {

void TfrmMain::installDeviceSupport() {
    DeviceListSetup = UseSystemDevices;
    DeviceListSetup(Dataq);
    frmOrvan = new TfrmOrvan;
    connect(timerChanInfo, &QTimer::timeout, this, &TfrmMain::timerChanInfoTimer);
    connect(miShowOrvanSettings, &QAction::triggered, this, &TfrmMain::miShowOrvanSettingsClick);
    RebuildChannelLabel = [this] {
        const int ch = Selection().displayed - 1;
        if (!HasDeviceInformation()) {
            runView_->SetChannelLabel(Format("Ch%d", Selection().displayed));
        } else if (IsRecording()) {
            runView_->SetChannelLabel(ChannelLabelFromStatus(ch, Selection().StatusLines()));
        } else {
            runView_->SetChannelLabel(ChannelLabel(ch, frmOrvan->ChannelGainText(ch),
                                                   frmOrvan->ChannelResistanceText(ch)));
        }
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
    TfrmSelDev dlg(this, DeviceListSetup, &Options);
    // It opens on the device in use: a look and Enter must not switch the recorder to another
    // device (the demo recording a night in place of the insects).
    dlg.ShowDeviceInUse(deviceInUse_);
    busy.reset();
    const int result = SelDevRunner ? SelDevRunner(dlg) : dlg.exec();
    if (result != QDialog::Accepted) return;
    const int i = dlg.SelectedDevice();
    if (i < 0 || i >= Dataq.Count() || !Dataq.Entry(i).unavailable.isEmpty()) return;
    // OK with nothing changed changes nothing: the same device, on the same port, at the range
    // its channels have.
    const int inUseCode = source_ && Sampler()->ChannelCount > 0 ? Sampler()->GainCodeOf(0) : -1;
    if (source_ && i == deviceInUse_ && dlg.SelectedPortNumber() == Dataq.PortNumber(i) &&
        (dlg.SelectedGainCode() < 0 || dlg.SelectedGainCode() == inUseCode))
        return;
    const QString model = Dataq.ModelId(i);
    const QString variant = Dataq.ModelVariant(i);
    const QString forced = ForcedModelLine(model, Options.AlwaysDI710UL);
    if (!forced.isEmpty()) Logs.deviceReport << forced;
    QString caption = Dataq.DeviceName(i);
    if (i != 0) caption += "/" + variant;
    devicePane_->ShowDevice(caption);
    const int n = TSampler::MaxChannels(model);
    Dataq.SetPortNumber(i, dlg.SelectedPortNumber());
    // The range chosen for a DATAQ device is kept for its variant (as the device on the chosen
    // port gives it), for this choice and the next.
    const QString portVariant = Dataq.ModelVariant(i);
    const QString rangeKey = dataq::RangeChoiceKey(
        Dataq.Model(i), portVariant, PglModelFor(model, portVariant, Options.AlwaysDI710UL));
    if (const int code = dlg.SelectedGainCode(); code >= 0 && !rangeKey.isEmpty()) {
        Options.RangeChoices.insert(rangeKey, code);
        try {
            Options.SaveRangeChoice(SettingsFileName(), rangeKey);
        } catch (const EZorError& e) {
            Dialogs().showMessage("The input range is used but not kept for the next start: " +
                                      e.text(),
                                  MsgKind::Error);
        }
    }
    ChooseDevice(i, n);
    if (n != before) BuildStrips(n);
    if (source_->Traits().usesDriverProcess) processCheck();
    Status(i == 0 ? "OK (demo)" : "OK");
    if (RebuildChannelLabel) RebuildChannelLabel();
}

void TfrmMain::timerChanInfoTimer() {
    // A run holds the amplifier's port until it is over, conversion and questions included.
    if (!source_ || Sampler()->Running || run_->State() != RunState::Idle) return;
    // One query at a time: the timer goes on once the reply is in.
    timerChanInfo->stop();
    IAcquisitionSource* asked = source_.get();
    IDeviceInformation* information = asked->DeviceInformation();
    if (!information) return;
    information->QueryInfo(
        -1, [this, self = QPointer<TfrmMain>(this), asked](const TOrvanInfoReply& reply) {
            // The window or the device may have gone while the query waited.
            if (!self || asked != source_.get()) return;
            frmOrvan->ShowReply(reply);
            if (RebuildChannelLabel) RebuildChannelLabel();
            if (frmOrvan->ErrorFlag()) Status("Error: " + frmOrvan->ErrorText());
            if (!IsRecording() && run_->State() == RunState::Idle) timerChanInfo->start();
        });
}

void TfrmMain::miShowOrvanSettingsClick() {
    if (!HasDeviceInformation() || IsRecording()) return;
    Selection().ClearStatusLines();
    frmInfo->Clear();
    frmInfo->ShowInfo();
    const bool timerRan = timerChanInfo->isActive();
    timerChanInfo->stop();
    // The dump takes a few seconds of the amplifier's stream; its lines come as they are read.
    IAcquisitionSource* asked = source_.get();
    IDeviceInformation* information = asked->DeviceInformation();
    if (!information) return;
    const QPointer<TfrmMain> self(this);
    information->SettingsDump(
        [this, self](const QString& l) {
            if (self) frmInfo->AddLine(l);
        },
        [this, self, asked, timerRan](const QStringList& status) {
            if (!self || asked != source_.get()) return;
            Selection().SetStatusLines(status);
            if (timerRan && !IsRecording()) timerChanInfo->start();
            frmInfo->ShowInfo();
        });
}

void TfrmMain::CheckDevices() {
    Logs.deviceReport.clear();
    const int n = Dataq.Enumerate();
    if (n == 1) Status("No DATAQ or Orvan8d device found.");
    Logs.deviceReport = DeviceReportLines(Dataq, n, Options.AlwaysDI710UL);
    // The first device that can be used; the demo when there is none.
    int chosen = 0;
    for (int i = 1; i < n && chosen == 0; ++i)
        if (Dataq.Entry(i).unavailable.isEmpty()) chosen = i;
    for (int i = 1; i < n && chosen == 0; ++i)
        if (const TDeviceEntry& e = Dataq.Entry(i); !e.unavailable.isEmpty()) {
            Status(e.name + " is not available: " + e.unavailable);
            break;
        }
    const QString model = Dataq.ModelId(chosen);
    QString caption = Dataq.DeviceName(chosen);
    if (chosen != 0 && HasModelVariant(model)) caption += "/" + Dataq.ModelVariant(chosen);
    devicePane_->ShowDevice(caption);
    ChooseDevice(chosen, Options.ChannelsForModel(model));
}

bool TfrmMain::ChooseDevice(int i, int channels) {
    // A device change in the middle of a run would free the source under it.
    if (run_->State() != RunState::Idle) return false;
    deviceInUse_ = i;
    devicePane_->ShowSilence(0);
    const QString model = Dataq.ModelId(i);
    const QString variant = Dataq.ModelVariant(i);
    const bool pgl = PglModelFor(model, variant, Options.AlwaysDI710UL);
    // The device's own protocol, or the device in software for an entry that came from the
    // simulated devices of the settings.
    std::unique_ptr<TDataqSdk> control;
    if (IsDataqModel(ParseModel(model))) control = MakeDataqControl(Dataq.Entry(i), pgl);
    auto source = MakeAcquisitionSource(Dataq.PortName(i), 38400, model, control.get());
    run_->SetSource(source.get());
    // The old source lets go of the old control before either goes.
    if (source_) Sampler()->AttachControl(nullptr);
    source_ = std::move(source);
    dataqSdk_ = std::move(control);
    demoTimer = run_->DemoTimer();
    Sampler()->PglModel = pgl;
    // A DATAQ device records at the range chosen for its variant, or the variant's default.
    const int gain = Options.GainCodeFor(Dataq.Model(i), variant, pgl);
    for (int k = 0; k < channels; ++k)
        Sampler()->SetChannel(k, k, gain);
    C = std::max(0, channels);
    // A source with a rate of its own (the amplifier streams at 100 Hz) overrides the options.
    if (source_->Traits().fixedRate > 0) fs = source_->Traits().fixedRate;
    // The device's information window keeps the channel label up to date between recordings.
    if (HasDeviceInformation())
        timerChanInfo->start();
    else
        timerChanInfo->stop();
    updateOverrunPane();
    if (SyntheticSourceNote().isEmpty()) realDeviceUsed_ = true;
    syntheticConfirmed_ = false;
    showSourceKind();
    return true;
}

QString TfrmMain::SyntheticSourceNote() const {
    if (!source_) return {};
    const TDeviceEntry& e = Dataq.Entry(deviceInUse_);
    if (e.origin == TDeviceOrigin::Demo) return QStringLiteral("demo source");
    // A simulated DATAQ device makes its signal itself; an amplifier named in the same section
    // is a real one on a configured port.
    // The note stays short: comment line 1 carries it and holds 80 characters at most.
    if (e.origin == TDeviceOrigin::Simulated && IsDataqModel(e.model))
        return "simulated " + QString(e.name)
                                  .remove(QRegularExpression(" \\(COM.*\\)$"))
                                  .remove(QRegularExpression("^DATAQ "));
    return {};
}

void TfrmMain::showSourceKind() {
    // Whoever looks at the window sees at once that no device is recording.
    const QString note = SyntheticSourceNote();
    setWindowTitle(note.isEmpty() ? QStringLiteral("Trisken") : "Trisken - " + note);
    lbSyntheticSource_->setVisible(!note.isEmpty());
    if (!note.isEmpty())
        lbSyntheticSource_->setText(
            QString(note).replace(0, 1, note.left(1).toUpper()) +
            ": the program makes this signal itself, no device is recording.");
    placeSyntheticSourceCaption();
}

bool TfrmMain::confirmSyntheticStart() {
    const QString note = SyntheticSourceNote();
    if (note.isEmpty() || !realDeviceUsed_ || syntheticConfirmed_) return true;
    if (!Dialogs().askYesNo("The " + note +
                            " is selected, not a device: START records the program's own "
                            "signal.\rRecord from the " +
                            note + " anyway?"))
        return false;
    syntheticConfirmed_ = true;
    return true;
}

void TfrmMain::processCheck() {
    // The DATAQ driver program that could hold the port is a Windows program: elsewhere there is
    // nothing to look for.
#ifdef Q_OS_WIN
    const QString p = DataqPortProcessName(source_ ? Sampler()->PortNumber() : 1);
    Status("Checking process: " + p);
    Logs.deviceReport << "Checking process: " + p;
    // Only this user's processes: the program may run with rights over every user's.
    const int64_t pid = ProcessIdByName(p, true);
    if (pid == 0) {
        Logs.deviceReport << "Not found - OK";
        return;
    }
    Logs.deviceReport << Format("Found %s, PID=%d", p, pid);
    Logs.deviceReport << Format("Ending process PID=%d", pid);
    EndProcess(pid);
    QThread::msleep(250);
    Logs.deviceReport << (ProcessIdByName(p, true) != 0 ? "Process close failed"
                                                        : "Process closed");
#endif
}

void TfrmMain::spDeviceClick(Qt::KeyboardModifiers modifiers) {
    if (IsRecording()) return;
    // The terminal and the device list open ports themselves: they wait until the source's
    // port is free (at once unless an exchange with the amplifier is under way).
    if (source_ && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != Qt::ControlModifier)
        source_->WhenPortFree([self = QPointer<TfrmMain>(this), modifiers] {
            if (self) self->spDeviceAction(modifiers);
        });
    else
        spDeviceAction(modifiers);
}

void TfrmMain::spDeviceAction(Qt::KeyboardModifiers modifiers) {
    if (run_->State() != RunState::Idle) return;
    if (modifiers & Qt::ShiftModifier) {
        TfrmTerm term(source_ ? Sampler()->PortNumber() : 0, this);
        term.exec();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        // Without an amplifier the window would stay an empty box.
        frmOrvan->Memo1->setPlaceholderText(HasDeviceInformation()
                                                ? QString("Waiting for the amplifier's answer")
                                                : QString("No amplifier selected"));
        frmOrvan->setVisible(!frmOrvan->isVisible());
        return;
    }
    manualDeviceChoice();
}

} // namespace recorder
