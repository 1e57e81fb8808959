// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis grid's panel: its caption, the table that mirrors the document's rows (latest
// first, each numbered as the line of its mark in the analysis file), the menu button and the
// cell painter that shows codes with their labels and the rows the checks speak of. It watches
// the document's rows and labels; editing a cell is handed to whoever listens.

#include "AnalysisDocument.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace analyser {

class TGridPanel : public QWidget {
    Q_OBJECT
public:
    TGridPanel(const TAnalysisDocument& doc, QWidget* parent);

    QTableWidget* Table() const { return table_; }
    QLabel* Caption() const { return caption_; }
    QPushButton* MenuButton() const { return menuButton_; }
    // The drafts are shown below the marks, latest first: the draft (index, earliest first) a
    // table row shows, -1 for a row of a mark; and the row that shows a draft.
    int DraftOfRow(int row) const;
    int RowOfDraft(int draft) const;

    // What the painter asks about a row (0-based, as shown): one of two marks of the same
    // waveform in a row (red), or a row with another finding (tinted).
    std::function<bool(int row)> rowRepeated;
    std::function<bool(int row)> rowHasFinding;

signals:
    // An in-place edit finished with text in the cell (row 0-based, as shown).
    void cellEdited(int row, int column, const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The table mirrors the document's rows; every change of the rows ends here.
    void ShowRows();

    const TAnalysisDocument& doc_;
    QLabel* caption_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* menuButton_ = nullptr;
};

} // namespace analyser
