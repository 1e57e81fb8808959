// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the running program: Qt message boxes, input boxes and file dialogs.

#include "Dialogs.h"

// Qt implementation of IDialogs: each method opens a modal Qt dialog on the active window, and the
// message boxes carry ProgramName() as their title.
class QtDialogs : public IDialogs {
public:
    void showMessage(const QString& text, MsgKind kind) override;
    bool showMessageOffering(const QString& text, const QString& action) override;
    bool askYesNo(const QString& text) override;
    SaveChoice askSaveDiscardCancel(const QString& text) override;
    // Returns the index in choices of the button clicked, or -1 for Cancel or any other way out.
    int askChoice(const QString& text, const QStringList& choices) override;
    bool inputText(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString selectFolder(const QString& caption, const QString& dir) override;
};
