#pragma once
// A short built-in manual for the analysis grid and its menu. Each use opens a window of its own
// that does not block the main window and goes away when closed.

#include <QWidget>

class QTextBrowser;

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);
    ~TfrmHelp() override;

    // The document, built from its fixed lines.
    static QString HelpDocument();

    QTextBrowser* hv = nullptr;
};
