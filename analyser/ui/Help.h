// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A short built-in manual for the analysis grid and its menu. Each use opens a window of its own
// that does not block the main window and goes away when closed.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace analyser {

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);
    ~TfrmHelp() override;

    // The document, built from its fixed lines.
    static QString HelpDocument();

    // Marks every place the text occurs and shows the first one at or after the cursor (the next
    // one when forward); the count of places goes to labFound.
    void edSearchChange();
    void FindNext();
    // Shows the heading of a contents entry at the top of the view.
    void lbContentsClick(int index);

    QListWidget* lbContents = nullptr; // the document's headings
    QLineEdit* edSearch = nullptr;
    QLabel* labFound = nullptr;
    QTextBrowser* hv = nullptr;

private:
    void FillContents();
    void Find(bool forward);
};

} // namespace analyser
