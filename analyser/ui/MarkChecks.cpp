// Mark checks and the waveform timeline in the main window: the findings beside the grid, the
// rows they concern tinted, their count in the status bar, and the band of the whole recording
// above the hour chart. The profile and the sequence are those chosen in the EPG variables window.

#include "AnalyserMain.h"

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

void TfrmMain::CreateMarkChecks() {
    pbTimeline = new TEpgTimelineBar(pnCanvas);
    pbTimeline->onClick = [this](double t) { pbTimelineClick(t); };
    pbTimeline->onSavePicture = [this] { SaveTimelinePicture(); };

    pnChecks = new QWidget;
    pnChecks->setObjectName(QStringLiteral("pnChecks"));
    lbFindings = new QListWidget(pnChecks);
    lbFindings->setObjectName(QStringLiteral("lbFindings"));
    lbFindings->setAccessibleName(QStringLiteral("Mark check findings"));
    lbFindings->setToolTip(
        QStringLiteral("What the mark checks found: click one to go to its mark"));
    // Every finding whole: wrapped at the list's edge, however narrow the user makes it.
    lbFindings->setWordWrap(true);
    lbFindings->setTextElideMode(Qt::ElideNone);
    lbFindings->setResizeMode(QListView::Adjust);
    lbFindings->setUniformItemSizes(false);
    lbFindings->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbFindings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labFindingsCaption = new QLabel(QStringLiteral("Mark checks"), pnChecks);
    QFont bold = labFindingsCaption->font();
    bold.setBold(true);
    labFindingsCaption->setFont(bold);
    auto* box = new QVBoxLayout(pnChecks);
    box->setContentsMargins(4, 2, 4, 4);
    box->setSpacing(2);
    box->addWidget(labFindingsCaption);
    box->addWidget(lbFindings, 1);
    CreateLowerSplitter();
    connect(lbFindings, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { lbFindingsClick(lbFindings->row(it)); });

    spFindings = new QLabel(this);
    spFindings->setObjectName(QStringLiteral("spFindings"));
    statusBar()->insertWidget(1, spFindings);
    RunMarkChecks();
}

bool TfrmMain::RowHasFinding(int row) const {
    return row >= 0 && size_t(row) < findingRows_.size() && findingRows_[size_t(row)];
}

bool TfrmMain::RowRepeated(int row) const {
    return row >= 0 && size_t(row) < repeatedRows_.size() && repeatedRows_[size_t(row)];
}

void TfrmMain::RunMarkChecks() {
    if (!lbFindings) return; // the grid is set up before the checks' controls
    const TGridRows& rows = GridRows();
    const TEpgFindings& findings = doc_.Findings();

    findingRows_.assign(rows.size(), false);
    repeatedRows_.assign(rows.size(), false);
    lbFindings->clear();
    for (const TEpgFinding& f : findings) {
        const int row = RowOfMarkNumber(f.row);
        if (row >= 0) findingRows_[size_t(row)] = true;
        if (f.rule == TEpgRule::Repeat) {
            // Both marks of a repeat are painted; one of them is wrong.
            for (int r : {row, RowOfMarkNumber(f.otherRow)})
                if (r >= 0) repeatedRows_[size_t(r)] = true;
        }
        // "Row 18, 4800.30 s, E2 (5): ...": the row as the grid numbers it, then the mark.
        const QString mark =
            row < 0 ? QString()
                    : QStringLiteral("Row %1, %2 s, %3: ")
                          .arg(f.row)
                          .arg(rows[size_t(row)][gcStart], WaveWithCode(rows[size_t(row)][gcWave]));
        auto* item = new QListWidgetItem(mark + f.reason, lbFindings);
        item->setToolTip(mark + f.reason + QStringLiteral(" (check ") + EpgRuleName(f.rule) + ')');
        if (f.rule == TEpgRule::Repeat) item->setForeground(QColor(176, 0, 0));
    }
    spFindings->setText(rows.empty() ? QString()
                        : findings.empty()
                            ? QStringLiteral("Marks checked: no findings")
                            : Format("Marks checked: %d finding%s", int(findings.size()),
                                     findings.size() == 1 ? "" : "s"));
    spFindings->setStyleSheet(findings.empty() ? QString() : QStringLiteral("color: #a05000"));

    // The whole recording: its length from the hour files, or as far as the marks and the
    // loaded hour reach.
    // Every hour of a recording gives its length; another hour loaded changes nothing.
    if (timelineFile_ != PathWithoutExtension(doc_.Hour().file)) {
        timelineFile_ = PathWithoutExtension(doc_.Hour().file);
        recordingSeconds_ = 0;
        if (!doc_.Hour().file.isEmpty()) {
            try {
                recordingSeconds_ = RecordingDuration(doc_.Hour().file, doc_.Hour().sampleRate);
            } catch (const std::exception&) {
                recordingSeconds_ = 0; // the hour chart says what is wrong with the file
            }
        }
    }
    const TEpgBand band = EpgBandFromMarks(doc_.Marks(), doc_.CheckSettings().profile);
    const double end = std::max({recordingSeconds_, band.end, hourMax_, 1.0});
    pbTimeline->SetBand(band, 0, end);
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
