// SPDX-License-Identifier: GPL-3.0-or-later
#include "About.h"
#include "Licence.h"
#include "Numbers.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// The dialog is built only after the program folder, identity and data directory are set, so its
// labels reflect them; each label is compared as its full text, prefix included.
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
    // The system lines depend on the machine, so they are compared with the same calls, joined
    // with one space between description and version.
    EXPECT_EQ(about.labOS->text(), OSDescription() + " " + OSVersionNumber());
    EXPECT_EQ(about.labOSBuild->text(), Format("Build %d: %s", OSBuildNumber(), OSServicePack()));
    EXPECT_EQ(about.labLicence->text(), "Licence: GPL-3.0-or-later, the GNU General Public "
                                        "License, version 3 or any later version.");
    EXPECT_EQ(about.labLicenceTerms->text(), "You may pass this program on and change it under the "
                                             "terms of that licence; it comes with no warranty.");
    // Started from the build tree: the LICENSE file of the sources, which holds the GPL 3.
    const QString prefix = "Full text of the licence: ";
    ASSERT_TRUE(about.labLicenceText->text().startsWith(prefix));
    // The text after the prefix is read as a file path; the assertion above ends the test first,
    // so mid never cuts a label that lacks the prefix.
    const QString licence = about.labLicenceText->text().mid(prefix.size());
    EXPECT_TRUE(licence.endsWith("/LICENSE")) << licence.toStdString();
    // The named file is read, so the check covers its contents and not just a name ending in
    // LICENSE.
    const QByteArray text = ReadAll(licence);
    EXPECT_TRUE(text.contains("GNU GENERAL PUBLIC LICENSE") && text.contains("Version 3,"))
        << licence.toStdString();
}

TEST(About, InstalledProgramShowsItsUserFolderAndTheSystemsLicenceText) {
    TempFolder tmp;
    // The encoded path is declared before the ScopedEnv that takes its pointer, so it is destroyed
    // after that object.
    const QByteArray xdg = QFile::encodeName(tmp.file("xdg"));
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg.constData());
    ScopedProgramFolder folder;
    ScopedInstalledProgram installed;
    TfrmNewAbout about;
    // The settings live in the per-user folder, not beside the program.
    EXPECT_EQ(about.labAppPath->text(), "Application data path: " + tmp.file("xdg") + "/zor/");
    // Only the leading characters of the settings file name are compared: the file must lie inside
    // the per-user folder.
    EXPECT_EQ(SettingsFileName().left(tmp.file("xdg").size()), tmp.file("xdg"));
    if (!QFileInfo::exists(kSystemLicenceText)) GTEST_SKIP() << "no " << kSystemLicenceText;
    EXPECT_EQ(about.labLicenceText->text(),
              QString("Full text of the licence: ") + kSystemLicenceText);
}

// X stands for any key: one press closes the shown dialog as accepted and hides it.
TEST(About, AnyKeyCloses) {
    TfrmNewAbout about;
    about.show();
    QTest::keyClick(&about, Qt::Key_X);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
