// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file strip at the top of the analyser: START, the name of the hour file on show, the three
// comment lines of its header and the hour with its buttons. It shows what it is told; what the
// buttons do is the window's to say.

#include "AnalysisDocument.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace analyser {

class TFilePanel : public QWidget {
    Q_OBJECT
public:
    TFilePanel(const TAnalysisDocument& doc, QWidget* parent);

    QPushButton* bnStartAnalysis() const { return start_; }
    QLabel* labFile() const { return file_; }
    QLabel* labComment1() const { return comments_[0]; }
    QLabel* labComment2() const { return comments_[1]; }
    QLabel* labComment3() const { return comments_[2]; }
    QPushButton* bnHourPrev() const { return hourPrev_; }
    QPushButton* bnHourNext() const { return hourNext_; }
    QLabel* labHourNum() const { return hourNum_; }

    // The file's name, cut in the middle when it does not fit; the hint holds all of it.
    void ShowFileName(const QString& name);
    // The header's comment lines of the hour on show.
    void ShowComments(const QStringList& comments);
    void ShowHourNumber(const QString& text);
    // <H only from the second hour on; H> always, once an hour is on show.
    void UpdateHourButtons(int hour);
    // Places the controls in the panel's size.
    void Arrange();

private:
    // A comment label shows as much of its text as fits; the hint holds all of it.
    static void ShowElided(QLabel* label, const QString& text);
    static void ShowElided(QLabel* label);

    const TAnalysisDocument& doc_;
    QPushButton* start_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* comments_[3] = {};
    QPushButton* hourPrev_ = nullptr;
    QPushButton* hourNext_ = nullptr;
    QFrame* bevHour_ = nullptr;
    QLabel* hourCaption_ = nullptr;
    QLabel* hourNum_ = nullptr;
};

} // namespace analyser
