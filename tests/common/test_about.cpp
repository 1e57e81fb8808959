#include "About.h"
#include "Numbers.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(About, ShowsIdentityPathsAndSystem) {
    ScopedProgramFolder folder;
    SetProgramIdentity(kAnalyserIdentity);
    ScopedDataDirectory data("/data/zor");
    TfrmNewAbout about;
    EXPECT_EQ(about.windowTitle(), "About ....");
    EXPECT_EQ(about.labProgram->text(), "Velmora");
    EXPECT_EQ(about.labDescription->text(), "Electrical Penetration Graph Analysis");
    // This test program carries the version record 9.8.7.65.
    EXPECT_EQ(about.labVersion->text(), "Version: v01.30 (13-04-2016) /B65");
    EXPECT_EQ(about.labAppPath->text(), "Application data path: " + folder.path() + "/");
    EXPECT_EQ(about.labDataPath->text(), "Default measurement data path: /data/zor");
    EXPECT_EQ(about.labOS->text(), OSDescription() + " " + OSVersionNumber());
    EXPECT_EQ(about.labOSBuild->text(), Format("Build %d: %s", OSBuildNumber(), OSServicePack()));
}

TEST(About, AnyKeyCloses) {
    TfrmNewAbout about;
    about.show();
    QTest::keyClick(&about, Qt::Key_X);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
