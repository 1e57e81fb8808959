// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmMessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace recorder {

// Qt::Window keeps it a separate top-level window even when a parent is given, drawn without a
// frame and kept above other windows.
TfrmMessage::TfrmMessage(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Message");
    labMessage = new QLabel(this);
    labMessage->setWordWrap(true);
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->setAutoFillBackground(true);
    labMessage->setMargin(12);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(labMessage);
    resize(400, 60);
}

void TfrmMessage::ShowMessage(const QString& text) {
    // Once the application is closing down, nothing is shown.
    if (QCoreApplication::closingDown()) return;
    QPalette p = labMessage->palette();
    p.setColor(QPalette::Window, Qt::yellow);
    p.setColor(QPalette::WindowText, Qt::black);
    labMessage->setPalette(p);
    // The width is at least 400 pixels, and wider text gets its own width plus 40. For example,
    // text 500 pixels wide gives 540. The height stays as it was.
    const int w = std::max(400, labMessage->fontMetrics().horizontalAdvance(text) + 40);
    labMessage->setText(text);
    resize(w, height());
    show();
    raise();
    // The notice is painted at once, then pending events other than user input are run, so it
    // appears before this call returns.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMessage::CloseMessage() {
    if (QCoreApplication::closingDown()) return;
    close();
}

} // namespace recorder
