// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box, question, input box and file dialog of both programs goes through this
// interface. The programs install the Qt implementation; tests install ScriptedDialogs, which
// records every text and returns prepared answers.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

enum class MsgKind { Information, Warning, Error };
// The answers to a question about unsaved work.
enum class SaveChoice { Save, Discard, Cancel };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void showMessage(const QString& text, MsgKind kind = MsgKind::Information) = 0;
    // An information box with OK and one more button captioned action; true when that button
    // was chosen.
    virtual bool showMessageOffering(const QString& text, const QString& action) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // A question about unsaved work with Save, Discard and Cancel (the default, also for Esc
    // and for closing the box).
    virtual SaveChoice askSaveDiscardCancel(const QString& text) = 0;
    // A question with a button for each choice and Cancel (the default, also for Esc and for
    // closing the box); the index of the choice taken, -1 for Cancel.
    virtual int askChoice(const QString& text, const QStringList& choices) = 0;
    // Input box; false when cancelled. value holds the default on entry.
    virtual bool inputText(const QString& caption, const QString& prompt, QString& value) = 0;
    // File dialogs; an empty text when cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    virtual QString selectFolder(const QString& caption, const QString& dir) = 0;
};

// The dialogs in use. Never null: before anything is installed, a scripted instance that answers
// No / cancel is used, so code that runs without a window cannot block on a dialog.
IDialogs& Dialogs();
// Installs d (not owned); nullptr returns to the silent default.
void SetDialogs(IDialogs* d);

// Records each dialog as one line ("message: ...", "ask: ...", ...) and answers from queues.
class ScriptedDialogs : public IDialogs {
public:
    QStringList log;                                 // every dialog in order, with its kind
    QStringList messages;                            // texts of showMessage only
    QStringList questions;                           // texts of askYesNo only
    std::deque<bool> yesNoAnswers;                   // empty: No
    std::deque<bool> offerAnswers;                   // for showMessageOffering; empty: OK
    std::deque<SaveChoice> saveAnswers;              // empty: Cancel
    std::deque<int> choiceAnswers;                   // for askChoice; empty: Cancel (-1)
    std::deque<std::optional<QString>> inputAnswers; // nullopt: cancel; empty queue: cancel
    std::deque<QString> fileAnswers; // for open, save and folder; empty queue: cancel
    QStringList fileDialogDefaults;  // the dir/file name each file dialog was opened with

    void showMessage(const QString& text, MsgKind kind) override;
    bool showMessageOffering(const QString& text, const QString& action) override;
    bool askYesNo(const QString& text) override;
    SaveChoice askSaveDiscardCancel(const QString& text) override;
    int askChoice(const QString& text, const QStringList& choices) override;
    bool inputText(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString selectFolder(const QString& caption, const QString& dir) override;

private:
    QString nextFile(const QString& kind, const QString& caption, const QString& dflt);
};

// Installs a ScriptedDialogs for the lifetime of the object (tests).
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs() override;

private:
    IDialogs* previous_;
};
