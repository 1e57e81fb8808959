#pragma once
// The recorder's main window: the measurement fields, the progress boxes, the detail chart and
// the channel strips, the status bar, start-up and the device, options and folder actions.

#include "Options.h"
#include "RecorderLogs.h"
#include "acqdataq.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <memory>

class QButtonGroup;
class QCustomPlot;
class QCPGraph;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TDataqSdk;
class TSampler;
class TfrmInfo;
class TfrmMessage;
class TfrmOptions;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // shiftHeld: Shift was down at start, so stored options and placement are not read.
    // arguments: the command line, program path first.
    explicit TfrmMain(bool shiftHeld, const QStringList& arguments = {},
                      QWidget* parent = nullptr);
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
    // Progress panel.
    QWidget* pnProgress = nullptr;
    QLabel *labRecTimeHMS, *labRecStarted, *labRecProgress, *labRecEnds;
    QLineEdit *edRecTimeHMS, *edRecStarted, *edRecProgress, *edRecEnds;
    // Detail panel.
    QWidget* pnDetail = nullptr;
    QCustomPlot* Chart1 = nullptr;
    QCPGraph* Series1 = nullptr;
    QLabel* labSelChan = nullptr;
    QGroupBox* rgTimeAxis = nullptr;
    QRadioButton* rbTimeAxis10s = nullptr;
    QRadioButton* rbTimeAxis1min = nullptr;
    QPushButton* bnInspect = nullptr;
    // Channel strips.
    QWidget* pnCharts = nullptr;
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
    // Timers: the demo source's pacing and the amplifier's channel information.
    QTimer* demoTimer = nullptr;
    QTimer* timerChanInfo = nullptr;

    TfrmInfo* frmInfo = nullptr;
    TfrmMessage* frmMessage = nullptr;

    // State that the recording run and the later windows share.
    TOptions Options;
    TDataq Dataq;
    TRecorderLogs Logs;
    int C = 0;        // channels in use
    double fs = 100;  // sample rate per channel
    int DisplayedChannel = 1;
    TSampler* Sampler() const { return sampler_.get(); }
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
    // Replaces the engine by one for device entry i with n channels.
    void ChooseDevice(int i, int channels);
    // One strip per channel below each other, the scale strip below the last.
    void BuildStrips(int channels);
    int StripCount() const { return strips_; }

    // Runs the settings window; tests replace it to drive the window without a modal loop.
    std::function<int(TfrmOptions&)> OptionsDialogRunner;
    // The primary file of the last run (empty before the first).
    QString LastPrimaryFile;

    static QPixmap PlusMinusPicture();
    static QPixmap MinusPlusPicture();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMeasurementGroup();
    void buildProgressPanel();
    void buildDetailPanel();
    void buildStatusBar();
    void updateOverrunPane();
    void updateInvertPane();
    void updateDataDirectoryTexts();
    void layoutStrips();
    void processCheck();
    int ExecOptions(TfrmOptions& dlg);

    std::unique_ptr<TDataqSdk> dataqSdk_;
    std::unique_ptr<TSampler> sampler_;
    bool activated_ = false;
    bool recording_ = false;
    int strips_ = 0;
    QPixmap plusMinus_, minusPlus_;
};
