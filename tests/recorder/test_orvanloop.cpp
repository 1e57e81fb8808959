#include "ComPorts.h"
#include "OrvanLoop.h"
#include "OrvanSimulator.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QThread>
#include <gtest/gtest.h>

TEST(OrvanLoop, FeedsTheEngineAndCallsTheHandlerEveryTenFrames) {
    ScopedProgramFolder folder;
    SimulatorThread sim;
    SetComPortPath(7, sim.sim->devicePath());
    for (int channels : {8, 4}) {
        TSampler sampler("COM7", 38400, "ORVAN8D");
        sampler.ChannelCount = channels;
        int pending = 2; // the user picked channel 3 before the first mark
        int displayed = 0;
        QStringList lines;
        TOrvanLoop loop;
        loop.Pending = &pending;
        loop.Displayed = [&] { return displayed; };
        loop.StatusLines = &lines;
        QList<int> counts;
        QList<double> firstTimes;
        int selectedAtSecondCall = 0;
        loop.DataHandler = [&](int count) {
            counts << count;
            firstTimes << sampler.BlockTime(0);
            EXPECT_EQ(sampler.BlockTimeCount(), 10);
            EXPECT_NEAR(sampler.BlockTime(9) - sampler.BlockTime(0), 0.09, 1e-9);
            float v[16];
            EXPECT_EQ(sampler.GetVolts(channels - 1, 10, v, 16), 10);
            // The main window's pending-selection step.
            if (counts.size() == 1) EXPECT_EQ(pending, 2);
            else EXPECT_EQ(pending, -1);
            if (pending >= 0) {
                displayed = pending;
                pending = -1;
            }
            if (counts.size() == 2) sim.run([&] { selectedAtSecondCall = sim.sim->selectedChannel(); });
            if (counts.size() == 5) sampler.Running = false;
        };
        loop.Run(sampler);
        EXPECT_EQ(displayed, 2);
        EXPECT_EQ(counts, QList<int>({channels * 10, channels * 10, channels * 10, channels * 10, channels * 10}));
        ASSERT_EQ(firstTimes.size(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(firstTimes[i], 0.1 * i, 1e-9);
        EXPECT_EQ(selectedAtSecondCall, 3);
        bool streaming = true;
        sim.run([&] { streaming = sim.sim->streaming(); });
        EXPECT_FALSE(streaming);
    }
}

TEST(OrvanLoop, SilentAmplifierKeepsStopReachableAndHangUpIsReported) {
    ScopedProgramFolder folder;
    SimulatorThread sim;
    SetComPortPath(7, sim.sim->devicePath());
    sim.run([&] { sim.sim->setMode(OrvanSimulator::Mode::Silent); });
    TSampler sampler("COM7", 38400, "ORVAN8D");
    sampler.ChannelCount = 8;
    TOrvanLoop loop;
    int alive = 0;
    loop.KeepAlive = [&] {
        if (++alive == 3) sampler.Running = false; // the user pressed STOP
    };
    loop.Run(sampler);
    EXPECT_EQ(alive, 3);

    sim.run([&] { sim.sim->setMode(OrvanSimulator::Mode::Normal); });
    QString lost;
    int handlerRuns = 0;
    loop.DataHandler = [&](int) {
        if (++handlerRuns == 2) sim.run([&] { sim.sim->hangUp(); });
    };
    loop.DeviceLost = [&](const QString& e) {
        lost = e.isEmpty() ? "lost" : e;
        sampler.Running = false;
    };
    loop.Run(sampler);
    EXPECT_GE(handlerRuns, 2);
    EXPECT_FALSE(lost.isEmpty());
}
