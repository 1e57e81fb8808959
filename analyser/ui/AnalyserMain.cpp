// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's main window: its panels made and joined, loading hours, going to a time and the
// commands that open windows of their own. The panels place themselves within the room the layout
// (AnalyserLayout.cpp) gives them; the keys are watched in AnalyserKeys.cpp.

#include "AnalyserMain.h"

#include "AnalyserKeys.h"
#include "AnalyserLayout.h"
#include "AnalyserMenus.h"
#include "AsciiExportCommand.h"
#include "ChecksPanel.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "DraftReview.h"
#include "EpgTimelineBar.h"
#include "EpgVariablesWindow.h"
#include "FilePanel.h"
#include "FrameStrip.h"
#include "GridController.h"
#include "GridPanel.h"
#include "Help.h"
#include "HourPanel.h"
#include "OverviewPanel.h"
#include "WaveLabels.h"

#include "About.h"
#include "BusyCursor.h"
#include "Dialogs.h"
#include "FilePairs.h"
#include "FormPlacement.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecordingSpan.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <qcustomplot.h>

namespace analyser {

namespace {

// The message that refuses a file: its name, then what is wrong with it.
QString RefusalText(const QString& path, const QString& problem) {
    return QStringLiteral("Cannot open ") + path + QStringLiteral(" as an hour:\r") + problem;
}

} // namespace

// --- Start-up and shutdown -----------------------------------------------------------------------

TfrmMain::TfrmMain(bool skipStoredPlacement, QWidget* parent)
    : QMainWindow(parent), skipPlacement_(skipStoredPlacement) {
    setWindowTitle(QStringLiteral("Velmora"));
    layout_ = new TMainLayout(this);
    resize(FirstStartSize(this, QSize(kMainMinWidth, kMainMinHeight), kFirstStartShare));
    CreatePanels();
    ConnectPanels();

    // The minimum is cut to the screen's free area, so a large scale factor never pushes the
    // status bar off the screen; the canvas scrolls instead.
    SetFittingMinimumSize(this, QSize(kMainMinWidth, kMainMinHeight));
    if (!skipPlacement_) RestoreFormPlacement(this, QStringLiteral("frmMain"));

    files_->bnHourPrev()->setEnabled(false);
    files_->bnHourNext()->setEnabled(false);
    controls_->ShowCursorBox(false);
    detailPanel_->SetView(TDetailMode::Raw, TProcessing::None);
    detailPanel_->SetVerticalScale(0, 5, 2.5);
    hourPanel_->SetSpan(0, hourMax_);
    detailPanel_->SetFrame(detailPanel_->FrameLength(), 0);

    files_->ShowHourNumber(QStringLiteral("?"));
    if (!waves_.UsesDefaultWaveNames()) ApplyWaveLabels();
    version_->setText(ProgramShortForm());
    ShowStatus(QStringLiteral("OK"));

    // Keys reach the window before the control that has the focus, and the wheel over the
    // track bars moves them one step at a time; both need to see events of every control of the
    // window, also of those made later.
    keys_->WatchEventsOf(this);
}

void TfrmMain::CreatePanels() {
    QWidget* canvas = layout_->pnCanvas();
    files_ = new TFilePanel(doc_, canvas);
    hourPanel_ = new THourPanel(doc_, canvas);
    hourPanel_->loading = [this] { return loading_; };
    detailPanel_ = new TDetailPanel(doc_, hourPanel_->Graph()->data(), canvas);
    controls_ = new TControlPanel(doc_, canvas);
    gridPanel_ = new TGridPanel(doc_, canvas);
    grid_ = new TGridController(doc_, gridPanel_, waves_, this);
    menus_ = new TAnalyserMenus(*this);
    drafts_ = new TDraftReview(doc_, grid_, this);
    drafts_->CreateMenu(menuBar(), menus_->mnView()->menuAction());
    status_ = new QLabel(QStringLiteral("Info ..."), this);
    version_ = new QLabel(this);
    version_->setFixedWidth(180);
    statusBar()->addWidget(status_, 1);
    statusBar()->addWidget(version_);
    statusBar()->setCursor(Qt::PointingHandCursor);
    // The checks go by the settings of the EPG variables window, which says when they change.
    doc_.SetCheckSettings(LoadCheckSettings(SettingsFileName()));
    checks_ = new TChecksPanel(doc_, canvas, this);
    overview_ = new TOverviewPanel(doc_, canvas);
    layout_->SetPanels({files_, overview_, checks_->Timeline(), hourPanel_, detailPanel_, controls_,
                        gridPanel_, checks_});
    statusBar()->insertWidget(1, checks_->Count());
    statusBar()->insertWidget(2, drafts_->CountLabel());
    RunMarkChecks();
    keys_ = new TAnalyserKeys(*this);
    setAcceptDrops(true);
}

void TfrmMain::ConnectPanels() {
    connect(files_->bnStartAnalysis(), &QPushButton::clicked, this,
            [this] { bnStartAnalysisClick(); });
    connect(files_->bnHourPrev(), &QPushButton::clicked, this, [this] { bnHourPrevClick(); });
    connect(files_->bnHourNext(), &QPushButton::clicked, this, [this] { bnHourNextClick(); });
    connect(hourPanel_, &THourPanel::timeClicked, this,
            [this](double t) { chHourClickBackground(t); });
    // A click on the overview goes where a click on the timeline goes.
    connect(overview_, &TOverviewPanel::timeClicked, this,
            [this](double t) { pbTimelineClick(t); });

    connect(detailPanel_, &TDetailPanel::status, this, &TfrmMain::ShowStatus);
    connect(detailPanel_, &TDetailPanel::frameChanged, this, [this](double start, double end) {
        hourPanel_->SetFrame(start, end);
        checks_->Timeline()->SetFrame(start, end);
        overview_->SetFrame(start, end);
    });
    connect(detailPanel_, &TDetailPanel::cursorActiveChanged, controls_,
            &TControlPanel::ShowCursorBox);
    connect(detailPanel_, &TDetailPanel::cursorChanged, controls_,
            &TControlPanel::ShowCursorPosition);
    // The box gives seconds, as the grid does; its tip gives the time as the overview, the
    // timeline and the findings write it.
    connect(detailPanel_, &TDetailPanel::cursorChanged, this, [this](double x, double) {
        controls_->gbCursorPos()->setToolTip(
            QStringLiteral("%1 from the start of the recording (hour %2)")
                .arg(RecordingTimeText(x))
                .arg(int(x / kSecondsPerHour) + 1));
    });
    connect(detailPanel_, &TDetailPanel::cursorMovedTo, grid_, &TGridController::SelectRowNear);

    connect(controls_, &TControlPanel::scaleChanged, detailPanel_, &TDetailPanel::SetVerticalScale);
    connect(controls_, &TControlPanel::cursorStepClicked, detailPanel_,
            &TDetailPanel::bnCursorMoveClick);
    connect(controls_, &TControlPanel::waveClicked, this, [this](int code) {
        if (detailPanel_->CursorActive() && doc_.HasSamples()) AddMark(code);
    });

    gridPanel_->rowRepeated = [this](int row) { return checks_->RowRepeated(row); };
    gridPanel_->rowHasFinding = [this](int row) { return checks_->RowHasFinding(row); };
    grid_->goToMark = [this](double t, double v) {
        if (ShowTime(t)) detailPanel_->SetCursorPos(t, v);
    };
    grid_->openHour = [this](const QString& path) { return OpenHourFile(path); };
    // A draft is gone to as a row's mark is.
    drafts_->goTo = grid_->goToMark;
    drafts_->WatchGrid(gridPanel_);
    drafts_->cursor = [this](double& x, double& y) {
        x = detailPanel_->CursorX();
        y = detailPanel_->CursorY();
        return detailPanel_->CursorActive() && doc_.HasSamples();
    };
    connect(drafts_, &TDraftReview::status, this, &TfrmMain::ShowStatus);
    grid_->statusText = [this] { return status_->text(); };
    connect(grid_, &TGridController::status, this, &TfrmMain::ShowStatus);
    connect(grid_, &TGridController::titleChanged, this, &QWidget::setWindowTitle);
    connect(grid_, &TGridController::phloemButtonsShown, controls_,
            &TControlPanel::ShowPhloemButtons);
    connect(grid_, &TGridController::fileUsed, menus_, &TAnalyserMenus::RememberRecentFile);

    checks_->Timeline()->onClick = [this](double t) { pbTimelineClick(t); };
    // One time axis: the timeline shows the stretch the overview shows, and all of the
    // recording while the overview is folded or hidden.
    checks_->Timeline()->SetRange(overview_->ViewStart(), overview_->ViewEnd());
    connect(overview_, &TOverviewPanel::viewChanged, this,
            [this](double t0, double t1) { checks_->Timeline()->SetRange(t0, t1); });
    connect(layout_, &TMainLayout::bandsChanged, this, [this] {
        if (layout_->Heights().overview != EBandView::Shown) overview_->ShowWhole();
    });
    connect(checks_, &TChecksPanel::findingClicked, grid_, &TGridController::SelectFinding);
    connect(checks_, &TChecksPanel::status, this, &TfrmMain::ShowStatus);
}

TfrmMain::~TfrmMain() {
    keys_->WatchEventsOf(this, false);
    keys_->WatchWindowHandle(false);
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmMain")); });
}

TFrameStrip* TfrmMain::FrameStrip() const {
    return detailPanel_->FrameStrip();
}

void TfrmMain::ShowStatus(const QString& text) {
    status_->setText(text);
    status_->repaint();
}

// --- Loading -------------------------------------------------------------------------------------

void TfrmMain::bnStartAnalysisClick() {
    if (loading_) return;
    QString dir = doc_.Hour().file.isEmpty() ? DataDirectory() : QFileInfo(doc_.Hour().file).path();
    if (!QFileInfo(dir).isDir()) dir.clear();
    const QString path =
        Dialogs().openFileName(QStringLiteral("Select measurement file"), dir,
                               QStringLiteral("Hour 1 (*.D01);;Hour 2 (*.D02);;Other hour (*.D?"
                                              "?);;Asyst data file (*.DT?)"));
    if (path.isEmpty()) return;
    OpenHourFile(path);
}

bool TfrmMain::OpenHourFile(const QString& path) {
    if (loading_) return false;
    // Checked before anything is cleared: a refused file leaves the hour on show as it was.
    if (const QString problem = HourFileProblem(path); !problem.isEmpty()) {
        Dialogs().showMessage(RefusalText(path, problem), MsgKind::Error);
        return false;
    }
    doc_.SetHourFile(path, HourFromFileName(path));
    files_->ShowFileName(path);
    OpenHour(path, doc_.Hour().number);
    detailPanel_->SetCursorActive(true);
    menus_->RememberRecentFile(path);
    if (grid_->GridIsEmpty() && !grid_->GridDiffersFromFile())
        grid_->LoadGridBesideHour(path);
    else if (grid_->HoldsOtherRecording(path))
        // Another hour of the grid's own recording and channel is no news.
        Dialogs().showMessage(QStringLiteral("New file has been loaded. Please note that the\r"
                                             "analysis grid contains data from a previous file."),
                              MsgKind::Information);
    return true;
}

void TfrmMain::ClearSeries() {
    doc_.TakeSamples(nullptr); // both charts let go of the hour's points with it
    detailPanel_->ProcessedGraph()->data()->clear();
}

void TfrmMain::LoadHourFile(const QString& name, int hour) {
    loading_ = true;
    ClearSeries();
    detailPanel_->SetView(TDetailMode::Raw, TProcessing::None);
    hourPanel_->ShowLoading();
    detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
    QCoreApplication::processEvents();
    try {
        const THourInfo info = doc_.LoadHour(
            name, hour,
            [this](int64_t done, int64_t n) {
                ShowStatus(Format("%d/%d", done, n));
                QCoreApplication::processEvents();
            },
            [this] {
                files_->ShowComments(doc_.Hour().comments);
                ShowStatus(QStringLiteral("Update plot"));
            },
            [](const QString& message) { Dialogs().showMessage(message, MsgKind::Information); });
        ShowHour(info, hour);
    } catch (const std::exception& e) {
        ClearSeries();
        loading_ = false;
        hourPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
        detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
        Dialogs().showMessage(QStringLiteral("Error reading data: ") + ExceptionText(e),
                              MsgKind::Error);
    }
    loading_ = false;
}

void TfrmMain::ShowHour(const THourInfo& info, int hour) {
    const double hourMin = (hour - 1) * kSecondsPerHour;
    hourMax_ = hour * kSecondsPerHour;
    hourPanel_->SetSpan(hourMin, hourMax_);
    detailPanel_->SetSpan(hourMin, hourMax_);
    detailPanel_->SetFrame(detailPanel_->FrameLength(), hourMin);
    // The hour is timed by its file's rate; the status line says when that rate was not in the
    // file or differs from the hour's before.
    const double rateBefore = doc_.TakeSampleRate(info);
    loading_ = false;
    hourPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
    ShowStatus(HourStatusText(info, rateBefore));
    RunMarkChecks(); // the frame outlined on the timeline
}

void TfrmMain::OpenHour(const QString& name, int hour) {
    {
        TBusyCursor busy;
        LoadHourFile(name, hour);
    }
    files_->ShowHourNumber(QString::number(hour));
    files_->UpdateHourButtons(doc_.Hour().number);
}

bool TfrmMain::StepHour(int delta) {
    if (loading_) return false;
    const QString name = HourFileName(doc_.Hour().file, doc_.Hour().number + delta);
    if (!QFileInfo(name).isFile()) {
        Dialogs().showMessage(QStringLiteral("File does not exist: ") + name, MsgKind::Information);
        return false;
    }
    if (const QString problem = HourFileProblem(name); !problem.isEmpty()) {
        Dialogs().showMessage(RefusalText(name, problem), MsgKind::Error);
        return false;
    }
    doc_.SetHourFile(name, doc_.Hour().number + delta);
    files_->ShowFileName(name);
    OpenHour(name, doc_.Hour().number);
    return true;
}

void TfrmMain::bnHourPrevClick() {
    files_->bnHourPrev()->setEnabled(false);
    StepHour(-1);
    files_->UpdateHourButtons(doc_.Hour().number);
}

void TfrmMain::bnHourNextClick() {
    files_->bnHourNext()->setEnabled(false);
    StepHour(+1);
    files_->UpdateHourButtons(doc_.Hour().number);
}

bool TfrmMain::OpenFile(const QString& path) {
    if (IsAnalysisFileName(path)) return grid_->LoadOtherGrid(path);
    return OpenHourFile(path);
}

// --- Going to a time -----------------------------------------------------------------------------

void TfrmMain::chHourClickBackground(double x) {
    if (!doc_.HasSamples()) return;
    detailPanel_->ShowFrameAt(double(RoundHalfEven(x)));
}

bool TfrmMain::ShowTime(double t) {
    if (t >= detailPanel_->FrameStart() && t <= detailPanel_->FrameEnd()) return true;
    const QCPRange hour = hourPanel_->Chart()->xAxis->range();
    if (t < hour.lower || t > hour.upper) {
        const int target = int(RoundHalfEven(t / kSecondsPerHour + 0.5));
        // A mark or a click in a missing hour is said where it is seen, once, not in a box at
        // every click.
        const QString name = HourFileName(doc_.Hour().file, target);
        if (!QFileInfo(name).isFile()) {
            ShowStatus(MissingHourText(target, name));
            return false;
        }
        if (!StepHour(target - doc_.Hour().number)) return false;
    }
    const int length = detailPanel_->FrameLength();
    double start = (doc_.Hour().number - 1) * double(kSecondsPerHour);
    while (start + length < t)
        start += length;
    detailPanel_->ShowFrameAt(start);
    if (const TSpanGap* gap = overview_->Span().GapAt(t); gap && gap->kind == ESpanGap::Short)
        ShowStatus(ShortHourText(*gap));
    return true;
}

void TfrmMain::pbTimelineClick(double t) {
    if (doc_.Hour().file.isEmpty() || loading_) return;
    if (!ShowTime(t)) return;
    detailPanel_->SetCursorPos(t, 0);
}

// --- Marks and their checks ----------------------------------------------------------------------

void TfrmMain::AddMark(int code) {
    // On a draft under review the waveform relabels it.
    if (drafts_->RelabelAtCursor(code)) return;
    // The raw sample, also while a processed view shows.
    grid_->AddMark(code, detailPanel_->CursorX(), detailPanel_->CursorY());
}

void TfrmMain::RunMarkChecks() {
    checks_->Show();
    checks_->Timeline()->SetFrame(detailPanel_->FrameStart(), detailPanel_->FrameEnd());
}

void TfrmMain::ApplyWaveLabels() {
    doc_.SetLabelNames(waves_.LoadWaveNames(waves_.GetSelectedWaveSet()));
    controls_->ShowPhloemButtons(!waves_.UsesDefaultWaveNames());
}

// --- Commands with windows of their own ----------------------------------------------------------

void TfrmMain::miDefineLabelsClick() {
    if (!grid_->GridIsEmpty()) {
        Dialogs().showMessage(
            QStringLiteral("Waveform labels may only be edited before start of analysis."),
            MsgKind::Information);
        return;
    }
    {
        TfrmWaveLabels dlg(this);
        dlg.exec();
    }
    ApplyWaveLabels();
    detailPanel_->RedrawLabels();
}

void TfrmMain::miHelpClick() {
    auto* w = new TfrmHelp(this);
    w->show();
}

void TfrmMain::miAboutClick() {
    ShowAbout(this);
}

void TfrmMain::miSaveAsciiClick() {
    SaveMeasuredDataAsAscii(
        doc_, [this] { return status_->text(); }, [this](const QString& t) { ShowStatus(t); });
}

void TfrmMain::miEpgVarsClick() {
    if (!frmEpgVars_) {
        auto* w = new TfrmEpgVars(doc_, this);
        connect(w, &TfrmEpgVars::checkSettingsChanged, this,
                [this] { doc_.SetCheckSettings(LoadCheckSettings(SettingsFileName())); });
        frmEpgVars_ = w;
    }
    frmEpgVars_->show();
    frmEpgVars_->raise();
    frmEpgVars_->activateWindow();
}

// --- The window's events -------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (!grid_->MaySetGridAside(QStringLiteral("closing"))) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layout_->Arrange();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    keys_->WatchWindowHandle();
    KeepFrameOnScreen(this);
    layout_->Arrange();
}

void TfrmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The window system has put on the frame by now.
        KeepFrameOnScreen(this);
        layout_->Arrange();
    }
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
    if (!LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e) {
    const QStringList files = LocalFilesOf(e->mimeData());
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    const TDroppedFiles dropped = PickDroppedFiles(files);
    if (!dropped.hour.isEmpty()) OpenHourFile(dropped.hour);
    // The hour may have brought that very grid along already.
    const bool brought = !grid_->GridFile().isEmpty() &&
                         QFileInfo(dropped.grid) == QFileInfo(grid_->GridFile()) &&
                         !grid_->GridDiffersFromFile();
    if (!dropped.grid.isEmpty() && !brought) grid_->LoadOtherGrid(dropped.grid);
}

} // namespace analyser
