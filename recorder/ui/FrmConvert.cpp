// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmConvert.h"

#include "BusyCursor.h"
#include "Conversion.h"
#include "Dialogs.h"
#include "Numbers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace recorder {

namespace {
// Fixed width of the window; fitHeight only adapts the height.
constexpr int kWidth = 560;
}

TfrmConvert::TfrmConvert(QWidget* parent) : QDialog(parent) {
    setWindowTitle("File Format Converter");
    // Only the buttons close this window: no close command in its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    pnRecDone = new QLabel("Recording Done", this);
    pnRecDone->setAlignment(Qt::AlignCenter);
    // Without auto-fill a QLabel does not paint its palette's Window colour, so the yellow ground
    // would not show.
    pnRecDone->setAutoFillBackground(true);
    QPalette p = pnRecDone->palette();
    p.setColor(QPalette::Window, Qt::yellow);
    pnRecDone->setPalette(p);
    QFont bold = pnRecDone->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    pnRecDone->setFont(bold);
    pnRecDone->setMinimumHeight(28);
    pnRecDone->hide();

    labInterFile = new QLabel("Intermediate file", this);
    edInterFile = new QLineEdit(this);
    edInterFile->setReadOnly(true);
    edInterFile->setAccessibleName("Intermediate file");
    labInfo = new QLabel(this);

    pnEditComm = new QWidget(this);
    auto* g = new QGridLayout(pnEditComm);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel("Comments", pnEditComm), 0, 0, 1, 2);
    edComment1 = new QLineEdit(pnEditComm);
    edComment2 = new QLineEdit(pnEditComm);
    edComment3 = new QLineEdit(pnEditComm);
    int row = 1;
    // Rows 1 to 3 each get a label "1:" to "3:" beside their box; each box takes at most 80
    // characters.
    for (QLineEdit* e : {edComment1, edComment2, edComment3}) {
        e->setMaxLength(80);
        auto* l = new QLabel(QString("%1:").arg(row), pnEditComm);
        e->setAccessibleName(QStringLiteral("Comment %1").arg(row));
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
        ++row;
    }
    // Comment 1 is read-only on grey: Convert takes back only boxes 2 and 3 into the header lines.
    edComment1->setReadOnly(true);
    QPalette grey = edComment1->palette();
    grey.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    edComment1->setPalette(grey);
    pnEditComm->hide();

    Label1 = new QLabel("Conversion progress", this);
    pbSamplesPerChan = new QProgressBar(this);
    // A range of 0 to 1 with value 0 shows an empty bar until the started hook sets the frame
    // count.
    pbSamplesPerChan->setRange(0, 1);
    pbSamplesPerChan->setValue(0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName("Conversion progress");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setMinimumHeight(180);
    bnConvert = new QPushButton("Convert", this);
    bnClose = new QPushButton("Cancel", this);

    auto* v = new QVBoxLayout(this);
    v->addWidget(pnRecDone);
    v->addWidget(labInterFile);
    v->addWidget(edInterFile);
    v->addWidget(labInfo);
    v->addWidget(pnEditComm);
    v->addWidget(Label1);
    v->addWidget(pbSamplesPerChan);
    v->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnConvert);
    buttons->addWidget(bnClose);
    v->addLayout(buttons);

    connect(bnConvert, &QPushButton::clicked, this, &TfrmConvert::Convert);
    connect(bnClose, &QPushButton::clicked, this, &TfrmConvert::bnCloseClick);
    fitHeight();
}

void TfrmConvert::fitHeight() {
    // A fixed-size window: shorter by the comment panel's height when that is hidden.
    layout()->activate();
    setFixedSize(kWidth, sizeHint().height());
}

void TfrmConvert::SetUp(int channels, const QString& path, bool showComments,
                        const QStringList& headerLines, double sampleRate) {
    channels_ = channels;
    path_ = path;
    rate_ = sampleRate;
    lines_ = headerLines;
    // Cleared so that a reused window asks again before closing and offers Convert once more.
    completed_ = false;
    edInterFile->setText(path);
    labInfo->setText(Format("Sample rate: %.1f Hz - Number of channels: %d", sampleRate, channels));
    // value() yields an empty string past the end: with one header line, boxes 2 and 3 start
    // empty.
    edComment1->setText(lines_.value(0));
    edComment2->setText(lines_.value(1));
    edComment3->setText(lines_.value(2));
    pnEditComm->setVisible(showComments);
    Memo1->clear();
    pbSamplesPerChan->setValue(0);
    bnClose->setText("Cancel");
    fitHeight();
}

void TfrmConvert::MarkAfterRecording(bool flag) {
    afterRecording_ = flag;
    pnRecDone->setVisible(flag);
    fitHeight();
}

QString TfrmConvert::CommentText(int n) const {
    if (n == 2) return edComment2->text();
    if (n == 3) return edComment3->text();
    return {};
}

void TfrmConvert::setBusy(bool busy) {
    bnClose->setEnabled(!busy);
    if (pnEditComm->isVisibleTo(this)) pnEditComm->setEnabled(!busy);
    // After a successful conversion following a recording, Convert stays disabled; a separately
    // opened file can be converted again.
    bnConvert->setEnabled(!busy && !(afterRecording_ && completed_));
}

void TfrmConvert::Convert() {
    bnConvert->setEnabled(false);
    setBusy(true);
    // Lets the disabled buttons paint before the conversion blocks the event loop.
    QApplication::processEvents();
    if (pnEditComm->isVisibleTo(this)) {
        while (lines_.size() < 3)
            lines_ << QString();
        lines_[1] = edComment2->text();
        lines_[2] = edComment3->text();
    }
    completed_ = false;
    ConversionHooks hooks;
    hooks.report = [this](const QString& l) { Memo1->appendPlainText(l); };
    hooks.started = [this](int64_t frames) {
        // QProgressBar takes int: 3000000000 frames gives a range ending at 2147483647, and the
        // progress values are clamped to it.
        pbSamplesPerChan->setRange(0, int(std::min<int64_t>(frames, INT32_MAX)));
        pbSamplesPerChan->setValue(0);
    };
    hooks.progress = [this](int64_t frames) {
        pbSamplesPerChan->setValue(int(std::min<int64_t>(frames, pbSamplesPerChan->maximum())));
        // Keeps the window repainting during the conversion, which runs on this thread.
        QApplication::processEvents();
    };
    hooks.message = [](const QString& m) { Dialogs().showMessage(m, MsgKind::Error); };
    {
        // The busy cursor lasts only for the conversion call and is restored before the buttons
        // are enabled again.
        TBusyCursor busy;
        completed_ = ConvertPrimaryFile(path_, channels_, rate_, lines_, hooks);
    }
    // Only success turns Cancel into Close; after a failure bnCloseClick still asks before
    // quitting.
    if (completed_) bnClose->setText("Close");
    setBusy(false);
}

void TfrmConvert::bnCloseClick() {
    if (completed_ || Dialogs().askYesNo("Conversion not yet done. You want to quit anyway?")) {
        // closing_ is true only while done() runs, so closeEvent lets that close through and
        // ignores any other.
        closing_ = true;
        // The result is Accepted only for a completed conversion.
        done(completed_ ? QDialog::Accepted : QDialog::Rejected);
        closing_ = false;
    }
}

void TfrmConvert::closeEvent(QCloseEvent* e) {
    // Closing goes through the buttons only.
    if (closing_)
        e->accept();
    else
        e->ignore();
}

void TfrmConvert::keyPressEvent(QKeyEvent* e) {
    // Escape takes the Cancel/Close path instead of QDialog's plain reject, so it asks the same
    // question and gives the same result.
    if (e->key() == Qt::Key_Escape) {
        bnCloseClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmConvert::RunAfterRecording(QWidget* parent, int channels, const QString& path,
                                    const QStringList& headerLines, double sampleRate) {
    TfrmConvert w(parent);
    // Comments hidden: Convert passes the header lines on unchanged.
    w.SetUp(channels, path, false, headerLines, sampleRate);
    w.MarkAfterRecording(true);
    // Shown modeless and painted before Convert runs synchronously, so the report fills in while
    // the window is visible.
    w.show();
    QApplication::processEvents();
    w.Convert();
    // Hidden first so that exec shows it again as a modal dialog for the report.
    w.hide();
    w.exec();
    return w.Completed();
}

} // namespace recorder
