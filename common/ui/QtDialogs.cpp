// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogs.h"

#include "Numbers.h"
#include "Paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {
// The active window, or null when the program has none active; Qt then shows the dialog without a
// parent.
QWidget* Parent() {
    return QApplication::activeWindow();
}
} // namespace

void QtDialogs::showMessage(const QString& text, MsgKind kind) {
    const QString t = CrToNewline(text);
    switch (kind) {
    case MsgKind::Information:
        QMessageBox::information(Parent(), ProgramName(), t);
        break;
    case MsgKind::Warning:
        QMessageBox::warning(Parent(), ProgramName(), t);
        break;
    case MsgKind::Error:
        QMessageBox::critical(Parent(), ProgramName(), t);
        break;
    }
}

bool QtDialogs::showMessageOffering(const QString& text, const QString& action) {
    // Beside Ok, an extra button labelled with action is added; only a click on it gives true, and
    // Ok or closing the box gives false.
    QMessageBox box(QMessageBox::Information, ProgramName(), CrToNewline(text), QMessageBox::Ok,
                    Parent());
    QPushButton* offered = box.addButton(action, QMessageBox::ActionRole);
    box.exec();
    return box.clickedButton() == offered;
}

bool QtDialogs::askYesNo(const QString& text) {
    return QMessageBox::question(Parent(), ProgramName(), CrToNewline(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

SaveChoice QtDialogs::askSaveDiscardCancel(const QString& text) {
    // Cancel is the default button, and any answer other than Save or Discard, closing the box
    // included, maps to Cancel.
    const auto b = QMessageBox::question(
        Parent(), ProgramName(), CrToNewline(text),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    return b == QMessageBox::Save      ? SaveChoice::Save
           : b == QMessageBox::Discard ? SaveChoice::Discard
                                       : SaveChoice::Cancel;
}

int QtDialogs::askChoice(const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, ProgramName(), CrToNewline(text), QMessageBox::NoButton,
                    Parent());
    // buttons keeps the order of choices, so the position of the clicked button is the answer:
    // with choices A, B, C, clicking B gives 1.
    std::vector<QAbstractButton*> buttons;
    for (const QString& c : choices)
        buttons.push_back(box.addButton(c, QMessageBox::AcceptRole));
    // Cancel is added after the choices and made the default; it is not in buttons, so it and
    // closing the box both give -1.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    const auto taken = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return taken == buttons.end() ? -1 : int(taken - buttons.begin());
}

bool QtDialogs::inputText(const QString& caption, const QString& prompt, QString& value) {
    // value is the initial text and is replaced only when the user accepts, so a cancelled dialog
    // leaves the caller's text as it was.
    bool ok = false;
    const QString v = QInputDialog::getText(Parent(), caption, CrToNewline(prompt),
                                            QLineEdit::Normal, value, &ok);
    if (ok) value = v;
    return ok;
}

QString QtDialogs::openFileName(const QString& caption, const QString& dir, const QString& filter) {
    // An empty string means the user cancelled.
    return QFileDialog::getOpenFileName(Parent(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& fileName,
                                const QString& filter) {
    // Callers ask their own question before replacing a file where that is wanted.
    return QFileDialog::getSaveFileName(Parent(), caption, fileName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::selectFolder(const QString& caption, const QString& dir) {
    // An empty string means the user cancelled.
    return QFileDialog::getExistingDirectory(Parent(), caption, dir);
}
