// The recording run of the main window: the start checks, the start, the data handler that every
// block passes through, the three ways a run ends, and the live display's side of each block.

#include "Clock.h"
#include "DataqSdk.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "HourFile.h"
#include "Numbers.h"
#include "Paths.h"
#include "ProcessPriority.h"
#include "RecorderMain.h"
#include "ZorApplication.h"
#include "ZorErrors.h"
#include "acqclasses.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <qcustomplot.h>

#include <cmath>

namespace {
// Disk space a recording must leave free before the user is asked whether to go on.
constexpr int64_t kFreeMarginBytes = 52428800;
// Seconds of the displayed channel the detail chart keeps: more than its widest window and the
// 90 s that Inspect takes, so a day-long run never copies the whole channel into the chart.
constexpr double kDetailKeepSeconds = 300;

} // namespace

QString TfrmMain::DateTimeText(const QDateTime& t) {
    const QLocale l;
    return l.toString(t.date(), QLocale::ShortFormat) + ' ' +
           l.toString(t.time(), QLocale::LongFormat);
}

uint32_t TfrmMain::counter() const {
    return uint32_t(Clock().msCounter());
}

QString TfrmMain::prefix(uint32_t c) const {
    return Format("%8d: ", int64_t(uint32_t(c - startCounter_)));
}

// ---- start ----

void TfrmMain::bnStartMeasClick() {
    if (IsRecording()) {
        userStop();
        return;
    }
    if (!source_) return;
    // A recording takes the channels of the selected device, whatever a file opened before had.
    if (C != Sampler()->ChannelCount) {
        C = Sampler()->ChannelCount;
        BuildStrips(C);
    }
    if (!startChecks()) return;
    startRun();
}

bool TfrmMain::startChecks() {
    IDialogs& d = Dialogs();
    if (edFile->text().trimmed().isEmpty()) {
        d.showMessage("No datafile has been specified.", MsgKind::Error);
        return false;
    }
    const QString dir = DataDirectory();
    if (!QDir(dir).exists()) {
        d.showMessage("The specified data directory does not exist:\r" + dir, MsgKind::Error);
        return false;
    }
    const QString path = PrimaryFilePath(dir, edFile->text(), C);
    if (QFileInfo::exists(path) &&
        !d.askYesNo("Datafile: " + path + "\r" +
                    "Intermediate datafile already exists. Overwrite it?"))
        return false;
    const double hours = RecordingHours();
    if (!(hours > 0)) {
        d.showMessage("Recording time is zero, less than zero or a bad numerical value.",
                      MsgKind::Error);
        return false;
    }
    if (hours > 24) {
        d.showMessage(Format("Recording time is too long, maximum is %d hours.", 24),
                      MsgKind::Error);
        return false;
    }
    const int64_t needed = SpaceNeeded(hours, C, fs);
    const int64_t free = FreeSpace ? FreeSpace(dir) : FreeDiskSpace(dir);
    // A file system that reports no figure is not held against the recording.
    if (free >= 0) {
        const QString sizes = Format("Required size on disk: %d kB\rFree space on disk: %d kB\r",
                                     needed / 1024, free / 1024);
        if (needed > free) {
            d.showMessage(sizes + " \rThere is not enough space on the specified disk.",
                          MsgKind::Error);
            return false;
        }
        if (free - needed < kFreeMarginBytes &&
            !d.askYesNo(sizes + " \r" + "This measurement will almost fill the specified disk.\r" +
                        "Continue anyway?"))
            return false;
    }
    if (edComment2->text().isEmpty()) {
        d.showMessage("Please enter a short description in comment line 2.", MsgKind::Error);
        return false;
    }
    return true;
}

void TfrmMain::startRun() {
    timerChanInfo->stop();
    const QString path = PrimaryFilePath(DataDirectory(), edFile->text(), C);
    // Comment line 1 is generated now, so the header written at the stop has the same length.
    RefreshComment1();
    if (!primary_.Create(path, {edComment1->text(), edComment2->text(), edComment3->text()})) {
        if (primary_.FailedStage() == TPrimaryFile::Stage::Header) {
            Status("File error (header)", true);
            Dialogs().showMessage("Error creating file (writing header):" + primary_.ErrorText(),
                                  MsgKind::Error);
        } else {
            Status("File error (data): " + primary_.ErrorText(), true);
            Dialogs().showMessage("Error opening file (writing data):" + primary_.ErrorText(),
                                  MsgKind::Error);
        }
        return;
    }
    LastPrimaryFile = path;

    const double hours = RecordingHours();
    requestedSeconds_ = RoundHalfEven(hours * 3600);
    planned_ = RoundHalfEven(hours * 3600 * fs);
    try {
        Display.Allocate(C, planned_ + 100);
    } catch (const std::exception& e) {
        primary_.CloseWithoutRewrite();
        Dialogs().showMessage("Error getting memory for data storage: " + ExceptionText(e),
                              MsgKind::Error);
        return;
    }
    Sampler()->ClearData();
    aborted_ = false;
    n_ = 0;
    PendingChannel = -1;
    resetDisplayForRun();
    Logs.measurement.clear();
    minProc_ = 100000;
    maxProc_ = 0;
    calls_ = 0;
    scansPerBlock_ = ScansPerEvent(requestedSeconds_, C, fs, Options.DataReqTime_4chan_msec,
                                   Options.DataReqTime_8chan_msec);

    if (source_->HasAcquisitionLoop()) {
        if (AmplifierRecording) {
            AmplifierRecording();
        } else {
            primary_.CloseWithoutRewrite();
            Status("Start failed: amplifier recording is not available", true);
        }
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    AddToMeasLog("Issuing start");
    source_->Start(scansPerBlock_ * C, fs);
    AddToMeasLog(
        Format("Elapsed time: %.1f sec", Sampler()->ElapsedSeconds(Sampler()->SampleCount())));
    if (source_->PacedByTimer()) {
        demoTimer->setInterval(int(RoundHalfEven(scansPerBlock_ * 1000.0 / fs)));
        demoLastTick_ = 0;
        demoTimer->start();
    }
    QApplication::restoreOverrideCursor();

    if (Sampler()->Running) {
        MarkRecordingStarted();
        AddToMeasLog(
            Format("Measurement starts %s (%d)", DateTimeText(startTime_), int64_t(startCounter_)));
        for (const QString& line : source_->Describe())
            AddToMeasLog(line);
        if (source_->RaisesPriority()) RaiseProcessPriority();
        const double actual = Sampler()->Control() ? Sampler()->Control()->SampleRate() : 0;
        AddToMeasLog(Format("Requested sample rate   : %.0f Hz", fs));
        AddToMeasLog(Format("Actual    sample rate   : %.2f Hz", actual));
        AddToMeasLog(Format("Requested recording time: %d sec = %d points/channel",
                            requestedSeconds_, planned_));
        AddToMeasLog(Format("Number of channels      : %d", Sampler()->ChannelCount));
        AddToMeasLog(Format("Range                   : +/- %.2f V",
                            RangeVolts(Sampler()->GainCodeOf(0), Sampler()->PglModel)));
        const QString variant = source_->VariantLine();
        if (!variant.isEmpty()) AddToMeasLog(variant);
        AddToMeasLog(Format("Timing method used      : %s", Sampler()->TimingMethod()));
        const QString now = DateTimeText(Clock().now());
        StampedStatus(Format("Recording started %s", now));
        AddToMeasLog(" ");
        AddToMeasLog(prefix(counter()) + Format("Recording started %s", now));
    } else {
        demoTimer->stop();
        primary_.CloseWithoutRewrite();
        Status("Start failed: " +
                   (Sampler()->LastError.isEmpty() ? QString("Control error") : Sampler()->LastError),
               true);
    }
    QApplication::processEvents();
}

void TfrmMain::MarkRecordingStarted() {
    startTime_ = Clock().now();
    startCounter_ = counter();
    RefreshComment1(startTime_);
    setProgressBoxes();
    Display.Running = true;
    SetRecordingState(true);
}

void TfrmMain::setProgressBoxes() {
    edRecTimeHMS->setText(FormatDuration(requestedSeconds_));
    const QDateTime now = Clock().now();
    edRecStarted->setText(DateTimeText(now));
    edRecProgress->setText("0");
    edRecEnds->setText(DateTimeText(now.addSecs(requestedSeconds_)));
    Series1->data()->clear();
    spCount->setText("0 (0)");
    updateOverrunPane();
}

void TfrmMain::RaiseProcessPriority() {
    if (Options.ProcessPriority == 0) return;
    QString error;
    if (!SetProcessPriority(Options.ProcessPriority, error))
        AddToMeasLog("Process priority not raised: " + error);
}

void TfrmMain::lowerProcessPriority() {
    if (Options.ProcessPriority == 0) return;
    QString error;
    SetProcessPriority(0, error);
}

// ---- the data handler ----

void TfrmMain::DataqSdk1NewData(int16_t count) {
    const uint32_t entry = counter();
    ++calls_;
    const int64_t nAtEntry = n_;
    const QString pre = prefix(entry);
    if (busy_) {
        // Entered again while the previous block let the window work: this block is dropped.
        if (source_) Sampler()->CountOverrun();
        StampedStatus(pre + Format("Data handler busy - overrun (data count=%d)", int(count)),
                      true);
        updateOverrunPane();
        if (source_) source_->DiscardBlock();
        return;
    }
    if (!source_ || !Sampler()->Running) {
        AddToMeasLog(pre + "Not started");
        return;
    }
    if (source_->StopsOnControlError() && Sampler()->ControlErrorCount() > 0) {
        AddToMeasLog(pre + "Control errors - stopping");
        deviceErrorStop();
        return;
    }
    if (count == 0) {
        AddToMeasLog(pre + "No data");
        spCount->setText("0 (0)");
        return;
    }
    const int p = source_->ReadBlock(count, C);
    if (p < 0) {
        StampedStatus(Sampler()->LastError);
        AddToMeasLog(pre + "Error " + Sampler()->LastError);
        return;
    }
    busy_ = true;
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{busy_};

    if (Logs.level >= 2) {
        const int64_t pts = (C > 0 ? count / C : 0) + n_;
        AddToMeasLog(Format("NewData - elapsed time=%.1f sec (%d samples)",
                            Sampler()->ElapsedSeconds(pts), pts));
    }

    // The newest points of the block, at most a buffer's worth; older ones of an oversized
    // block are dropped together with their times.
    const int taken = std::min(p, kMaxScansPerBlock);
    const int64_t first = p - taken;
    int keep = taken;
    if (n_ + keep > planned_) keep = int(std::max<int64_t>(0, planned_ - n_));
    keep = int(std::min<int64_t>(keep, std::max<int64_t>(0, Display.Capacity() - n_)));
    const bool invert = Options.InvertSignal;
    float* buf = blockBuffer_.data();
    float volts[kMaxScansPerBlock];
    int64_t counted = 0;
    QVector<double> detailKeys, detailValues;
    for (int m = 0; m < C; ++m) {
        if (m == 0 && keep < taken)
            AddToMeasLog(pre + Format("NewData - Enough points, adding only %d points", keep));
        const int got = Sampler()->GetVolts(Sampler()->ChannelOf(m), taken, volts, kMaxScansPerBlock);
        if (got < taken) std::fill(volts, volts + (taken - got), 0.0f);
        float* shown = Display.HasMemory(m + 1) ? Display.Values(m + 1) + n_ : nullptr;
        for (int i = 0; i < keep; ++i) {
            const float v = invert ? -volts[i] : volts[i];
            buf[i * C + m] = v;
            if (shown) shown[i] = v;
        }
        counted += keep;
        if (m + 1 == DisplayedChannel && shown) {
            detailValues.resize(keep);
            for (int i = 0; i < keep; ++i)
                detailValues[i] = shown[i];
        }
        if (m == 0 && Logs.level >= 2)
            AddToMeasLog(Format("NewData - Data count so far=%d", C == 1 ? n_ + keep : n_));
    }
    detailKeys.resize(keep);
    float* times = Display.Times() + n_;
    for (int i = 0; i < keep; ++i) {
        const double t = Sampler()->BlockTime(first + i);
        times[i] = float(t);
        detailKeys[i] = t;
    }
    n_ += keep;
    Display.SetCount(n_);

    bool fileFailed = false;
    if (counted > 0) {
        const int64_t before = primary_.BytesWritten();
        fileFailed = !primary_.Append(buf, counted);
        const int64_t written = primary_.BytesWritten() - before;
        if (Logs.level >= 2)
            AddToMeasLog(pre + Format("NewData - written = %d bytes = %d samples (nFile=%d)",
                                      written, written / 4, counted));
    }

    if (fileFailed) {
        fileErrorStop(primary_.ErrorText());
    } else {
        if (detailValues.size() != detailKeys.size()) detailValues.clear();
        if (!detailValues.isEmpty()) Series1->addData(detailKeys, detailValues, true);
        advanceDisplay(nAtEntry, keep > 0 ? detailKeys.last()
                                          : Display.Times()[std::max<int64_t>(n_ - 1, 0)]);
        PendingSelectionStep();
        QApplication::processEvents();
    }

    const int added = keep;
    auto blockLine = [&](uint32_t at, int ms) {
        return prefix(at) + Format("NewData - %2d points/chan processed in %3d msecs (n=%d, N=%d)",
                                   added, ms, int(count), n_);
    };
    const uint32_t done = counter();
    const int ms = int(uint32_t(done - entry));
    if (Logs.level >= 1) AddToMeasLog(blockLine(entry, ms));
    minProc_ = std::min(minProc_, ms);
    maxProc_ = std::max(maxProc_, ms);
    spCount->setText(Format("%d (%d)", int(count), ms));

    if (n_ >= planned_ && Sampler()->Running) {
        if (Logs.level >= 1) AddToMeasLog(blockLine(counter(), ms));
        const QString now = DateTimeText(Clock().now());
        StampedStatus(Format("Recording done %s", now));
        AddToMeasLog(pre + Format("Recording done %s", now));
        AddToMeasLog(" ");
        AddToMeasLog(Format("Time last data point     : %.2f seconds (%d points)",
                            Sampler()->LastBlockTime(), Sampler()->SampleCount()));
        AddToMeasLog(Format("Number of samples/channel: %d (%d)", n_, planned_));
        const int64_t bytes = primary_.BytesWritten();
        AddToMeasLog(Format("Total bytes written      : %d (%d/channel)", bytes, bytes / C));
        AddToMeasLog(
            Format("Total samples written    : %d (%d/channel)", bytes / 4, bytes / 4 / C));
        StopSequence();
        const double runMs = Sampler()->RunMilliseconds();
        AddToMeasLog(Format("Measurement total time (PC clock): %.2f hours (%.1f sec)",
                            runMs / 3600000.0, runMs / 1000.0));
        AddToMeasLog(" ");
    }
    if (!Sampler()->Running) {
        if (!aborted_) runConversion();
        finalStatistics(entry);
    }
}

void TfrmMain::finalStatistics(uint32_t entry) {
    const double perCall = calls_ > 0 ? double(uint32_t(entry - startCounter_)) / calls_ : 0;
    AddToMeasLog(Format("Specified sample rate: %.2f Hz", fs));
    double measured = fs, deviation = 0;
    const bool dataq = source_->MeasuresRate();
    if (dataq) {
        measured = source_->MeasuredRate(fs);
        deviation = std::fabs(measured - fs) * 100 / fs;
        AddToMeasLog(Format("Measured  sample rate: %.2f Hz", measured));
        AddToMeasLog(Format("Deviation            : %.2f %%", deviation));
    }
    AddToMeasLog(Format("Calls to NewData     : %d", calls_));
    AddToMeasLog(Format("Time per call        : %.1f msecs", perCall));
    AddToMeasLog(Format("Data process time min: %d msecs", minProc_));
    AddToMeasLog(Format("Data process time max: %d msecs", maxProc_));
    writeLogFileGuarded();
    if (dataq && deviation > 1)
        Dialogs().showMessage(QString("Deviation in sample rate greater than 1%.\r \r") +
                                  Format("Specified rate: %.2f Hz", fs) + "\r" +
                                  Format("Measured rate: %.2f Hz", measured) + "\r" + " \r" +
                                  "Your acquisition device may be faulty.",
                              MsgKind::Information);
}

// ---- the ends of a run ----

void TfrmMain::StopSequence() {
    if (source_) Sampler()->StopAcquisition();
    demoTimer->stop();
    AddToMeasLog(" ");
    AddToMeasLog(Format("Stopped at %s", DateTimeText(Clock().now())));
    AddToMeasLog(Format("Overruns: %d", source_ ? Sampler()->Overruns : 0));
    const double rate = source_ ? source_->MeasuredRate(fs) : fs;
    edComment1->setText(CommentLine1(startTime_, RecordingHours(), rate));
    if (primary_.IsOpen()) {
        AddToMeasLog("Save header to file");
        if (!primary_.RewriteHeaderAndClose(
                {edComment1->text(), edComment2->text(), edComment3->text()}))
            Status("File error (header): " + primary_.ErrorText(), true);
    }
    lowerProcessPriority();
    Display.Running = false;
    SetRecordingState(false);
    if (!source_) return;
    if (amplifierSelected()) {
        timerChanInfo->start();
        return;
    }
    AddToMeasLog(Format("Control error count: %d", Sampler()->ControlErrorCount()));
    bool reset = false;
    for (int i = 0; i < Sampler()->ControlErrorCount(); ++i) {
        AddToMeasLog("  " + Sampler()->ControlErrorText(i));
        reset = reset || NeedsDeviceReset(Sampler()->ControlErrorCode(i));
    }
    if (!reset) return;
    Status("Control error", true);
    AddToMeasLog(
        "Please disconnect your acquisition device, wait a few seconds and then reconnect.");
    QString box = "There were errors during the recording.\rTo reset the acquisition device please "
                  "disconnect it,\rwait a few seconds and then reconnect.";
    const int port = Sampler()->PortNumber();
    if (source_->PortBeyondDriver(port)) {
        const QString note = Format("Please note: your device is connected to COM%d ", port);
        AddToMeasLog(note);
        AddToMeasLog("but DATAQ supports only COM1 to COM16.");
        box += "\r \r" + note + "\r" +
               "but DATAQ supports only COM1 to COM16. Please change the COM port\r" +
               "your device is using and try again.";
    }
    Dialogs().showMessage(box, MsgKind::Error);
}

void TfrmMain::writeLogFileGuarded() {
    RunGuarded([this] { WriteLogFile(); });
}

void TfrmMain::askConversion(const QString& question) {
    // Judged by the points the run handled: the amplifier loop empties the engine's lists
    // after every ten frames, so the engine's count would say nothing was recorded.
    if (n_ <= 0) return;
    aborted_ = true;
    if (Dialogs().askYesNo(question)) runConversion();
}

void TfrmMain::runConversion() {
    if (ConvertAfterRecording)
        ConvertAfterRecording(C, LastPrimaryFile,
                              {edComment1->text(), edComment2->text(), edComment3->text()}, fs);
}

void TfrmMain::userStop() {
    Status("Stopped by user", true);
    StopSequence();
    writeLogFileGuarded();
    askConversion("Measurement aborted by user. Convert data to hour-based files?");
}

void TfrmMain::deviceErrorStop() {
    StopSequence();
    writeLogFileGuarded();
    askConversion("Measurement aborted by hardware (control) error. Convert data to hour-based "
                  "files?");
}

void TfrmMain::fileErrorStop(const QString& error) {
    // A block that cannot be written ends the run as a user stop does: what is on disk stays,
    // the header is rewritten, and the user may convert what was recorded.
    StampedStatus("File error (data): " + error, true);
    StopSequence();
    writeLogFileGuarded();
    Dialogs().showMessage("Error writing file (writing data):" + error +
                              "\rThe recording has been stopped. The data written before are kept.",
                          MsgKind::Error);
    askConversion("Measurement aborted by file error. Convert data to hour-based files?");
}

// ---- events of the control and the demo timer ----

void TfrmMain::DataqSdk1OverRun() {
    StampedStatus("Data overrun", true);
    if (source_) Sampler()->CountOverrun();
    updateOverrunPane();
}

void TfrmMain::DataqSdk1ControlError(int32_t code) {
    if (source_) Sampler()->AddControlError(QString::number(code));
    StampedStatus(Format("Control error: %d", int64_t(code)), true);
    if (!source_ || source_->IgnoresControlErrors()) {
        AddToMeasLog("Ignored (demomode)");
        return;
    }
    if (Sampler()->Running) deviceErrorStop();
}

void TfrmMain::demoTimerTimer() {
    if (!source_) return;
    const double e = Sampler()->ElapsedSeconds(0);
    const int64_t k = Trunc(fs * (e - demoLastTick_));
    demoLastTick_ = e;
    // A tick that comes very late brings no more than one block can take.
    if (k > 0) DataqSdk1NewData(int16_t(std::min<int64_t>(k, kMaxScansPerBlock) * C));
}

// ---- the live display's side ----

void TfrmMain::resetDisplayForRun() {
    Display.SetRequestedSeconds(double(requestedSeconds_));
    double lo = -10, hi = 10;
    Sampler()->ValueRange(lo, hi);
    Display.SetValueRange(lo, hi);
    Display.SetCount(0);
    Display.ResetWindow();
    Series1->data()->clear();
    Series1->setPen(QPen(TLiveDisplay::ChannelColour(DisplayedChannel)));
    const double v = source_->DetailRange();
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
    edRecProgress->setText(FormatDuration(RoundHalfEven(Sampler()->ElapsedSeconds(n_))));
    Display.RedrawOnePending();
}

void TfrmMain::ShowChannel(int k) {
    DisplayedChannel = k;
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

void TfrmMain::PendingSelectionStep() {
    if (PendingChannel < 0) return;
    const int k = PendingChannel + 1;
    PendingChannel = -1;
    ShowChannel(k); // the label is built from the status lines as they stand
    StatusLines.clear();
}
