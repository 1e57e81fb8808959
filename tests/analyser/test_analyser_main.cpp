#include "AnalyserMain.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(AnalyserMain, CaptionAndStatusBar) {
    ScopedProgramFolder folder;
    SetProgramIdentity(kAnalyserIdentity);
    TfrmMain w(false);
    EXPECT_EQ(w.windowTitle(), "Velmora");
    EXPECT_EQ(w.spStatus->text(), "OK");
    EXPECT_EQ(w.spVersion->text(), "Velmora v01.30 (13-04-2016)");
}
