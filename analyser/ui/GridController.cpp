// SPDX-License-Identifier: GPL-3.0-or-later
// Every change of the marks can be undone and redone, the title says when the grid holds marks
// its file does not, and nothing gives those marks up (closing, another grid, a new grid) without
// asking Save / Discard / Cancel. An hour and the analysis file of its channel find each other
// when either is opened.

#include "GridController.h"

#include "BusyCursor.h"
#include "Dialogs.h"
#include "FilePairs.h"
#include "FileReplace.h"
#include "GridPanel.h"
#include "Numbers.h"
#include "Paths.h"
#include "Waves.h"
#include "ZorErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QUndoStack>
#include <algorithm>
#include <functional>

namespace analyser {

namespace {

// One step of the grid's history: made before it is recorded, so only a redo after an undo
// makes it again. apply(forward) makes the step (true) or takes it back (false).
class TRecordedStep : public QUndoCommand {
public:
    TRecordedStep(const QString& what, std::function<void(bool forward)> apply)
        : QUndoCommand(what), apply_(std::move(apply)) {}

    void undo() override { apply_(false); }
    void redo() override {
        if (made_) apply_(true);
        made_ = true;
    }

private:
    std::function<void(bool)> apply_;
    bool made_ = false;
};

constexpr int kUndoSteps = 1000;
const char kProgramTitle[] = "Velmora";
} // namespace

TGridController::TGridController(TAnalysisDocument& doc, TGridPanel* panel, const TWaves& waves,
                                 QObject* parent)
    : QObject(parent), doc_(doc), panel_(panel), waves_(waves) {
    connect(
        panel_, &TGridPanel::cellEdited, this,
        [this](int row, int column, const QString& text) { GridCellEdited(row, column, text); });
    connect(panel_->Table(), &QTableWidget::cellClicked, this,
            [this](int row, int column) { grAnalysisClickCell(row, column); });
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { GridChanged(); });

    history_ = new QUndoStack(this);
    history_->setUndoLimit(kUndoSteps);
    connect(history_, &QUndoStack::indexChanged, this, [this] { UpdateTitle(); });
}

TGridController::~TGridController() {
    // Clearing the history on its way announces a new index: nobody is to hear it.
    history_->disconnect(this);
}

// --- The grid's rows -----------------------------------------------------------------------------

void TGridController::SetGridRows(const TGridRows& rows) {
    const TGridRows before = GridRows();
    doc_.SetRows(rows);
    RecordGridEdit(QStringLiteral("Replace rows"), before);
}

void TGridController::GridChanged() {
    gridValid_ = GridIsValid();
    if (GridIsEmpty()) gridRecording_.clear();
    panel_->Table()->viewport()->update();
    emit gridRowsChanged();
}

bool TGridController::GridIsValid() const {
    return EpgRepeatFindings(doc_.Findings()).empty();
}

int TGridController::MarkNumberOfRow(int row) const {
    const int n = doc_.Grid().Count();
    return row >= 0 && row < n ? n - row : -1;
}

int TGridController::NearestMarkRow(double x) const {
    const int i = doc_.Grid().NearestRow(x);
    return i < 0 ? -1 : i + 1;
}

void TGridController::SelectRowNear(double x) {
    const int row = NearestMarkRow(x);
    QTableWidget* table = panel_->Table();
    if (row > 0 && row <= doc_.Grid().Count())
        table->setCurrentCell(row - 1, std::max(0, table->currentColumn()));
}

void TGridController::SelectFinding(int index) {
    const TEpgFindings& findings = doc_.Findings();
    if (index < 0 || size_t(index) >= findings.size()) return;
    const int row = doc_.RowOfMarkNumber(findings[size_t(index)].row);
    if (row < 0) return;
    panel_->Table()->setCurrentCell(row, 0);
    grAnalysisClickCell(row, 0);
}

// --- Marks ---------------------------------------------------------------------------------------

void TGridController::AddMark(int code, double x, double y) {
    TGridRow row;
    if (code == 13) {
        double seconds = 0;
        {
            TBusyCursor busy;
            seconds = RecordingDuration(doc_.Hour().file);
        }
        row = EndMarkRow(seconds);
    } else {
        row = MarkRow(code, x, y);
    }
    const TGridRows before = GridRows();
    if (before.empty() || gridRecording_.isEmpty())
        gridRecording_ = HourFileRecording(doc_.Hour().file);
    const size_t repeatsBefore = EpgRepeatFindings(doc_.Findings()).size();
    doc_.AddMark(row);
    RecordGridEdit(
        QStringLiteral("Mark %1 at %2 s").arg(doc_.WaveWithCode(row[gcWave]), row[gcStart]),
        before);

    if (const int show = PhloemButtonsAfterMark(code); show >= 0 && waves_.UsesDefaultWaveNames())
        emit phloemButtonsShown(show == 1);
    // Said once, when this mark makes a repeat; the list of findings keeps it after that, and
    // later marks elsewhere do not ask again.
    const TEpgFindings repeats = EpgRepeatFindings(doc_.Findings());
    if (!gridValid_ && repeats.size() > repeatsBefore)
        Dialogs().showMessage(QStringLiteral("WARNING\r \rSame waveform as the mark before: ") +
                                  EpgRepeatRowsText(repeats) +
                                  QStringLiteral(".\rPlease correct analysis grid."),
                              MsgKind::Error);
}

void TGridController::grAnalysisClickCell(int row, int) {
    if (row < 0 || row >= doc_.Grid().Count()) return;
    const TGridRow r = GridRows()[size_t(row)];
    double t = -1;
    if (!ParseLocaleFloat(r[gcStart], t)) t = -1;
    if (t <= 0) return;
    double mv = 0;
    if (!ParseLocaleFloat(r[gcMilliVolts], mv)) mv = 0;
    if (goToMark) goToMark(t, mv / 1000);
}

// --- Editing -------------------------------------------------------------------------------------

bool TGridController::GridCellEdited(int row, int column, const QString& text) {
    // A message box shown from here takes the focus from the editor, which commits again.
    if (gridEditing_ || row < 0 || row >= doc_.Grid().Count() || column < 0 || column > 2)
        return false;
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    double v = 0;
    if (!ParseLocaleFloat(t, v)) {
        gridEditing_ = true;
        Dialogs().showMessage(QStringLiteral("Bad numeric value: ") + t, MsgKind::Error);
        gridEditing_ = false;
        return false;
    }
    const TGridRows before = GridRows();
    // An editor closed without a change is no step and leaves the grid as saved.
    if (before[size_t(row)][size_t(column)] == t) return true;
    const int number = MarkNumberOfRow(row);
    const int moved = doc_.SetCell(row, column, t);
    RecordGridEdit(QStringLiteral("Edit row %1").arg(number), before);
    // The edited row stays the current one wherever the sort has put it.
    if (moved >= 0) panel_->Table()->setCurrentCell(moved, column);
    return true;
}

void TGridController::miEditValueClick() {
    if (GridIsEmpty()) {
        Dialogs().showMessage(QStringLiteral("Analysis grid is empty."), MsgKind::Information);
        return;
    }
    QTableWidget* table = panel_->Table();
    const int row = std::max(0, table->currentRow());
    const int column = std::max(0, table->currentColumn());
    QString value = row < doc_.Grid().Count() && column < 3
                        ? GridRows()[size_t(row)][size_t(column)]
                        : QString();
    const QString header = table->horizontalHeaderItem(column)->text();
    // The row as the grid numbers it: the mark's number, counted from the earliest.
    if (!Dialogs().inputText(QStringLiteral("Edit value"),
                             Format("Row %d: %s", std::max(1, MarkNumberOfRow(row)), header),
                             value))
        return;
    GridCellEdited(row, column, value);
}

void TGridController::miDeleteRowClick() {
    QTableWidget* table = panel_->Table();
    const int row = table->currentRow();
    if (row < 0 || row >= doc_.Grid().Count()) return;
    const TGridRow r = GridRows()[size_t(row)];
    const QString what = QStringLiteral("row %1: %2 at %3 s")
                             .arg(MarkNumberOfRow(row))
                             .arg(doc_.WaveWithCode(r[gcWave]), r[gcStart]);
    if (!Dialogs().askYesNo(QStringLiteral("Delete ") + what + '?')) return;
    const TGridRows before = GridRows();
    if (row < 0 || row >= doc_.Grid().Count()) return;
    // The table loses that very row first, so its current cell and selection move as they always
    // did; the document's change then shows the rows.
    table->removeRow(row);
    doc_.RemoveRow(row);
    RecordGridEdit(QStringLiteral("Delete ") + what, before);
}

void TGridController::miClearGridClick() {
    if (GridIsEmpty()) return;
    if (!Dialogs().askYesNo(QStringLiteral("Clear the analysis grid - are you sure?"))) return;
    const TGridRows before = GridRows();
    doc_.SetRows({});
    RecordGridEdit(QStringLiteral("Clear grid"), before);
}

void TGridController::miNewGridClick() {
    if (!MaySetGridAside(QStringLiteral("starting a new grid"))) return;
    const TGridRows before = GridRows();
    // A step of its own, so that an undo brings back the marks, and the drafts, with the file
    // they belong to.
    if (before.empty() && gridFile_.isEmpty() && !doc_.HasDrafts()) return;
    history_->beginMacro(QStringLiteral("New grid"));
    doc_.SetRows({});
    RecordGridEdit(QStringLiteral("New grid"), before, QString());
    RecordMarksStep(QStringLiteral("Drafts set aside"), doc_.DiscardAllDrafts());
    history_->endMacro();
}

// --- Undo ----------------------------------------------------------------------------------------

void TGridController::RecordGridEdit(const QString& what, const TGridRows& before,
                                     const QString& file) {
    const quint64 from = state_;
    state_ = ++lastState_;
    gridFile_ = file;
    owners_.insert(state_, {file, gridRecording_});
    // Kept as what the change took out and put in, so that a step of a grid of thousands of
    // marks costs a row or two.
    const quint64 to = state_;
    history_->push(new TRecordedStep(
        what, [this, change = DiffGridRows(before, GridRows()), from, to](bool forward) {
            TGridRows rows = GridRows();
            ApplyGridRowsChange(rows, change, forward);
            RestoreGridState(forward ? to : from, rows);
        }));
}

void TGridController::RecordMarksStep(const QString& what, const TMarksStep& step) {
    if (step.IsEmpty()) return;
    const quint64 from = state_;
    if (!step.rows.inserted.empty() && (gridRecording_.isEmpty() || doc_.Grid().Count() == 0))
        gridRecording_ = HourFileRecording(doc_.Hour().file);
    state_ = ++lastState_;
    owners_.insert(state_, {gridFile_, gridRecording_});
    const quint64 to = state_;
    history_->push(new TRecordedStep(what, [this, step, from, to](bool forward) {
        doc_.ApplyMarksStep(step, forward);
        RestoreMarksState(forward ? to : from);
    }));
    UpdateTitle();
}

void TGridController::RestoreMarksState(quint64 state) {
    state_ = state;
    const TGridOwner owner = owners_.value(state);
    gridFile_ = owner.file;
    gridRecording_ = owner.recording;
    UpdateTitle();
}

void TGridController::RestoreGridState(quint64 state, const TGridRows& rows) {
    state_ = state;
    const TGridOwner owner = owners_.value(state);
    gridFile_ = owner.file;
    gridRecording_ = owner.recording; // cleared again when the rows are none
    QTableWidget* table = panel_->Table();
    const int current = table->currentRow();
    doc_.SetRows(rows);
    if (current >= 0 && !rows.empty())
        table->setCurrentCell(std::min(current, int(rows.size()) - 1), 0);
}

// --- The grid file -------------------------------------------------------------------------------

void TGridController::GridMatchesFile(const QString& file) {
    gridFile_ = file;
    owners_[state_].file = file;
    owners_[state_].recording = gridRecording_;
    // The file holds these rows now, and no longer those of any state before.
    fileStates_.insert(file, state_);
    UpdateTitle();
}

bool TGridController::GridDiffersFromFile() const {
    // An empty grid has nothing to lose (and nothing a file could take), unless it has drafts.
    if (GridIsEmpty() && !doc_.HasDrafts()) return false;
    const auto saved = fileStates_.constFind(gridFile_);
    return gridFile_.isEmpty() || saved == fileStates_.constEnd() || *saved != state_;
}

bool TGridController::HoldsOtherRecording(const QString& hourFile) const {
    return !GridIsEmpty() && gridRecording_ != HourFileRecording(hourFile);
}

void TGridController::UpdateTitle() {
    const QString program = QString::fromLatin1(kProgramTitle);
    const bool differs = GridDiffersFromFile();
    QString name = gridFile_.isEmpty() ? QString() : QFileInfo(gridFile_).fileName();
    if (name.isEmpty() && differs) name = QStringLiteral("unsaved grid");
    emit titleChanged(name.isEmpty()
                          ? program
                          : (differs ? QStringLiteral("*") : QString()) + name + " - " + program);
}

bool TGridController::MaySetGridAside(const QString& before, const QString& lead) {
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

bool TGridController::AskAboutDrafts() {
    const int n = int(doc_.Drafts().size());
    const int choice = Dialogs().askChoice(
        QStringLiteral("The grid still has %1 drafted marks that nobody has reviewed.\r"
                       "Save the accepted marks only (the drafts are kept beside the file, to "
                       "review later), or save the drafts as marks?")
            .arg(n),
        {QStringLiteral("Accepted marks only"), QStringLiteral("Drafts as marks")});
    if (choice == 1) RecordMarksStep(QStringLiteral("Accept all drafts"), doc_.AcceptAllDrafts());
    return choice >= 0;
}

void TGridController::SaveDraftsBeside(const QString& file) {
    const QString side = DraftsFileName(file);
    try {
        if (doc_.HasDrafts())
            ReplaceFile(side, DraftsFileBytes(doc_.Drafts()));
        else if (QFileInfo::exists(side) && !QFile::remove(side))
            // A drafts file left from before would come back with the grid next time.
            throw EFileError(QStringLiteral("%1 cannot be removed").arg(side));
    } catch (const EFileError& e) {
        Dialogs().showMessage(
            QStringLiteral("Error saving the drafts beside the grid: ") + e.text(), MsgKind::Error);
    }
}

void TGridController::LoadDraftsBeside(const QString& file) {
    const QString side = DraftsFileName(file);
    QFile f(side);
    if (!f.exists()) return;
    TDraftMarks drafts;
    QString error;
    if (!f.open(QIODevice::ReadOnly))
        error = f.errorString();
    else
        ParseDraftsFile(f.readAll(), DecimalSeparator(), drafts, error);
    if (!error.isEmpty()) {
        Dialogs().showMessage(QStringLiteral("The drafts beside the grid could not be read (") +
                                  QDir::toNativeSeparators(side) + QStringLiteral("): ") + error +
                                  QStringLiteral(".\rThe grid was loaded without them."),
                              MsgKind::Warning);
        return;
    }
    RecordMarksStep(QStringLiteral("Drafts of %1").arg(QFileInfo(file).fileName()),
                    doc_.SetDrafts(std::move(drafts)));
}

bool TGridController::SaveAnalysisFile() {
    if (doc_.HasDrafts() && !AskAboutDrafts()) return false;
    if (GridIsEmpty()) {
        Dialogs().showMessage(QStringLiteral("Analysis grid is empty."), MsgKind::Information);
        return false;
    }
    if (!GridIsValid() &&
        !Dialogs().askYesNo(
            QStringLiteral("The analysis grid contains errors: same waveform as the mark before "
                           "in ") +
            EpgRepeatRowsText(EpgRepeatFindings(doc_.Findings())) +
            QStringLiteral(".\rContinue saving anyway?")))
        return false;
    const QString dflt =
        DefaultAnalysisFileName(doc_.Hour().file, DataDirectory(), waves_.GetSelectedWaveSetTag());
    const QFileInfo dfi(dflt);
    if (saveGridFolder_.isEmpty()) saveGridFolder_ = dfi.absolutePath();
    QString name = Dialogs().saveFileName(QStringLiteral("Save analysis grid"),
                                          QDir(saveGridFolder_).filePath(dfi.fileName()),
                                          QStringLiteral("Grid analysis data (*.ana)"));
    if (name.isEmpty()) return false;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".ANA");
    if (QFileInfo::exists(name) &&
        !Dialogs().askYesNo(QStringLiteral("This file already exists: ") + name +
                            QStringLiteral("\rOverwrite this existing file?")))
        return false;

    QString failure;
    try {
        ReplaceFile(name, doc_.Grid().FileBytes());
    } catch (const EFileError& e) {
        failure = e.text();
    }
    // The grid itself is shown latest first whatever became of the file.
    doc_.SortRows(true);
    if (!failure.isEmpty()) {
        Dialogs().showMessage(QStringLiteral("Error saving analysis grid: ") + failure,
                              MsgKind::Error);
        return false;
    }
    SaveDraftsBeside(name);
    GridMatchesFile(name);
    emit status(QStringLiteral("Grid saved as ") + QDir::toNativeSeparators(name));
    return true;
}

void TGridController::miLoadGridClick() {
    if (!MayReplaceGrid()) return;
    QString dir = doc_.Hour().file.isEmpty() ? DataDirectory() : QFileInfo(doc_.Hour().file).path();
    if (!QFileInfo(dir).isDir()) dir.clear();
    const QString name = Dialogs().openFileName(QStringLiteral("Select analysis grid file"), dir,
                                                Format("Analysis grid (*.%s)", "ANA"));
    if (!name.isEmpty()) OpenGridFile(name);
}

bool TGridController::LoadAnalysisFile(const QString& name) {
    QFile f(name);
    QByteArray bytes;
    if (!f.open(QIODevice::ReadOnly) || (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
        // The grid keeps what it held: a file that cannot be read replaces nothing.
        Dialogs().showMessage(QStringLiteral("Error reading analysis grid: ") + f.errorString(),
                              MsgKind::Error);
        return false;
    }
    const TGridRows before = GridRows();
    gridRecording_ = AnalysisFileRecording(name); // cleared again when the file has no marks
    const QString what = QStringLiteral("Load grid %1").arg(QFileInfo(name).fileName());
    history_->beginMacro(what);
    doc_.SetRowsFromFileBytes(bytes, DecimalSeparator());
    RecordGridEdit(what, before, name);
    // Drafts of another grid mean nothing beside this one; this one's own come back from beside it.
    RecordMarksStep(QStringLiteral("Drafts set aside"), doc_.DiscardAllDrafts());
    LoadDraftsBeside(name);
    history_->endMacro();
    GridMatchesFile(name);
    emit fileUsed(name);
    return true;
}

bool TGridController::MayReplaceGrid() {
    const QString replaces =
        QStringLiteral("Loading grid from file will replace all the current contents.");
    if (GridDiffersFromFile())
        return MaySetGridAside(QStringLiteral("loading another grid"), replaces);
    // Marks kept in their file are only asked about as they always were.
    return GridIsEmpty() || Dialogs().askYesNo(replaces + QStringLiteral("\rContinue anyway?"));
}

bool TGridController::LoadOtherGrid(const QString& name) {
    return MayReplaceGrid() && OpenGridFile(name);
}

bool TGridController::OpenGridFile(const QString& name) {
    if (!LoadAnalysisFile(name)) return false;
    OfferHourBesideGrid(name);
    return true;
}

void TGridController::OfferHourBesideGrid(const QString& gridFile) {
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
    if (openHour) openHour(hour);
}

void TGridController::LoadGridBesideHour(const QString& hourFile) {
    const QString grid = AnalysisFileBesideHour(hourFile, waves_.GetSelectedWaveSetTag());
    if (grid.isEmpty()) return;
    const QString before = statusText ? statusText() : QString();
    if (LoadAnalysisFile(grid))
        emit status(before + QStringLiteral("; marks loaded from ") + QFileInfo(grid).fileName());
}

} // namespace analyser
