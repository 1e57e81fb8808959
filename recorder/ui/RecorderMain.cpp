// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecorderMain.h"

#include "About.h"
#include "BusyCursor.h"
#include "Clock.h"
#include "DataqSerial.h"
#include "DevicePane.h"
#include "Dialogs.h"
#include "ElidedLabel.h"
#include "FormPlacement.h"
#include "FrmConvert.h"
#include "FrmInfo.h"
#include "FrmMessage.h"
#include "FrmOptions.h"
#include "HourFile.h"
#include "Numbers.h"
#include "OrvanInfo.h"
#include "OrvanLink.h"
#include "Paths.h"
#include "ProcessPriority.h"
#include "RunView.h"
#include "ScreenFit.h"
#include "StripsPanel.h"
#include "Terminal.h"
#include "ZorApplication.h"
#include "acqclasses.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace recorder {

namespace {
// The Measurement group has this fixed height; its children are placed at absolute positions
// inside it.
constexpr int kMeasurementHeight = 118;
// The comment boxes start at this x, and their labels sit 22 px to the left of it. The File label
// is bounded by it too: 330 - 22 - 8 - 6 = 294 px wide.
constexpr int kCommentLeft = 330;
// The size the window was laid out for; on a smaller screen (or at a large scale factor) the
// window takes the available area and the panels above the status bar scroll.
constexpr QSize kDesignedSize(1024, 718);
// Below this the panels would overlap (the progress boxes, the comment boxes, the strips); the
// scroll area takes over.
// Its height keeps four strips whole at a scale factor of 2 on a 1600x1000 screen, the detail
// chart giving up height first.
constexpr QSize kContentMinimum(780, 430);
constexpr int kChartsMinHeight = 160; // the time scale and four strips of 30 px

// START is lime while idle, silver while disabled (the data directory could not be made), and the
// button is red as STOP during a recording.
const char* kStartIdleStyle = "QPushButton { background-color: lime; font-weight: bold; }";
const char* kStartDisabledStyle = "QPushButton { background-color: silver; font-weight: bold; }";
const char* kStopStyle = "QPushButton { background-color: red; color: white; font-weight: bold; }";

// Draws one sign, bold at 15 px, centred on a transparent 20x16 picture for the polarity pane.
QPixmap SignPicture(const QString& sign) {
    QPixmap pm(20, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, sign);
    return pm;
}

// Reads the keyboard state at the moment of the call, because the clicked and triggered signals
// carry no modifiers.
bool ShiftHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

} // namespace

// U+00B1 (plus-minus) is shown when the signal is not inverted; U+2213 (minus-plus) when it is,
// per updateInvertPane.
QPixmap TfrmMain::PlusMinusPicture() {
    return SignPicture(QString(QChar(0x00B1)));
}
QPixmap TfrmMain::MinusPlusPicture() {
    return SignPicture(QString(QChar(0x2213)));
}

// With shiftHeld the stored options and window placement are not loaded, so the window keeps the
// first-start size.
TfrmMain::TfrmMain(bool shiftHeld, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle("Trisken");
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName("sbMain");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    setCentralWidget(scroller);
    auto* central = new QWidget(scroller);
    central->setMinimumSize(kContentMinimum);
    scroller->setWidget(central);
    // The minimum is fitted to the screen before the first resize, so FirstStartSize starts from
    // the fitted minimum.
    fitMinimumToScreen();
    // A first start (nothing stored) uses most of the screen; a stored size replaces this below.
    resize(FirstStartSize(this, minimumSize(), 0.9));
    buildMeasurementGroup();
    runView_ = new TRunView(Display, this);
    // The run view and the strips panel both draw from the same Display.
    pnCharts_ = new TStripsPanel(Display, central);
    auto* l = new QVBoxLayout(central);
    l->setContentsMargins(4, 4, 4, 0);
    l->setSpacing(2);
    l->addWidget(gbMeasurement);
    l->addWidget(runView_->pnProgress());
    // The detail panel and the strips take stretch 1 each and share the height that the
    // fixed-height groups leave.
    l->addWidget(runView_->pnDetail(), 1);
    l->addWidget(pnCharts_, 1);
    // The strips' caption while no device records: over the strips' top right corner, so that
    // it takes no height from a small screen.
    lbSyntheticSource_ = new QLabel(central);
    lbSyntheticSource_->setObjectName("lbSyntheticSource");
    lbSyntheticSource_->setStyleSheet(
        "QLabel { background-color: #ffd24d; color: black; padding: 1px 6px; }");
    lbSyntheticSource_->hide();
    // Resize and move events of the strips reach eventFilter, which keeps the synthetic-source
    // caption on their top right corner.
    pnCharts_->installEventFilter(this);
    pnCharts_->setMinimumHeight(kChartsMinHeight);
    connect(runView_->bnInspect(), &QPushButton::clicked, this, &TfrmMain::bnInspectClick);
    connect(pnCharts_, &TStripsPanel::channelClicked, this, &TfrmMain::bnChartClick);
    buildStatusBar();
    buildMenuBar();

    installRun();
    timerChanInfo = new QTimer(this);
    // Amplifier queries come 4 s apart. timerChanInfoTimer stops the timer for each query and
    // restarts it from the reply, so queries never overlap.
    timerChanInfo->setInterval(4000);
    // Alt+F4 must not end a recording; outside one it closes the window as usual.
    auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(altF4, &QShortcut::activated, this, [this] {
        if (!IsRecording()) close();
    });
    // Called after a recording ends; by default it runs the converter window on the new primary
    // file.
    ConvertAfterRecording = [this](int channels, const QString& path, const QStringList& lines,
                                   double rate) {
        return TfrmConvert::RunAfterRecording(this, channels, path, lines, rate);
    };

    // The other windows of the program, in the order they are made.
    frmInfo = new TfrmInfo;
    frmMessage = new TfrmMessage;
    plusMinus_ = PlusMinusPicture();
    minusPlus_ = MinusPlusPicture();
    // installDeviceSupport connects timerChanInfo's timeout and makes frmOrvan, so the timer must
    // exist before this call.
    installDeviceSupport();
    // Replaced by every device choice: a device's own protocol, or the device in software for a
    // simulated one.
    dataqSdk_ = MakeDataqControl(TDeviceEntry());

    if (!shiftHeld) {
        Options.Load(SettingsFileName());
        RestoreFormPlacement(this, "frmMain");
        // A stored size smaller than the minimum fitted to this screen grows to that minimum.
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
        // The stored place was worked out for the stored size; a window widened to its minimum
        // since then may stick out of the screen, with the device and options panes beyond it.
        if (const QScreen* s = screen())
            move(FitOnScreen(QRect(pos(), size()), s->availableGeometry()).topLeft());
    }
    // Runs once the size is settled, so the comment boxes reach the group's right edge.
    FormResize();
    edRecTime->setText(Format("%.2f", 0.01));
    // 0.01 h gives RoundHalfEven(36) = 36 s. This is set directly because the textChanged
    // connection is made only at the end of the constructor.
    Display.SetRequestedSeconds(double(RoundHalfEven(RecordingHours() * 3600)));

    const TCommandLine cl = ParseCommandLine(arguments);
    // The test flag fills the file name and comments 2 and 3 with fixed texts.
    if (cl.test) {
        edFile->setText("xx");
        edComment2->setText("Comment 2");
        edComment3->setText("Comment 3");
    }
    Logs.level = cl.logLevel;
    Logs.logComm = cl.logComm;
    if (Logs.level != 0) Dialogs().showMessage(Format("Logging enabled, level=%d", Logs.level));

    runView_->labSelChan()->setText("Ch1");
    runView_->SetTimeWindow(0);
    // Only widgets that exist now get the 6 s tooltip duration; strips built later keep the
    // default.
    for (auto* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setToolTipDuration(6000);
    // Connected last, so the setText calls above do not run edRecTimeChange.
    connect(edRecTime, &QLineEdit::textChanged, this, &TfrmMain::edRecTimeChange);
}

TfrmMain::~TfrmMain() {
    // Shutdown follows the order that ChooseDevice keeps. The source stops, the control is
    // detached from the sampler, and the run forgets the source, all before the source itself is
    // freed.
    if (source_ && source_->Running()) source_->Stop();
    timerChanInfo->stop();
    run_->Abandon();
    RunGuarded([this] { SaveFormPlacement(this, "frmMain"); });
    if (source_) Sampler()->AttachControl(nullptr);
    run_->SetSource(nullptr);
    source_.reset();
    // These windows were made without a parent, so Qt does not delete them with this one.
    delete frmOrvan;
    delete frmMessage;
    delete frmInfo;
}

// ---- building the window ----

void TfrmMain::buildMeasurementGroup() {
    gbMeasurement = new QGroupBox("Measurement", this);
    gbMeasurement->setFixedHeight(kMeasurementHeight);
    gbMeasurement->installEventFilter(this);
    auto* g = gbMeasurement;
    labFile = new TElidedLabel("File", g);
    // 294 px, so the elided label stops short of the comment labels at x = 308.
    labFile->setGeometry(8, 18, kCommentLeft - 22 - 8 - 6, 16);
    edFile = new QLineEdit(g);
    edFile->setGeometry(8, 36, 200, 24);
    edFile->setAccessibleName("File");
    bnSelectFolder = new QToolButton(g);
    bnSelectFolder->setText("...");
    bnSelectFolder->setToolTip("Select other folder");
    bnSelectFolder->setAccessibleName("Select other folder");
    bnSelectFolder->setGeometry(210, 36, 26, 24);
    bnOpenFile = new QToolButton(g);
    bnOpenFile->setText(QString(QChar(0x25B8)));
    bnOpenFile->setToolTip("Open file for separate conversion");
    bnOpenFile->setAccessibleName("Open file for separate conversion");
    bnOpenFile->setGeometry(238, 40, 16, 16);
    labRecTime = new QLabel("Recording time", g);
    labRecTime->setGeometry(8, 66, 100, 16);
    edRecTime = new QLineEdit(g);
    edRecTime->setGeometry(8, 84, 70, 24);
    edRecTime->setAccessibleName("Recording time (hours)");
    labHours = new QLabel("hours", g);
    labHours->setGeometry(84, 88, 40, 16);
    bnStartMeas = new QPushButton("START", g);
    bnStartMeas->setGeometry(160, 68, 120, 40);
    bnStartMeas->setStyleSheet(kStartIdleStyle);

    labComments = new QLabel("Comments", g);
    labComments->setGeometry(kCommentLeft - 22, 18, 80, 16);
    const char* numbers[] = {"1:", "2:", "3:"};
    QLabel** labels[] = {&labComment1, &labComment2, &labComment3};
    QLineEdit** edits[] = {&edComment1, &edComment2, &edComment3};
    for (int i = 0; i < 3; ++i) {
        *labels[i] = new QLabel(numbers[i], g);
        (*labels[i])->setGeometry(kCommentLeft - 22, 40 + i * 24, 20, 16);
        *edits[i] = new QLineEdit(g);
        (*edits[i])->setGeometry(kCommentLeft, 36 + i * 24, 400, 22);
        (*edits[i])->setMaxLength(kCommentLineCapacity);
        (*edits[i])->setAccessibleName(QString("Comment line %1").arg(i + 1));
    }
    labComment1->setEnabled(false);
    edComment1->setReadOnly(true);
    QPalette p = edComment1->palette();
    p.setColor(QPalette::Base, QColor(0xd4, 0xd0, 0xc8));
    p.setColor(QPalette::Text, Qt::red);
    edComment1->setPalette(p);

    connect(bnStartMeas, &QPushButton::clicked, this, &TfrmMain::bnStartMeasClick);
    connect(bnSelectFolder, &QToolButton::clicked, this,
            [this] { bnSelectFolderClick(ShiftHeld()); });
    connect(bnOpenFile, &QToolButton::clicked, this, &TfrmMain::bnOpenFileClick);
}

void TfrmMain::buildStatusBar() {
    // Every pane is a sunken panel. The hint becomes its tooltip and accessible description, and a
    // width above 0 sets a minimum. The event filter routes its clicks to eventFilter.
    auto pane = [this](TElidedLabel* l, const QString& hint, int width) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (!hint.isEmpty()) {
            l->setToolTip(hint);
            l->setAccessibleDescription(hint);
        }
        if (width > 0) l->setMinimumWidth(width);
        l->installEventFilter(this);
        return l;
    };
    // The panes give way to each other from the right; the status message gives way first.
    auto label = [this](const QString& text) {
        return new TElidedLabel(text, this, Qt::ElideRight);
    };
    gsInvert = pane(label(QString()), QString(), 26);
    gsInvert->setAccessibleName("Signal polarity");
    // The hint alone leaves "100 (3)" a riddle: its second line says what the figures are.
    spCount = pane(label("0 (0)"),
                   "Number of samples (processing time)\nPoints per channel in the last block, "
                   "and the milliseconds it took to store and show them",
                   90);
    spOverruns = pane(label("Overruns: ?"), QString(), 100);
    spVersion = pane(label(QString()), "Click to show application info", 170);
    spInfo = pane(label(QString()), "Click to show log window", 0);
    devicePane_ = new TDevicePane(this);
    spDevice = pane(devicePane_, "Click to select recording device", 150);
    spOptions = pane(label("Options"), "Click to show program options", 60);
    statusBar()->addWidget(gsInvert);
    statusBar()->addWidget(spCount);
    statusBar()->addWidget(spOverruns);
    statusBar()->addWidget(spVersion);
    // The status message pane alone has stretch 1 and no minimum width, so it takes what is left
    // and elides before the others shrink.
    statusBar()->addWidget(spInfo, 1);
    statusBar()->addWidget(spDevice);
    statusBar()->addWidget(spOptions);

    pmVersion = new QMenu(this);
    miShowAppInfo = pmVersion->addAction("Show application information");
    miShowMeasLog = pmVersion->addAction("Show measurement log");
    miShowOrvanSettings = pmVersion->addAction("Show Orvan8d settings");
    miSettings = pmVersion->addAction("Settings");
    // Hidden; the options are reached by clicking the Options pane.
    miSettings->setVisible(false);
    connect(miShowAppInfo, &QAction::triggered, this, &TfrmMain::spVersionClick);
    connect(miShowMeasLog, &QAction::triggered, this, [this] { miShowMeasLogClick(ShiftHeld()); });
    connect(miSettings, &QAction::triggered, this, &TfrmMain::spOptionsClick);
    // The enabled state is set each time the menu opens, because the device can change in between.
    connect(pmVersion, &QMenu::aboutToShow, this,
            [this] { miShowOrvanSettings->setEnabled(HasDeviceInformation()); });
}

// ---- layout ----

void TfrmMain::FormResize() {
    runView_->ArrangeProgress();
    // Each comment box reaches to 8 px before the group's right edge, at least 40 px wide. For
    // example, a group 1000 px wide with boxes at x = 330 gives 662 px.
    for (auto* e : {edComment1, edComment2, edComment3})
        e->resize(std::max(40, gbMeasurement->width() - e->x() - 8), e->height());
    pnCharts_->Arrange();
}

void TfrmMain::placeSyntheticSourceCaption() {
    // Nothing is done while the caption is hidden, which is whenever showSourceKind found no note.
    if (!lbSyntheticSource_ || lbSyntheticSource_->isHidden()) return;
    lbSyntheticSource_->adjustSize();
    const QRect strips = pnCharts_->geometry();
    // The caption is no wider than the strips and sits flush with their top right corner. raise
    // keeps it drawn over them.
    const int w = std::min(lbSyntheticSource_->width(), strips.width());
    lbSyntheticSource_->setGeometry(strips.right() - w + 1, strips.top(), w,
                                    lbSyntheticSource_->height());
    lbSyntheticSource_->raise();
}

void TfrmMain::fitMinimumToScreen() {
    const QScreen* s = screen();
    // Without a screen, the designed size is the minimum.
    setMinimumSize(s ? FitMinimum(kDesignedSize, s->availableGeometry()) : kDesignedSize);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TfrmMain::BuildStrips(int channels) {
    pnCharts_->Build(channels);
    showChannelActions();
}

int TfrmMain::StripCount() const {
    return pnCharts_->StripCount();
}

// ---- start-up ----

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    KeepFrameOnScreen(this);
    // Without a window manager the window may never be activated; the first show stands in.
    if (!activated_) QTimer::singleShot(0, this, &TfrmMain::FormActivate);
}

void TfrmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Activation can change many times; FormActivate does its work only on the first call.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        KeepFrameOnScreen(this); // the frame is known by now
        FormActivate();
    }
}

void TfrmMain::FormActivate() {
    if (activated_) return;
    activated_ = true;
    bnStartMeas->setEnabled(true);
    bnStartMeas->setStyleSheet(kStartIdleStyle);
    const QString dir = DataDirectory();
    if (!QDir(dir).exists()) {
        Logs.startup << "Data directory does no exist: " + dir;
        // If the directory cannot be made, START stays disabled until bnSelectFolderClick sets a
        // usable folder.
        if (QDir().mkpath(dir)) {
            Logs.startup << "Data directory created: " + dir;
        } else {
            Logs.startup << "Failed to create data directory: " + dir;
            bnStartMeas->setEnabled(false);
            bnStartMeas->setStyleSheet(kStartDisabledStyle);
            Dialogs().showMessage("Failed to create data directory: " + dir + "\r" +
                                      "START button has been disabled.",
                                  MsgKind::Error);
        }
    }
    runView_->ClearProgress();
    spVersion->setText(ProgramShortForm());
    Logs.startup << spVersion->text();

    spDevice->setText("?");
    Status("Check for supported devices");
    frmMessage->ShowMessage("Check for supported devices");
    // The message window stays up while every port is asked. CheckDevices sets C through
    // ChooseDevice, and the strips below are built from it.
    CheckDevices();
    frmMessage->CloseMessage();
    // Only sources that use a driver process get the check for a program holding the port.
    if (source_ && source_->Traits().usesDriverProcess) processCheck();
    if (C > 0) BuildStrips(C);
    Status(source_ ? source_->Traits().readyText : QString("Ready to measure"));

    Logs.startup << "Initialization done";
    spCount->setText("0 (0)");
    updateOverrunPane();
    RefreshComment1();
    updateDataDirectoryTexts();
    updateInvertPane();
}

// ---- status, logs, texts ----

void TfrmMain::Status(const QString& text, bool addToLog) {
    spInfo->setText(text);
    // repaint rather than update, so the text shows at once even during long loops that process no
    // events, such as reading a primary file.
    spInfo->repaint();
    if (addToLog) AddToMeasLog(text);
}

void TfrmMain::StampedStatus(const QString& text, bool addToLog) {
    // The status gets the local time in front. The log, when asked, gets the text without the
    // time.
    Status(QLocale().toString(Clock().now().time(), QLocale::LongFormat) + "> " + text);
    if (addToLog) AddToMeasLog(text);
}

void TfrmMain::AddToMeasLog(const QString& text) {
    Logs.measurement << text;
}

void TfrmMain::ShowMeasurementLog(bool keepText) {
    // Shift on the menu item passes keepText, so the dump is added below what the window already
    // holds.
    if (!keepText) frmInfo->Clear();
    QStringList lines;
    Logs.Dump(lines);
    frmInfo->AddLines(lines);
    frmInfo->ShowInfo();
}

void TfrmMain::WriteLogFile() {
    // The same dump as the log window, written to a file whose path LogFilePath derives from the
    // file box.
    frmInfo->Clear();
    QStringList lines;
    Logs.Dump(lines);
    frmInfo->AddLines(lines);
    frmInfo->SaveToFile(LogFilePath(edFile->text()));
}

double TfrmMain::RecordingHours() const {
    double h = 0;
    // Text that does not parse counts as 0 hours.
    return ParseLocaleFloat(edRecTime->text(), h) ? h : 0;
}

void TfrmMain::RefreshComment1(const QDateTime& start) {
    // An invalid start, the default, stands for the current time.
    edComment1->setText(
        CommentLine1(start.isValid() ? start : Clock().now(), RecordingHours(), fs));
}

void TfrmMain::updateOverrunPane() {
    // Without a source the pane shows only "?".
    spOverruns->setText(source_ ? Format("Overruns: %d", Sampler()->Overruns) : QString("?"));
}

void TfrmMain::updateInvertPane() {
    gsInvert->setPixmap(Options.InvertSignal ? minusPlus_ : plusMinus_);
    gsInvert->setToolTip(Options.InvertSignal ? "Signal inverted" : "Signal not inverted");
}

void TfrmMain::updateDataDirectoryTexts() {
    const QString dir = DataDirectory();
    static_cast<TElidedLabel*>(labFile)->setFullText("File (directory: " + dir + ")");
    edFile->setToolTip(QString("Data directory") + ": " + dir);
}

void TfrmMain::SetRecordingState(bool recording) {
    bnStartMeas->setText(recording ? "STOP" : "START");
    actStartStop->setText(recording ? "&Stop recording" : "&Start recording");
    bnStartMeas->setStyleSheet(recording ? kStopStyle : kStartIdleStyle);
    for (QWidget* w : std::initializer_list<QWidget*>{edFile, edRecTime, edComment2, edComment3})
        w->setEnabled(!recording);
    statusBar()->setSizeGripEnabled(!recording);
    // setFixedSize sets both minimum and maximum, so stopping refits the minimum to the screen and
    // lifts the maximum again.
    if (recording)
        setFixedSize(size());
    else {
        fitMinimumToScreen();
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // Changing the flags hides the window: show it again if it was on screen.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, !recording);
    if (visible) show();
}

bool TfrmMain::IsRecording() const {
    // The run's state alone: a device that is still starting is part of a run already.
    return run_->State() != RunState::Idle;
}

// ---- actions ----

void TfrmMain::edRecTimeChange() {
    RefreshComment1();
    // For example, 1.5 h gives 5400 s; the scale is repainted so that its end follows.
    Display.SetRequestedSeconds(double(RoundHalfEven(RecordingHours() * 3600)));
    pnCharts_->RepaintScale();
}

void TfrmMain::bnSelectFolderClick(bool shift) {
    // Shift turns the folder button into the open-file button.
    if (shift) return bnOpenFileClick();
    const QString current = DataDirectory();
    const QString dir =
        Dialogs().selectFolder("Select data directory", QDir(current).exists() ? current : "");
    if (dir.isEmpty()) return;
    if (!QFileInfo(dir).isDir()) {
        Dialogs().showMessage(Format("\"%s\" is an invalid path", dir), MsgKind::Error);
        return;
    }
    SetDataDirectory(QDir::toNativeSeparators(dir));
    updateDataDirectoryTexts();
    // This re-enables a START that FormActivate disabled when the data directory could not be
    // made.
    if (!bnStartMeas->isEnabled()) {
        bnStartMeas->setEnabled(true);
        bnStartMeas->setStyleSheet(kStartIdleStyle);
    }
}

void TfrmMain::bnOpenFileClick() {
    OpenPrimaryFile();
}

void TfrmMain::spVersionClick() {
    ShowAbout(this);
}

void TfrmMain::spInfoClick() {
    frmInfo->ShowInfo();
}

void TfrmMain::miShowMeasLogClick(bool shift) {
    ShowMeasurementLog(shift);
}

void TfrmMain::spOptionsClick() {
    if (IsRecording()) return;
    // The options window gets the source's model, or Unknown when there is no source.
    TfrmOptions dlg(Options, source_ ? source_->Model() : DeviceModel::Unknown, this);
    if (ExecOptions(dlg) != QDialog::Accepted) return;
    // The device check asks every port, the amplifier's too.
    if (source_)
        source_->WhenPortFree([self = QPointer<TfrmMain>(this)] {
            // The QPointer guards against the window having gone before the port came free.
            if (self) self->optionsAccepted();
        });
    else
        optionsAccepted();
}

void TfrmMain::optionsAccepted() {
    // A run may have started while the port was awaited.
    if (run_->State() != RunState::Idle) return;
    // The rate comes from the options first, because CheckDevices, through ChooseDevice, overrides
    // it with the rate of a fixed-rate source.
    fs = Options.SampleRate;
    RefreshComment1();
    updateInvertPane();
    {
        TBusyCursor busy;
        CheckDevices();
        if (C > 0) BuildStrips(C);
    }
    // The options are saved only after the device check has run with them.
    Options.Save(SettingsFileName());
}

int TfrmMain::ExecOptions(TfrmOptions& dlg) {
    return OptionsDialogRunner ? OptionsDialogRunner(dlg) : dlg.exec();
}

void TfrmMain::rgTimeAxisClick() {
    runView_->rgTimeAxisClick();
}

void TfrmMain::bnInspectClick() {
    runView_->bnInspectClick(LastPrimaryFile);
}

void TfrmMain::bnChartClick(int channel) {
    // Once the channel has points, the detail chart shows it. During a run the switch is only
    // asked for.
    if (Display.Count() > 0 && Display.HasMemory(channel)) {
        // During a run the detail chart switches at the end of the next block.
        if (IsRecording())
            Selection().Ask(channel);
        else
            ShowChannel(channel);
        return;
    }
    // Until points are held only the displayed channel and its label change.
    Selection().displayed = channel;
    if (RebuildChannelLabel) RebuildChannelLabel();
    // With an amplifier attached and no recording, the amplifier is also told to select that
    // channel.
    if (IDeviceInformation* information = source_ ? source_->DeviceInformation() : nullptr;
        information && !IsRecording())
        information->SendCommand(orvan::ChannelSelectCommand(channel));
}

// ---- window events ----

bool TfrmMain::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Resize && o == gbMeasurement) {
        FormResize();
        // Returning false lets the group and the strips still handle their own events.
        return false;
    }
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && o == pnCharts_) {
        placeSyntheticSourceCaption();
        return false;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (o == spVersion && me->button() == Qt::RightButton) {
            // The menu opens at the pane's left edge and the status bar's top.
            const QPoint at(spVersion->mapTo(statusBar(), QPoint(0, 0)).x(), 0);
            pmVersion->popup(statusBar()->mapToGlobal(at));
            return true;
        }
        // Other buttons on the panes go to the base class.
        if (me->button() != Qt::LeftButton) return QMainWindow::eventFilter(o, e);
        if (o == spVersion) {
            spVersionClick();
            return true;
        }
        if (o == spInfo) {
            spInfoClick();
            return true;
        }
        if (o == spDevice) {
            spDeviceClick(me->modifiers());
            return true;
        }
        if (o == spOptions) {
            spOptionsClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // While recording, closing is refused, whether it comes from the close button or Alt+F4.
    if (IsRecording()) {
        e->ignore();
        return;
    }
    // The parentless windows are hidden so that they do not stay open after the main window
    // closes.
    frmInfo->hide();
    frmMessage->hide();
    QMainWindow::closeEvent(e);
}

} // namespace recorder
