// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The converter window: splits a primary file into hour files, after a recording (at once, with
// "Recording Done" on top) or for a file opened separately (comment lines 2 and 3 editable, on
// Convert). The conversion itself is ConvertPrimaryFile; this window shows its report.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace recorder {

class TfrmConvert : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConvert(QWidget* parent = nullptr);

    void SetUp(int channels, const QString& path, bool showComments, const QStringList& headerLines,
               double sampleRate);
    void MarkAfterRecording(bool flag);
    // Converts the file; also the Convert button's action.
    void Convert();
    // The text of comment box 2 or 3, empty for any other number.
    QString CommentText(int n) const;
    bool Completed() const { return completed_; }

    // After a recording: converts at once while shown, then stays open modally for the report.
    static bool RunAfterRecording(QWidget* parent, int channels, const QString& path,
                                  const QStringList& headerLines, double sampleRate);

    QLabel* pnRecDone = nullptr;
    QLabel* labInterFile = nullptr;
    QLineEdit* edInterFile = nullptr;
    QLabel* labInfo = nullptr;
    QWidget* pnEditComm = nullptr;
    QLineEdit* edComment1 = nullptr;
    QLineEdit* edComment2 = nullptr;
    QLineEdit* edComment3 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* pbSamplesPerChan = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* bnConvert = nullptr;
    QPushButton* bnClose = nullptr;

    void bnCloseClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setBusy(bool busy);
    void fitHeight();

    QString path_;
    int channels_ = 4;
    double rate_ = 100;
    QStringList lines_;
    bool afterRecording_ = false;
    bool completed_ = false;
    bool closing_ = false;
};

} // namespace recorder
