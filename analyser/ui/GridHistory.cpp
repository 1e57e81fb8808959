// SPDX-License-Identifier: GPL-3.0-or-later
// The grid and its file: every change of the marks can be undone and redone, the title says when
// the grid holds marks its file does not, and nothing gives those marks up (closing, another
// grid, a new grid) without asking Save / Discard / Cancel. An hour and the analysis file of its
// channel find each other when either is opened.

#include "AnalyserMain.h"

#include "Dialogs.h"
#include "FilePairs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QUndoStack>

namespace analyser {

// One change of the rows, kept as what it took out and put in, so that a step of a grid of
// thousands of marks costs a row or two.
class TGridEdit : public QUndoCommand {
public:
    TGridEdit(TfrmMain* owner, const QString& what, TGridRowsChange change)
        : QUndoCommand(what), owner_(owner), change_(std::move(change)) {}

    void undo() override { Apply(false); }
    void redo() override {
        // The change is made before it is recorded; only a redo after an undo makes it again.
        if (made_) Apply(true);
        made_ = true;
    }

private:
    void Apply(bool forward) {
        TGridRows rows = owner_->GridRows();
        ApplyGridRowsChange(rows, change_, forward);
        owner_->RestoreGridRows(rows);
    }

    TfrmMain* owner_;
    TGridRowsChange change_;
    bool made_ = false;
};

namespace {
constexpr int kUndoSteps = 1000;
const char kProgramTitle[] = "Velmora";
} // namespace

void TfrmMain::CreateEditMenu() {
    gridHistory_ = new QUndoStack(this);
    gridHistory_->setUndoLimit(kUndoSteps);
    connect(gridHistory_, &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    connect(gridHistory_, &QUndoStack::indexChanged, this, [this] { UpdateTitle(); });

    // Alt+E would take a key that marks and edits; the menu is reached by Alt+I.
    mnEdit = new QMenu(QStringLiteral("Ed&it"), this);
    menuBar()->insertMenu(mnGrid->menuAction(), mnEdit);
    miUndo = gridHistory_->createUndoAction(this, QStringLiteral("&Undo"));
    miRedo = gridHistory_->createRedoAction(this, QStringLiteral("&Redo"));
    miUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction* a : {miUndo, miRedo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        mnEdit->addAction(a);
    }

    miNewGrid = new QAction(QStringLiteral("&New grid"), this);
    miNewGrid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    miNewGrid->setShortcutContext(Qt::WindowShortcut);
    connect(miNewGrid, &QAction::triggered, this, [this] { miNewGridClick(); });
    mnFile->insertAction(miLoadGrid, miNewGrid);
}

void TfrmMain::RecordGridEdit(const QString& what, const TGridRows& before) {
    if (!gridHistory_) return;
    gridHistory_->push(new TGridEdit(this, what, DiffGridRows(before, GridRows())));
}

void TfrmMain::RestoreGridRows(const TGridRows& rows) {
    const int current = grAnalysis->currentRow();
    doc_.SetRows(rows);
    if (current >= 0 && !rows.empty())
        grAnalysis->setCurrentCell(std::min(current, int(rows.size()) - 1), 0);
    RedrawLabels();
}

void TfrmMain::GridMatchesFile(const QString& file) {
    gridFile_ = file;
    if (gridHistory_) gridHistory_->setClean();
    UpdateTitle();
}

bool TfrmMain::GridDiffersFromFile() const {
    // An empty grid has nothing to lose (and nothing a file could take).
    return gridHistory_ && !gridHistory_->isClean() && !GridIsEmpty();
}

void TfrmMain::UpdateTitle() {
    const QString program = QString::fromLatin1(kProgramTitle);
    const bool differs = GridDiffersFromFile();
    QString name = gridFile_.isEmpty() ? QString() : QFileInfo(gridFile_).fileName();
    if (name.isEmpty() && differs) name = QStringLiteral("unsaved grid");
    setWindowTitle(name.isEmpty()
                       ? program
                       : (differs ? QStringLiteral("*") : QString()) + name + " - " + program);
}

bool TfrmMain::MaySetGridAside(const QString& before, const QString& lead) {
    if (!GridDiffersFromFile()) return true;
    const QString state =
        gridFile_.isEmpty()
            ? QStringLiteral("The analysis grid has marks that are saved in no file.")
            : QStringLiteral("The analysis grid has changes that are not saved in ") +
                  QDir::toNativeSeparators(gridFile_) + '.';
    switch (Dialogs().askSaveDiscardCancel((lead.isEmpty() ? QString() : lead + '\r') + state +
                                           QStringLiteral("\rSave them before ") + before + '?')) {
    case SaveChoice::Save:
        return SaveAnalysisFile();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (!MaySetGridAside(QStringLiteral("closing"))) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void TfrmMain::miNewGridClick() {
    if (!MaySetGridAside(QStringLiteral("starting a new grid"))) return;
    const TGridRows before = GridRows();
    if (!before.empty()) {
        doc_.SetRows({});
        RecordGridEdit(QStringLiteral("New grid"), before);
        RedrawLabels();
    }
    GridMatchesFile(QString());
}

bool TfrmMain::MayReplaceGrid() {
    const QString replaces =
        QStringLiteral("Loading grid from file will replace all the current contents.");
    if (GridDiffersFromFile())
        return MaySetGridAside(QStringLiteral("loading another grid"), replaces);
    // Marks kept in their file are only asked about as they always were.
    return GridIsEmpty() || Dialogs().askYesNo(replaces + QStringLiteral("\rContinue anyway?"));
}

bool TfrmMain::OpenGridFile(const QString& name) {
    if (!LoadAnalysisFile(name)) return false;
    OfferHourBesideGrid(name);
    return true;
}

void TfrmMain::OfferHourBesideGrid(const QString& gridFile) {
    // The hour already on show is of this recording: the marks have their signal.
    if (!doc_.Hour().file.isEmpty() &&
        HourFileRecording(doc_.Hour().file) == AnalysisFileRecording(gridFile))
        return;
    const double first = GridIsEmpty() ? 0 : GridStart(GridRows().back());
    const QString hour = HourBesideAnalysisFile(gridFile, first);
    if (hour.isEmpty()) return;
    if (!Dialogs().askYesNo(QFileInfo(hour).fileName() + QStringLiteral(" lies beside ") +
                            QFileInfo(gridFile).fileName() +
                            QStringLiteral(".\rOpen this hour too?")))
        return;
    OpenHourFile(hour);
}

void TfrmMain::LoadGridBesideHour(const QString& hourFile) {
    const QString grid = AnalysisFileBesideHour(hourFile, waves_.GetSelectedWaveSetTag());
    if (grid.isEmpty()) return;
    const QString status = spStatus->text();
    if (LoadAnalysisFile(grid))
        ShowStatus(status + QStringLiteral("; marks loaded from ") + QFileInfo(grid).fileName());
}

} // namespace analyser
