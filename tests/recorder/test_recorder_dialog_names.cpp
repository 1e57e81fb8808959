// SPDX-License-Identifier: GPL-3.0-or-later
#include "About.h"
#include "AccessibilityWalk.h"
#include "Dialogs.h"
#include "FrmConvert.h"
#include "FrmInfo.h"
#include "FrmOptions.h"
#include "FrmSelDev.h"
#include "Options.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <gtest/gtest.h>

using namespace recorder;

// Every input of the recorder's dialogs is announced by a screen reader with the label the user
// sees, and no two inputs of a dialog share one.
TEST(RecorderDialogs, EveryInputHasItsOwnName) {
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TOptions options;
    TfrmOptions settings(options, DeviceModel::Demo);
    TfrmInfo info;
    TfrmTerm terminal(0);
    TfrmSelDev devices(nullptr, [](TDataq&) {});
    TfrmConvert conversion;
    TfrmNewAbout about;
    const std::pair<const char*, QWidget*> windows[] = {
        {"settings", &settings},     {"info", &info},
        {"terminal", &terminal},     {"devices", &devices},
        {"conversion", &conversion}, {"about", &about}};
    for (const auto& [name, window] : windows)
        EXPECT_EQ(AccessibilityProblems(window).join("\n").toStdString(), "") << name;
}
