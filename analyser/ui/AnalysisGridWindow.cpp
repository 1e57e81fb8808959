// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis grid in the main window: marks from the waveform buttons and keys, the check for
// repeated waveforms and its colours, editing, the jump from a row to its place in the signal,
// waveform labels in the detail chart, the grid file, the label editor and the help.

#include "AnalyserMain.h"
#include "BusyCursor.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FilePairs.h"
#include "FileReplace.h"
#include "GridPanel.h"
#include "Help.h"
#include "HourPanel.h"
#include "Numbers.h"
#include "Paths.h"
#include "WaveLabels.h"
#include "ZorErrors.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <qcustomplot.h>

#include <cmath>

namespace analyser {

// --- The grid's rows -----------------------------------------------------------------------------

void TfrmMain::SetupAnalysisGrid() {
    // The panel asks these for each row, to colour repeated waveforms and rows with findings.
    gridPanel_->rowRepeated = [this](int row) { return RowRepeated(row); };
    gridPanel_->rowHasFinding = [this](int row) { return RowHasFinding(row); };
    // Edits made in the table take the same path as the Edit value dialog.
    connect(
        gridPanel_, &TGridPanel::cellEdited, this,
        [this](int row, int column, const QString& text) { GridCellEdited(row, column, text); });
    connect(grAnalysis, &QTableWidget::cellClicked, this,
            [this](int row, int column) { grAnalysisClickCell(row, column); });
    // Every change to the document's rows, whatever caused it, runs GridChanged.
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { GridChanged(); });
}

void TfrmMain::SetGridRows(const TGridRows& rows) {
    // RecordGridEdit needs the rows as they were before the change, to build the undo step.
    const TGridRows before = GridRows();
    doc_.SetRows(rows);
    RecordGridEdit(QStringLiteral("Replace rows"), before);
}

void TfrmMain::SortGrid(bool latestFirst) {
    // Sorting records no undo step.
    doc_.SortRows(latestFirst);
}

void TfrmMain::GridChanged() {
    // gridValid_ is cached here; AddMark reads it right after the document changes.
    gridValid_ = GridIsValid();
    // An emptied grid forgets its recording name, so the next first mark takes it from the hour
    // file again.
    if (GridIsEmpty()) gridRecording_.clear();
    // The row colours depend on the findings, so the whole viewport is repainted.
    grAnalysis->viewport()->update();
    emit gridRowsChanged();
}

void TfrmMain::RedrawLabels() {
    detailPanel_->RedrawLabels();
}

bool TfrmMain::GridIsValid() const {
    // The grid is valid when no mark repeats the waveform of the mark before it.
    return EpgRepeatFindings(doc_.Findings()).empty();
}

int TfrmMain::MarkNumberOfRow(int row) const {
    const int n = doc_.Grid().Count();
    // Rows run latest first: with 5 rows, row 0 is mark 5 and row 4 is mark 1; any other row gives
    // -1.
    return row >= 0 && row < n ? n - row : -1;
}

int TfrmMain::RowOfMarkNumber(int number) const {
    return doc_.RowOfMarkNumber(number);
}

QString TfrmMain::WaveWithCode(const QString& codeCell) const {
    return doc_.WaveWithCode(codeCell);
}

QString TfrmMain::WaveLabel(int code) const {
    return doc_.LabelName(code);
}

// --- Marks ---------------------------------------------------------------------------------------

void TfrmMain::AddMark(int code) {
    // The cursor's values are read before anything changes them.
    const double x = cursorX_, y = cursorY_; // the raw sample, also while a processed view shows
    TGridRow row;
    // Code 13 is the end mark: its row comes from the recording's duration, not the cursor, and
    // the busy cursor lasts only while that is computed.
    if (code == 13) {
        double seconds = 0;
        {
            TBusyCursor busy;
            seconds = RecordingDuration(doc_.Hour().file, doc_.Hour().sampleRate);
        }
        row = EndMarkRow(seconds);
    } else {
        row = MarkRow(code, x, y);
    }
    const TGridRows before = GridRows();
    // The recording name is taken from the hour file for the first mark, or when none is known
    // yet.
    if (before.empty() || gridRecording_.isEmpty())
        gridRecording_ = HourFileRecording(doc_.Hour().file);
    doc_.AddMark(row);
    RecordGridEdit(QStringLiteral("Mark %1 at %2 s").arg(WaveWithCode(row[gcWave]), row[gcStart]),
                   before);

    if (waves_.UsesDefaultWaveNames()) {
        // II-2 and II-3 only follow a potential drop; a new probe or pathway phase hides them.
        const int show = code == 8 ? 1 : (code == 2 || code == 4) ? 0 : -1;
        if (show >= 0)
            for (int k : {9, 10}) {
                // Buttons are numbered from 1, so button 9 is bnWave[8], and its F-key label is
                // hidden or shown with it.
                bnWave[size_t(k - 1)]->setVisible(show == 1);
                labFKey[size_t(k - 1)]->setVisible(show == 1);
            }
    }
    RedrawLabels();
    // The mark stays in the grid; the message only names the rows that repeat a waveform.
    if (!gridValid_)
        Dialogs().showMessage(QStringLiteral("WARNING\r \rSame waveform as the mark before: ") +
                                  EpgRepeatRowsText(EpgRepeatFindings(doc_.Findings())) +
                                  QStringLiteral(".\rPlease correct analysis grid."),
                              MsgKind::Error);
}

int TfrmMain::NearestMarkRow(double x) {
    const int i = doc_.Grid().NearestRow(x);
    // The grid's index is turned into a 1-based number, so index 0 gives 1 and no row gives -1.
    return i < 0 ? -1 : i + 1;
}

void TfrmMain::grAnalysisClickCell(int row, int) {
    if (row < 0 || row >= doc_.Grid().Count()) return;
    const TGridRow r = GridRows()[size_t(row)];
    double t = -1;
    if (!ParseLocaleFloat(r[gcStart], t)) t = -1;
    // A start that cannot be parsed, or is zero or below, moves nothing.
    if (t <= 0) return;
    if (!ShowTime(t)) return;
    double mv = 0;
    // A mV cell that cannot be parsed puts the cursor at 0; otherwise the value is divided by
    // 1000, so 250 gives 0.25.
    if (!ParseLocaleFloat(r[gcMilliVolts], mv)) mv = 0;
    SetCursorPos(t, mv / 1000);
}

bool TfrmMain::ShowTime(double t) {
    // A time already inside the frame needs no move.
    if (t >= frameStart_ && t <= frameEnd_) return true;
    const QCPRange hour = hourPanel_->Chart()->xAxis->range();
    if (t < hour.lower || t > hour.upper) {
        // The wanted hour is t in hours plus 0.5, rounded; for a time three quarters into hour 1,
        // 0.75 + 0.5 = 1.25 rounds to 1, so delta is 0 from hour 1.
        const int delta = int(RoundHalfEven(t / kSecondsPerHour + 0.5)) - doc_.Hour().number;
        if (!StepHour(delta)) return false;
    }
    double start = (doc_.Hour().number - 1) * double(kSecondsPerHour);
    // The frame start steps from the hour's start by whole frame lengths until the frame holds t:
    // hour 1, frames of 10 s and t = 25 give starts 0, 10 and then 20.
    while (start + frameLength_ < t)
        start += frameLength_;
    // The jump always shows the raw signal.
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, start);
    return true;
}

// --- Editing -------------------------------------------------------------------------------------

bool TfrmMain::GridCellEdited(int row, int column, const QString& text) {
    // A message box shown from here takes the focus from the editor, which commits again.
    if (gridEditing_ || row < 0 || row >= doc_.Grid().Count() || column < 0 || column > 2)
        return false;
    const QString t = text.trimmed();
    // A blank edit is ignored and the cell keeps its value.
    if (t.isEmpty()) return false;
    double v = 0;
    if (!ParseLocaleFloat(t, v)) {
        // gridEditing_ stays set while the message is shown, so the editor's second commit is
        // turned away.
        gridEditing_ = true;
        Dialogs().showMessage(QStringLiteral("Bad numeric value: ") + t, MsgKind::Error);
        gridEditing_ = false;
        return false;
    }
    const TGridRows before = GridRows();
    // The mark number is taken before SetCell, which may sort the row to another place.
    const int number = MarkNumberOfRow(row);
    const int moved = doc_.SetCell(row, column, t);
    RecordGridEdit(QStringLiteral("Edit row %1").arg(number), before);
    // The edited row stays the current one wherever the sort has put it.
    if (moved >= 0) grAnalysis->setCurrentCell(moved, column);
    RedrawLabels();
    return true;
}

void TfrmMain::miEditValueClick() {
    if (GridIsEmpty()) {
        Dialogs().showMessage(QStringLiteral("Analysis grid is empty."), MsgKind::Information);
        return;
    }
    // With no current cell, the dialog edits row 0, column 0.
    const int row = std::max(0, grAnalysis->currentRow());
    const int column = std::max(0, grAnalysis->currentColumn());
    // A cell outside the rows or the first three columns starts with an empty value.
    QString value = row < doc_.Grid().Count() && column < 3
                        ? GridRows()[size_t(row)][size_t(column)]
                        : QString();
    const QString header = grAnalysis->horizontalHeaderItem(column)->text();
    // The row as the grid numbers it: the mark's number, counted from the earliest.
    if (!Dialogs().inputText(QStringLiteral("Edit value"),
                             Format("Row %d: %s", std::max(1, MarkNumberOfRow(row)), header),
                             value))
        return;
    // A cancelled dialog has returned already; an accepted value goes through the same checks as a
    // table edit.
    GridCellEdited(row, column, value);
}

void TfrmMain::miDeleteRowClick() {
    const int row = grAnalysis->currentRow();
    if (row < 0 || row >= doc_.Grid().Count()) return;
    const TGridRow r = GridRows()[size_t(row)];
    const QString what = QStringLiteral("row %1: %2 at %3 s")
                             .arg(MarkNumberOfRow(row))
                             .arg(WaveWithCode(r[gcWave]), r[gcStart]);
    if (!Dialogs().askYesNo(QStringLiteral("Delete ") + what + '?')) return;
    const TGridRows before = GridRows();
    // The row is checked again after the question, before anything is removed.
    if (row < 0 || row >= doc_.Grid().Count()) return;
    // The table loses that very row first, so its current cell and selection move as they always
    // did; the document's change then shows the rows.
    grAnalysis->removeRow(row);
    doc_.RemoveRow(row);
    // The undo text reuses the description the question showed.
    RecordGridEdit(QStringLiteral("Delete ") + what, before);
    RedrawLabels();
}

void TfrmMain::miClearGridClick() {
    if (GridIsEmpty()) return;
    if (!Dialogs().askYesNo(QStringLiteral("Clear the analysis grid - are you sure?"))) return;
    const TGridRows before = GridRows();
    // Clearing is recorded as an undo step, so it can be reverted.
    doc_.SetRows({});
    RecordGridEdit(QStringLiteral("Clear grid"), before);
    RedrawLabels();
}

// --- Labels --------------------------------------------------------------------------------------

void TfrmMain::miShowLabelsClick() {
    detailPanel_->SetLabelsShown(!LabelsShown());
    miShowLabels->setChecked(LabelsShown());
}

void TfrmMain::miDefineLabelsClick() {
    // Labels can be changed only while the grid holds no marks.
    if (!GridIsEmpty()) {
        Dialogs().showMessage(
            QStringLiteral("Waveform labels may only be edited before start of analysis."),
            MsgKind::Information);
        return;
    }
    {
        // The dialog is destroyed at the end of this block, before its labels are applied.
        TfrmWaveLabels dlg(this);
        dlg.exec();
    }
    // The labels are applied and redrawn however the dialog was closed.
    ApplyWaveLabels();
    RedrawLabels();
}

void TfrmMain::miHelpClick() {
    auto* w = new TfrmHelp(this);
    w->show();
}

// --- The grid file -------------------------------------------------------------------------------

void TfrmMain::miSaveGridClick() {
    // The result is not used here; SaveAnalysisFile reports failures itself.
    SaveAnalysisFile();
}

bool TfrmMain::SaveAnalysisFile() {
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
    // The default name comes from the hour file, the data directory and the selected wave set's
    // tag.
    const QString dflt =
        DefaultAnalysisFileName(doc_.Hour().file, DataDirectory(), waves_.GetSelectedWaveSetTag());
    const QFileInfo dfi(dflt);
    // Only the first save takes its folder from the default name; after that, saveGridFolder_
    // keeps its value.
    if (saveGridFolder_.isEmpty()) saveGridFolder_ = dfi.absolutePath();
    QString name = Dialogs().saveFileName(QStringLiteral("Save analysis grid"),
                                          QDir(saveGridFolder_).filePath(dfi.fileName()),
                                          QStringLiteral("Grid analysis data (*.ana)"));
    if (name.isEmpty()) return false;
    // A name without a suffix gets ".ANA": "grid" becomes "grid.ANA".
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".ANA");
    if (QFileInfo::exists(name) &&
        !Dialogs().askYesNo(QStringLiteral("This file already exists: ") + name +
                            QStringLiteral("\rOverwrite this existing file?")))
        return false;

    QString failure;
    try {
        // Only EFileError is caught here; any other exception leaves this method.
        ReplaceFile(name, doc_.Grid().FileBytes());
    } catch (const EFileError& e) {
        failure = e.text();
    }
    // The grid itself is shown latest first whatever became of the file.
    SortGrid(true);
    if (!failure.isEmpty()) {
        Dialogs().showMessage(QStringLiteral("Error saving analysis grid: ") + failure,
                              MsgKind::Error);
        return false;
    }
    // The file is recorded only after it was written without error.
    GridMatchesFile(name);
    ShowStatus(QStringLiteral("Grid saved as ") + QDir::toNativeSeparators(name));
    return true;
}

void TfrmMain::miLoadGridClick() {
    // When MayReplaceGrid returns false, the grid is kept and no file is asked for.
    if (!MayReplaceGrid()) return;
    QString dir = doc_.Hour().file.isEmpty() ? DataDirectory() : QFileInfo(doc_.Hour().file).path();
    // A folder that does not exist is dropped, and the dialog picks its own start.
    if (!QFileInfo(dir).isDir()) dir.clear();
    const QString name = Dialogs().openFileName(QStringLiteral("Select analysis grid file"), dir,
                                                Format("Analysis grid (*.%s)", "ANA"));
    // A cancelled dialog returns an empty name and loads nothing.
    if (!name.isEmpty()) OpenGridFile(name);
}

bool TfrmMain::LoadAnalysisFile(const QString& name) {
    QFile f(name);
    QByteArray bytes;
    // The comma operator reads the whole file first and then checks for a read error.
    if (!f.open(QIODevice::ReadOnly) || (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
        // The grid keeps what it held: a file that cannot be read replaces nothing.
        Dialogs().showMessage(QStringLiteral("Error reading analysis grid: ") + f.errorString(),
                              MsgKind::Error);
        return false;
    }
    const TGridRows before = GridRows();
    gridRecording_ = AnalysisFileRecording(name); // cleared again when the file has no marks
    // Numbers in the file are parsed with the window's decimal separator.
    doc_.SetRowsFromFileBytes(bytes, DecimalSeparator());
    // Loading is recorded as an undo step, so the previous rows can come back.
    RecordGridEdit(QStringLiteral("Load grid %1").arg(QFileInfo(name).fileName()), before);
    GridMatchesFile(name);
    RedrawLabels();
    // The loaded file goes to the top of the recent files.
    RememberRecentFile(name);
    return true;
}

} // namespace analyser
