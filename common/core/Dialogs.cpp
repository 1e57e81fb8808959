// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"

namespace {
// nullptr selects the silent ScriptedDialogs in Dialogs().
IDialogs* g_dialogs = nullptr;
} // namespace

IDialogs& Dialogs() {
    // Created on first use with empty answer queues, so every question gets the empty-queue
    // answer: No, Cancel, -1 or an empty file name.
    static ScriptedDialogs silent;
    return g_dialogs ? *g_dialogs : silent;
}

void SetDialogs(IDialogs* d) {
    g_dialogs = d;
}

void ScriptedDialogs::showMessage(const QString& text, MsgKind kind) {
    // Indexed by the enum's value, so this order must follow MsgKind: Information, Warning, Error.
    static const char* names[] = {"message", "warning", "error"};
    log << QString::fromLatin1(names[int(kind)]) + ": " + text;
    messages << text;
}

// Counted as a message, not a question. An empty queue means OK, which gives false.
bool ScriptedDialogs::showMessageOffering(const QString& text, const QString& action) {
    log << "message: " + text + " [" + action + "]";
    messages << text;
    if (offerAnswers.empty()) return false;
    const bool a = offerAnswers.front();
    offerAnswers.pop_front();
    return a;
}

bool ScriptedDialogs::askYesNo(const QString& text) {
    log << "ask: " + text;
    questions << text;
    if (yesNoAnswers.empty()) return false;
    const bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

SaveChoice ScriptedDialogs::askSaveDiscardCancel(const QString& text) {
    log << "save?: " + text;
    questions << text;
    if (saveAnswers.empty()) return SaveChoice::Cancel;
    const SaveChoice a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

int ScriptedDialogs::askChoice(const QString& text, const QStringList& choices) {
    log << "choose: " + text + " [" + choices.join(QStringLiteral(" / ")) + ']';
    questions << text;
    if (choiceAnswers.empty()) return -1;
    const int a = choiceAnswers.front();
    choiceAnswers.pop_front();
    return a;
}

// An empty queue and a nullopt answer both cancel, leaving value with the default it came in with.
bool ScriptedDialogs::inputText(const QString& caption, const QString& prompt, QString& value) {
    log << "input: " + caption + " / " + prompt;
    if (inputAnswers.empty()) return false;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    if (!a) return false;
    value = *a;
    return true;
}

// Shared by the three file dialogs: kind tags the log line. dflt is recorded before any answer is
// taken, so fileDialogDefaults grows even for a cancelled dialog.
QString ScriptedDialogs::nextFile(const QString& kind, const QString& caption,
                                  const QString& dflt) {
    log << kind + ": " + caption;
    fileDialogDefaults << dflt;
    if (fileAnswers.empty()) return {};
    QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

// The filter is neither logged nor recorded.
QString ScriptedDialogs::openFileName(const QString& caption, const QString& dir, const QString&) {
    return nextFile("open", caption, dir);
}

QString ScriptedDialogs::saveFileName(const QString& caption, const QString& fileName,
                                      const QString&) {
    return nextFile("save", caption, fileName);
}

QString ScriptedDialogs::selectFolder(const QString& caption, const QString& dir) {
    return nextFile("folder", caption, dir);
}

// Remembers whatever was installed, possibly nullptr, and puts it back on destruction, so nested
// scopes restore in reverse order.
ScopedScriptedDialogs::ScopedScriptedDialogs() : previous_(g_dialogs) {
    SetDialogs(this);
}
ScopedScriptedDialogs::~ScopedScriptedDialogs() {
    SetDialogs(previous_);
}
