// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's main window: one hour of one channel in the hour chart, a movable detail frame
// with a cursor below it, the vertical scale, the waveform buttons and the analysis grid. The
// window holds the document, makes the panels that watch it, places them and its menus, and says
// where the panels' clicks lead: loading an hour, going to a time, marking at the cursor.

#include "AnalysisDocument.h"
#include "Waves.h"

#include <QMainWindow>
#include <QPointer>

class QLabel;

namespace analyser {

class TAnalyserKeys;
class TAnalyserMenus;
class TChecksPanel;
class TControlPanel;
class TDetailPanel;
class TDraftReview;
class TFilePanel;
class TFrameStrip;
class TGridController;
class TGridPanel;
class THourPanel;
class TOverviewPanel;
class TMainLayout;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(bool skipStoredPlacement, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- The panels and what lies around them ----------------------------------------------
    // START, the file's name and comments, the hour and its buttons.
    TFilePanel* Files() const { return files_; }
    // The hour chart, its frame band and the strip under it.
    THourPanel* HourPanel() const { return hourPanel_; }
    // The whole recording above the timeline: its envelope, marks, hour and frame.
    TOverviewPanel* OverviewPanel() const { return overview_; }
    // The detail chart with its frame, cursor, series, labels and inspect button.
    TDetailPanel* DetailPanel() const { return detailPanel_; }
    // The frame's start, length and move buttons over the detail chart.
    TFrameStrip* FrameStrip() const;
    // The vertical scale, the cursor's position and the waveform buttons.
    TControlPanel* Controls() const { return controls_; }
    TGridPanel* GridPanel() const { return gridPanel_; }
    // Marks, editing, undo and the analysis file.
    TGridController* Grid() const { return grid_; }
    // The findings, their count and the timeline bar.
    TChecksPanel* Checks() const { return checks_; }
    // Drafting the recording and reviewing its drafts.
    TDraftReview* Drafts() const { return drafts_; }
    TAnalyserMenus* Menus() const { return menus_; }
    TAnalyserKeys* Keys() const { return keys_; }
    TMainLayout* Layout() const { return layout_; }
    QLabel* spStatus() const { return status_; }
    QLabel* spVersion() const { return version_; }
    // The open EPG variables window, or null.
    QWidget* EpgVarsWindow() const { return frmEpgVars_; }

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
    // What the window shows (the hour, its samples, the marks); the panels and windows beside
    // it watch it.
    const TAnalysisDocument& Document() const { return doc_; }
    const QString& CurrentFile() const { return doc_.Hour().file; }
    int CurrentHour() const { return doc_.Hour().number; }

    // --- Window operations -----------------------------------------------------------------
    // Puts text into the first status panel and repaints it at once.
    void ShowStatus(const QString& text);
    // A mark of the waveform code at the cursor, when an hour is on show and the cursor on.
    void AddMark(int code);
    // The checks and the timeline of the grid as it is.
    void RunMarkChecks();

    // --- Handlers ----------------------------------------------------------------------------
    void bnStartAnalysisClick();
    void bnHourPrevClick();
    void bnHourNextClick();
    void chHourClickBackground(double x);
    void pbTimelineClick(double t);
    void miHelpClick();
    void miDefineLabelsClick();
    void miSaveAsciiClick();
    void miEpgVarsClick();
    void miAboutClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void CreatePanels();
    void ConnectPanels();
    void ClearSeries();
    void ShowHour(const THourInfo& info, int hour);
    void ApplyWaveLabels();
    // The frame over t, loading its hour first when needed; false when the hour cannot be had.
    bool ShowTime(double t);

    bool loading_ = false;
    bool skipPlacement_ = false;
    double hourMax_ = kSecondsPerHour;
    TWaves waves_;
    TAnalysisDocument doc_;
    TMainLayout* layout_ = nullptr;
    TFilePanel* files_ = nullptr;
    THourPanel* hourPanel_ = nullptr;
    TOverviewPanel* overview_ = nullptr;
    TDetailPanel* detailPanel_ = nullptr;
    TControlPanel* controls_ = nullptr;
    TGridPanel* gridPanel_ = nullptr;
    TGridController* grid_ = nullptr;
    TChecksPanel* checks_ = nullptr;
    TDraftReview* drafts_ = nullptr;
    TAnalyserMenus* menus_ = nullptr;
    TAnalyserKeys* keys_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* version_ = nullptr;
    QPointer<QWidget> frmEpgVars_; // one window; the menu item brings it to the front
};

} // namespace analyser
