// SPDX-License-Identifier: GPL-3.0-or-later
#include "MyStRegIni.h"
#include "Paths.h"
#include "TestSupport.h"
#include "ZorErrors.h"

#include <QFile>
#include <gtest/gtest.h>

// Reading a file that does not exist yet gives back each default, and only a write brings the file
// into being.
TEST(Settings, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    TempFolder tmp;
    TStRegIni ini(tmp.file("x.ini"));
    ini.SetCurrentSection("frmMain");
    EXPECT_EQ(ini.ReadString("WinLeft", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("WinLeft", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Flag", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", 2.5), 2.5);
    // Choosing a section with SetCurrentSection does not create it: no section exists until a key
    // is written.
    EXPECT_FALSE(ini.SectionExists("frmMain"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteInteger("WinLeft", 12);
    EXPECT_TRUE(QFile::exists(tmp.file("x.ini")));
    EXPECT_EQ(ini.ReadInteger("WinLeft", 0), 12);
}

// Two stores on one path, each with its own current section, take turns writing; each write keeps
// what the other store wrote before it.
TEST(Settings, WriteThroughBetweenTwoStores) {
    TempFolder tmp;
    TStRegIni a(tmp.file("s.ini")), b(tmp.file("s.ini"));
    a.SetCurrentSection("frmMain");
    b.SetCurrentSection("FilterPar");
    a.WriteInteger("WinLeft", 5);
    b.WriteFloat("Low", 0.5);
    a.WriteInteger("WinTop", 6);
    b.WriteBool("On", true);
    EXPECT_EQ(a.ReadInteger("WinLeft", 0), 5);
    // A float written with WriteFloat reads back as text, here "0.5".
    EXPECT_EQ(b.ReadString("Low", ""), "0.5");
    EXPECT_TRUE(b.ReadBool("On", false));
    // The key appears once in the file, so b's later writes did not bring back an older copy of
    // a's lines.
    EXPECT_EQ(tmp.read("s.ini").count("WinLeft"), 1);
    // Sections are listed in the order they were first written.
    EXPECT_EQ(a.ReadSections(), QStringList({"frmMain", "FilterPar"}));
}

// Section and key names match without regard to case; the file keeps the spelling written first
// and changes only the value.
TEST(Settings, CaseInsensitiveNamesKeepTheFirstSpelling) {
    TempFolder tmp;
    TStRegIni ini(tmp.file("s.ini"));
    ini.SetCurrentSection("frmMain");
    ini.WriteString("WinLeft", "1");
    ini.SetCurrentSection("FRMMAIN");
    ini.WriteString("winleft", "2");
    EXPECT_TRUE(ini.SectionExists("frmmain"));
    ini.SetCurrentSection("frmmain");
    EXPECT_EQ(ini.ReadString("WINLEFT", ""), "2");
    const QByteArray text = tmp.read("s.ini");
    EXPECT_TRUE(text.contains("[frmMain]")) << text.constData();
    EXPECT_TRUE(text.contains("WinLeft")) << text.constData();
    EXPECT_EQ(ini.ReadSections(), QStringList({"frmMain"}));
}

TEST(Settings, IntegerFloatAndStringParsing) {
    TempFolder tmp;
    // CRLF lines that hold hex in either case, a bare prefix, words, padding, both decimal marks,
    // an empty value and a 3000-byte value.
    tmp.write("s.ini", "[A]\r\nhex=0x1F\r\nHEX2=0XfF\r\nbare=0x\r\nword=abc\r\nneg=-12\r\n"
                       "blank=   padded text   \r\nf1=1.25\r\nf2=1,25\r\nempty=\r\n"
                       "long=" +
                           QByteArray(3000, 'z') + "\r\n");
    TStRegIni ini(tmp.file("s.ini"));
    ini.SetCurrentSection("a");
    const struct {
        const char* key;
        int value;
    } ints[] = {
        {"hex", 31}, {"hex2", 255}, {"bare", -9}, {"word", -9}, {"neg", -12}, {"missing", -9},
    };
    // "0x1F" gives 31 and "0XfF" gives 255; "0x" alone, a word and a missing key all fall back to
    // the default -9.
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(c.key, -9), c.value) << c.key;
    // A value of -12 reads as true.
    EXPECT_FALSE(ini.ReadBool("neg", false) == false);
    // Spaces around a value are trimmed.
    EXPECT_EQ(ini.ReadString("blank", ""), "padded text");
    // A 3000-character value reads back cut to 2047 characters.
    EXPECT_EQ(ini.ReadString("long", "").size(), 2047);
    // In the default locale "1.25" parses and "1,25" falls back to the default, as does an empty
    // value.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("f1", -1), 1.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("f2", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("empty", -1), -1);
    {
        // Under a German locale the decimal comma is the one accepted, and WriteFloat writes a
        // comma too.
        ScopedLocale de(QLocale::German, QLocale::Germany);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("f2", -1), 1.25);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("f1", -1), -1);
        ini.WriteFloat("f3", 0.1);
        EXPECT_EQ(ini.ReadString("f3", ""), "0,1");
    }
    ini.WriteFloat("f4", 1.0 / 3.0);
    // Floats are written with 15 significant digits: 1/3 gives "0.333333333333333".
    EXPECT_EQ(ini.ReadString("f4", ""), "0.333333333333333");
}

TEST(Settings, GarbageLinesDoNotHideTheGoodOnes) {
    TempFolder tmp;
    static const char text[] = "\xff\xfe garbage\r\n=novalue\r\n[Options]\r\nthis line is junk\r\n"
                               "Rate=100\r\n[broken\r\nKey=7\r\n\0\0\x01\r\n";
    // Built from the array with its length, so the embedded NUL bytes reach the file.
    tmp.write("s.ini", QByteArray(text, sizeof text - 1));
    TStRegIni ini(tmp.file("s.ini"));
    ini.SetCurrentSection("Options");
    // Junk lines, a nameless key and an unclosed "[broken" line do not stop "Rate" from being read
    // and rewritten.
    EXPECT_EQ(ini.ReadInteger("Rate", 0), 100);
    ini.WriteInteger("Rate", 200);
    EXPECT_EQ(ini.ReadInteger("Rate", 0), 200);
}

// A write into a folder that does not exist throws EStoreWriteError.
TEST(Settings, FailedWriteRaisesUnableToWrite) {
    TempFolder tmp;
    const QString path = tmp.file("no/such/dir/s.ini");
    TStRegIni ini(path);
    ini.SetCurrentSection("A");
    try {
        ini.WriteString("k", "v");
        FAIL() << "no error";
    } catch (const EStoreWriteError& e) {
        // The message is the path, then a carriage return, then the system's error text.
        EXPECT_EQ(e.text(), "Unable to write to " + path + "\rNo such file or directory");
    }
}

TEST(Settings, SettingsFileNameIsProgramPathWithIni) {
    ScopedProgramFolder folder;
    // The file is named after the program with ".ini" and lies in the program's folder; the test
    // program is test_common.
    EXPECT_EQ(SettingsFileName(), folder.path() + "/test_common.ini");
}

// A hand-edited file: a write changes its one line (or adds one) and every other byte stays, and
// what could be read before the write can be read after it.
TEST(Settings, HandEditedFilesKeepEveryLineAWriteDidNotChange) {
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        QByteArray before;
        const char* section;
        const char* key;
        QByteArray after;    // with key=new written
        const char* readKey; // another key, readable before and after
        const char* readValue;
    } cases[] = {
        // "[" without "]" is no section: the key below it stays where it was.
        {"[broken\r\nKey=7\r\n[Options]\r\nRate=100\r\nLow=3\r\n; note\r\n", "Options", "Rate",
         "[broken\r\nKey=7\r\n[Options]\r\nRate=new\r\nLow=3\r\n; note\r\n", "Low", "3"},
        // A byte order mark starting line 2, under a first line that is neither section nor key.
        {"junk line\r\n" + bom + "key=v\r\n", "", "other",
         "junk line\r\n" + bom + "key=v\r\nother=new\r\n", "key", "v"},
        // A file that starts with a NUL byte.
        {QByteArray(1, '\0') + "junk\r\n[S]\r\nk=1\r\nj=2\r\n", "S", "k",
         QByteArray(1, '\0') + "junk\r\n[S]\r\nk=new\r\nj=2\r\n", "j", "2"},
        // Line feeds only, no final line end, spacing kept: a new key goes after the last one.
        {"[S]\nk = 1\n\n[T]\nx=2", "S", "j", "[S]\nk = 1\nj=new\n\n[T]\nx=2", "k", "1"},
        // A new section goes last, after a blank line; the first of two same sections counts.
        {"[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "New", "n",
         "[S]\r\nk=1\r\n[s]\r\nk=2\r\n\r\n[New]\r\nn=new\r\n", nullptr, nullptr},
        {"[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "[S]\r\nk=new\r\n[s]\r\nk=2\r\n", nullptr,
         nullptr},
    };
    // Each case starts from a fresh folder, so no file carries over between cases.
    for (const auto& c : cases) {
        TempFolder tmp;
        tmp.write("s.ini", c.before);
        TStRegIni ini(tmp.file("s.ini"));
        ini.SetCurrentSection(c.section);
        // The last two cases have no second key to check, so readValue is null and the read is
        // skipped.
        if (c.readValue) {
            EXPECT_EQ(ini.ReadString(c.readKey, "?"), c.readValue) << c.before.constData();
        }
        ini.WriteString(c.key, "new");
        EXPECT_EQ(tmp.read("s.ini"), c.after) << c.before.constData();
        EXPECT_EQ(ini.ReadString(c.key, "?"), "new") << c.before.constData();
        if (c.readValue) {
            EXPECT_EQ(ini.ReadString(c.readKey, "?"), c.readValue) << c.before.constData();
        }
    }
}

TEST(Settings, NamesThatAreNotUtf8AndValuesWithLineBreaks) {
    TempFolder tmp;
    // A section name holding the byte 0xff, which is not valid UTF-8.
    tmp.write("s.ini", "[a\xff]\r\nk=1\r\n");
    TStRegIni ini(tmp.file("s.ini"));
    const QStringList sections = ini.ReadSections();
    ASSERT_EQ(sections.size(), 1);
    // The name that ReadSections returns finds that same section again.
    EXPECT_TRUE(ini.SectionExists(sections[0]));
    ini.SetCurrentSection(sections[0]);
    EXPECT_EQ(ini.ReadInteger("k", 0), 1);
    ini.WriteInteger("k", 2);
    // After the write the raw 0xff byte is still in the file, unchanged.
    EXPECT_EQ(tmp.read("s.ini"), "[a\xff]\r\nk=2\r\n");

    // A line break typed into a value cannot start a line of its own.
    ini.SetCurrentSection("B");
    ini.WriteString("comment", "one\r\n[Options]\nRate=1");
    EXPECT_EQ(ini.ReadSections(), QStringList({sections[0], "B"}));
    // Each CR and each LF in the value becomes a space, so "[Options]" stays inside the value and
    // never turns into a section.
    EXPECT_EQ(ini.ReadString("comment", ""), "one  [Options] Rate=1");
}
