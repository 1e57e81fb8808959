// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChecksPanel.h"
#include "DraftBand.h"

#include "Dialogs.h"
#include "EpgTimelineBar.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecordingSpan.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace analyser {

namespace {

// The grid's start cell as the recording's time; the cell itself when it is no number.
QString MarkTimeText(const QString& startCell) {
    // t is used only when GridCellNumber accepts the cell; otherwise the cell's own text comes
    // back unchanged.
    double t = 0;
    return GridCellNumber(startCell, t) ? RecordingTimeText(t) : startCell;
}

} // namespace

TChecksPanel::TChecksPanel(const TAnalysisDocument& doc, QWidget* timelineParent,
                           QWidget* statusParent)
    : doc_(doc) {
    // The timeline bar is created here but placed on timelineParent, so it appears elsewhere in
    // the window, not inside this panel.
    timeline_ = new TEpgTimelineBar(timelineParent);
    setObjectName(QStringLiteral("pnChecks"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbFindings"));
    list_->setAccessibleName(QStringLiteral("Mark check findings"));
    list_->setToolTip(QStringLiteral("What the mark checks found: click one to go to its mark"));
    // Every finding whole: wrapped at the list's edge, however narrow the user makes it.
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setResizeMode(QListView::Adjust);
    // Adjust lays the items out again on each resize, and non-uniform sizes let each wrapped
    // finding take as many lines as it needs.
    list_->setUniformItemSizes(false);
    // Wrapped findings can be many lines tall, so scrolling moves by pixels instead of by whole
    // items.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caption_ = new QLabel(QStringLiteral("Mark checks"), this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 2, 4, 4);
    box->setSpacing(2);
    box->addWidget(caption_);
    box->addWidget(list_, 1);
    timeline_->onSavePicture = [this] { SaveTimelinePicture(); };
    // Show adds one item per finding, in order, so an item's row is also the finding's index in
    // the document's findings.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { emit findingClicked(list_->row(it)); });

    count_ = new QLabel(statusParent);
    count_->setObjectName(QStringLiteral("spFindings"));
    // New findings rebuild the list, the count and the band; changed drafts redraw only the band.
    connect(&doc_, &TAnalysisDocument::findingsChanged, this, [this] { Show(); });
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { ShowBand(); });
}

// Negative rows and rows past the flags count as having no finding, so the grid may ask about any
// row, even after its rows changed and before Show runs again.
bool TChecksPanel::RowHasFinding(int row) const {
    return row >= 0 && size_t(row) < findingRows_.size() && findingRows_[size_t(row)];
}

bool TChecksPanel::RowRepeated(int row) const {
    return row >= 0 && size_t(row) < repeatedRows_.size() && repeatedRows_[size_t(row)];
}

void TChecksPanel::Show() {
    const TGridRows& rows = doc_.Rows();
    const TEpgFindings& findings = doc_.Findings();

    // Both flag vectors are resized to the grid's rows and cleared on each call, so no flag from
    // earlier findings remains.
    findingRows_.assign(rows.size(), false);
    repeatedRows_.assign(rows.size(), false);
    list_->clear();
    for (const TEpgFinding& f : findings) {
        // f.row is a mark number, not a grid row. When RowOfMarkNumber gives a negative row,
        // nothing is flagged and the item shows only the reason, without the "Row ..." prefix.
        const int row = doc_.RowOfMarkNumber(f.row);
        if (row >= 0) findingRows_[size_t(row)] = true;
        if (f.rule == TEpgRule::Repeat) {
            // Both marks of a repeat are painted; one of them is wrong.
            for (int r : {row, doc_.RowOfMarkNumber(f.otherRow)})
                if (r >= 0) repeatedRows_[size_t(r)] = true;
        }
        // "Row 18, 1:20:00, E2 (5): ...": the row as the grid numbers it, then the mark, its
        // time written as the overview and the timeline write it.
        const QString mark = row < 0 ? QString()
                                     : QStringLiteral("Row %1, %2, %3: ")
                                           .arg(f.row)
                                           .arg(MarkTimeText(rows[size_t(row)][gcStart]),
                                                doc_.WaveWithCode(rows[size_t(row)][gcWave]));
        // The item is created with the list as its parent, which appends it there; the next clear
        // deletes it.
        auto* item = new QListWidgetItem(mark + f.reason, list_);
        // Only the tooltip names the check's rule, after the same text the item shows.
        item->setToolTip(mark + f.reason + QStringLiteral(" (check ") + EpgRuleName(f.rule) + ')');
        if (f.rule == TEpgRule::Repeat) item->setForeground(QColor(176, 0, 0));
    }
    // With no grid rows the count stays empty. One finding reads "Marks checked: 1 finding" and
    // three read "Marks checked: 3 findings".
    count_->setText(rows.empty()       ? QString()
                    : findings.empty() ? QStringLiteral("Marks checked: no findings")
                                       : Format("Marks checked: %d finding%s", int(findings.size()),
                                                findings.size() == 1 ? "" : "s"));
    count_->setStyleSheet(findings.empty() ? QString() : QStringLiteral("color: #a05000"));

    // Over the stretch the overview shows, which the window hands on.
    ShowBand();
}

void TChecksPanel::ShowBand() {
    // MarksAndDraftsBand fills drafted alongside the band it returns, and the bar receives both
    // together.
    TDraftedStretches drafted;
    const TEpgBand band = MarksAndDraftsBand(doc_, drafted);
    timeline_->SetBand(band, drafted);
}

void TChecksPanel::SaveTimelinePicture() {
    // An unnamed document gets "grid" in the data directory as its base. Otherwise the recording's
    // path without its extension is used, so "rec.dat" is offered as "rec_timeline.svg".
    const QString base = doc_.Hour().file.isEmpty()
                             ? QDir(DataDirectory()).filePath(QStringLiteral("grid"))
                             : PathWithoutExtension(doc_.Hour().file);
    const QString name = Dialogs().saveFileName(
        QStringLiteral("Save timeline picture"), base + QStringLiteral("_timeline.svg"),
        QStringLiteral("SVG picture (*.svg);;PNG picture (*.png)"));
    // An empty name means the user cancelled the dialog.
    if (name.isEmpty()) return;
    // A copy of the shown band is taken, so retitling it for the picture leaves the bar on screen
    // unchanged.
    TEpgBand band = timeline_->Band();
    band.title = QFileInfo(doc_.Hour().file).completeBaseName(); // the recording, not one hour
    QString error;
    // Errors go to a message box; a successful save is reported through the status signal, for the
    // window to show.
    if (!SaveEpgTimelinePicture(name, {band}, error))
        Dialogs().showMessage(QStringLiteral("Error saving timeline picture: ") + error,
                              MsgKind::Error);
    else
        emit status(QStringLiteral("Timeline saved as ") + name);
}

} // namespace analyser
