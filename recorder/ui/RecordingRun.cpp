// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of a recording: the run itself is TRecordingRun; here its hooks are
// wired to the window's fields, progress boxes, charts and status bar, and START becomes a
// request built from the measurement group.

#include "BusyCursor.h"
#include "Clock.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "ZorApplication.h"
#include "acqclasses.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <qcustomplot.h>

namespace recorder {

namespace {
// Seconds of the displayed channel the detail chart keeps: more than its widest window and the
// 90 s that Inspect takes, so a day-long run never copies the whole channel into the chart.
constexpr double kDetailKeepSeconds = 300;
} // namespace

void TfrmMain::installRun() {
    run_ = std::make_unique<TRecordingRun>(Options, Logs, Display);
    RecordingHooks& h = run_->Hooks;
    h.status = [this](const QString& text) { Status(text); };
    h.comment1Changed = [this](const QString& text) { edComment1->setText(text); };
    h.starting = [this] {
        timerChanInfo->stop();
        showDeviceSilence(0); // whatever the pane said of the last run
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
    h.deviceSilent = [this](int seconds) { showDeviceSilence(seconds); };
    h.portUnavailable = [this](const QString& systemText) {
        // The pane says so until the next recording or device choice, with the system's words
        // in its tooltip.
        if (deviceCaption_.isEmpty()) {
            deviceCaption_ = spDevice->text();
            deviceTip_ = spDevice->toolTip();
        }
        spDevice->setText("Port not available");
        spDevice->setToolTip(systemText);
        spDevice->setStyleSheet("QLabel { background-color: #ffd24d; color: black; }");
    };
    h.diskTimeLeft = [this](int64_t seconds) { edRecDiskLeft->setText(DiskTimeText(seconds)); };
}

RunRequest TfrmMain::runRequest() const {
    RunRequest r;
    r.fileName = edFile->text();
    r.hours = RecordingHours();
    r.comment2 = edComment2->text();
    r.comment3 = edComment3->text();
    r.channels = C;
    r.rate = fs;
    return r;
}

void TfrmMain::bnStartMeasClick() {
    if (IsRecording()) {
        run_->UserStop();
        return;
    }
    if (!source_) return;
    // A recording takes the channels of the selected device, whatever a file opened before had.
    if (C != Sampler()->ChannelCount) {
        C = Sampler()->ChannelCount;
        BuildStrips(C);
    }
    run_->Start(runRequest());
}

void TfrmMain::setProgressBoxes() {
    const int64_t seconds = run_->RequestedSeconds();
    edRecTimeHMS->setText(FormatDuration(seconds));
    const QDateTime now = Clock().now();
    edRecStarted->setText(DateTimeText(now));
    edRecProgress->setText("0");
    edRecEnds->setText(DateTimeText(now.addSecs(seconds)));
    edRecDiskLeft->setText("---");
    Series1->data()->clear();
    spCount->setText("0 (0)");
    updateOverrunPane();
}

void TfrmMain::showNewPoints(int64_t from, int count, const double* times) {
    const int shown = Selection().displayed;
    if (count > 0 && Display.HasMemory(shown)) {
        QVector<double> keys(count), values(count);
        const float* v = Display.Values(shown) + from;
        for (int i = 0; i < count; ++i) {
            keys[i] = times[i];
            values[i] = v[i];
        }
        Series1->addData(keys, values, true);
    }
    advanceDisplay(from, count > 0 ? times[count - 1]
                                   : Display.Times()[std::max<int64_t>(Display.Count() - 1, 0)]);
}

QString TfrmMain::DiskTimeText(int64_t seconds) {
    if (seconds < 0) return QStringLiteral("?");
    // Past a hundred hours the seconds say nothing: a day-long run fits many times over.
    if (seconds >= 100 * 3600) return Format("%d h", seconds / 3600);
    return FormatDuration(seconds);
}

void TfrmMain::showDeviceSilence(int seconds) {
    if (seconds > 0) {
        if (deviceCaption_.isEmpty()) {
            deviceCaption_ = spDevice->text();
            deviceTip_ = spDevice->toolTip();
        }
        spDevice->setText(Format("No data for %d s", seconds));
        spDevice->setStyleSheet("QLabel { background-color: #ffd24d; color: black; }");
    } else if (!deviceCaption_.isEmpty()) {
        spDevice->setText(deviceCaption_);
        spDevice->setToolTip(deviceTip_);
        spDevice->setStyleSheet(QString());
        deviceCaption_.clear();
    }
}

// ---- the live display's side ----

void TfrmMain::resetDisplayForRun() {
    Display.SetRequestedSeconds(double(run_->RequestedSeconds()));
    double lo = -10, hi = 10;
    source_->ValueRange(lo, hi);
    Display.SetValueRange(lo, hi);
    Display.SetCount(0);
    Display.ResetWindow();
    Series1->data()->clear();
    Series1->setPen(QPen(TLiveDisplay::ChannelColour(Selection().displayed)));
    const double v = source_->Traits().detailRange;
    Chart1->yAxis->setRange(-v, v);
    setTimeWindow(0);
}

void TfrmMain::setTimeWindow(double m) {
    const bool oneMinute = rbTimeAxis1min->isChecked();
    const double w = oneMinute ? 60 : 10;
    const double step = oneMinute ? 10 : 1;
    if (Series1->dataCount() > 0) {
        const double last = (Series1->data()->constEnd() - 1)->key;
        while (m > 0 && last + step < m + w)
            m -= step;
        if (m < 0) m = 0;
    }
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(step);
    Chart1->xAxis->setTicker(ticker);
    Chart1->xAxis->setRange(m, m + w);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmMain::advanceDisplay(int64_t from, double newest) {
    Display.MoveWindow(newest);
    const QCPRange r = Chart1->xAxis->range();
    if (newest > r.upper) Chart1->xAxis->setRange(newest - r.size(), newest);
    // The chart keeps only the newest stretch; old points go in batches.
    if (Series1->dataCount() > 0 &&
        Series1->data()->constBegin()->key < newest - 2 * kDetailKeepSeconds)
        Series1->data()->removeBefore(newest - kDetailKeepSeconds);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
    Display.DrawNew(from);
    edRecProgress->setText(
        FormatDuration(RoundHalfEven(Sampler()->ElapsedSeconds(run_->PointsSoFar()))));
    Display.RedrawOnePending();
}

void TfrmMain::ShowChannel(int k) {
    Selection().displayed = k;
    if (RebuildChannelLabel) RebuildChannelLabel();
    Series1->setPen(QPen(TLiveDisplay::ChannelColour(k)));
    Series1->data()->clear();
    const int64_t n = Display.Count();
    if (n > 0 && Display.HasMemory(k)) {
        const float* t = Display.Times();
        const float* v = Display.Values(k);
        const int64_t from = std::lower_bound(t, t + n, float(t[n - 1] - kDetailKeepSeconds)) - t;
        QVector<QCPGraphData> d(int(n - from));
        for (int64_t i = from; i < n; ++i)
            d[int(i - from)] = QCPGraphData(t[i], v[i]);
        Series1->data()->set(d, true);
    }
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace recorder
