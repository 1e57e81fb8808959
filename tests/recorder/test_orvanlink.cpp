// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "OrvanLink.h"
#include "OrvanSimulator.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "UFloatList.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace recorder;

TEST(OrvanConversions, ValuesGainsPlantsResistances) {
    // The three expectations fit one line of 0.00075 V per count, starting at -6.144 V for 0: 8191
    // counts give -6.144 + 6.14325 = -0.00075, and 16383 give 6.14325.
    EXPECT_NEAR(orvan::FrameVolts(0x1FFF), -0.00075, 1e-12);
    EXPECT_DOUBLE_EQ(orvan::FrameVolts(0), -6.144);
    EXPECT_NEAR(orvan::FrameVolts(16383), 6.14325, 1e-12);
    // Each pair of rows sits on either side of a step in the gain factor (31/32 and 1055/1056),
    // and a negative gain gets the factor of gain 0.
    const struct {
        int g, f;
    } gains[] = {{0, 50},     {31, 50},    {32, 52},    {1023, 100},
                 {1055, 100}, {1056, 102}, {4095, 250}, {-1, 50}};
    for (const auto& c : gains)
        EXPECT_EQ(orvan::GainFactor(c.g), c.f) << c.g;
    EXPECT_DOUBLE_EQ(orvan::PlantVolts(1024), 0.5);
    EXPECT_EQ(orvan::ResistanceText(0), "10T");
    EXPECT_EQ(orvan::ResistanceText(1), "1G");
    EXPECT_EQ(orvan::ResistanceText(7), "7");
    EXPECT_EQ(orvan::ResistanceText(-2), "?");
    // A text that is no number gives the same "?" as a negative number does.
    EXPECT_EQ(orvan::ResistanceText("x"), "?");
    EXPECT_EQ(orvan::ChannelSelectCommand(3), "SM00301,00003");
    // Items are trimmed and empty ones are dropped, so ",," leaves no gap in the list.
    EXPECT_EQ(orvan::SplitStatusList("1, 2,,3"), QStringList({"1", "2", "3"}));
    // The text ends at the first CR LF or NUL. The explicit lengths keep the NUL bytes inside the
    // arrays.
    EXPECT_EQ(orvan::StatusText(QByteArray("1024,1024\r\nxx\0yy", 16)), "1024,1024");
    EXPECT_EQ(orvan::StatusText(QByteArray("12\0\r\n", 5)), "12");

    // The 99 put in first must be gone afterwards, because the list is filled afresh rather than
    // appended to.
    TFloatList volts;
    volts.Add(99);
    // Items pair up as high byte then low byte: 31*256+255 = 8191 gives -0.00075, "0,0" gives
    // -6.144, and "x,1" reads as 0*256+1 = 1. The trailing comma adds no value.
    orvan::DataFrameToVolts("31,255,0,0,x,1,63,255,", 3, volts);
    ASSERT_EQ(volts.Count(), 3);
    EXPECT_FLOAT_EQ(volts.Get(0), -0.00075f);
    EXPECT_FLOAT_EQ(volts.Get(1), -6.144f);
    EXPECT_FLOAT_EQ(volts.Get(2), float(orvan::FrameVolts(1)));
    // Items that are no byte value count as 0, as items that are no number do.
    orvan::DataFrameToVolts("256,7,-1,7,36028797018963968,7,1,2", 4, volts);
    ASSERT_EQ(volts.Count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(volts.Get(i), float(orvan::FrameVolts(7))) << i;
    EXPECT_FLOAT_EQ(volts.Get(3), float(orvan::FrameVolts(258)));
}

TEST(OrvanLink, TalksToTheAmplifier) {
    ScopedProgramFolder folder;
    ScopedOrvanPace pace(kTestPace);
    SimulatorThread sim(kTestPace);
    ASSERT_TRUE(sim.opened);
    // Port number 7 is mapped to the simulator's device, so every Open(7) and AboutReply(7) below
    // reaches it.
    SetComPortPath(7, sim.sim->devicePath());

    // AboutReply opens port 7 by itself, before any link exists.
    EXPECT_TRUE(OrvanLink::AboutReply(7).contains("ORVAN8D"));
    OrvanLink link;
    link.Open(7);
    ASSERT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.QueryAbout().contains("ORVAN8D"));
    EXPECT_EQ(link.QueryGain(), "512,512,1023,0,256,768,1056,4095");
    EXPECT_EQ(link.QueryPlant(), "512,600,400,512,700,300,512,512");
    link.SelectChannel(3);
    link.StartStream();
    int data = 0, status = 0;
    // Over 120 reads, a data frame is told from a status frame by its leading digit, and each data
    // line must hold 18 commas.
    for (int i = 0; i < 120; ++i) {
        const QString f = link.ReadFrame();
        if (f.isEmpty()) continue;
        if (f[0].isDigit()) {
            EXPECT_EQ(f.count(','), 18) << f.toStdString();
            ++data;
        } else {
            EXPECT_TRUE(f.startsWith('G') || f.startsWith('P') || f.startsWith('R'));
            ++status;
        }
    }
    // Most reads must yield a data frame, and at least one status frame must come among them.
    EXPECT_GT(data, 90);
    EXPECT_GE(status, 1);
    EXPECT_EQ(link.StopStream(), "OK");
    // The check runs on the simulator's thread after StopStream, to see that SelectChannel(3) was
    // received.
    sim.run([&] { EXPECT_EQ(sim.sim->selectedChannel(), 3); });
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

// In the amplifier's real time: the test pins the protocol's own pauses and waits.
TEST(OrvanLink, SilentPortAndMissingPortGiveEmptyReplies) {
    ScopedProgramFolder folder;
    SimulatorThread sim;
    SetComPortPath(7, sim.sim->devicePath());
    // In silent mode the simulator sends nothing, so each reply below comes from a wait that runs
    // out.
    sim.run([&] { sim.sim->setMode(OrvanSimulator::Mode::Silent); });
    OrvanLink link;
    link.Open(7);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(link.StopStream(), "");
    // The pause after the command and ten rounds of 10 + 50 ms.
    EXPECT_GE(t.elapsed(), 650);
    EXPECT_EQ(link.QueryGain(), "");
    // AboutReply on a port that stays silent also gives an empty text.
    EXPECT_EQ(OrvanLink::AboutReply(7), "");
    EXPECT_EQ(OrvanLink::AboutReply(12), ""); // no such port
}

// A reply awaited while the amplifier streams (it missed the Stop while it was not answering, and
// streams again) is given up in time: the wait for a pause in the bytes would never end.
TEST(OrvanLink, WaitingForAReplyEndsWhileTheAmplifierStreams) {
    ScopedProgramFolder folder;
    ScopedOrvanPace pace(kTestPace);
    SimulatorThread sim(kTestPace);
    ASSERT_TRUE(sim.opened);
    SetComPortPath(7, sim.sim->devicePath());
    OrvanLink link;
    link.Open(7);
    link.StartStream();
    // One frame must have come first, so the amplifier is streaming before the wait starts.
    ASSERT_FALSE(link.ReadFrame().isEmpty());
    QElapsedTimer t;
    t.start();
    // The data never pauses, so this wait cannot end on silence. It must end on its own, while
    // "OK" never turns up among the data bytes.
    EXPECT_FALSE(link.ReadLine(50, "OK").contains("OK"));
    EXPECT_LT(t.elapsed(), 5000); // it returns at all
    EXPECT_EQ(link.StopStream(), "OK");
    // Nothing more comes once stopped.
    EXPECT_EQ(link.ReadLine(200), "");
}

TEST(OrvanLink, HangUpIsSeenAsDeviceLost) {
    ScopedProgramFolder folder;
    ScopedOrvanPace pace(kTestPace);
    SimulatorThread sim(kTestPace);
    SetComPortPath(7, sim.sim->devicePath());
    OrvanLink link;
    link.Open(7);
    link.StartStream();
    EXPECT_FALSE(link.ReadFrame().isEmpty());
    sim.run([&] { sim.sim->hangUp(); });
    // Up to 400 reads give the link time to notice the lost device. After that, ReadFrame gives an
    // empty text.
    for (int i = 0; i < 400 && !link.DeviceLost(); ++i)
        link.ReadFrame();
    EXPECT_TRUE(link.DeviceLost());
    EXPECT_EQ(link.ReadFrame(), "");
}
