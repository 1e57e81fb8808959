// SPDX-License-Identifier: GPL-3.0-or-later
#include "MyStRegIni.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Waves.h"

#include <gtest/gtest.h>

// With no set selected, the wave-sets file sits in the program folder, and the default names fill
// all twelve slots.
TEST(Waves, DefaultSetWhenNothingSelected) {
    ScopedProgramFolder folder;
    TWaves w;
    EXPECT_EQ(w.GetWaveSetsFileName(), folder.path() + "/wavesets.ini");
    EXPECT_TRUE(w.UsesDefaultWaveNames());
    EXPECT_EQ(w.GetSelectedWaveSetTag(), "");
    EXPECT_EQ(w.LoadSelectedWaveNames(), QStringList({"np", "C", "E1e", "E1", "E2", "F", "G", "pd",
                                                      "II-2", "II-3", "[11]", "[12]"}));
    EXPECT_EQ(w.EmptyWaveNames().size(), 12);
    // The list is preset so the check can show that GetWaveSetNames leaves it untouched when the
    // sets file does not exist.
    QStringList names{"keep"};
    w.GetWaveSetNames(names);
    EXPECT_EQ(names, QStringList({"keep"}));
    EXPECT_EQ(w.LoadWaveNames("Nothing").first(), "[1]");
}

TEST(Waves, SelectionAndTag) {
    ScopedProgramFolder folder;
    TWaves w;
    w.SetSelectedWaveSet("AB");
    EXPECT_EQ(w.GetSelectedWaveSetTag(), "AB");
    // The tag is the first three characters of the set's name; a shorter name is its own tag.
    w.SetSelectedWaveSet("Aphid test");
    EXPECT_EQ(w.GetSelectedWaveSetTag(), "Aph");
    EXPECT_FALSE(w.UsesDefaultWaveNames());
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("selectedwaveset");
    EXPECT_EQ(ini.ReadString("name", ""), "Aphid test");
    // Selecting the empty name goes back to the default names.
    w.SetSelectedWaveSet("");
    EXPECT_TRUE(w.UsesDefaultWaveNames());
}

TEST(Waves, NamedSetsLoadSaveAndPlaceholders) {
    ScopedProgramFolder folder;
    TWaves w;
    // Slots missing from the section become "[n]", an empty Name_5 stays empty, Name_13 is beyond
    // the twelve slots, and the section is found whatever its case.
    WriteAll(w.GetWaveSetsFileName(), "[Only3]\r\nName_3=X\r\nName_13=ignored\r\nName_5=\r\n");
    EXPECT_EQ(w.LoadWaveNames("only3"), QStringList({"[1]", "[2]", "X", "[4]", "", "[6]", "[7]",
                                                     "[8]", "[9]", "[10]", "[11]", "[12]"}));

    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString("w%1").arg(i);
    // A thirteenth name is not stored.
    w.SaveWaveNames("MySet", twelve + QStringList{"thirteenth"});
    EXPECT_EQ(w.LoadWaveNames("myset"), twelve);
    // A save in another case writes into the existing section under its first spelling, and five
    // names overwrite only slots 1 to 5.
    w.SaveWaveNames("MYSET", {"a", "b", "c", "d", "e"});
    const QStringList after = w.LoadWaveNames("MySet");
    EXPECT_EQ(after.mid(0, 5), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(after.mid(5), twelve.mid(5));
    EXPECT_FALSE(ReadAll(w.GetWaveSetsFileName()).contains("thirteenth"));
    EXPECT_FALSE(ReadAll(w.GetWaveSetsFileName()).contains("MYSET"));

    EXPECT_TRUE(w.WaveSetExists("MYSET"));
    EXPECT_FALSE(w.WaveSetExists("Other"));
    QStringList names;
    w.GetWaveSetNames(names);
    EXPECT_EQ(names, QStringList({"Only3", "MySet"}));
}

// F1 to F12 give waves 1 to 12; any other key gives -1.
TEST(Waves, FunctionKeys) {
    EXPECT_EQ(TWaves::WaveFromFunctionKey(Qt::Key_F1), 1);
    EXPECT_EQ(TWaves::WaveFromFunctionKey(Qt::Key_F12), 12);
    EXPECT_EQ(TWaves::WaveFromFunctionKey(Qt::Key_F13), -1);
    EXPECT_EQ(TWaves::WaveFromFunctionKey(Qt::Key_A), -1);
}
