// SPDX-License-Identifier: GPL-3.0-or-later
// Mark checks and the waveform timeline in the main window: the findings beside the grid, the
// rows they concern tinted, their count in the status bar, and the band of the whole recording
// above the hour chart. The profile and the sequence are those chosen in the EPG variables window.

#include "AnalyserMain.h"

#include "ChecksPanel.h"
#include "Dialogs.h"
#include "EpgProfile.h"
#include "EpgTimelineBar.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace analyser {

void TfrmMain::CreateMarkChecks() {
    checks_ = new TChecksPanel(doc_, pnCanvas, this);
    pbTimeline = checks_->Timeline();
    pbTimeline->onClick = [this](double t) { pbTimelineClick(t); };
    pbTimeline->onSavePicture = [this] { SaveTimelinePicture(); };
    pnChecks = checks_;
    lbFindings = checks_->List();
    labFindingsCaption = checks_->Caption();
    spFindings = checks_->Count();
    CreateLowerSplitter();
    connect(checks_, &TChecksPanel::findingClicked, this, [this](int i) { lbFindingsClick(i); });
    statusBar()->insertWidget(1, spFindings);
    RunMarkChecks();
}

bool TfrmMain::RowHasFinding(int row) const {
    return checks_->RowHasFinding(row);
}

bool TfrmMain::RowRepeated(int row) const {
    return checks_->RowRepeated(row);
}

void TfrmMain::RunMarkChecks() {
    if (!checks_) return; // the grid is set up before the checks
    checks_->SetHourEnd(hourMax_);
    checks_->Show();
    pbTimeline->SetFrame(frameStart_, frameEnd_);
}

void TfrmMain::lbFindingsClick(int index) {
    const TEpgFindings& findings = doc_.Findings();
    if (index < 0 || size_t(index) >= findings.size()) return;
    const int row = RowOfMarkNumber(findings[size_t(index)].row);
    if (row < 0) return;
    grAnalysis->setCurrentCell(row, 0);
    grAnalysisClickCell(row, 0);
}

void TfrmMain::pbTimelineClick(double t) {
    if (doc_.Hour().file.isEmpty() || loading_) return;
    if (!ShowTime(t)) return;
    SetCursorPos(t, 0);
}

void TfrmMain::SaveTimelinePicture() {
    const QString base = doc_.Hour().file.isEmpty()
                             ? QDir(DataDirectory()).filePath(QStringLiteral("grid"))
                             : PathWithoutExtension(doc_.Hour().file);
    const QString name = Dialogs().saveFileName(
        QStringLiteral("Save timeline picture"), base + QStringLiteral("_timeline.svg"),
        QStringLiteral("SVG picture (*.svg);;PNG picture (*.png)"));
    if (name.isEmpty()) return;
    TEpgBand band = pbTimeline->Band();
    band.title = QFileInfo(doc_.Hour().file).completeBaseName(); // the recording, not one hour
    QString error;
    if (!SaveEpgTimelinePicture(name, {band}, error))
        Dialogs().showMessage(QStringLiteral("Error saving timeline picture: ") + error,
                              MsgKind::Error);
    else
        ShowStatus(QStringLiteral("Timeline saved as ") + name);
}

} // namespace analyser
