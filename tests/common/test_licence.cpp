// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Licence.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Licence, TextFileFollowsWhereTheProgramRuns) {
    TempFolder tmp;
    tmp.write("LICENSE", "source copy");
    tmp.write("GPL-3", "system copy");
    const QString source = tmp.file("LICENSE"), system = tmp.file("GPL-3");
    const QString gone = tmp.file("missing");
    const struct {
        bool fromBuildTree;
        QString sourceCopy, systemCopy, expected;
    } cases[] = {
        {true, source, system, source},
        {false, source, system, system},
        // The preferred copy is missing: the other one still holds the same licence.
        {true, gone, system, system},
        {false, source, gone, source},
        {true, gone, gone, ""},
        {false, "", "", ""},
        // A folder is no licence text.
        {false, source, tmp.path(), source},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LicenceTextFileFor(c.fromBuildTree, c.sourceCopy, c.systemCopy), c.expected)
            << (c.fromBuildTree ? "build tree " : "installed ") << c.sourceCopy.toStdString() << " "
            << c.systemCopy.toStdString();
}

TEST(Licence, VersionOptionNamesTheLicenceAndItsText) {
    SetProgramIdentity(kRecorderIdentity);
    const QString usage = "Usage: rekorda\n";
    const QString notice = LicenceNotice();
    EXPECT_EQ(InfoOptionText({"--version"}, usage), "Trisken v01.34 (08-04-2020)\n" + notice);
    EXPECT_EQ(InfoOptionText({"/TEST", "-v"}, usage), "Trisken v01.34 (08-04-2020)\n" + notice);
    // Help stays usage and the version line.
    EXPECT_EQ(InfoOptionText({"--help"}, usage), usage + "Trisken v01.34 (08-04-2020)\n");
    EXPECT_EQ(InfoOptionText({"/TEST"}, usage), "");
    SetProgramIdentity(kAnalyserIdentity);

    EXPECT_EQ(ToolVersionText("orvansim"), "orvansim (zor " + PackageVersion() + ")\n" + notice);
    EXPECT_FALSE(PackageVersion().isEmpty());
    const QStringList lines = notice.split('\n');
    ASSERT_EQ(lines.size(), 4) << notice.toStdString();
    EXPECT_TRUE(lines[0].contains("GPL-3.0-or-later"));
    EXPECT_EQ(lines[2], "Full text of the licence: " + LicenceTextFile());
    EXPECT_EQ(lines[3], "");
}

TEST(Licence, TextFileOfTheRunningProgram) {
    // This test program runs in the build tree: the sources' LICENSE, which exists.
    const QString fromBuild = LicenceTextFile();
    EXPECT_TRUE(fromBuild.endsWith("/LICENSE")) << fromBuild.toStdString();
    EXPECT_TRUE(ReadAll(fromBuild).contains("GNU GENERAL PUBLIC LICENSE"));
    ScopedInstalledProgram installed;
    const QString fromPackage = LicenceTextFile();
    if (QFileInfo::exists(kSystemLicenceText))
        EXPECT_EQ(fromPackage, kSystemLicenceText);
    else
        EXPECT_EQ(fromPackage, fromBuild);
}

TEST(Licence, AsksForVersion) {
    const struct {
        QStringList args;
        bool asks;
    } cases[] = {
        {{"--version"}, true},   {{"-o", "x.csv", "-v"}, true}, {{}, false},
        {{"--versions"}, false}, {{"version"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsksForVersion(c.args), c.asks) << c.args.join(' ').toStdString();
}
