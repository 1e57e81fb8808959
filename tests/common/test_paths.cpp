// SPDX-License-Identifier: GPL-3.0-or-later
#include "Numbers.h"
#include "Paths.h"
#include "SerialPorts.h"
#include "TestSupport.h"
#include "VersionRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

ZOR_VERSION_RECORD(9, 8, 7, 65)

TEST(Paths, IdentityTexts) {
    SetProgramIdentity(kAnalyserIdentity);
    EXPECT_EQ(ProgramShortForm(), "Velmora v01.30 (13-04-2016)");
    EXPECT_EQ(ProgramDescription(), "Electrical Penetration Graph Analysis");
    SetProgramIdentity(kRecorderIdentity);
    EXPECT_EQ(ProgramShortForm(), "Trisken v01.34 (08-04-2020)");
    EXPECT_EQ(ProgramDescription(), "Electrical Penetration Graph Data Acquisition");
    SetProgramIdentity(kAnalyserIdentity);
}

TEST(Paths, FoldersAndDataDirectory) {
    ScopedProgramFolder folder;
    EXPECT_EQ(ProgramFolder(), folder.path() + "/");
    EXPECT_EQ(DataDirectory(), QDir::homePath() + "/ZOR_data");
    {
        ScopedDataDirectory data("/tmp/d");
        EXPECT_EQ(DataFilePath("x.aq4"), "/tmp/d/x.aq4");
        {
            ScopedDataDirectory inner("/tmp/d/");
            EXPECT_EQ(DataFilePath("x.aq4"), "/tmp/d/x.aq4");
        }
        EXPECT_EQ(DataDirectory(), "/tmp/d");
        EXPECT_EQ(SetDataDirectory(""), "/tmp/d");
        EXPECT_EQ(DataDirectory(), QDir::homePath() + "/ZOR_data");
    }
    EXPECT_EQ(DataDirectory(), QDir::homePath() + "/ZOR_data");
}

TEST(Paths, SettingsStayBesideTheProgramOnlyInItsBuildTree) {
    const struct {
        const char* folder;
        const char* tree;
        bool writable;
        bool beside;
    } cases[] = {
        {"/work/b/recorder/", "/work/b", true, true},
        {"/work/b/", "/work/b", true, true},
        {"/work/b", "/work/b/", true, true},
        {"/work/b/x/../analyser", "/work/./b", true, true},
        // Installed, even where root can write.
        {"/usr/bin/", "/work/b", true, false},
        {"/usr/local/bin/", "/work/b", true, false},
        // A sibling whose name merely starts with the tree's name.
        {"/work/build-pkg/recorder/", "/work/build", true, false},
        {"/work/b/recorder/", "/work/b", false, false},
        {"/work/b/recorder/", "", true, false},
        {"", "/work/b", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsBesideProgram(c.folder, c.tree, c.writable), c.beside)
            << c.folder << " in " << c.tree << (c.writable ? "" : " read-only");
}

TEST(Paths, PerUserConfigFolderFollowsXdgConfigHome) {
    TempFolder tmp;
    const QByteArray home = QFile::encodeName(tmp.file("home"));
    const QByteArray xdg = QFile::encodeName(tmp.file("xdg"));
    const QString atHome = tmp.file("home") + "/.config/zor/";
    const struct {
        const char* xdgConfigHome; // nullptr: unset
        QString folder;
    } cases[] = {
        {xdg.constData(), tmp.file("xdg") + "/zor/"},
        {nullptr, atHome},
        {"", atHome},
        // The XDG rules ignore a relative path: it would depend on where the program started.
        {"relative/config", atHome},
    };
    ScopedEnv homeEnv("HOME", home.constData());
    for (const auto& c : cases) {
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(PerUserConfigFolder(), c.folder) << (c.xdgConfigHome ? c.xdgConfigHome : "unset");
        EXPECT_TRUE(QFileInfo(c.folder).isDir()) << c.folder.toStdString();
    }
}

TEST(Paths, ConfigFolderInTheBuildTree) {
    {
        // A folder set by a test counts as a build tree of its own.
        ScopedProgramFolder folder;
        EXPECT_EQ(ConfigFolder(), folder.path() + "/");
        EXPECT_EQ(SettingsFileName(),
                  folder.path() + "/" + QFileInfo(ProgramFilePath()).completeBaseName() + ".ini");
    }
    // This test program runs where the build put it, so the build's own marker must know the
    // folder: otherwise every program of the build would take its settings from the home folder.
    ScopedProgramFolderOverride realFolder{QString()};
    EXPECT_EQ(ConfigFolder(), ProgramFolder());
}

TEST(Paths, BuildNumberFromTheVersionRecord) {
    EXPECT_EQ(ProgramBuild(), 65);
    EXPECT_EQ(ProgramBuild(QCoreApplication::applicationFilePath()), 65);
    TempFolder tmp;
    tmp.write("plain.exe",
              QByteArray("MZ no record here \x01ZORFILEVERSION:x.y") + QByteArray(100, 0));
    EXPECT_EQ(ProgramBuild(tmp.file("plain.exe")), 0);
    // Built at run time so that this test program does not itself carry a second record.
    tmp.write("rec.exe", QByteArray(5000, 'a') + QByteArray(ZOR_VERSION_MARKER) +
                             QByteArray("1.33.1.") + QByteArray("33\x01") + QByteArray(9, 0));
    EXPECT_EQ(ProgramBuild(tmp.file("rec.exe")), 33);
    EXPECT_EQ(ProgramBuild(tmp.file("missing.exe")), 0);
}

TEST(Paths, OperatingSystemTextsKeepTheirForms) {
    EXPECT_FALSE(OSDescription().isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d$").match(OSVersionNumber()).hasMatch())
        << OSVersionNumber().toStdString();
    EXPECT_TRUE(QRegularExpression("^Service Pack \\d+\\.\\d+$").match(OSServicePack()).hasMatch());
    EXPECT_GE(OSBuildNumber(), 0);
}

TEST(Paths, TextBeforeAndAfter) {
    EXPECT_EQ(TextBefore("3=12.50/0.80", "="), "3");
    EXPECT_EQ(TextAfter("3=12.50/0.80", "="), "12.50/0.80");
    EXPECT_EQ(TextBefore("abc", "#"), "abc");
    EXPECT_EQ(TextAfter("abc", "#"), "");
    EXPECT_EQ(TextAfter("a==b", "=="), "b");
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"/d/rec-ch1.D01", "/d/rec-ch1"},           {"a.b.aq8", "a.b"}, {"/d.x/name", "/d.x/name"},
        {"C:\\ZOR_data\\t.D01", "C:\\ZOR_data\\t"}, {"noext", "noext"}, {"dot.", "dot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathWithoutExtension(c.path), c.base) << c.path;
}

TEST(Paths, ProcessIdByName) {
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "runs a renamed copy of /bin/sleep";
#else
    // A program of a name nobody else runs: other copies of this test may run in parallel.
    TempFolder tmp;
    const QString name = QString("zor-sleep-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy("/bin/sleep", tmp.file(name)));
    QFile::setPermissions(tmp.file(name), QFile::ReadOwner | QFile::ExeOwner);
    QProcess child;
    child.start(tmp.file(name), {"30"});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_EQ(ProcessIdByName(name), child.processId());
    EXPECT_EQ(ProcessIdByName(name, true), child.processId());
    EXPECT_EQ(ProcessIdByName(name.toUpper()), 0);
    child.kill();
    child.waitForFinished();

    // Another user's process of that name is found by name alone, never as this user's own.
    if (::geteuid() == 0) {
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                         QFile::ExeOther;
        QFile::setPermissions(tmp.path(), all);
        QFile::setPermissions(tmp.file(name), all);
        QProcess other;
        other.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(127);
        });
        other.start(tmp.file(name), {"30"});
        ASSERT_TRUE(other.waitForStarted());
        EXPECT_EQ(ProcessIdByName(name), other.processId());
        EXPECT_EQ(ProcessIdByName(name, true), 0);
        other.kill();
        other.waitForFinished();
    }
    EXPECT_EQ(ProcessIdByName(name), 0);
    EXPECT_EQ(ProcessIdByName("no-such-program-here"), 0);
    EXPECT_EQ(ProcessIdByName(""), 0);
#endif
}

TEST(Paths, SerialPortListSkipsPrinterPorts) {
    SerialDeviceInfo a{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A1", true,
                       0x0403,    0x6001};
    SerialDeviceInfo b{"COM3", "COM3", "", "", "", false, 0, 0};
    SerialDeviceInfo lpt{"LPT1", "LPT1", "Printer", "", "", false, 0, 0};
    FixedSerialEnumerator fake({a, lpt, b});
    ScopedSerialEnumerator enumerator(fake);
    QStringList list{"Demo port"};
    ListSerialPorts(false, list);
    EXPECT_EQ(list, QStringList({"Demo port", "ttyUSB0", "COM3"}));
    QStringList details;
    ListSerialPorts(true, details);
    EXPECT_EQ(details, QStringList({"ttyUSB0=FT232R USB UART/FTDI", "COM3=serial port"}));
}

TEST(Paths, DiskSpaceAndFileSize) {
    TempFolder tmp;
    EXPECT_GT(FreeDiskSpace(tmp.path()), 0);
    EXPECT_GT(FreeDiskSpace(tmp.file("not/yet/made")), 0);
    EXPECT_GT(FreeDiskSpace(""), 0);
    tmp.write("f", "12345");
    EXPECT_EQ(FileSizeOf(tmp.file("f")), 5);
    EXPECT_EQ(FileSizeOf(tmp.file("g")), 0);
}
