// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "OrvanLink.h"
#include "OrvanSimulator.h"
#include "OrvanStatus.h"
#include "SimulatorThread.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace recorder;

TEST(OrvanStatus, ChangeTest) {
    // StatusChanged compares the newest two lines with the two before them. In the fourth case the
    // leading P line plays no part, and the fifth case shows that order counts: G1,R1 followed by
    // R1,G1 is a change.
    const struct {
        QStringList lines;
        bool changed;
    } cases[] = {
        {{"G1", "R1", "G1", "R1"}, false},
        {{"G1", "R1", "G2", "R1"}, true},
        {{"G1", "R1", "G1"}, false}, // three lines are not enough to tell
        {{"P1", "G1", "R1", "G1", "R1"}, false},
        {{"G1", "R1", "R1", "G1"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusChanged(c.lines), c.changed) << c.lines.join(' ').toStdString();
}

TEST(OrvanStatus, ChannelLabel) {
    // Channels are counted from 0 and shown from 1. With no status lines, the label is the name
    // alone.
    EXPECT_EQ(ChannelLabelFromStatus(0, {}), "Ch1");
    // A P line adds nothing to the label.
    EXPECT_EQ(ChannelLabelFromStatus(2, {"P1,2,3"}), "Ch3");
    // Only the newest G and R lines count. For channel 0, G32 gives 52x and R0 gives 10T. For
    // channel 2, 4095 gives 250x and 7 stays 7. Channel 5 lies beyond both lists and gets "?".
    const QStringList lines{"G0,0,0", "P5,5,5", "R1,1,1", "G32,1023,4095", "P1,1,1", "R0,1,7"};
    EXPECT_EQ(ChannelLabelFromStatus(0, lines), "Ch1\n52x\n10T");
    EXPECT_EQ(ChannelLabelFromStatus(2, lines), "Ch3\n250x\n7");
    EXPECT_EQ(ChannelLabelFromStatus(5, lines), "Ch6\n?\n?");
    // A negative gain shows "?", and a missing G line also shows "?", while the R line still gives
    // 1G.
    EXPECT_EQ(ChannelLabelFromStatus(1, {"G-1,-5"}), "Ch2\n?\n?");
    EXPECT_EQ(ChannelLabelFromStatus(1, {"R0,1"}), "Ch2\n?\n1G");
}

TEST(OrvanStatus, SettingsDumpAgainstTheAmplifier) {
    ScopedProgramFolder folder;
    ScopedOrvanPace pace(kTestPace);
    SimulatorThread sim(kTestPace);
    SetComPortPath(7, sim.sim->devicePath());
    OrvanLink link;
    link.Open(7);
    QStringList out, status{"old"};
    // The dump writes its lines through the callback and replaces the status list, so "old" must
    // be gone afterwards.
    OrvanSettingsDump(
        link, [&](const QString& l) { out << l; }, status);
    link.Close();

    ASSERT_GT(out.size(), 60);
    EXPECT_TRUE(out[0].startsWith("About: [ORVAN8D"));
    EXPECT_EQ(out[2], "Gain: [512,512,1023,0,256,768,1056,4095]");
    EXPECT_EQ(out[3], "76.000 76.000 100.000 50.000 63.000 89.000 102.000 250.000 ");
    EXPECT_EQ(out[5], "Plant: [512,600,400,512,700,300,512,512]");
    EXPECT_EQ(out[6], "0.000 0.086 -0.109 0.000 0.184 -0.207 0.000 0.000 ");
    EXPECT_EQ(out[8], "Start");
    EXPECT_TRUE(out[9].startsWith("0")) << out[9].toStdString();
    EXPECT_FALSE(status.contains("old"));
    EXPECT_TRUE(out.contains("Stop: [OK]"));
    const QString time = out.filter(QRegularExpression("^Time: ")).value(0);
    EXPECT_TRUE(time.contains(" Hz (n=")) << time.toStdString();
    // The last line depends on whether the amplifier sent status frames during the dump.
    if (status.isEmpty())
        EXPECT_EQ(out.last(), "No non-data messages");
    else
        EXPECT_TRUE(out.last().startsWith("Message: ["));
}
