// SPDX-License-Identifier: GPL-3.0-or-later
#include "Terminal.h"

#include "ComPorts.h"
#include "Numbers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace recorder {

namespace {
// A serial terminal dialog: the user picks a COM port number, a terminator and a model (Dataq
// opens at 38400 baud, Orvan at 115200), opens the port, and sends the command line with the
// chosen terminator, optionally after a NUL byte. While the port is open, a 100 ms timer polls it
// and appends whatever arrived to the conversation. tag_ carries the open state that Open/Close,
// Send and the timer share. RadioGroup builds a titled grid of radio buttons whose ids are their
// indexes, with the given one checked.
QGroupBox* RadioGroup(const QString& title, const QStringList& items, int columns, int checked,
                      QButtonGroup*& group, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        group->addButton(rb, i);
        grid->addWidget(rb, i / columns, i % columns);
        if (i == checked) rb->setChecked(true);
    }
    return box;
}
} // namespace

TfrmTerm::TfrmTerm(int portNumber, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Terminal");
    // Closing the dialog hides it without deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(620, 420);

    auto* panel1 = new QHBoxLayout;
    panel1->addWidget(new QLabel("COM", this));
    spedPort = new QSpinBox(this);
    spedPort->setRange(1, 255);
    // A port number of 0 or less becomes 1, and one above 255 becomes 255.
    spedPort->setValue(portNumber > 0 ? std::min(portNumber, 255) : 1);
    spedPort->setAccessibleName("COM port number");
    panel1->addWidget(spedPort);
    panel1->addWidget(
        RadioGroup("Terminator", {"CR", "LF", "CRLF", "None"}, 4, tCRLF, rgTerminator, this));
    panel1->addWidget(RadioGroup("Model", {"Dataq", "Orvan"}, 2, mOrvan, rgModel, this));
    bnOpen = new QPushButton("Open", this);
    panel1->addWidget(bnOpen);
    panel1->addStretch();

    auto* panel2 = new QHBoxLayout;
    edCmd = new QLineEdit("?", this);
    edCmd->setAccessibleName("Command");
    edCmd->installEventFilter(this);
    bnSend = new QPushButton("Send", this);
    // Send stays disabled until a port is open.
    bnSend->setEnabled(false);
    cbPrefixNul = new QCheckBox("Prefix with NUL", this);
    panel2->addWidget(edCmd, 1);
    panel2->addWidget(bnSend);
    panel2->addWidget(cbPrefixNul);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setAccessibleName("Conversation with the port");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbInfo = new QLabel("-", this);

    auto* v = new QVBoxLayout(this);
    v->addLayout(panel1);
    v->addLayout(panel2);
    v->addWidget(Memo1, 1);
    v->addWidget(lbInfo);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfrmTerm::Timer1Timer);
    connect(bnOpen, &QPushButton::clicked, this, &TfrmTerm::bnOpenClick);
    connect(bnSend, &QPushButton::clicked, this, &TfrmTerm::bnSendClick);
}

TfrmTerm::~TfrmTerm() {
    Timer1->stop();
    port_.close();
}

void TfrmTerm::log(const QString& line) {
    Memo1->appendPlainText(line);
}

// Inserting at the document's end keeps a reply that arrives in pieces on one line, where
// appendPlainText would start a new line for each piece.
void TfrmTerm::appendRaw(const QString& text) {
    // Received bytes go in as they are: a reply in pieces shows in pieces, CR LF starts lines.
    QTextCursor c(Memo1->document());
    c.movePosition(QTextCursor::End);
    QString t = text;
    t.replace("\r\n", "\n");
    // CR LF becomes one line break and a lone CR becomes one too: "AB\r\nC" shows as two lines.
    t.replace('\r', '\n');
    c.insertText(t);
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TfrmTerm::bnOpenClick() {
    // tag_ 1 means the port is open, so this press closes it.
    if (tag_ == 1) {
        Timer1->stop();
        log("Close port");
        bnOpen->setText("Open");
        tag_ = 0;
        bnSend->setEnabled(false);
        port_.close();
    } else {
        const int n = spedPort->value();
        const qint32 baud = rgModel->checkedId() == mDataq ? 38400 : 115200;
        QString error;
        if (OpenComPort(port_, n, baud, &error)) {
            log(Format("Port %d open OK", n));
            bnOpen->setText("Close");
            bnSend->setEnabled(true);
            tag_ = 1;
            log("Open " + Format("COM%d", n));
            Timer1->start();
        } else {
            log(Format("Error opening port %d: %s", n, error));
        }
    }
    // The byte-count label is reset after both opening and closing.
    lbInfo->setText("---");
}

void TfrmTerm::bnSendClick() {
    if (tag_ != 1) return;
    static const char* ends[] = {"\r", "\n", "\r\n", ""};
    // checkedId is -1 when no button is checked; the clamp then picks CR.
    const int t = std::clamp(rgTerminator->checkedId(), 0, 3);
    const QString text = edCmd->text() + QString::fromLatin1(ends[t]);
    log("Send: " + text);
    QByteArray bytes;
    if (cbPrefixNul->isChecked()) bytes += '\0';
    // Each character is cut to its low byte, so Latin-1 text passes through unchanged: é (U+00E9)
    // is sent as 0xE9.
    for (QChar c : text)
        bytes += char(c.unicode() & 0xff);
    port_.write(bytes);
    // Waits at most 100 ms for the bytes to go out.
    port_.waitForBytesWritten(100);
}

void TfrmTerm::Timer1Timer() {
    // Polling pauses while a poll runs and restarts at the end only while tag_ says the port is
    // open, so closing the port ends polling.
    Timer1->stop();
    if (port_.isOpen()) {
        // A zero wait lets the port take in pending bytes without blocking before bytesAvailable
        // is read.
        port_.waitForReadyRead(0);
        const qint64 n = port_.bytesAvailable();
        if (n > 0) {
            const QByteArray got = port_.read(n);
            lbInfo->setText(QString::number(n));
            appendRaw(QString::fromLatin1(got));
        }
        // A zero wait that finds nothing reports a timeout, which is not shown; clearError leaves
        // later polls to report only new errors.
        if (port_.error() != QSerialPort::NoError && port_.error() != QSerialPort::TimeoutError)
            lbInfo->setText(port_.errorString());
        port_.clearError();
    }
    if (tag_ == 1) Timer1->start();
}

bool TfrmTerm::eventFilter(QObject* o, QEvent* e) {
    // Both press and release are caught, but only the release sends, so one press of Enter sends
    // once.
    if (o == edCmd && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (e->type() == QEvent::KeyRelease) bnSendClick();
            return true; // the key is swallowed: Enter must not close the dialog
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace recorder
