// The main window's commands that belong to the analysis grid, the signal processing, the grid
// file, the export and the help. Their menu items, keys and buttons are wired up; the bodies
// are filled in as those features arrive.

#include "AnalyserMain.h"

#include <QAction>

void TfrmMain::AddMark(int) {}

int TfrmMain::NearestMarkRow(double) {
    return -1;
}

void TfrmMain::miHelpClick() {}

void TfrmMain::miDefineLabelsClick() {}

void TfrmMain::miShowLabelsClick() {
    miShowLabels->setChecked(labelsShown_);
}

void TfrmMain::miEditValueClick() {}

void TfrmMain::miDeleteRowClick() {}

void TfrmMain::miClearGridClick() {}

void TfrmMain::miLoadGridClick() {}

void TfrmMain::miSaveGridClick() {}
