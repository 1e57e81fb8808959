// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The info window: plain text in which the logs are shown and from which they are copied, saved
// and printed. Created with the program; closing it only hides it.

#include <QStringList>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace recorder {

class TfrmInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);
    ~TfrmInfo() override;

    QPushButton* bnCopy = nullptr;
    QPushButton* bnSave = nullptr;
    QPushButton* bnPrint = nullptr;
    QPushButton* bnClear = nullptr;
    QPushButton* bnClose = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Appends a line; true when the number of lines grew (a failure is no growth, never an
    // error).
    bool AddLine(const QString& line);
    void AddLines(const QStringList& lines);
    void Clear();
    void ShowInfo();
    QStringList Lines() const;
    // 8-bit text with CR LF; throws EFileError.
    void SaveToFile(const QString& path) const;
    // The lines as they go to paper: two blank lines, every line indented by seven blanks, one
    // blank line.
    QStringList PrintLines() const;

    // Whether a default printer is set up; tests replace it.
    std::function<bool()> HasDefaultPrinter;
    // Non-empty: print into this PDF file instead of the default printer (tests).
    QString PrintToFile;

    void bnCopyClick();
    void bnSaveClick();
    void bnPrintClick();
    void bnClearClick();
    void bnCloseClick();

private:
    QString saveFolder_;
};

} // namespace recorder
