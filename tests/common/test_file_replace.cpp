// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplace.h"
#include "MyStRegIni.h"
#include "TestSupport.h"
#include "ZorErrors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

#ifdef Q_OS_UNIX
namespace {

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A named pipe with its reader attached gets every byte and stays a pipe: a rename over it would
// leave a plain file where the reader waits, and the reader nothing.
TEST(FileReplace, APipeIsWrittenInPlaceAndStaysAPipe) {
    TempFolder tmp;
    const QString fifo = tmp.file("p");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // More than a pipe holds, so the writer waits on the reader.
    QByteArray sent(300 * 1024, '\0');
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char('a' + i % 26);
    for (bool inPieces : {false, true}) {
        QByteArray received;
        std::thread reader([&] {
            QFile f(fifo);
            if (f.open(QIODevice::ReadOnly)) received = f.readAll();
        });
        if (inPieces) {
            TReplacementFile f(fifo);
            EXPECT_TRUE(f.inPlace());
            f.write(sent.left(1000));
            f.write(sent.mid(1000));
            f.commit();
        } else {
            ReplaceFile(fifo, sent);
        }
        reader.join();
        EXPECT_EQ(received.size(), sent.size()) << "in pieces: " << inPieces;
        EXPECT_TRUE(received == sent);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(QDir(tmp.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"p"});
}

// A device (here a plain file the probe calls one, never the machine's own /dev/null) is opened
// and written where it is: the same inode before and after, no temporary file beside it. A
// regular file is replaced by a new one; a folder is refused and left alone.
TEST(FileReplace, ADeviceIsWrittenInPlaceAndAFolderRefused) {
    TempFolder tmp;
    const QString path = tmp.file("dev-like");
    WriteAll(path, "old contents, longer than the new");
    const ino_t before = Inode(path);
    {
        ScopedTargetKindProbe device([](const QString&) { return ETargetKind::Special; });
        ReplaceFile(path, "new");
    }
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dev-like"});

    // The probe is the system's again: a regular file is replaced by another.
    EXPECT_EQ(TargetKind(path), ETargetKind::Regular);
    ReplaceFile(path, "safe");
    EXPECT_NE(Inode(path), before);
    EXPECT_EQ(ReadAll(path), "safe");

    QDir(tmp.path()).mkdir("folder");
    const QString folder = tmp.file("folder");
    EXPECT_EQ(TargetKind(folder), ETargetKind::Folder);
    try {
        ReplaceFile(folder, "x");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.text(), "A folder, not a file");
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(TargetKind(tmp.file("none")), ETargetKind::Missing);
}
#endif
