// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's main window: one hour of one channel in the hour chart, a movable detail frame
// with a cursor below it, the vertical scale, the waveform buttons and the analysis grid.

#include "AnalyserCore.h"
#include "AnalysisDocument.h"
#include "AnalysisGrid.h"
#include "DetailPanel.h"
#include "EpgChecks.h"
#include "FrameNavigation.h"
#include "HourLoading.h"
#include "PlotVector.h"
#include "Waves.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QFrame;
class QGroupBox;
class QListWidget;
class TChecksPanel;
class TGridPanel;
class THourPanel;
class TEpgTimelineBar;
class QLabel;
class QMenu;
class QScrollArea;
class QMouseEvent;
class QPushButton;
class QSlider;
class QSplitter;
class QTableWidget;
class QToolButton;
class QUndoStack;
namespace analyser {
class TOverviewPanel;
}

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(bool skipStoredPlacement, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- The loaded hour -------------------------------------------------------------------
    // Reads a file of either kind, checks it and shows it; failures are reported, not thrown.
    void LoadHourFile(const QString& name, int hour);
    // LoadHourFile with a busy cursor, then the hour number and the hour buttons.
    void OpenHour(const QString& name, int hour);
    // Moves to the file delta hours away; false (and a message) when it does not exist or is
    // no hour.
    bool StepHour(int delta);
    // What START does once a file is chosen: a file that is no hour is refused with a message and
    // the hour on show stays; otherwise it is opened, the cursor switched on and the file put on
    // top of the recent files.
    bool OpenHourFile(const QString& path);
    // A file from the command line, a drop or the recent files: an analysis file is loaded into
    // the grid (asking first, as "Load other grid" does), anything else opened as an hour.
    bool OpenFile(const QString& path);
    // What the window shows; windows beside it watch it.
    const TAnalysisDocument& Document() const { return doc_; }
    // The recent hour files, newest first, as the settings keep them.
    QStringList RecentFiles() const;
    const QString& CurrentFile() const { return doc_.Hour().file; }
    int CurrentHour() const { return doc_.Hour().number; }
    double SampleRate() const { return doc_.Hour().sampleRate; }
    // The hour's samples, read straight into the one container both charts draw and lent to
    // the document.
    int64_t SampleCount() const { return doc_.SampleCount(); }
    double SampleTime(int64_t i) const { return doc_.SampleTime(i); }
    double SampleValue(int64_t i) const { return doc_.SampleValue(i); }
    bool HasSamples() const { return doc_.HasSamples(); }

    // --- Window operations -----------------------------------------------------------------
    // Puts text into the first status panel and repaints it at once.
    void ShowStatus(const QString& text);
    void SetDetailView(TDetailMode mode, TProcessing kind);
    TDetailMode DetailMode() const { return detailPanel_->Mode(); }
    void SetCursorActive(bool on);
    bool CursorActive() const { return cursorActive_; }
    double CursorX() const { return cursorX_; }
    double CursorY() const { return cursorY_; }
    // Places the cursor; every change runs the cursor change handler.
    void SetCursorPos(double x, double y);
    int64_t NearestSample(double x) const;
    void MoveCursor(double dx);

    // --- Detail frame ----------------------------------------------------------------------
    void SetFrame(double length, double start);
    double FrameStart() const { return frameStart_; }
    double FrameEnd() const { return frameEnd_; }
    void MoveFrameByFraction(double f);
    void MoveFrameBySeconds(double s);
    void UpdateMoveHints();
    // The window-wide key handler; true when the key is taken away from the focused control.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

    // --- Analysis grid and the commands of the menu ----------------------------------------
    bool GridIsEmpty() const;
    // Grid row (1 = first data row) whose mark is nearest to x, or -1.
    int NearestMarkRow(double x);
    void AddMark(int code);
    void ApplyWaveLabels();
    bool LabelsShown() const { return detailPanel_->LabelsShown(); }

    // --- Handlers ----------------------------------------------------------------------------
    void bnStartAnalysisClick();
    void bnHourPrevClick();
    void bnHourNextClick();
    // The six move buttons: the fraction buttons move by Tag / 10 of the frame, the "1" buttons
    // by Tag seconds; with Shift ten times as far.
    void bnFrameMoveClick(QPushButton* button, bool shift);
    void bnNextFrameLenClick();
    void bnPrevFrameLenClick();
    void bnCursorMoveClick(QPushButton* button);
    void bnWaveClick(int code);
    void chHourClickBackground(double x);
    void chDetailsClickBackground(double x);
    void tbOffsetChange();
    void tbRangeChange();
    void bnInspectHourClick();
    void bnInspectDetailsClick();
    void bnMenuAnalysisClick();
    void miHelpClick();
    void miDefineLabelsClick();
    void miShowLabelsClick();
    void miSmoothClick();
    void miFilterClick();
    void miSpectrumClick();
    void miEditValueClick();
    void miDeleteRowClick();
    void miClearGridClick();
    void miLoadGridClick();
    void miSaveGridClick();
    void miSaveAsciiClick();
    void miEpgVarsClick();
    void miAboutClick();
    void ArrangeControls();
    // The hour chart, its frame band and the strip under it.
    THourPanel* HourPanel() const { return hourPanel_; }
    // The detail chart with its caption, series, cursor line, labels and inspect button, under
    // the frame strip.
    TDetailPanel* DetailPanel() const { return detailPanel_; }
    // The whole recording above the timeline (its envelope, marks, hour and frame).
    analyser::TOverviewPanel* OverviewPanel() const { return overview_; }

    // --- Controls ------------------------------------------------------------------------------
    // Every panel lies on the canvas; the canvas scrolls only when the window is smaller than
    // the least room the controls need.
    QScrollArea* sbCanvas = nullptr;
    QWidget* pnCanvas = nullptr;
    QWidget* pnFile = nullptr;
    QPushButton* bnStartAnalysis = nullptr;
    QLabel* labFile = nullptr;
    QLabel* labComment1 = nullptr;
    QLabel* labComment2 = nullptr;
    QLabel* labComment3 = nullptr;
    QPushButton* bnHourPrev = nullptr;
    QPushButton* bnHourNext = nullptr;
    QFrame* bevHour = nullptr;
    QLabel* labHourCaption = nullptr;
    QLabel* labHourNum = nullptr;

    QWidget* pnFrameStrip = nullptr;
    QLabel* labFrameMin = nullptr;
    QPushButton* bnFramePrev5 = nullptr;
    QPushButton* bnFramePrev1 = nullptr;
    QPushButton* bnFramePrevFix1 = nullptr;
    QPushButton* bnFrameNextFix1 = nullptr;
    QPushButton* bnFrameNext1 = nullptr;
    QPushButton* bnFrameNext5 = nullptr;
    QLabel* labFrameSize = nullptr;
    QPushButton* bnPrevFrameLen = nullptr;
    QLabel* labFrameLen = nullptr;
    QPushButton* bnNextFrameLen = nullptr;

    QWidget* pnControl = nullptr;
    QWidget* pnScale = nullptr;
    QSlider* tbOffset = nullptr;
    QSlider* tbRange = nullptr;
    QLabel* labOffset = nullptr;
    QLabel* labRange = nullptr;
    QLabel* labOffsetTop = nullptr;
    QLabel* labOffsetBottom = nullptr;
    std::array<QLabel*, 6> labRangeTicks{};
    QWidget* pnWave = nullptr;
    QGroupBox* gbCursorPos = nullptr;
    QPushButton* bnLeft = nullptr;
    QPushButton* bnRight = nullptr;
    QLabel* labCursorX = nullptr;
    QLabel* labCursorY = nullptr;
    QWidget* pnWaveButtons2 = nullptr;
    std::array<QPushButton*, 13> bnWave{}; // bnWave_1 ... bnWave_13
    std::array<QLabel*, 12> labFKey{};     // "F1" ... "F12"
    QWidget* pnGrid = nullptr;
    QLabel* labGridCaption = nullptr;
    QTableWidget* grAnalysis = nullptr;
    QPushButton* bnMenuAnalysis = nullptr;

    QMenu* puAnalysis = nullptr;
    QAction* miHelp = nullptr;
    QAction* miDefineLabels = nullptr;
    QAction* miShowLabels = nullptr;
    QAction* miSmooth = nullptr;
    QAction* miFilter = nullptr;
    QAction* miSpectrum = nullptr;
    QAction* miEditValue = nullptr;
    QAction* miDeleteRow = nullptr;
    QAction* miClearGrid = nullptr;
    QAction* miLoadGrid = nullptr;
    QAction* miSaveGrid = nullptr;
    QAction* miSaveAscii = nullptr;
    QAction* miEpgVars = nullptr;

    // The menu bar: every command of the buttons, the popup menu and the status bar. Items that
    // stand for a button click it, so both ways run one handler.
    QMenu* mnFile = nullptr;
    QMenu* mnRecent = nullptr;
    QMenu* mnGrid = nullptr;
    QMenu* mnMark = nullptr;
    QMenu* mnView = nullptr;
    QMenu* mnSignal = nullptr;
    QMenu* mnHelp = nullptr;
    QAction* miOpen = nullptr;
    QAction* miPrevHour = nullptr;
    QAction* miNextHour = nullptr;
    QAction* miQuit = nullptr;
    QAction* miEditValueBar = nullptr; // the popup's own item stays hidden
    std::array<QAction*, 13> miMark{};
    QAction* miAbout = nullptr;

    QLabel* spStatus = nullptr;
    QLabel* spVersion = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void CreateFilePanel();
    void CreateHourPanel();
    void CreateDetailPanel();
    void CreateControlPanel();
    void CreateMenu();
    void CreateMenuBar();
    void FillRecentMenu();
    void RememberRecentFile(const QString& path);
    // The menu items that stand for buttons follow the buttons' state.
    void SyncMenuWithButtons();
    // "Load other grid" with the file already chosen: asks before replacing rows.
    bool LoadOtherGrid(const QString& name);
    void CreateStatusBar();
    void ClearSeries();
    void ShowHour(const THourInfo& info, int hour);
    void UpdateHourButtons();
    void ShowFileName(const QString& name);
    // A comment label shows as much of its text as fits; the hint holds all of it.
    void ShowElided(QLabel* label, const QString& text);
    void ShowElided(QLabel* label);
    void CursorChange();
    void SetVerticalScale();
    void SyncProcessingChecks();
    void chDetailsMousePress(QMouseEvent* e);
    void chDetailsMouseMove(QMouseEvent* e);
    bool IsFirstKeyReceiver(QWidget* w) const;
    // Installs (or removes) this window's event filter on w and every widget inside it.
    void WatchEventsOf(QWidget* w, bool watch = true);

    double hourMin_ = 0, hourMax_ = kSecondsPerHour;
    int frameLength_ = kDefaultFrameLength;
    double frameStart_ = 0, frameEnd_ = kDefaultFrameLength;
    bool cursorActive_ = false;
    double cursorX_ = 0, cursorY_ = 0;
    double cursorStep_ = 0.01;
    bool draggingCursor_ = false;
    bool loading_ = false;
    bool skipPlacement_ = false;
    TKeyUpDownRule keyRule_;
    TWaves waves_;
    TAnalysisDocument doc_;
    THourPanel* hourPanel_ = nullptr;
    TDetailPanel* detailPanel_ = nullptr;
    analyser::TOverviewPanel* overview_ = nullptr;

    // --- Analysis grid, grid file, waveform labels and help --------------------------------
public:
    // No two marks of one waveform follow each other (the checks' finding "same waveform as the
    // mark before").
    bool GridIsValid() const;
    // The validity the grid is painted with, computed again after every change of the rows.
    bool GridShownValid() const { return gridValid_; }
    QString WaveLabel(int code) const;
    // The grid's data rows, top (latest) first, as the document holds them; SetGridRows
    // replaces them and shows them.
    const TGridRows& GridRows() const { return doc_.Grid().Rows(); }
    void SetGridRows(const TGridRows& rows);
    // An in-place edit of a data row (0-based); false when the text is refused.
    bool GridCellEdited(int row, int column, const QString& text);
    void grAnalysisClickCell(int row, int column);
    // True when the grid went to a file (not cancelled, not failed).
    bool SaveAnalysisFile();
    // False (with a message) when the file cannot be read; the grid then stays as it was.
    bool LoadAnalysisFile(const QString& name);

signals:
    // After every change of the document's rows, once the table shows them.
    void gridRowsChanged();

private:
    void SetupAnalysisGrid();
    void SortGrid(bool latestFirst);
    void GridChanged();
    void RedrawLabels();
    bool gridValid_ = true;
    bool gridEditing_ = false;
    QString saveGridFolder_; // the save dialog's folder, set by the first save of a run

    // --- Smoothing, spectrum and the band filter ---------------------------------------------
public:
    // The spectrum of the stretch shown; askAverageLength first asks for the length of the
    // moving average (what Shift does for the menu item and its key).
    void ShowSpectrum(bool askAverageLength);

    // --- ASCII export ----------------------------------------------------------------------------
private:
    bool exporting_ = false; // an export processes events: a second one must not start inside it

    // --- EPG variables
    // -----------------------------------------------------------------------------
public:
    // The open EPG variables window, or null.
    QWidget* EpgVarsWindow() const { return frmEpgVars_; }

private:
    QPointer<QWidget> frmEpgVars_; // one window; the menu item brings it to the front

    // --- Mark checks and the waveform timeline ---------------------------------------------------
public:
    TEpgTimelineBar* pbTimeline = nullptr; // above the hour chart
    QListWidget* lbFindings = nullptr;     // beside the grid, when the window is wide enough
    QLabel* labFindingsCaption = nullptr;
    QLabel* spFindings = nullptr; // the count, in the status bar
    const TEpgFindings& Findings() const { return doc_.Findings(); }
    // Whether the grid row (0-based, as shown) has a finding: it is tinted.
    bool RowHasFinding(int row) const;
    // Whether the grid row (0-based, as shown) is one of two marks of the same waveform in a
    // row: it is painted red.
    bool RowRepeated(int row) const;
    // The number a mark goes by in the grid, its checks, its file and the command line: counted
    // from the earliest (1), as the lines of the analysis file; -1 for no such row.
    int MarkNumberOfRow(int row) const;
    int RowOfMarkNumber(int number) const;
    // A wave code as the grid and the findings show it: "E2 (5)", "T (99)".
    QString WaveWithCode(const QString& codeCell) const;
    // Under the timeline: the charts and the control panel at the left (pnLeft), the grid over
    // the findings at the right (spSide); the user moves the edge between them.
    QSplitter* spLower = nullptr;
    QSplitter* spSide = nullptr;
    QWidget* pnLeft = nullptr;   // the hour panel, the detail panel and the control panel
    QWidget* pnChecks = nullptr; // the findings' caption and list
    // The checks and the timeline of the grid as it is; every change of the grid runs them.
    void RunMarkChecks();
    void lbFindingsClick(int index);
    // Loads the hour of t when needed, moves the frame over it and puts the cursor there.
    void pbTimelineClick(double t);
    void SaveTimelinePicture();

private:
    void CreateMarkChecks();
    // The frame over t, loading its hour first when needed; false when the hour cannot be had.
    bool ShowTime(double t);
    void CreateLowerSplitter();
    // Places the splitter under the timeline and its panes; returns the width left for the
    // charts and the control panel.
    int ArrangeLowerArea(int top, int width, int height);
    TChecksPanel* checks_ = nullptr;
    TGridPanel* gridPanel_ = nullptr;
    int sideWidth_ = 0; // the grid's and findings' column as the user left it; 0: by the window
    bool sideSplit_ = false; // the column's height has been shared between grid and findings

    // --- Unsaved marks and undo ------------------------------------------------------------------
public:
    // The analysis file the grid was last loaded from or saved to; empty for none.
    const QString& GridFile() const { return gridFile_; }
    // The grid holds marks its file does not (or marks and no file); an empty grid never does.
    bool GridDiffersFromFile() const;
    // Before the grid's rows are given up: Save, Discard or Cancel when they differ from the
    // file ("...Save them before <before>?", after lead when given); true when the caller may go
    // on (saved or discarded, or nothing to lose).
    bool MaySetGridAside(const QString& before, const QString& lead = QString());
    void miNewGridClick();
    QUndoStack* GridHistory() const { return gridHistory_; }
    QMenu* mnEdit = nullptr;
    QAction* miUndo = nullptr;
    QAction* miRedo = nullptr;
    QAction* miNewGrid = nullptr;

private:
    friend class TGridEdit;
    void CreateEditMenu();
    // After a change of the rows already made: recorded for undo as one step named what.
    void RecordGridEdit(const QString& what, const TGridRows& before);
    // The rows as an undo or redo leaves them.
    void RestoreGridRows(const TGridRows& rows);
    // The grid now is the file's.
    void GridMatchesFile(const QString& file);
    void UpdateTitle();
    // An hour opened with an empty grid: its analysis file, when one lies beside it, is loaded.
    void LoadGridBesideHour(const QString& hourFile);
    // An analysis file opened: its hour, when one lies beside it, is offered.
    void OfferHourBesideGrid(const QString& gridFile);
    // The questions before another grid replaces this one; true to go on.
    bool MayReplaceGrid();
    // An analysis file chosen: loaded, then its hour offered.
    bool OpenGridFile(const QString& name);
    QUndoStack* gridHistory_ = nullptr;
    QString gridFile_;
    // The recording and channel the grid's marks belong to (an hour's path without its hour), so
    // that an hour of another recording can be told from the next hour of this one.
    QString gridRecording_;
};
