// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComPorts.h"
#include "OrvanInfo.h"
#include "OrvanSimulator.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "WaitUntil.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace recorder;

TEST(OrvanInfo, QueryInfoReadsGainsResistancesAndSelectsChannel) {
    ScopedProgramFolder folder;
    // The amplifier answers from its own thread, as a real one does, however busy this one is.
    SimulatorThread amp;
    ASSERT_TRUE(amp.opened);
    SetComPortPath(7, amp.sim->devicePath());
    TfrmOrvan w;
    EXPECT_EQ(w.windowTitle(), "Get info from Orvan 8d/dd");
    ASSERT_TRUE(w.QueryInfo(7, 2));
    const QStringList log = w.Memo1->toPlainText().split('\n');
    EXPECT_FALSE(w.Complete()); // the selection has no reply to wait for
    EXPECT_EQ(w.GainList(), "512,512,1023,0,256,768,1056,4095");
    EXPECT_EQ(w.ResistanceList(), "0,1,0,1,0,1,0,7");
    const struct {
        int ch;
        const char* gain;
        const char* res;
    } cases[] = {
        {0, "76x", "10T"}, {2, "100x", "10T"}, {3, "50x", "1G"}, {6, "102x", "10T"},
        {7, "250x", "7"},  {8, "?", "?"},      {-1, "?", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.ChannelGainText(c.ch), c.gain) << c.ch;
        EXPECT_EQ(w.ChannelResistanceText(c.ch), c.res) << c.ch;
    }
    // The selection command has no reply: it is repeated until the wait runs out.
    int selected = 0;
    EXPECT_TRUE(WaitUntil([&] {
        amp.run([&] { selected = amp.sim->selectedChannel(); });
        return selected == 3;
    }));
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(log.mid(0, 4), QStringList({"Open port: COM7", "Send [Gain]", "Wait for data",
                                          "Received [G512,512,1023,0,256,768,1056,4095]"}));
    EXPECT_TRUE(log.contains("CmdIndex=0, cmd=[GAIN]"));
    EXPECT_TRUE(log.contains("Received [R0,1,0,1,0,1,0,7]"));
    EXPECT_TRUE(log.contains("CmdIndex=1, cmd=[GR]"));
    EXPECT_TRUE(log.last().startsWith("Have data, ticks elapsed: "));
    EXPECT_TRUE(log.last().endsWith("(CmdIndex=2)"));

    // Without a channel the list ends after GR and the port is closed.
    ASSERT_TRUE(w.QueryInfo(7, -1));
    EXPECT_TRUE(w.Memo1->toPlainText().contains("Close COM port"));
    EXPECT_TRUE(w.Memo1->toPlainText().contains("(CmdIndex=-1)"));
}

TEST(OrvanInfo, SilentPortRepeatsAndMissingPortFails) {
    ScopedProgramFolder folder;
    SimulatorThread amp;
    ASSERT_TRUE(amp.opened);
    amp.run([&] { amp.sim->setMode(OrvanSimulator::Mode::Silent); });
    SetComPortPath(7, amp.sim->devicePath());
    TfrmOrvan w;
    ASSERT_TRUE(w.QueryInfo(7, -1));
    EXPECT_GE(w.Memo1->toPlainText().count("Send [Gain]"), 3);
    EXPECT_EQ(w.ChannelGainText(0), "?");

    EXPECT_FALSE(w.QueryInfo(44, 0));
    EXPECT_TRUE(w.ErrorFlag());
    EXPECT_EQ(w.ErrorText(), "COM44 does not exist");
}

TEST(OrvanInfo, ChannelSelectOnItsOwn) {
    ScopedProgramFolder folder;
    // The amplifier answers from its own thread, as a real one does, however busy this one is.
    SimulatorThread amp;
    ASSERT_TRUE(amp.opened);
    SetComPortPath(7, amp.sim->devicePath());
    TfrmOrvan w;
    w.SendChannelSelect(7, 5);
    int selected = 0;
    EXPECT_TRUE(WaitUntil([&] {
        amp.run([&] { selected = amp.sim->selectedChannel(); });
        return selected == 5;
    }));
    EXPECT_EQ(selected, 5);
    EXPECT_EQ(w.Memo1->toPlainText(), "Send [SM00301,00005]");
    w.SendChannelSelect(44, 5); // no such port: ignored
}
