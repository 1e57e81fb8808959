// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingRun.h"

#include "AcquisitionSource.h"
#include "Clock.h"
#include "DataqProtocol.h"
#include "DataqSdk.h"
#include "Dialogs.h"
#include "DiskWatch.h"
#include "DisplayMemory.h"
#include "HourFile.h"
#include "Numbers.h"
#include "Options.h"
#include "Paths.h"
#include "ProcessPriority.h"
#include "RecorderLogs.h"
#include "ZorErrors.h"
#include "acqclasses.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace recorder {

namespace {
// Disk space a recording must leave free before the user is asked whether to go on.
constexpr int64_t kFreeMarginBytes = 52428800;

} // namespace

uint32_t TRecordingRun::Counter() {
    return uint32_t(Clock().msCounter());
}

QString RunDateTimeText(const QDateTime& t) {
    const QLocale l;
    return l.toString(t.date(), QLocale::ShortFormat) + ' ' +
           l.toString(t.time(), QLocale::LongFormat);
}

TRecordingRun::TRecordingRun(TOptions& options, TRecorderLogs& logs, TDisplayMemory& memory)
    : options_(options), logs_(logs), memory_(memory) {
    blockBuffer_.assign(kBlockSamples, 0.0f);
    runThread_ = std::make_unique<QThread>();
    runThread_->setObjectName(QStringLiteral("Recording run"));
    runContext_ = new QObject;
    runContext_->moveToThread(runThread_.get());
    QObject::connect(runThread_.get(), &QThread::finished, runContext_, &QObject::deleteLater);
    runThread_->start();
    reportClock_.start();
}

TRecordingRun::~TRecordingRun() {
    Abandon();
    // Whatever a source still queued on the run's thread finds nothing stored any more.
    runThread_->quit();
    runThread_->wait();
}

void TRecordingRun::Abandon() {
    // The source may be gone already (it stops its own timer as it goes): only the file is the
    // run's to close.
    std::lock_guard<std::mutex> lock(storeMutex_);
    storing_ = false;
    primary_.CloseWithoutRewrite();
}

void TRecordingRun::onHome(std::function<void()> call) {
    if (QThread::currentThread() == home_.thread())
        call();
    else
        QMetaObject::invokeMethod(&home_, std::move(call), Qt::QueuedConnection);
}

void TRecordingRun::stopStoring() {
    std::lock_guard<std::mutex> lock(storeMutex_);
    storing_ = false;
}

int64_t TRecordingRun::ByteTotal() const {
    std::lock_guard<std::mutex> lock(storeMutex_);
    return primary_.BytesWritten();
}

bool TRecordingRun::PrimaryFileOpen() const {
    std::lock_guard<std::mutex> lock(storeMutex_);
    return primary_.IsOpen();
}

bool TRecordingRun::SetSource(IAcquisitionSource* source) {
    if (state_ != RunState::Idle) return false;
    source_ = source;
    return true;
}

QString TRecordingRun::prefix(uint32_t c) const {
    return Format("%8d: ", int64_t(uint32_t(c - startCounter_)));
}

void TRecordingRun::log(const QString& text) {
    logs_.measurement << text;
    if (Hooks.logLine) Hooks.logLine(text);
}

void TRecordingRun::status(const QString& text, bool addToLog) {
    if (Hooks.status) Hooks.status(text);
    if (addToLog) log(text);
}

void TRecordingRun::stampedStatus(const QString& text, bool addToLog) {
    status(QLocale().toString(Clock().now().time(), QLocale::LongFormat) + "> " + text);
    if (addToLog) log(text);
}

void TRecordingRun::setComment1(const QDateTime& start, double rate) {
    // A recording that holds no device's data says so in its own header, where every hour file
    // and every later reader sees it. The note keeps the line's length from start to stop.
    QString text = CommentLine1(start, request_.hours, rate);
    const QString note = " (" + request_.sourceNote + ")";
    if (!request_.sourceNote.isEmpty() && text.size() + note.size() <= kCommentLineCapacity)
        text += note;
    comment1_ = text;
    if (Hooks.comment1Changed) Hooks.comment1Changed(text);
}

// ---- start ----

bool TRecordingRun::Start(const RunRequest& request) {
    if (state_ != RunState::Idle || !source_) return false;
    RunRequest r = request;
    requestedRate_ = r.rate;
    if (source_->Traits().fixedRate > 0) {
        r.rate = source_->Traits().fixedRate;
        requestedRate_ = r.rate;
    } else {
        r.rate = source_->RateFor(r.rate);
    }
    // A device whose clock cannot make the rate asked for would record at another one under
    // the rate the user expects: the run refuses rather than record a file whose time is wrong.
    const QString refusal =
        dataq::RateRefusal(source_->Model(), r.channels, requestedRate_, r.rate);
    if (!refusal.isEmpty()) {
        Dialogs().showMessage(refusal + ".\rChoose a sample rate it can make in the options.",
                              MsgKind::Error);
        return false;
    }
    if (!StartChecks(r)) return false;
    request_ = r;
    state_ = RunState::Starting;
    end_ = RunEnd::None;
    if (Hooks.starting) Hooks.starting();
    if (!createPrimaryFile()) {
        state_ = RunState::Idle;
        return true;
    }
    const double hours = request_.hours;
    const int c = request_.channels;
    requestedSeconds_ = RoundHalfEven(hours * 3600);
    planned_ = RoundHalfEven(hours * 3600 * request_.rate);
    try {
        memory_.Allocate(c, planned_ + 100);
    } catch (const std::exception& e) {
        Abandon();
        state_ = RunState::Idle;
        Dialogs().showMessage("Error getting memory for data storage: " + ExceptionText(e),
                              MsgKind::Error);
        return true;
    }
    source_->Sampler().ClearData();
    aborted_ = false;
    statisticsDone_ = false;
    diskChecked_ = diskWarned_ = false;
    silentSeconds_ = 0;
    selection_.ClearPending();
    n_ = 0;
    memory_.SetCount(0);
    {
        // From here on the source may deliver, on its own thread too.
        std::lock_guard<std::mutex> lock(storeMutex_);
        storing_ = true;
    }
    if (Hooks.prepared) Hooks.prepared();
    logs_.measurement.clear();
    if (!request_.sourceNote.isEmpty())
        log("Source: " + request_.sourceNote + ", no device is recording");
    minProc_ = 100000;
    maxProc_ = 0;
    calls_ = 0;
    scansPerBlock_ =
        ScansPerEvent(requestedSeconds_, c, request_.rate, options_.DataReqTime_4chan_msec,
                      options_.DataReqTime_8chan_msec);
    if (source_->Traits().streams)
        startStream();
    else
        startSource();
    return true;
}

bool TRecordingRun::StartChecks(const RunRequest& r) {
    IDialogs& d = Dialogs();
    if (r.fileName.trimmed().isEmpty()) {
        d.showMessage("No datafile has been specified.", MsgKind::Error);
        return false;
    }
    const QString dir = DataDirectory();
    if (!QDir(dir).exists()) {
        d.showMessage("The specified data directory does not exist:\r" + dir, MsgKind::Error);
        return false;
    }
    const QString path = PrimaryFilePath(dir, r.fileName, r.channels);
    if (QFileInfo::exists(path) &&
        !d.askYesNo("Datafile: " + path + "\r" +
                    "Intermediate datafile already exists. Overwrite it?"))
        return false;
    if (!(r.hours > 0)) {
        d.showMessage("Recording time is zero, less than zero or a bad numerical value.",
                      MsgKind::Error);
        return false;
    }
    if (r.hours > 24) {
        d.showMessage(Format("Recording time is too long, maximum is %d hours.", 24),
                      MsgKind::Error);
        return false;
    }
    const int64_t needed = SpaceNeeded(r.hours, r.channels, r.rate);
    const int64_t free = Hooks.freeSpace ? Hooks.freeSpace(dir) : FreeDiskSpace(dir);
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
    if (r.comment2.isEmpty()) {
        d.showMessage("Please enter a short description in comment line 2.", MsgKind::Error);
        return false;
    }
    return true;
}

bool TRecordingRun::createPrimaryFile() {
    const QString path = PrimaryFilePath(DataDirectory(), request_.fileName, request_.channels);
    // Comment line 1 is generated now, so the header written at the stop has the same length.
    setComment1(Clock().now(), request_.rate);
    if (!primary_.Create(path, HeaderLines())) {
        if (primary_.FailedStage() == TPrimaryFile::Stage::Header) {
            status("File error (header)", true);
            Dialogs().showMessage("Error creating file (writing header):" + primary_.ErrorText(),
                                  MsgKind::Error);
        } else {
            status("File error (data): " + primary_.ErrorText(), true);
            Dialogs().showMessage("Error opening file (writing data):" + primary_.ErrorText(),
                                  MsgKind::Error);
        }
        return false;
    }
    path_ = path;
    if (Hooks.fileCreated) Hooks.fileCreated(path);
    return true;
}

void TRecordingRun::startSource() {
    if (Hooks.waitCursor) Hooks.waitCursor(true);
    log("Issuing start");
    startPending_ = false;
    source_->Start(sourceStart(), *this);
    // A device that answers later finishes the start when it does (StartDone); until then the
    // run is starting, and the window goes on.
    if (source_->Starting()) {
        startPending_ = true;
        return;
    }
    sourceStartAnswered();
}

void TRecordingRun::startDone() {
    if (!startPending_ || state_ != RunState::Starting) return;
    startPending_ = false;
    sourceStartAnswered();
}

void TRecordingRun::sourceStartAnswered() {
    TSampler& s = source_->Sampler();
    double elapsed;
    {
        // The device's first blocks may be being stored already.
        std::lock_guard<std::mutex> lock(storeMutex_);
        elapsed = s.ElapsedSeconds(s.SampleCount());
    }
    log(Format("Elapsed time: %.1f sec", elapsed));
    if (Hooks.waitCursor) Hooks.waitCursor(false);

    if (s.Running) {
        markRecordingStarted();
        log(Format("Measurement starts %s (%d)", RunDateTimeText(startTime_),
                   int64_t(startCounter_)));
        for (const QString& line : source_->Describe())
            log(line);
        if (source_->Traits().raisesPriority) raiseProcessPriority();
        // The rate the device makes, which the run records and converts at.
        log(Format("Requested sample rate   : %.0f Hz", requestedRate_));
        log(Format("Actual    sample rate   : %.2f Hz", request_.rate));
        log(Format("Requested recording time: %d sec = %d points/channel", requestedSeconds_,
                   planned_));
        log(Format("Number of channels      : %d", s.ChannelCount));
        log(Format("Range                   : +/- %.2f V",
                   RangeVolts(s.GainCodeOf(0), s.PglModel)));
        const QString variant = source_->VariantLine();
        if (!variant.isEmpty()) log(variant);
        log(Format("Timing method used      : %s", s.TimingMethod()));
        const QString now = RunDateTimeText(Clock().now());
        stampedStatus(Format("Recording started %s", now));
        log(" ");
        log(prefix(Counter()) + Format("Recording started %s", now));
    } else {
        startFailed(s.LastError.isEmpty() ? QStringLiteral("Control error") : s.LastError);
    }
}

void TRecordingRun::startFailed(const QString& reason) {
    Abandon();
    // The file holds a header and nothing else: no recording is left behind that never was.
    if (!path_.isEmpty() && QFileInfo(path_).size() <= primary_.HeaderBytes()) QFile::remove(path_);
    state_ = RunState::Idle;
    status("Start failed: " + reason, true);
    if (Hooks.startFailed) Hooks.startFailed(reason);
    // Said aloud: a user who presses START and leaves must not come back to nothing.
    Dialogs().showMessage("The recording did not start.\r" + reason +
                              ".\rNothing was recorded. Check that the device is connected and "
                              "switched on, and that no other program uses its port.",
                          MsgKind::Error);
}

TSourceStart TRecordingRun::sourceStart() {
    TSourceStart r;
    r.eventPoint = scansPerBlock_ * request_.channels;
    r.rate = request_.rate;
    r.selection = &selection_;
    r.context = runContext_;
    return r;
}

void TRecordingRun::startStream() {
    if (source_->Traits().raisesPriority) raiseProcessPriority();
    markRecordingStarted();
    const QString now = RunDateTimeText(Clock().now());
    stampedStatus(Format("Recording started %s", now));
    log("------------------------------------------------------");
    log(Format("%s starts %s (%d)", source_->Traits().measurementTitle, now,
               int64_t(startCounter_)));
    // A streaming source starts at once and says later what went wrong, through the sink.
    source_->Start(sourceStart(), *this);
}

void TRecordingRun::deviceLost(const QString& systemText) {
    // A run that is already stopping has said why it ended; a hang-up seen while the stream
    // closes adds nothing to that.
    if (state_ != RunState::Recording) return;
    // Unplugged or switched off: the run ends as a device error does, keeping what was written.
    // The system's own words ("Inappropriate ioctl for device" for a vanished pseudo-terminal)
    // say little to the user; they go to the log for whoever looks into it.
    if (!source_) return;
    const TSourceTraits& t = source_->Traits();
    stampedStatus(t.deviceTitle + " lost: its connection was broken");
    log(prefix(Counter()) + t.deviceTitle +
        " lost: " + (systemText.isEmpty() ? QStringLiteral("the port closed") : systemText));
    if (!source_->Running()) return;
    ++depth_;
    // One box: what happened, that the data are kept, and whether to convert them now.
    const QString what = t.deviceTitle + " lost: " + t.deviceNoun +
                         "'s connection was broken; it may have been unplugged or switched "
                         "off.\rThe recording has been stopped. The data written before are "
                         "kept in " +
                         QDir::toNativeSeparators(path_) + ".";
    end_ = RunEnd::DeviceLost;
    StopSequence();
    writeLogFile();
    if (n_ > 0) {
        aborted_ = true;
        if (Dialogs().askYesNo(what + "\r\rConvert them to hour files now? You can also convert "
                                      "them later with Recording > Open file for separate "
                                      "conversion."))
            runConversion();
    } else {
        Dialogs().showMessage(what, MsgKind::Error);
    }
    --depth_;
    finishIfOver();
}

void TRecordingRun::portUnavailable(const QString& systemText) {
    if (state_ != RunState::Recording) return;
    // Another program holds the port, or it is gone: that is not a silent amplifier, and the
    // user hears so at once instead of watching "No data" count up.
    const QString port = Format("COM%d", source_->Sampler().PortNumber());
    const QString device = source_->Traits().deviceNoun;
    stampedStatus("Start failed: the port " + port + " of " + device + " could not be opened");
    log(prefix(Counter()) + "Port " + port + " could not be opened: " + systemText);
    if (Hooks.portUnavailable) Hooks.portUnavailable(systemText);
    ++depth_;
    Dialogs().showMessage("The port " + port + " of " + device + " could not be opened (" +
                              systemText + ").\rAnother program may be using it, or " + device +
                              " is not connected. Nothing was recorded.",
                          MsgKind::Error);
    deviceErrorStop(RunEnd::DeviceError);
    // Nothing came through the port: the file holds a header and nothing else.
    if (n_ == 0 && QFileInfo(path_).size() <= primary_.HeaderBytes()) QFile::remove(path_);
    --depth_;
    finishIfOver();
}

void TRecordingRun::deviceSilent(int seconds) {
    const QString text = Format("No data from %s for %d s", source_->Traits().deviceNoun, seconds);
    // Logged when the silence begins; the status bar and the device pane count on.
    if (silentSeconds_ == 0) log(prefix(Counter()) + text);
    silentSeconds_ = seconds;
    stampedStatus(text);
    if (Hooks.deviceSilent) Hooks.deviceSilent(seconds);
}

void TRecordingRun::deviceDataAgain(int seconds) {
    silentSeconds_ = 0;
    const QString text =
        Format("Data from %s again after %d s", source_->Traits().deviceNoun, seconds);
    log(prefix(Counter()) + text);
    stampedStatus(text);
    if (Hooks.deviceSilent) Hooks.deviceSilent(0);
}

void TRecordingRun::markRecordingStarted() {
    startTime_ = Clock().now();
    startCounter_ = Counter();
    setComment1(startTime_, request_.rate);
    if (Hooks.started) Hooks.started();
    setRecordingState(true);
}

void TRecordingRun::setRecordingState(bool recording) {
    state_ = recording ? RunState::Recording : RunState::Stopping;
    if (Hooks.recordingStateChanged) Hooks.recordingStateChanged(recording);
}

void TRecordingRun::raiseProcessPriority() {
    if (options_.ProcessPriority == 0) return;
    QString error;
    if (!SetProcessPriority(options_.ProcessPriority, error))
        log("Process priority not raised: " + error);
}

void TRecordingRun::lowerProcessPriority() {
    if (options_.ProcessPriority == 0) return;
    QString error;
    SetProcessPriority(0, error);
}

// ---- the data handler ----

void TRecordingRun::DataHandler(int16_t count) {
    BlockReport r = storeBlock(count);
    if (QThread::currentThread() == home_.thread()) {
        afterBlock(r);
        return;
    }
    // The reports wait in order; the window's thread is woken once for all that gather before
    // it gets to them, and at most once in kReportWakeMs: a device that delivers faster than
    // that (a backlog, or a stream fed at many times its speed) does not make the window's
    // thread wake for every block. A device's blocks come every 100 ms or more.
    bool wake;
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        wake = reports_.empty();
        reports_.push_back(std::move(r));
    }
    if (!wake) return;
    const int64_t now = reportClock_.nsecsElapsed();
    const int64_t since = now - lastReportWakeNs_.exchange(now);
    if (since >= kReportWakeMs * 1000000)
        QMetaObject::invokeMethod(
            &home_, [this] { takeReports(); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            &home_,
            [this] { QTimer::singleShot(kReportWakeMs, &home_, [this] { takeReports(); }); },
            Qt::QueuedConnection);
}

void TRecordingRun::takeReports() {
    std::vector<BlockReport> reports;
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        reports.swap(reports_);
    }
    for (const BlockReport& r : reports)
        afterBlock(r);
}

TRecordingRun::BlockReport TRecordingRun::storeBlock(int16_t count) {
    BlockReport r;
    r.entry = Counter();
    r.count = count;
    std::lock_guard<std::mutex> lock(storeMutex_);
    if (!storing_ || !source_ || !source_->Running()) {
        r.what = BlockReport::What::NotStarted;
        return r;
    }
    if (count == 0) {
        r.what = BlockReport::What::NoData;
        return r;
    }
    TSampler& s = source_->Sampler();
    const int C = request_.channels;
    r.from = n_;
    r.elapsed = s.ElapsedSeconds((C > 0 ? count / C : 0) + n_);
    const bool invert = options_.InvertSignal;
    float* buf = blockBuffer_.data();
    float volts[kMaxScansPerBlock];
    // A source may hold more than one block's worth (a device after a pause): it is taken a
    // block at a time, in order, until none is left.
    for (bool first = true; first || source_->Waiting() > 0; first = false) {
        const int p = source_->ReadBlock(count, C);
        if (p < 0) {
            if (first) {
                r.what = BlockReport::What::ReadError;
                r.error = s.LastError;
            }
            break;
        }
        // The newest points of the block, at most a buffer's worth; older ones of an oversized
        // block are dropped together with their times.
        const int taken = std::min(p, kMaxScansPerBlock);
        const int64_t firstIndex = p - taken;
        const int64_t n = n_;
        int keep = taken;
        if (n + keep > planned_) keep = int(std::max<int64_t>(0, planned_ - n));
        keep = int(std::min<int64_t>(keep, std::max<int64_t>(0, memory_.Capacity() - n)));
        r.offered += taken;
        int64_t counted = 0;
        for (int m = 0; m < C; ++m) {
            const int got = s.GetVolts(s.ChannelOf(m), taken, volts, kMaxScansPerBlock);
            if (got < taken) std::fill(volts, volts + (taken - got), 0.0f);
            float* shown = memory_.HasMemory(m + 1) ? memory_.Values(m + 1) + n : nullptr;
            for (int i = 0; i < keep; ++i) {
                const float v = invert ? -volts[i] : volts[i];
                buf[i * C + m] = v;
                if (shown) shown[i] = v;
            }
            counted += keep;
        }
        double* times = memory_.Times() + n;
        for (int i = 0; i < keep; ++i)
            times[i] = s.BlockTime(firstIndex + i);
        if (counted > 0) {
            const int64_t before = primary_.BytesWritten();
            if (!primary_.Append(buf, counted)) {
                r.fileFailed = true;
                r.fileError = primary_.ErrorText();
            }
            r.written += primary_.BytesWritten() - before;
        }
        // Published after the points and their times: a reader of Count() sees whole points.
        n_ = n + keep;
        memory_.SetCount(n_);
        r.added += keep;
        if (r.fileFailed) break;
    }
    r.planReached = n_ >= planned_;
    r.lastTime = s.LastBlockTime();
    r.held = s.SampleCount();
    r.ms = int(uint32_t(Counter() - r.entry));
    return r;
}

void TRecordingRun::afterBlock(const BlockReport& r) {
    ++calls_;
    ++depth_;
    const bool wasRecording = state_ == RunState::Recording;
    struct Leave {
        TRecordingRun& run;
        ~Leave() {
            --run.depth_;
            run.finishIfOver();
        }
    } leave{*this};
    const QString pre = prefix(r.entry);
    switch (r.what) {
    case BlockReport::What::NotStarted:
        log(pre + "Not started");
        return;
    case BlockReport::What::NoData:
        log(pre + "No data");
        if (Hooks.blockDone) Hooks.blockDone(0, 0);
        return;
    case BlockReport::What::ReadError:
        stampedStatus(r.error);
        log(pre + "Error " + r.error);
        return;
    case BlockReport::What::Stored:
        break;
    }
    // A device whose control reported errors ends the run; the block it brought is on disk.
    if (source_ && source_->Traits().controlErrors == TSourceTraits::ControlErrors::StopRun &&
        source_->Sampler().ControlErrorCount() > 0 && state_ == RunState::Recording) {
        log(pre + "Control errors - stopping");
        deviceErrorStop(RunEnd::DeviceError);
        return;
    }

    const int C = request_.channels;
    const int level = logs_.level;
    const int64_t nAfter = r.from + r.added;
    if (level >= 2) {
        const int64_t pts = (C > 0 ? r.count / C : 0) + r.from;
        log(Format("NewData - elapsed time=%.1f sec (%d samples)", r.elapsed, pts));
    }
    if (r.added < r.offered)
        log(pre + Format("NewData - Enough points, adding only %d points", r.added));
    if (source_)
        for (const QString& line : source_->TakeLossLines())
            log(pre + line);
    if (level >= 2) {
        log(Format("NewData - Data count so far=%d", C == 1 ? nAfter : r.from));
        if (r.written > 0 || r.added > 0)
            log(pre + Format("NewData - written = %d bytes = %d samples (nFile=%d)", r.written,
                             r.written / 4, int64_t(r.added) * C));
    }

    if (r.fileFailed) {
        if (state_ == RunState::Recording) fileErrorStop(r.fileError);
    } else {
        // A channel asked for before this block switches after it, never inside one; one asked
        // for while its points are shown waits for the next (the amplifier hears of it first).
        const bool switchDue = selection_.HasPending();
        if (Hooks.pointsAdded) Hooks.pointsAdded(r.from, r.added, memory_.Times() + r.from);
        if (const int k = switchDue ? selection_.TakePending() : 0) {
            if (Hooks.channelShown) Hooks.channelShown(k);
            selection_.ClearStatusLines();
        }
        if (state_ == RunState::Recording) watchDiskSpace();
    }

    auto blockLine = [&](uint32_t at) {
        return prefix(at) + Format("NewData - %2d points/chan processed in %3d msecs (n=%d, N=%d)",
                                   r.added, r.ms, r.count, nAfter);
    };
    if (level >= 1) log(blockLine(r.entry));
    minProc_ = std::min(minProc_, r.ms);
    maxProc_ = std::max(maxProc_, r.ms);
    if (Hooks.blockDone) Hooks.blockDone(r.count, r.ms);

    if (r.planReached && state_ == RunState::Recording && source_ && source_->Running())
        plannedEnd(r, blockLine(Counter()));
    // The statistics of a run this block ended (its planned end, a file or disk error, a STOP
    // from a hook), once.
    if (wasRecording && state_ != RunState::Recording) finalStatistics(r.entry);
}

void TRecordingRun::plannedEnd(const BlockReport& r, const QString& blockLine) {
    const int C = request_.channels;
    const QString pre = prefix(r.entry);
    if (logs_.level >= 1) log(blockLine);
    const QString now = RunDateTimeText(Clock().now());
    stampedStatus(Format("Recording done %s", now));
    log(pre + Format("Recording done %s", now));
    log(" ");
    log(Format("Time last data point     : %.2f seconds (%d points)", r.lastTime, r.held));
    log(Format("Number of samples/channel: %d (%d)", PointsSoFar(), planned_));
    const int64_t bytes = ByteTotal();
    log(Format("Total bytes written      : %d (%d/channel)", bytes, bytes / C));
    log(Format("Total samples written    : %d (%d/channel)", bytes / 4, bytes / 4 / C));
    end_ = RunEnd::Planned;
    StopSequence();
    const double runMs = source_->Sampler().RunMilliseconds();
    log(Format("Measurement total time (PC clock): %.2f hours (%.1f sec)", runMs / 3600000.0,
               runMs / 1000.0));
    log(" ");
    if (!aborted_) runConversion();
}

void TRecordingRun::finalStatistics(uint32_t entry) {
    if (statisticsDone_) return;
    statisticsDone_ = true;
    // Against the rate asked for: a device that made another one is what the line is for.
    const double fs = requestedRate_ > 0 ? requestedRate_ : request_.rate;
    const double perCall = calls_ > 0 ? double(uint32_t(entry - startCounter_)) / calls_ : 0;
    log(Format("Specified sample rate: %.2f Hz", fs));
    double measured = fs, deviation = 0;
    const bool dataq = source_->Traits().measuresRate;
    if (dataq) {
        measured = source_->MeasuredRate(request_.rate);
        deviation = std::fabs(measured - fs) * 100 / fs;
        log(Format("Measured  sample rate: %.2f Hz", measured));
        log(Format("Deviation            : %.2f %%", deviation));
    }
    log(Format("Calls to NewData     : %d", calls_));
    log(Format("Time per call        : %.1f msecs", perCall));
    log(Format("Data process time min: %d msecs", minProc_));
    log(Format("Data process time max: %d msecs", maxProc_));
    writeLogFile();
    if (dataq && deviation > 1)
        Dialogs().showMessage(QString("Deviation in sample rate greater than 1%.\r \r") +
                                  Format("Specified rate: %.2f Hz", fs) + "\r" +
                                  Format("Measured rate: %.2f Hz", measured) + "\r" + " \r" +
                                  "Your acquisition device may be faulty.",
                              MsgKind::Information);
}

// ---- the ends of a run ----

void TRecordingRun::StopSequence() {
    if (end_ == RunEnd::None) end_ = RunEnd::User;
    // The source first: a block it is handing over meanwhile is stored whole, and none after.
    if (source_) source_->Stop();
    stopStoring();
    log(" ");
    log(Format("Stopped at %s", RunDateTimeText(Clock().now())));
    log(Format("Overruns: %d", source_ ? source_->Sampler().Overruns : 0));
    if (source_)
        for (const QString& line : source_->StopLines())
            log(line);
    if (silentSeconds_ > 0) {
        silentSeconds_ = 0;
        if (Hooks.deviceSilent) Hooks.deviceSilent(0);
    }
    const double rate = source_ ? source_->MeasuredRate(request_.rate) : request_.rate;
    setComment1(startTime_, rate);
    if (PrimaryFileOpen()) {
        log("Save header to file");
        bool rewritten;
        QString error;
        {
            std::lock_guard<std::mutex> lock(storeMutex_);
            rewritten = primary_.RewriteHeaderAndClose(HeaderLines());
            error = primary_.ErrorText();
        }
        if (!rewritten) status("File error (header): " + error, true);
    }
    lowerProcessPriority();
    setRecordingState(false);
    // A source without a control reports no control errors: its link ends the run when the
    // device goes.
    if (!source_ || source_->Traits().controlErrors == TSourceTraits::ControlErrors::None) return;
    TSampler& s = source_->Sampler();
    log(Format("Control error count: %d", s.ControlErrorCount()));
    bool reset = false;
    for (int i = 0; i < s.ControlErrorCount(); ++i) {
        log("  " + s.ControlErrorText(i));
        reset = reset || NeedsDeviceReset(s.ControlErrorCode(i));
    }
    if (!reset) return;
    status("Control error", true);
    log("Please disconnect your acquisition device, wait a few seconds and then reconnect.");
    QString box = "There were errors during the recording.\rTo reset the acquisition device please "
                  "disconnect it,\rwait a few seconds and then reconnect.";
    const int port = s.PortNumber();
    const int limit = source_->Traits().driverPortLimit;
    if (limit > 0 && port > limit) {
        const QString note = Format("Please note: your device is connected to COM%d ", port);
        log(note);
        log("but DATAQ supports only COM1 to COM16.");
        box += "\r \r" + note + "\r" +
               "but DATAQ supports only COM1 to COM16. Please change the COM port\r" +
               "your device is using and try again.";
    }
    Dialogs().showMessage(box, MsgKind::Error);
}

void TRecordingRun::writeLogFile() {
    if (Hooks.writeLogFile) {
        Hooks.writeLogFile();
        return;
    }
    try {
        QStringList lines;
        logs_.Dump(lines);
        SaveLines8(LogFilePath(request_.fileName), lines);
    } catch (const std::exception& e) {
        Dialogs().showMessage(ExceptionText(e), MsgKind::Error);
    }
}

void TRecordingRun::askConversion(const QString& question) {
    // Judged by the points the run handled: the amplifier loop empties the engine's lists
    // after every ten frames, so the engine's count would say nothing was recorded.
    if (n_ <= 0) return;
    aborted_ = true;
    if (Dialogs().askYesNo(question)) runConversion();
}

void TRecordingRun::runConversion() {
    if (!Hooks.convert) return;
    const RunState before = state_;
    state_ = RunState::Converting;
    Hooks.convert(request_.channels, path_, HeaderLines(), request_.rate);
    state_ = before;
}

void TRecordingRun::UserStop() {
    ++depth_;
    status("Stopped by user", true);
    end_ = RunEnd::User;
    StopSequence();
    // The statistics of what was recorded; they write the log file.
    finalStatistics(Counter());
    askConversion("Measurement aborted by user. Convert data to hour-based files?");
    --depth_;
    finishIfOver();
}

void TRecordingRun::deviceErrorStop(RunEnd why) {
    end_ = why;
    StopSequence();
    writeLogFile();
    askConversion("Measurement aborted by hardware (control) error. Convert data to hour-based "
                  "files?");
}

void TRecordingRun::fileErrorStop(const QString& error) {
    // A block that cannot be written ends the run as a user stop does: what is on disk stays,
    // the header is rewritten, and the user may convert what was recorded.
    stampedStatus("File error (data): " + error, true);
    end_ = RunEnd::FileError;
    StopSequence();
    writeLogFile();
    Dialogs().showMessage("Error writing file (writing data):" + error +
                              "\rThe recording has been stopped. The data written before are kept.",
                          MsgKind::Error);
    askConversion("Measurement aborted by file error. Convert data to hour-based files?");
}

void TRecordingRun::diskFullStop(int64_t secondsLeft) {
    // As a STOP would: the header is rewritten and the user may convert what was recorded, while
    // the disk still has room for the conversion's first files.
    const QString left = FormatDuration(secondsLeft);
    stampedStatus("Stopped: the disk is almost full (room for " + left + ")", true);
    end_ = RunEnd::DiskFull;
    StopSequence();
    // Why the run stopped comes first: writing the log may fail on that disk with a box of its
    // own.
    Dialogs().showMessage("The disk of the data folder has room for less than five minutes of "
                          "recording (" +
                              left +
                              ").\rThe recording has been stopped. The data "
                              "written before are kept.",
                          MsgKind::Error);
    writeLogFile();
    askConversion("Measurement stopped because the disk is almost full. Convert data to "
                  "hour-based files?");
}

void TRecordingRun::watchDiskSpace() {
    const int64_t now = Clock().tickCount();
    if (diskChecked_ && now - diskCheckedAt_ < kDiskCheckMs) return;
    diskChecked_ = true;
    diskCheckedAt_ = now;
    const QString dir = QFileInfo(path_).absolutePath();
    const int64_t free = Hooks.freeSpace ? Hooks.freeSpace(dir) : FreeDiskSpace(dir);
    const double bytesPerSecond = 4.0 * request_.channels * request_.rate;
    const int64_t left = RecordingSecondsLeft(RoomForFile(path_, free), bytesPerSecond);
    if (Hooks.diskTimeLeft) Hooks.diskTimeLeft(left);
    switch (JudgeDiskSpace(left, double(planned_ - n_) / request_.rate)) {
    case DiskVerdict::Fine:
        break;
    case DiskVerdict::Warn:
        if (diskWarned_) break;
        diskWarned_ = true;
        stampedStatus("Little disk space left: room for " + FormatDuration(left) + " of recording",
                      true);
        break;
    case DiskVerdict::Stop:
        diskFullStop(left);
        break;
    }
}

void TRecordingRun::finishIfOver() {
    if (state_ == RunState::Idle || state_ == RunState::Recording || depth_ > 0) return;
    if (source_ && source_->Running()) return;
    state_ = RunState::Idle;
    if (Hooks.ended) Hooks.ended(end_);
}

// ---- events of the control and the demo timer ----

void TRecordingRun::OverRun() {
    stampedStatus("Data overrun", true);
    if (source_) source_->Sampler().CountOverrun();
    if (Hooks.overrunsChanged) Hooks.overrunsChanged();
}

void TRecordingRun::ControlError(int32_t code) {
    if (source_) source_->Sampler().AddControlError(QString::number(code));
    stampedStatus(Format("Control error: %d", int64_t(code)), true);
    if (!source_ || source_->Traits().controlErrors == TSourceTraits::ControlErrors::Ignored) {
        log("Ignored (demomode)");
        return;
    }
    if (source_->Running()) {
        ++depth_;
        deviceErrorStop(RunEnd::DeviceError);
        --depth_;
        finishIfOver();
    }
}

void TRecordingRun::DemoTick() {
    if (ITimerPaced* paced = source_ ? source_->TimerPacing() : nullptr) paced->Tick();
}

} // namespace recorder
