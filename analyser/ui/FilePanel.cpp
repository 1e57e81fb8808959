// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilePanel.h"

#include "AnalyserCharts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace analyser {

// Builds the controls only; their places come from Arrange. doc_ is kept by reference and read
// again in Arrange, so the document must outlive the panel.
TFilePanel::TFilePanel(const TAnalysisDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    start_ = NewButton(QStringLiteral("START"), this);
    start_->setToolTip(QStringLiteral("Open an hour file"));
    start_->setStyleSheet(
        QStringLiteral("QPushButton { background-color: blue; color: white; font-weight: bold; }"
                       "QPushButton:pressed { background-color: navy; }"));

    file_ = new QLabel(this);
    file_->setStyleSheet(QStringLiteral("background-color: silver; font-weight: bold;"));
    for (QLabel*& l : comments_)
        l = new QLabel(this);
    // ShowElided and ShowFileName keep 8 pixels of the width of each of these labels free of text.
    for (QLabel* l : {file_, comments_[0], comments_[1], comments_[2]})
        l->setIndent(4);
    for (QLabel* l : {comments_[1], comments_[2]})
        l->setStyleSheet(QStringLiteral("background-color: white;"));

    hourPrev_ = NewButton(QStringLiteral("<H"), this, QStringLiteral("Previous hour"));
    hourPrev_->setToolTip(QStringLiteral("Previous hour"));
    hourNext_ = NewButton(QStringLiteral("H>"), this, QStringLiteral("Next hour"));
    hourNext_->setToolTip(QStringLiteral("Next hour"));

    bevHour_ = new QFrame(this);
    bevHour_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hourCaption_ = new QLabel(QStringLiteral("Hour"), bevHour_);
    hourNum_ = new QLabel(bevHour_);
    QFont f = hourCaption_->font();
    f.setBold(true);
    hourCaption_->setFont(f);
    // The hour number is set in twice the size of the bold caption font: 9 pt becomes 18 pt.
    f.setPointSize(f.pointSize() * 2);
    hourNum_->setFont(f);
    hourCaption_->setAlignment(Qt::AlignCenter);
    hourNum_->setAlignment(Qt::AlignCenter);
}

// The full text is kept in the "fullText" property so that the one-argument overload can cut it
// again to a new width each time Arrange runs.
void TFilePanel::ShowElided(QLabel* label, const QString& text) {
    label->setProperty("fullText", text);
    label->setToolTip(text);
    ShowElided(label);
}

void TFilePanel::ShowElided(QLabel* label) {
    const QString text = label->property("fullText").toString();
    const int room = std::max(0, label->width() - 8);
    // Blanks at the end (the 64-character lines of Asyst files) take no room worth showing.
    int end = int(text.size());
    while (end > 0 && text.at(end - 1) == ' ')
        --end;
    // Only the text without its trailing blanks is measured, but the whole text is set when that
    // fits. "Run 3" followed by 59 blanks therefore shows whole in any label wide enough for "Run
    // 3".
    if (label->fontMetrics().horizontalAdvance(text.left(end)) <= room)
        label->setText(text);
    else
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

void TFilePanel::ShowFileName(const QString& name) {
    file_->setText(
        file_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(0, file_->width() - 8)));
    file_->setToolTip(name);
}

// value(i) gives an empty string past the end of the list, so a list of fewer than three lines
// clears the labels left over. "a && b" shows as "a & b".
void TFilePanel::ShowComments(const QStringList& comments) {
    // The reader doubles "&" for controls that take it as a mnemonic; labels here do not.
    for (int i = 0; i < 3; ++i)
        ShowElided(comments_[i],
                   comments.value(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
}

void TFilePanel::ShowHourNumber(const QString& text) {
    hourNum_->setText(text);
}

void TFilePanel::UpdateHourButtons(int hour) {
    // Hours count from 1, so at hour 1 the <H button is off.
    hourPrev_->setEnabled(hour > 1);
    hourNext_->setEnabled(true);
}

void TFilePanel::Arrange() {
    // For a panel 800 wide, colW = (800 - 90 - 72 - 70 - 40) / 2 = 264. The 40 is the sum of the
    // gaps 4, 8, 8, 8, 4 and 4 plus the 4 at the right edge, so the last button ends at x = 796.
    const int w = width(), startW = 90, hourBtnW = 36, bevW = 70, fh = height() - 8;
    start_->setGeometry(4, 4, startW, fh);
    const int colW = std::max(40, (w - startW - 2 * hourBtnW - bevW - 40) / 2);
    int x = 4 + startW + 8;
    file_->setGeometry(x, 4, colW, 26);
    comments_[0]->setGeometry(x, 34, colW, 26);
    x += colW + 8;
    comments_[1]->setGeometry(x, 4, colW, 26);
    comments_[2]->setGeometry(x, 34, colW, 26);
    x += colW + 8;
    hourPrev_->setGeometry(x, 4, hourBtnW, fh);
    x += hourBtnW + 4;
    bevHour_->setGeometry(x, 4, bevW, fh);
    hourCaption_->setGeometry(2, 2, bevW - 4, 16);
    hourNum_->setGeometry(2, 18, bevW - 4, fh - 20);
    x += bevW + 4;
    hourNext_->setGeometry(x, 4, hourBtnW, fh);
    ShowFileName(doc_.Hour().file);
    for (QLabel* l : comments_)
        ShowElided(l);
}

} // namespace analyser
