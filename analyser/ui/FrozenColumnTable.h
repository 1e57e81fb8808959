// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A table whose first column stays in view while the others scroll sideways: a second view of
// the same rows lies over the first column and scrolls up and down with the table. Rows are
// hidden through HideRow, so that both views hide them.

#include <QTableWidget>

class QTableView;

namespace analyser {

class TFrozenColumnTable : public QTableWidget {
    Q_OBJECT
public:
    TFrozenColumnTable(int rows, int columns, QWidget* parent);

    void HideRow(int row, bool hidden);
    // The view that keeps the first column in sight.
    QTableView* FrozenView() const { return frozen_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void ShowOnlyFirstColumn();
    void PlaceFrozenView();

    QTableView* frozen_ = nullptr;
};

} // namespace analyser
