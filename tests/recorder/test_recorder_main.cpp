#include "Paths.h"
#include "RecorderMain.h"
#include "TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(RecorderMain, CaptionAndVersionPane) {
    ScopedProgramFolder folder;
    SetProgramIdentity(kRecorderIdentity);
    TfrmMain w(false);
    EXPECT_EQ(w.windowTitle(), "Trisken");
    EXPECT_EQ(w.spVersion->text(), "Trisken v01.34 (08-04-2020)");
    EXPECT_GE(w.width(), 1024);
    EXPECT_GE(w.height(), 718);
}
