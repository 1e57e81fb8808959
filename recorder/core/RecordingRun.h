// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One recording from START to the last line of its log: the start checks, the primary file, the
// data handler every block passes through, the three ways a run ends (its planned end, STOP, an
// error of the device or of the disk), the measurement log and the statistics. It holds no
// widget: a window shows what the hooks report, and a recording without a window is the same run.
//
// Threads. A block is stored where it arrives: on the thread of the demo's or the simulated
// device's timer, or on the run's own thread for a source whose data come from a thread of its
// own (a device on its serial port, the amplifier). Storing takes the block into the display
// memory and the primary file under one lock, and nothing else; everything a window sees or is
// asked (the hooks, the log, the questions, the ends of a run) happens on the thread that made
// the run, after the block has been stored. Nothing here lets the window's events through in
// the middle of a block, so a block can never overtake another or be taken for an overrun.

#include "AcquisitionSource.h"
#include "ChannelSelection.h"
#include "PrimaryFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace recorder {

class TDisplayMemory;
class TOptions;
struct TRecorderLogs;

enum class RunState { Idle, Starting, Recording, Stopping, Converting };
enum class RunEnd { None, Planned, User, DeviceError, DeviceLost, FileError, DiskFull };

// What the run tells its observer. Every hook may be left empty.
struct RecordingHooks {
    // The status message as it is to be shown (stamped with the time where the run says so).
    std::function<void(const QString&)> status;
    // A line the run has just added to the measurement log.
    std::function<void(const QString&)> logLine;
    // Comment line 1 was generated again (start, stop).
    std::function<void(const QString&)> comment1Changed;
    // The checks passed and the run is about to create its file.
    std::function<void()> starting;
    // The primary file exists; everything after this converts from it.
    std::function<void(const QString& path)> fileCreated;
    // Display memory taken and counters reset: the charts go back to their start.
    std::function<void()> prepared;
    // The source runs: start time and comment line 1 are set, the recording state follows.
    std::function<void()> started;
    // Recording (true) or idle (false) from here on.
    std::function<void(bool)> recordingStateChanged;
    // `count` points per channel were written, the first at index `from` of the display memory;
    // `times` holds their times (the display memory's own).
    std::function<void(int64_t from, int count, const double* times)> pointsAdded;
    // The channel asked for during the run is the shown one from now on (after the block's
    // points were shown); the status lines are emptied right after.
    std::function<void(int channel)> channelShown;
    // The block count and the processing time of the block just handled (both 0 for no data).
    std::function<void(int count, int ms)> blockDone;
    std::function<void()> overrunsChanged;
    std::function<void(bool on)> waitCursor;
    // Converts the primary file to hour files; true when done.
    std::function<bool(int channels, const QString& path, const QStringList& lines, double rate)>
        convert;
    // Writes the measurement log file (the run writes its logs itself when this is empty).
    std::function<void()> writeLogFile;
    // Free bytes on the disk of a folder (FreeDiskSpace when empty).
    std::function<int64_t(const QString&)> freeSpace;
    // The device has sent no data for `seconds` (from 2 s on, once a second); 0 when data come
    // again or the run ends.
    std::function<void(int seconds)> deviceSilent;
    // The device did not start (not there, not answering, its port not opening): why, naming
    // the device and its port. Nothing was recorded and the run is idle again.
    std::function<void(const QString& reason)> startFailed;
    // The device's port could not be opened for the run (the system's text).
    std::function<void(const QString& systemText)> portUnavailable;
    // Seconds of recording the data folder's disk still holds at the run's rate (-1 unknown),
    // once a minute.
    std::function<void(int64_t seconds)> diskTimeLeft;
    // The run is over: file closed, log written, conversion done or declined.
    std::function<void(RunEnd)> ended;
};

// The characters a header line holds, as the comment boxes do.
constexpr int kCommentLineCapacity = 80;

// What the boxes of the measurement group held at START.
struct RunRequest {
    QString fileName; // as typed; trimmed where a path is built from it
    double hours = 0; // 0 when the box held no number
    QString comment2, comment3;
    int channels = 0;
    double rate = 100;
    // What the recording holds when no device's data ("demo source"); empty for a device. It
    // goes into comment line 1 (where it fits in kCommentLineCapacity) and the measurement log.
    QString sourceNote;
};

// The run is the sink of its source: every block, overrun, error, loss and silence comes to it
// the same way, whatever the kind of source.
class TRecordingRun : private IBlockSink {
public:
    // Options, logs and display memory stay the caller's and must outlive the run.
    TRecordingRun(TOptions& options, TRecorderLogs& logs, TDisplayMemory& memory);
    ~TRecordingRun();
    TRecordingRun(const TRecordingRun&) = delete;
    TRecordingRun& operator=(const TRecordingRun&) = delete;

    RecordingHooks Hooks;
    // The selected source (not owned); replaced with the device, never during a run: false, and
    // the source stays, unless the run is idle.
    bool SetSource(IAcquisitionSource* source);
    IAcquisitionSource* Source() const { return source_; }
    // The channel the detail chart shows and the one asked for; the window reads it and asks.
    TChannelSelection& Selection() { return selection_; }
    const TChannelSelection& Selection() const { return selection_; }

    // The checks, then the start; false when a check failed or the user said No. It returns
    // once the source runs; the blocks come as events (the amplifier's from its reader).
    bool Start(const RunRequest& request);
    bool StartChecks(const RunRequest& request);
    // STOP while recording.
    void UserStop();
    // Every block, all channels together: the control's data event, the demo timer and the
    // amplifier's loop (which has already handed the engine the block's volts and times).
    // Called on whichever thread the source delivers on; the block is stored there, and what
    // follows it runs on the run's own thread.
    void DataHandler(int16_t count);
    void OverRun();
    void ControlError(int32_t code) override;
    // The pacing of a source paced by a timer (the demo): one block of the points due since the
    // last tick; its timer (null for other sources).
    void DemoTick();
    QTimer* DemoTimer() {
        ITimerPaced* paced = source_ ? source_->TimerPacing() : nullptr;
        return paced ? paced->BlockTimer() : nullptr;
    }
    // Stops the source, rewrites the header and closes the file; the same for every end.
    void StopSequence();
    // The program goes away during a run: the file is closed as it stands.
    void Abandon();

    RunState State() const { return state_; }
    bool Recording() const { return state_ == RunState::Recording; }
    int64_t PointsSoFar() const { return n_.load(); }
    int64_t PlannedPoints() const { return planned_; }
    int64_t RequestedSeconds() const { return requestedSeconds_; }
    int64_t ByteTotal() const;
    bool AbortedFlag() const { return aborted_; }
    int CallCount() const { return calls_; }
    bool PrimaryFileOpen() const;
    QString PrimaryPath() const { return path_; }
    QDateTime StartTime() const { return startTime_; }
    int ScansPerBlock() const { return scansPerBlock_; }
    // The rate the device makes, which the run records at; RequestedRate is the one asked for.
    double Rate() const { return request_.rate; }
    double RequestedRate() const { return requestedRate_; }
    int Channels() const { return request_.channels; }
    QString Comment1() const { return comment1_; }
    QStringList HeaderLines() const { return {comment1_, request_.comment2, request_.comment3}; }
    RunEnd LastEnd() const { return end_; }

private:
    // What storing one block found, for what follows it on the run's own thread.
    struct BlockReport {
        enum class What { Stored, NotStarted, NoData, ReadError };
        What what = What::Stored;
        uint32_t entry = 0; // the millisecond counter when the block came
        int count = 0;      // as the source announced it
        QString error;      // ReadError: the engine's text
        int64_t from = 0;   // the block's first point in the display memory
        int added = 0;      // points per channel stored
        int offered = 0;    // points per channel the source had (kept or not)
        double elapsed = 0; // the engine's elapsed seconds for the log, at level 2
        int64_t written = 0;
        bool fileFailed = false;
        QString fileError;
        bool planReached = false;
        double lastTime = 0; // the engine's time of its newest point, and points it held
        int64_t held = 0;
        int ms = 0; // time taken to store it
    };

    // What the source delivers: blocks are stored where they come; the rest is the run's own
    // thread's business.
    void Block(int count) override { DataHandler(int16_t(std::min(count, 32767))); }
    void Overrun() override {
        onHome([this] { OverRun(); });
    }
    void DeviceLost(const QString& systemText) override {
        onHome([this, systemText] { deviceLost(systemText); });
    }
    void PortUnavailable(const QString& systemText) override {
        onHome([this, systemText] { portUnavailable(systemText); });
    }
    void Silent(int seconds) override {
        onHome([this, seconds] { deviceSilent(seconds); });
    }
    void DataAgain(int seconds) override {
        onHome([this, seconds] { deviceDataAgain(seconds); });
    }
    void StartDone() override {
        onHome([this] { startDone(); });
    }
    void LogLine(const QString& line) override {
        const uint32_t at = Counter();
        onHome([this, at, line] { log(prefix(at) + line); });
    }
    static uint32_t Counter();

    // Runs `call` on the run's own thread: at once when already there, else queued.
    void onHome(std::function<void()> call);
    // Stores a block (any thread); the report says what happened.
    BlockReport storeBlock(int16_t count);
    // Everything after a block: log, display, disk watch, the planned end (run's thread).
    void afterBlock(const BlockReport& r);
    // Stores no more blocks from here on; waits for one being stored.
    void stopStoring();
    void startDone();
    void takeReports();
    void plannedEnd(const BlockReport& r, const QString& blockLine);

    void log(const QString& text);
    void status(const QString& text, bool addToLog = false);
    void stampedStatus(const QString& text, bool addToLog = false);
    void setComment1(const QDateTime& start, double rate);
    void startFailed(const QString& reason);
    bool createPrimaryFile();
    void startSource();
    void sourceStartAnswered();
    TSourceStart sourceStart();
    void startStream();
    void markRecordingStarted();
    void setRecordingState(bool recording);
    void raiseProcessPriority();
    void lowerProcessPriority();
    void userStop();
    void deviceErrorStop(RunEnd why);
    void fileErrorStop(const QString& error);
    void diskFullStop(int64_t secondsLeft);
    void watchDiskSpace();
    void deviceLost(const QString& systemText);
    void portUnavailable(const QString& systemText);
    void deviceSilent(int seconds);
    void deviceDataAgain(int seconds);
    void askConversion(const QString& question);
    void runConversion();
    void finalStatistics(uint32_t entry);
    void writeLogFile();
    void finishIfOver();
    QString prefix(uint32_t counter) const;

    TOptions& options_;
    TRecorderLogs& logs_;
    TDisplayMemory& memory_;
    IAcquisitionSource* source_ = nullptr;
    TChannelSelection selection_;

    RunRequest request_;
    RunState state_ = RunState::Idle;
    RunEnd end_ = RunEnd::None;
    TPrimaryFile primary_;
    QString path_;
    QString comment1_;
    std::vector<float> blockBuffer_;
    // Points per channel stored; written by the storing thread under storeMutex_.
    std::atomic<int64_t> n_{0};
    int64_t planned_ = 0, requestedSeconds_ = 0;
    int scansPerBlock_ = 0;
    QDateTime startTime_;
    uint32_t startCounter_ = 0;
    int calls_ = 0;
    int minProc_ = 100000, maxProc_ = 0;
    bool aborted_ = false;
    bool statisticsDone_ = false; // logged once per run, by whichever end comes first
    // Handlers under way: the end of a run (the questions, the conversion) happens inside them,
    // so the run is over only after.
    int depth_ = 0;
    // The disk-space watch: when it last looked (clock ticks), and whether it has looked or
    // warned in this run.
    int64_t diskCheckedAt_ = 0;
    bool diskChecked_ = false, diskWarned_ = false;
    // Whole seconds the device has been silent, as last reported; 0 while data flow.
    int silentSeconds_ = 0;
    // The rate the user asked for; request_.rate is the one the device makes.
    double requestedRate_ = 0;
    // The source's start waits for the device's answer.
    bool startPending_ = false;

    // The display memory and the primary file are written under this lock, and only while
    // storing_ is set: from the source's start to the stop sequence.
    mutable std::mutex storeMutex_;
    bool storing_ = false;
    // Lives on the thread that made the run: what follows a block is queued to it.
    QObject home_;
    // Reports of blocks stored on another thread, oldest first, for the run's own thread.
    std::mutex reportsMutex_;
    std::vector<BlockReport> reports_;
    static constexpr int kReportWakeMs = 2;
    QElapsedTimer reportClock_;
    std::atomic<int64_t> lastReportWakeNs_{-kReportWakeMs * 1000000};
    // The run's own thread, and an object living on it, for sources whose data come from a
    // thread of their own (TSourceStart::context).
    std::unique_ptr<QThread> runThread_;
    QObject* runContext_ = nullptr;
};

// Date and time as the status texts and the measurement log show them.
QString RunDateTimeText(const QDateTime& t);

} // namespace recorder
