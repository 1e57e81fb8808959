// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of a recording: the run itself is TRecordingRun; here its hooks are
// wired to the window's fields, the run view, the live display and the status bar, and START
// becomes a request built from the measurement group.

#include "BusyCursor.h"
#include "Clock.h"
#include "DevicePane.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "ZorApplication.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace recorder {

void TfrmMain::installRun() {
    run_ = std::make_unique<TRecordingRun>(Options, Logs, Display);
    RecordingHooks& h = run_->Hooks;
    h.status = [this](const QString& text) { Status(text); };
    h.comment1Changed = [this](const QString& text) { edComment1->setText(text); };
    h.starting = [this] {
        timerChanInfo->stop();
        devicePane_->ShowSilence(0); // whatever the pane said of the last run
    };
    h.fileCreated = [this](const QString& path) { LastPrimaryFile = path; };
    h.prepared = [this] { resetDisplayForRun(); };
    h.started = [this] {
        fs = run_->Rate();
        setProgressBoxes();
    };
    h.recordingStateChanged = [this](bool recording) {
        Display.Running = recording;
        SetRecordingState(recording);
        // Between recordings the amplifier's information window keeps its label up to date.
        if (!recording && HasDeviceInformation()) timerChanInfo->start();
    };
    h.pointsAdded = [this](int64_t from, int count, const double* times) {
        showNewPoints(from, count, times);
    };
    // The label is built from the status lines as they stand.
    h.channelShown = [this](int channel) { ShowChannel(channel); };
    h.blockDone = [this](int count, int ms) { spCount->setText(Format("%d (%d)", count, ms)); };
    h.overrunsChanged = [this] { updateOverrunPane(); };
    h.waitCursor = [this](bool on) {
        if (on && !runBusy_)
            runBusy_ = std::make_unique<TBusyCursor>();
        else if (!on)
            runBusy_.reset();
    };
    h.convert = [this](int channels, const QString& path, const QStringList& lines, double rate) {
        return ConvertAfterRecording && ConvertAfterRecording(channels, path, lines, rate);
    };
    h.writeLogFile = [this] { RunGuarded([this] { WriteLogFile(); }); };
    h.freeSpace = [this](const QString& dir) {
        return FreeSpace ? FreeSpace(dir) : FreeDiskSpace(dir);
    };
    h.deviceSilent = [this](int seconds) { devicePane_->ShowSilence(seconds); };
    h.portUnavailable = [this](const QString& systemText) {
        devicePane_->ShowPortUnavailable(systemText);
        runView_->ClearProgress();
    };
    h.startFailed = [this](const QString& reason) {
        devicePane_->ShowPortUnavailable(reason);
        // The fields of the last run would say a recording started.
        runView_->ClearProgress();
    };
    h.diskTimeLeft = [this](int64_t seconds) { runView_->ShowDiskTimeLeft(seconds); };
}

RunRequest TfrmMain::runRequest() const {
    RunRequest r;
    r.fileName = edFile->text();
    r.hours = RecordingHours();
    r.comment2 = edComment2->text();
    r.comment3 = edComment3->text();
    r.channels = C;
    r.rate = fs;
    r.sourceNote = SyntheticSourceNote();
    return r;
}

void TfrmMain::bnStartMeasClick() {
    if (run_->Recording()) {
        run_->UserStop();
        return;
    }
    // A second press while the device is still starting (up to a few seconds) changes nothing:
    // the start ends in a recording or says why it did not.
    if (IsRecording()) return;
    if (!source_) return;
    // A recording takes the channels of the selected device, whatever a file opened before had.
    if (C != Sampler()->ChannelCount) {
        C = Sampler()->ChannelCount;
        BuildStrips(C);
    }
    if (!confirmSyntheticStart()) return;
    run_->Start(runRequest());
}

void TfrmMain::setProgressBoxes() {
    runView_->StartProgress(run_->RequestedSeconds(), Clock().now());
    spCount->setText("0 (0)");
    updateOverrunPane();
}

void TfrmMain::showNewPoints(int64_t from, int count, const double* times) {
    runView_->AddPoints(Selection().displayed, from, count, times);
    advanceDisplay(from, count > 0 ? times[count - 1]
                                   : Display.Times()[std::max<int64_t>(Display.Count() - 1, 0)]);
}

// ---- the live display's side ----

void TfrmMain::resetDisplayForRun() {
    Display.SetRequestedSeconds(double(run_->RequestedSeconds()));
    double lo = -10, hi = 10;
    source_->ValueRange(lo, hi);
    Display.SetValueRange(lo, hi);
    Display.SetCount(0);
    Display.ResetWindow();
    // A DATAQ device's detail chart spans the input range its strips show, so that neither
    // clips what the other draws.
    const double detail = IsDataqModel(source_->Model()) ? std::max(std::abs(lo), std::abs(hi))
                                                         : source_->Traits().detailRange;
    runView_->ResetForRun(Selection().displayed, detail > 0 ? detail : 5);
}

void TfrmMain::advanceDisplay(int64_t from, double newest) {
    Display.MoveWindow(newest);
    runView_->Advance(newest);
    Display.DrawNew(from);
    runView_->ShowElapsed(RoundHalfEven(Sampler()->ElapsedSeconds(run_->PointsSoFar())));
    Display.RedrawOnePending();
}

void TfrmMain::ShowChannel(int k) {
    Selection().displayed = k;
    if (RebuildChannelLabel) RebuildChannelLabel();
    runView_->ShowChannel(k);
}

} // namespace recorder
