// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrozenColumnTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace analyser {

TFrozenColumnTable::TFrozenColumnTable(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {
    frozen_ = new QTableView(this);
    frozen_->setModel(model());
    frozen_->setSelectionModel(selectionModel());
    // The table keeps the focus and the keys; the view over it only shows.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    // A line at its right edge tells it from the columns that slide under it.
    frozen_->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
    frozen_->setAccessibleName(QStringLiteral("First column"));
    viewport()->stackUnder(frozen_);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section != 0) return;
                frozen_->setColumnWidth(0, size);
                PlaceFrozenView();
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { frozen_->setRowHeight(section, size); });
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, [this] {
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    });
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    // Columns made anew are shown in both views until told otherwise.
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this] {
        ShowOnlyFirstColumn();
        PlaceFrozenView();
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r)
                    frozen_->setRowHidden(r, isRowHidden(r));
            });
    ShowOnlyFirstColumn();
    PlaceFrozenView();
}

void TFrozenColumnTable::HideRow(int row, bool hidden) {
    setRowHidden(row, hidden);
    frozen_->setRowHidden(row, hidden);
}

void TFrozenColumnTable::ShowOnlyFirstColumn() {
    for (int c = 0; c < model()->columnCount(); ++c)
        frozen_->setColumnHidden(c, c != 0);
    if (model()->columnCount() > 0) frozen_->setColumnWidth(0, columnWidth(0));
    frozen_->setVisible(model()->columnCount() > 1);
}

void TFrozenColumnTable::PlaceFrozenView() {
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + horizontalHeader()->height());
}

void TFrozenColumnTable::resizeEvent(QResizeEvent* e) {
    QTableWidget::resizeEvent(e);
    PlaceFrozenView();
}

void TFrozenColumnTable::updateGeometries() {
    QTableWidget::updateGeometries();
    if (frozen_) PlaceFrozenView();
}

void TFrozenColumnTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The first column is always in view: its row is scrolled to, but the others are not thrown
    // back to show it.
    const int x = horizontalScrollBar()->value();
    QTableWidget::scrollTo(index, hint);
    if (index.column() == 0) {
        horizontalScrollBar()->setValue(x);
        return;
    }
    // A cell scrolled to the left edge would come to rest under the first column: it is brought
    // out beside it.
    const int hidden = columnWidth(0) - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(std::max(0, horizontalScrollBar()->value() - hidden));
}

} // namespace analyser
