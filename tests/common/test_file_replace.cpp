// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplace.h"
#include "MyStRegIni.h"
#include "TestSupport.h"
#include "ZorErrors.h"

#include <gtest/gtest.h>

namespace {

class FullDiskSave : public ::testing::TestWithParam<DiskFault> {};

const QByteArray kOld = "[frmMain]\r\nWinLeft=12\r\nWinTop=40\r\n";

} // namespace

// The old file survives byte for byte, the system's reason is raised and no temporary file is
// left, whether the replacement is written whole, in pieces, or as a settings key.
TEST_P(FullDiskSave, KeepsTheOldFileAndSaysWhy) {
    FailingDisk disk(GetParam());
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.file("s.ini");
    WriteAll(path, kOld);
    const QByteArray bigger(8192, 'x');
    disk.arm(kOld.size());

    try {
        ReplaceFile(path, bigger);
        ADD_FAILURE() << "whole: no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.text(), disk.errorText());
    }
    try {
        TReplacementFile f(path);
        f.write(bigger.left(100));
        f.write(bigger.mid(100));
        f.commit();
        ADD_FAILURE() << "in pieces: no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.text(), disk.errorText());
    }
    TStRegIni ini(path);
    ini.SetCurrentSection("Options");
    try {
        ini.WriteString("Comment", QString(4000, 'c'));
        ADD_FAILURE() << "settings: no error";
    } catch (const EStoreWriteError& e) {
        EXPECT_EQ(e.text(), "Unable to write to " + path + "\r" + disk.errorText());
    }

    disk.disarm();
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_EQ(disk.entries(), QStringList{"s.ini"});
    EXPECT_EQ(ini.ReadString("Comment", "none"), "none");
    EXPECT_EQ(TStRegIni(path).ReadInteger("WinLeft", 0), 0); // no current section: default
}

INSTANTIATE_TEST_SUITE_P(FileReplace, FullDiskSave,
                         ::testing::Values(DiskFault::FullTmpfs, DiskFault::FileSizeLimit));

TEST(FileReplace, ReplacesWholeAndAbandonedWritesLeaveNothing) {
    TempFolder tmp;
    const QString path = tmp.file("a.txt");
    WriteAll(path, "old");
    ReplaceFile(path, "new contents");
    EXPECT_EQ(ReadAll(path), "new contents");
    {
        TReplacementFile f(path);
        f.write("half", 4);
        // Given up before commit: an error elsewhere in the export, say.
    }
    EXPECT_EQ(ReadAll(path), "new contents");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    try {
        ReplaceFile(tmp.file("no/such/folder/a.txt"), "x");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.text(), "No such file or directory");
    }
}
