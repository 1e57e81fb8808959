// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis grid at work, beside its panel: marks from the waveform buttons and keys, editing
// and deleting rows, the jump from a row to its place in the signal, the undo history of every
// change of the marks, the analysis file (load, save, the file beside an hour) and the questions
// that keep marks from being lost. The rows themselves are the document's; the panel shows them.

#include "AnalysisDocument.h"

#include <QHash>
#include <QObject>
#include <functional>

class QUndoStack;
class TWaves;

namespace analyser {

class TGridPanel;

class TGridController : public QObject {
    Q_OBJECT
public:
    TGridController(TAnalysisDocument& doc, TGridPanel* panel, const TWaves& waves,
                    QObject* parent);
    ~TGridController() override;

    // Where a row's mark lies: the frame over t with the cursor on the mark (t in seconds, v in
    // volts); false when the hour cannot be had.
    std::function<void(double t, double v)> goToMark;
    // Opens an hour file (an analysis file's own hour); false when it was refused.
    std::function<bool(const QString& path)> openHour;
    // The text of the status bar now.
    std::function<QString()> statusText;

    // --- Rows ----------------------------------------------------------------------------------
    // The grid's data rows, top (latest) first, as the document holds them; SetGridRows
    // replaces them and shows them.
    const TGridRows& GridRows() const { return doc_.Grid().Rows(); }
    void SetGridRows(const TGridRows& rows);
    bool GridIsEmpty() const { return doc_.Grid().IsEmpty(); }
    // No two marks of one waveform follow each other (the checks' finding "same waveform as the
    // mark before").
    bool GridIsValid() const;
    // The validity the grid is painted with, computed again after every change of the rows.
    bool GridShownValid() const { return gridValid_; }
    QString WaveLabel(int code) const { return doc_.LabelName(code); }
    // The number a mark goes by in the grid, its checks, its file and the command line: counted
    // from the earliest (1), as the lines of the analysis file; -1 for no such row.
    int MarkNumberOfRow(int row) const;
    // Grid row (1 = first data row) whose mark is nearest to x, or -1.
    int NearestMarkRow(double x) const;
    // The row of the mark nearest to x becomes the current one.
    void SelectRowNear(double x);
    // The row of the finding (0-based, as listed) becomes the current one and is gone to.
    void SelectFinding(int index);

    // --- Commands --------------------------------------------------------------------------------
    // A mark of code at the cursor (x seconds, y volts); the end mark (13) at the recording's end.
    void AddMark(int code, double x, double y);
    // An in-place edit of a data row (0-based); false when the text is refused.
    bool GridCellEdited(int row, int column, const QString& text);
    void grAnalysisClickCell(int row, int column);
    void miEditValueClick();
    void miDeleteRowClick();
    void miClearGridClick();
    void miNewGridClick();
    void miSaveGridClick() { SaveAnalysisFile(); }
    void miLoadGridClick();
    // True when the grid went to a file (not cancelled, not failed).
    bool SaveAnalysisFile();
    // False (with a message) when the file cannot be read; the grid then stays as it was.
    bool LoadAnalysisFile(const QString& name);
    // "Load other grid" with the file already chosen: asks before replacing rows.
    bool LoadOtherGrid(const QString& name);

    // A change of the marks or the drafts already made in the document (a review step): one
    // step of the history, named what; an empty step is none.
    void RecordMarksStep(const QString& what, const TMarksStep& step);

    // --- The grid and its file
    // ---------------------------------------------------------------------
    QUndoStack* GridHistory() const { return history_; }
    // The analysis file the grid was last loaded from or saved to; empty for none.
    const QString& GridFile() const { return gridFile_; }
    // The grid holds marks its file does not (or marks and no file); an empty grid never does.
    bool GridDiffersFromFile() const;
    // Before the grid's rows are given up: Save, Discard or Cancel when they differ from the
    // file ("...Save them before <before>?", after lead when given); true when the caller may go
    // on (saved or discarded, or nothing to lose).
    bool MaySetGridAside(const QString& before, const QString& lead = QString());
    // The grid holds marks of a recording or channel other than this hour's.
    bool HoldsOtherRecording(const QString& hourFile) const;
    // An hour opened with an empty grid: its analysis file, when one lies beside it, is loaded.
    void LoadGridBesideHour(const QString& hourFile);

signals:
    // After every change of the document's rows, once the table shows them.
    void gridRowsChanged();
    // The window's title: the grid's file, starred while it differs from the grid.
    void titleChanged(const QString& title);
    // II-2 and II-3 shown or hidden after a mark of the default waveforms.
    void phloemButtonsShown(bool shown);
    // A file loaded or saved, for the recent files.
    void fileUsed(const QString& path);
    void status(const QString& text);

private:
    // What the grid belongs to in one state of the history: its analysis file (none for a new
    // grid) and the recording of its marks.
    struct TGridOwner {
        QString file;
        QString recording;
    };

    void GridChanged();
    // After a change of the rows already made: recorded for undo as one step named what, that
    // leads to a new state; the grid then belongs to file.
    void RecordGridEdit(const QString& what, const TGridRows& before, const QString& file);
    void RecordGridEdit(const QString& what, const TGridRows& before) {
        RecordGridEdit(what, before, gridFile_);
    }
    // The state an undo or redo of a review step arrives at; the document holds its marks.
    void RestoreMarksState(quint64 state);
    // Saving a grid with drafts: the accepted marks only or the drafts as marks; false for
    // Cancel.
    bool AskAboutDrafts();
    // After the grid went to file: the drafts still to review beside it, or no drafts file.
    void SaveDraftsBeside(const QString& file);
    // After a grid was loaded from file: the drafts kept beside it, as a step of their own.
    void LoadDraftsBeside(const QString& file);
    // The state an undo or redo arrives at, with the rows it leaves.
    void RestoreGridState(quint64 state, const TGridRows& rows);
    // The grid now is the file's.
    void GridMatchesFile(const QString& file);
    void UpdateTitle();
    // The questions before another grid replaces this one; true to go on.
    bool MayReplaceGrid();
    // An analysis file chosen: loaded, then its hour offered.
    bool OpenGridFile(const QString& name);
    // An analysis file opened: its hour, when one lies beside it, is offered.
    void OfferHourBesideGrid(const QString& gridFile);

    TAnalysisDocument& doc_;
    TGridPanel* panel_;
    const TWaves& waves_;
    QUndoStack* history_ = nullptr;
    bool gridValid_ = true;
    bool gridEditing_ = false;
    QString saveGridFolder_; // the save dialog's folder, set by the first save of a run
    QString gridFile_;
    // Every step of the history leads to a state of its own, so that an undo finds the file the
    // grid belonged to there and whether that file still holds those very rows.
    quint64 state_ = 0;
    quint64 lastState_ = 0;
    QHash<quint64, TGridOwner> owners_;
    QHash<QString, quint64> fileStates_; // the state each file was last saved or loaded in
    // The recording and channel the grid's marks belong to (an hour's path without its hour), so
    // that an hour of another recording can be told from the next hour of this one.
    QString gridRecording_;
};

} // namespace analyser
