// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(Errors, UncaughtErrorIsShownAndProgramGoesOn) {
    ScopedScriptedDialogs dialogs;
    // RunGuarded returns false when its callable throws, and the error text reaches the log as one
    // "error: " line; the next call still runs and returns true.
    EXPECT_FALSE(RunGuarded([] { throw EStoreWriteError("Unable to write to /x.ini"); }));
    EXPECT_TRUE(RunGuarded([] {}));
    EXPECT_EQ(dialogs.log, QStringList({"error: Unable to write to /x.ini"}));
}

// Each list of answers is used in order; once a list is empty, askYesNo gives false and
// openFileName an empty name, and the default path of each file dialog is recorded.
TEST(Errors, ScriptedDialogsAnswerInOrder) {
    ScopedScriptedDialogs d;
    d.yesNoAnswers = {true};
    d.inputAnswers = {QString("typed"), std::nullopt};
    d.fileAnswers = {"/a.ana"};
    EXPECT_TRUE(Dialogs().askYesNo("Q1"));
    EXPECT_FALSE(Dialogs().askYesNo("Q2"));
    QString v = "default";
    EXPECT_TRUE(Dialogs().inputText("C", "P", v));
    EXPECT_EQ(v, "typed");
    EXPECT_FALSE(Dialogs().inputText("C", "P", v));
    EXPECT_EQ(Dialogs().saveFileName("Save", "/proposed.ana", "*.ana"), "/a.ana");
    EXPECT_EQ(Dialogs().openFileName("Open", "/dir", "*"), "");
    EXPECT_EQ(d.fileDialogDefaults, QStringList({"/proposed.ana", "/dir"}));
    EXPECT_EQ(d.questions, QStringList({"Q1", "Q2"}));
}
