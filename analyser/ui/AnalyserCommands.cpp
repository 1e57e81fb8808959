// The main window's commands that belong to the analysis grid, the signal processing, the grid
// file, the export and the help. Their menu items, keys and buttons are wired up; the bodies
// are filled in as those features arrive.

#include "AnalyserMain.h"
#include "EpgVariablesWindow.h"

#include <QAction>

// --- EPG variables -----------------------------------------------------------------------------------

void TfrmMain::miEpgVarsClick() {
    if (!frmEpgVars_) frmEpgVars_ = new TfrmEpgVars(this);
    frmEpgVars_->show();
    frmEpgVars_->raise();
    frmEpgVars_->activateWindow();
}
