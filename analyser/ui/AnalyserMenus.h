// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's menus: the popup of the grid (its Menu button and its context menu) and the menu
// bar, which offers every command of the window, with the recent files.
//
// An item that stands for a button clicks that button, so the button's own handler runs with
// whatever it reads (the Shift key of the move buttons); the popup menu's items are the very same
// actions. Keys that the window's key handler already serves (Ctrl+O, F1, the arrows, ...) are
// only shown beside their items: registered as shortcuts as well, they would run their command
// twice.

#include <QObject>
#include <QStringList>
#include <array>

class QAction;
class QMenu;

namespace analyser {

class TfrmMain;

class TAnalyserMenus : public QObject {
    Q_OBJECT
public:
    explicit TAnalyserMenus(TfrmMain& window);

    QMenu* puAnalysis() const { return puAnalysis_; }
    QAction* miHelp() const { return miHelp_; }
    QAction* miDefineLabels() const { return miDefineLabels_; }
    QAction* miShowLabels() const { return miShowLabels_; }
    QAction* miSmooth() const { return miSmooth_; }
    QAction* miFilter() const { return miFilter_; }
    QAction* miSpectrum() const { return miSpectrum_; }
    QAction* miEditValue() const { return miEditValue_; }
    QAction* miDeleteRow() const { return miDeleteRow_; }
    QAction* miClearGrid() const { return miClearGrid_; }
    QAction* miLoadGrid() const { return miLoadGrid_; }
    QAction* miSaveGrid() const { return miSaveGrid_; }
    QAction* miSaveAscii() const { return miSaveAscii_; }
    QAction* miEpgVars() const { return miEpgVars_; }
    QMenu* mnFile() const { return mnFile_; }
    QMenu* mnRecent() const { return mnRecent_; }
    QMenu* mnEdit() const { return mnEdit_; }
    QMenu* mnGrid() const { return mnGrid_; }
    QMenu* mnMark() const { return mnMark_; }
    QMenu* mnView() const { return mnView_; }
    QMenu* mnSignal() const { return mnSignal_; }
    QMenu* mnHelp() const { return mnHelp_; }
    QAction* miOpen() const { return miOpen_; }
    QAction* miPrevHour() const { return miPrevHour_; }
    QAction* miNextHour() const { return miNextHour_; }
    QAction* miQuit() const { return miQuit_; }
    QAction* miEditValueBar() const { return miEditValueBar_; }
    QAction* miAbout() const { return miAbout_; }
    QAction* miUndo() const { return miUndo_; }
    QAction* miRedo() const { return miRedo_; }
    QAction* miNewGrid() const { return miNewGrid_; }
    const std::array<QAction*, 13>& miMark() const { return miMark_; }
    // View: the recording overview and the waveform timeline shown, folded or hidden.
    QMenu* mnOverview() const { return mnOverview_; }
    QMenu* mnTimeline() const { return mnTimeline_; }
    const std::array<QAction*, 3>& miOverview() const { return miOverview_; }
    const std::array<QAction*, 3>& miTimeline() const { return miTimeline_; }

    // "Show waveform labels": the detail chart's labels on or off.
    void miShowLabelsClick();
    // The recent hour and analysis files, newest first, as the settings keep them.
    QStringList RecentFiles() const;
    void RememberRecentFile(const QString& path);

private:
    void CreatePopup();
    void CreateMenuBar();
    void CreateEditMenu();
    void CreateBandMenus();
    void SyncBandChecks();
    void FillRecentMenu();
    // The menu items that stand for buttons follow the buttons' state.
    void SyncMenuWithButtons();
    // Smooth and Filter are checked while their view shows.
    void SyncProcessingChecks();

    TfrmMain& w_;
    QMenu* puAnalysis_ = nullptr;
    QAction* miHelp_ = nullptr;
    QAction* miDefineLabels_ = nullptr;
    QAction* miShowLabels_ = nullptr;
    QAction* miSmooth_ = nullptr;
    QAction* miFilter_ = nullptr;
    QAction* miSpectrum_ = nullptr;
    QAction* miEditValue_ = nullptr;
    QAction* miDeleteRow_ = nullptr;
    QAction* miClearGrid_ = nullptr;
    QAction* miLoadGrid_ = nullptr;
    QAction* miSaveGrid_ = nullptr;
    QAction* miSaveAscii_ = nullptr;
    QAction* miEpgVars_ = nullptr;
    QMenu* mnFile_ = nullptr;
    QMenu* mnRecent_ = nullptr;
    QMenu* mnEdit_ = nullptr;
    QMenu* mnGrid_ = nullptr;
    QMenu* mnMark_ = nullptr;
    QMenu* mnView_ = nullptr;
    QMenu* mnSignal_ = nullptr;
    QMenu* mnHelp_ = nullptr;
    QAction* miOpen_ = nullptr;
    QAction* miPrevHour_ = nullptr;
    QAction* miNextHour_ = nullptr;
    QAction* miQuit_ = nullptr;
    QAction* miEditValueBar_ = nullptr;
    QAction* miAbout_ = nullptr;
    QAction* miUndo_ = nullptr;
    QAction* miRedo_ = nullptr;
    QAction* miNewGrid_ = nullptr;
    std::array<QAction*, 13> miMark_{};
    QMenu* mnOverview_ = nullptr;
    QMenu* mnTimeline_ = nullptr;
    std::array<QAction*, 3> miOverview_{}; // shown, folded, hidden
    std::array<QAction*, 3> miTimeline_{};
};

} // namespace analyser
