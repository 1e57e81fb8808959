// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's main window: the measurement fields, the status bar, start-up and the device,
// options and folder actions. It places the run view (progress boxes, detail chart) and the
// channel strips, which are classes of their own, and wires the menus to them.

#include "AcquisitionSource.h"
#include "LiveDisplay.h"
#include "Options.h"
#include "PrimaryFile.h"
#include "RecorderLogs.h"
#include "RecordingRun.h"
#include "acqdataq.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class TBusyCursor;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class QToolButton;

namespace recorder {

class TDataqSdk;
class TSampler;
class TfrmConvert;
class TfrmInfo;
class TfrmMessage;
class TfrmOptions;
class TfrmOrvan;
class TfrmSelDev;
class TDevicePane;
class TRunView;
class TStripsPanel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // shiftHeld: Shift was down at start, so stored options and placement are not read.
    // arguments: the command line, program path first.
    explicit TfrmMain(bool shiftHeld, const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Measurement group.
    QGroupBox* gbMeasurement = nullptr;
    QLabel* labFile = nullptr;
    QLineEdit* edFile = nullptr;
    QToolButton* bnSelectFolder = nullptr;
    QToolButton* bnOpenFile = nullptr;
    QLabel* labRecTime = nullptr;
    QLineEdit* edRecTime = nullptr;
    QLabel* labHours = nullptr;
    QLabel* labComments = nullptr;
    QLabel* labComment1 = nullptr;
    QLabel* labComment2 = nullptr;
    QLabel* labComment3 = nullptr;
    QLineEdit* edComment1 = nullptr;
    QLineEdit* edComment2 = nullptr;
    QLineEdit* edComment3 = nullptr;
    QPushButton* bnStartMeas = nullptr;
    // Status bar.
    QLabel* gsInvert = nullptr;
    QLabel* spCount = nullptr;
    QLabel* spOverruns = nullptr;
    QLabel* spVersion = nullptr;
    QLabel* spInfo = nullptr;
    QLabel* spDevice = nullptr;
    QLabel* spOptions = nullptr;
    // Popup menu of the version pane.
    QMenu* pmVersion = nullptr;
    QAction* miShowAppInfo = nullptr;
    QAction* miShowMeasLog = nullptr;
    QAction* miShowOrvanSettings = nullptr;
    QAction* miSettings = nullptr;
    // The menu bar's start and stop item (its text follows the button's).
    QAction* actStartStop = nullptr;
    // Timers: the demo source's pacing (the run's own) and the amplifier's channel information.
    QTimer* demoTimer = nullptr;
    QTimer* timerChanInfo = nullptr;

    // The progress boxes and the detail chart, and the channel strips.
    TRunView& RunView() const { return *runView_; }
    TStripsPanel* pnCharts() const { return pnCharts_; }

    TfrmInfo* frmInfo = nullptr;
    TfrmMessage* frmMessage = nullptr;

    // State that the recording run and the later windows share.
    TOptions Options;
    TDataq Dataq;
    TRecorderLogs Logs;
    int C = 0;       // channels in use
    double fs = 100; // sample rate per channel
    TSampler* Sampler() const { return source_ ? &source_->Sampler() : nullptr; }
    IAcquisitionSource* Source() const { return source_.get(); }
    // The channel shown and the one asked for, kept by the run.
    TChannelSelection& Selection() { return run_->Selection(); }
    const TChannelSelection& Selection() const { return run_->Selection(); }
    // A device with information of its own (gains, resistances, settings) has windows and a
    // channel label for it.
    bool HasDeviceInformation() const { return source_ && source_->Traits().hasDeviceInformation; }
    TDataqSdk* DataqSdk1() const { return dataqSdk_.get(); }

    // The status message, plain or stamped with the time; optionally also logged.
    void Status(const QString& text, bool addToLog = false);
    void StampedStatus(const QString& text, bool addToLog = false);
    void AddToMeasLog(const QString& text);
    // Fills the info window with the logs and shows it; with Shift the old text stays.
    void ShowMeasurementLog(bool keepText);
    // Writes the logs to the recording's log file; throws on failure.
    void WriteLogFile();
    // Comment line 1 for the given start time (now when invalid) with fs and the recording time.
    void RefreshComment1(const QDateTime& start = QDateTime());
    // The recording time box as a number of hours (0 when it is no number).
    double RecordingHours() const;
    // Idle or recording look and behaviour of the window.
    void SetRecordingState(bool recording);
    bool IsRecording() const;

    // Handlers, named after control and event.
    void FormActivate();
    void FormResize();
    void bnStartMeasClick();
    void bnSelectFolderClick(bool shift);
    void bnOpenFileClick();
    void edRecTimeChange();
    void spVersionClick();
    void spInfoClick();
    void spDeviceClick(Qt::KeyboardModifiers modifiers);
    void spOptionsClick();
    void miShowMeasLogClick(bool shift);
    void bnInspectClick();
    void rgTimeAxisClick();
    void bnChartClick(int channel);

    // The automatic device choice: report, first real device or the demo source, new engine.
    void CheckDevices();
    // Replaces the engine by one for device entry i with n channels; refused (false) unless the
    // run is idle.
    bool ChooseDevice(int i, int channels);
    // One strip per channel below each other, the scale strip below the last.
    void BuildStrips(int channels);
    int StripCount() const;

    // Runs the settings window; tests replace it to drive the window without a modal loop.
    std::function<int(TfrmOptions&)> OptionsDialogRunner;
    // The primary file of the last run (empty before the first).
    QString LastPrimaryFile;

    // ---- the recording run (TRecordingRun does the work; the window shows it) ----
    TRecordingRun& Run() { return *run_; }
    // The data handler: one block of Count points (all channels together). Called by the
    // control's NewData event, the demo timer and the amplifier acquisition loop.
    void DataqSdk1NewData(int16_t count) { run_->DataHandler(count); }
    void DataqSdk1OverRun() { run_->OverRun(); }
    void DataqSdk1ControlError(int32_t code) { run_->ControlError(code); }
    void demoTimerTimer() { run_->DemoTick(); }
    void StopSequence() { run_->StopSequence(); }
    // Rebuilds the channel label for the displayed channel.
    std::function<void()> RebuildChannelLabel;
    // Converting after a recording and converting a file opened separately; tests replace them
    // to drive the converter window without a modal loop.
    std::function<bool(int channels, const QString& path, const QStringList& lines, double rate)>
        ConvertAfterRecording;
    std::function<int(TfrmConvert&)> ConvertDialogRunner;
    // Free bytes on the data directory's disk; tests replace it (FreeDiskSpace otherwise).
    std::function<int64_t(const QString&)> FreeSpace;
    // Opens an existing primary file: display, then the converter window.
    void OpenPrimaryFile();

    // What the run and the display hold (for the amplifier loop and for tests).
    TLiveDisplay Display;
    int64_t PointsSoFar() const { return run_->PointsSoFar(); }
    int64_t PlannedPoints() const { return run_->PlannedPoints(); }
    int64_t RequestedSeconds() const { return run_->RequestedSeconds(); }
    int64_t ByteTotal() const { return run_->ByteTotal(); }
    bool AbortedFlag() const { return run_->AbortedFlag(); }
    int CallCount() const { return run_->CallCount(); }
    bool PrimaryFileOpen() const { return run_->PrimaryFileOpen(); }
    QDateTime StartTime() const { return run_->StartTime(); }
    // Scans per channel in one block of the current run.
    int ScansPerBlock() const { return run_->ScansPerBlock(); }
    // Fills the detail chart with all points held of channel k (1-based) in its colour.
    void ShowChannel(int k);

    // Date and time as the status texts and the measurement log show them.
    static QString DateTimeText(const QDateTime& t) { return RunDateTimeText(t); }
    static QPixmap PlusMinusPicture();
    static QPixmap MinusPlusPicture();

    // What the recording will hold when the source in use is no device ("demo source",
    // "simulated DATAQ DI-155"); empty for a device.
    QString SyntheticSourceNote() const;

    // ---- devices: the amplifier and the device choice ----
    TfrmOrvan* frmOrvan = nullptr;
    // The manual device choice through the selection window.
    void ManualDeviceChoice();
    void timerChanInfoTimer();
    void miShowOrvanSettingsClick();
    // Runs the selection window; tests replace it to drive the window without a modal loop.
    std::function<int(TfrmSelDev&)> SelDevRunner;
    // How device lists find devices (the system's serial devices unless a test says otherwise).
    std::function<void(TDataq&)> DeviceListSetup;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMeasurementGroup();
    void buildStatusBar();
    void buildMenuBar();
    // The designed minimum size, or the screen's available area where that is smaller.
    void fitMinimumToScreen();
    // Only the channels that have a strip are offered in the menu.
    void showChannelActions();
    std::vector<QAction*> channelActions_;
    void updateOverrunPane();
    void updateInvertPane();
    void updateDataDirectoryTexts();
    void processCheck();
    void installDeviceSupport();
    void manualDeviceChoice();
    int deviceInUse_ = 0; // the device list's row of the source in use
    // A real device was chosen in this session, and the demo source chosen after it was
    // confirmed for recording (asked once per choice).
    bool realDeviceUsed_ = false;
    bool syntheticConfirmed_ = false;
    // Shown over the strips while the source in use is no device.
    QLabel* lbSyntheticSource_ = nullptr;
    void showSourceKind();
    void placeSyntheticSourceCaption();
    // False when the user declined to record from the demo source after a real device.
    bool confirmSyntheticStart();
    void spDeviceAction(Qt::KeyboardModifiers modifiers);
    void optionsAccepted();
    int ExecOptions(TfrmOptions& dlg);
    // The recording run's side of the window.
    void installRun();
    RunRequest runRequest() const;
    void resetDisplayForRun();
    void showNewPoints(int64_t from, int count, const double* times);
    void advanceDisplay(int64_t from, double newestTime);
    void setProgressBoxes();

    std::unique_ptr<TRecordingRun> run_;
    std::unique_ptr<TBusyCursor> runBusy_; // while the run starts its source
    QString openFolder_;                   // where the open dialog starts next time

    std::unique_ptr<TDataqSdk> dataqSdk_;
    std::unique_ptr<IAcquisitionSource> source_;
    bool activated_ = false;
    TDevicePane* devicePane_ = nullptr; // the widget spDevice points to
    TRunView* runView_ = nullptr;
    TStripsPanel* pnCharts_ = nullptr;
    QPixmap plusMinus_, minusPlus_;
};

} // namespace recorder
