// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridPanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

// A row that a mark check has something to say about.
const QColor kFindingTint(255, 224, 150);
const QColor kDraftTint(205, 170, 120);

// Paints the two rows of a repeated waveform red and tints the rows of other mark findings,
// shows the wave code with its label and the active cell in bold, and hands in-place edits to
// the window, which may refuse them.
class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(TGridPanel* owner, const TAnalysisDocument& doc)
        : QStyledItemDelegate(owner->Table()), owner_(owner), doc_(doc) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        if (owner_->Table()->currentIndex() == index) o.font.setBold(true);
        if (index.column() == gcWave) o.text = doc_.WaveWithCode(o.text);
        if (index.row() >= doc_.Grid().Count()) {
            // A draft: slanted, with a question mark, on a hatched pale ground, also in grey.
            o.font.setItalic(true);
            if (index.column() == gcWave) o.text += '?';
            o.palette.setColor(QPalette::Text, QColor(150, 60, 0));
            o.backgroundBrush = QBrush(kDraftTint, Qt::Dense5Pattern);
        } else if (owner_->rowRepeated && owner_->rowRepeated(index.row())) {
            o.backgroundBrush = QColor(Qt::red);
            o.palette.setColor(QPalette::Text, Qt::white);
            o.palette.setColor(QPalette::HighlightedText, Qt::white);
            o.palette.setColor(QPalette::Highlight, QColor(160, 0, 0));
        } else if (owner_->rowHasFinding && owner_->rowHasFinding(index.row())) {
            o.backgroundBrush = kFindingTint;
        }
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (e) emit owner_->cellEdited(index.row(), index.column(), e->text());
    }

private:
    TGridPanel* owner_;
    const TAnalysisDocument& doc_;
};

} // namespace

TGridPanel::TGridPanel(const TAnalysisDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    caption_ = new QLabel(QStringLiteral("Analysis grid"), this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("grAnalysis"));
    table_->setAccessibleName(QStringLiteral("Analysis grid"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Wave"), QStringLiteral("Start"), QStringLiteral("mV")});
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setFixedHeight(22);
    QFont hf = table_->horizontalHeader()->font();
    hf.setBold(true);
    table_->horizontalHeader()->setFont(hf);
    table_->setColumnWidth(0, 64);
    table_->setColumnWidth(1, 74);
    table_->setColumnWidth(2, 57);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    menuButton_ = new QPushButton(QStringLiteral("Menu"), this);
    menuButton_->setAccessibleName(QStringLiteral("Analysis menu"));
    menuButton_->setToolTip(QStringLiteral("Analysis menu"));
    table_->setItemDelegate(new TGridDelegate(this, doc_));

    // F2, the usual key to start editing, marks a waveform here.
    table_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::AnyKeyPressed);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setDefaultSectionSize(20);
    // Each row shows its mark's number: the line of the analysis file, the number the findings
    // and the command line give.
    table_->verticalHeader()->setVisible(true);
    table_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->verticalHeader()->setToolTip(
        QStringLiteral("Mark number, counted from the earliest mark"));
    // A column widened by the user gives its room to the last column, not to empty space.
    table_->horizontalHeader()->setStretchLastSection(true);
    // The bold active cell follows the current cell.
    connect(table_, &QTableWidget::currentCellChanged, table_->viewport(),
            qOverload<>(&QWidget::update));
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { ShowRows(); });
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { ShowRows(); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, table_->viewport(),
            qOverload<>(&QWidget::update));
}

void TGridPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The grid takes the panel's width; the menu button stands at the right of its caption.
    const int gw = width();
    caption_->setGeometry(4, 2, std::max(0, gw - 64), 20);
    menuButton_->setGeometry(gw - 56, 0, 52, 24);
    table_->setGeometry(4, 26, std::max(0, gw - 8), std::max(0, height() - 28));
}

void TGridPanel::ShowRows() {
    const TGridRows& rows = doc_.Rows();
    const TDraftMarks& drafts = doc_.Drafts();
    const int n = int(rows.size());
    // The drafts follow the marks, latest first as they are; they are no rows of the grid's file
    // and cannot be edited in place.
    table_->setRowCount(n + int(drafts.size()));
    auto show = [this](int r, const TGridRow& row, bool draft) {
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* it = table_->item(r, c);
            if (!it) table_->setItem(r, c, it = new QTableWidgetItem());
            it->setText(row[size_t(c)]);
            it->setFlags(draft ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
    };
    for (int r = 0; r < n; ++r)
        show(r, rows[size_t(r)], false);
    for (int k = 0; k < int(drafts.size()); ++k)
        show(n + k, drafts[drafts.size() - 1 - size_t(k)].row, true);
    // Marks go by their number in the file, the earliest first, whatever order they are shown in;
    // a draft by what it is and how certain.
    QStringList numbers;
    for (int r = 0; r < n; ++r)
        numbers << QString::number(n - r);
    for (int k = 0; k < int(drafts.size()); ++k)
        numbers << QStringLiteral("draft %1%")
                       .arg(int(
                           std::lround(drafts[drafts.size() - 1 - size_t(k)].confidence * 100)));
    table_->setVerticalHeaderLabels(numbers);
}

int TGridPanel::DraftOfRow(int row) const {
    const int k = row - doc_.Grid().Count();
    const int n = int(doc_.Drafts().size());
    return k >= 0 && k < n ? n - 1 - k : -1;
}

int TGridPanel::RowOfDraft(int draft) const {
    const int n = int(doc_.Drafts().size());
    return draft >= 0 && draft < n ? doc_.Grid().Count() + n - 1 - draft : -1;
}

} // namespace analyser
