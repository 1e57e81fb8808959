// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of the amplifier's port: jobs and leases in every order they can meet in, and the
// stream it reads with frames spoiled on the line.

#include "ComPorts.h"
#include "OrvanFrames.h"
#include "OrvanPort.h"
#include "OrvanSimulator.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

using namespace recorder;

namespace {
// What happened, in order: a query's answer by its name, a lease's begin and end.
struct Events {
    explicit Events(TOrvanPort& p) : port(p) {}
    TOrvanPort& port;
    QStringList list;

    void query(const QString& name, std::function<void()> then = {}, int waitMs = 1000) {
        port.Query(
            -1,
            [this, name, then](const TOrvanInfoReply&) {
                list << name;
                if (then) then();
            },
            waitMs);
    }
    void lease(const QString& name, std::function<void()> inside = {}) {
        port.Lease([this, name, inside] {
            list << name + " begins";
            if (inside) inside();
            list << name + " ends";
        });
    }
    bool has(const QStringList& names) const {
        for (const QString& n : names)
            if (!list.contains(n)) return false;
        return true;
    }
    qsizetype at(const QString& name) const { return list.indexOf(name); }
};
} // namespace

// A lease asked for while a job is only queued runs at once and the job waits for it; one asked
// for while a job runs waits for that job and goes before the jobs queued behind it. Nested: a
// lease from within a lease, a job queued from within a lease, a lease from a job's answer.
// Every lease runs and every job answers, whatever the order.
TEST(OrvanPort, LeasesAndQueuedJobsNeverWaitForEachOther) {
    ScopedProgramFolder folder;
    {
        SCOPED_TRACE("a lease asked for while a job is queued, from within a lease");
        TOrvanPort port(44); // no such port: a query answers at once that it did not open
        Events e(port);
        e.lease("L1", [&] {
            e.query("Q1"); // cannot start while L1 holds the port
            e.lease("L2");
        });
        ASSERT_TRUE(WaitUntil([&] { return e.has({"Q1"}); })) << e.list.join(", ").toStdString();
        EXPECT_EQ(e.list, QStringList({"L1 begins", "L2 begins", "L2 ends", "L1 ends", "Q1"}));
    }
    {
        SCOPED_TRACE("a lease asked for from a job's answer, with a job queued, and jobs and a "
                     "lease asked for from within that lease");
        TOrvanPort port(44);
        Events e(port);
        e.query("Q2", [&] {
            e.query("Q3");
            e.lease("L3", [&] {
                e.query("Q4");
                e.lease("L4");
            });
        });
        ASSERT_TRUE(WaitUntil([&] {
            return e.has({"Q2", "Q3", "Q4", "L3 ends"});
        })) << e.list.join(", ").toStdString();
        // Q3 ran before L3 or after it, never during it; Q4 waited for L3.
        EXPECT_EQ(e.list.mid(e.at("L3 begins"), 4),
                  QStringList({"L3 begins", "L4 begins", "L4 ends", "L3 ends"}));
        EXPECT_GT(e.at("Q4"), e.at("L3 ends"));
        EXPECT_TRUE(port.WaitIdle(5000));
    }
    {
        SCOPED_TRACE("a lease asked for while a job runs, with a job queued behind it");
        SimulatorThread amp;
        ASSERT_TRUE(amp.opened);
        amp.run([&] { amp.sim->setMode(OrvanSimulator::Mode::Silent); });
        SetComPortPath(45, amp.sim->devicePath());
        TOrvanPort port(45);
        Events e(port);
        e.query("Q5"); // a silent amplifier: the query holds the port for its whole wait
        ASSERT_TRUE(WaitUntil([&] {
            bool asked = false;
            amp.run([&] { asked = amp.sim->commands().contains("Gain"); });
            return asked;
        }));
        e.query("Q6", {}, 100);
        e.lease("L5");
        EXPECT_TRUE(e.list.isEmpty()); // Q5 still runs
        ASSERT_TRUE(WaitUntil([&] { return e.has({"Q6"}); })) << e.list.join(", ").toStdString();
        EXPECT_EQ(e.list, QStringList({"Q5", "L5 begins", "L5 ends", "Q6"}));
    }
}

// Data frames spoiled on the line: each leaves a lost frame in its place, and every frame after
// it holds the values the amplifier sent at its time.
TEST(OrvanPort, ASpoiledFrameLeavesALostFrameInItsPlace) {
    ScopedProgramFolder folder;
    ScopedOrvanPace pace(kTestPace);
    SimulatorThread amp(kTestPace);
    ASSERT_TRUE(amp.opened);
    constexpr int kEvery = 7;
    amp.run([&] {
        amp.sim->setLossless(true);
        amp.sim->setCorruptEvery(kEvery);
    });
    SetComPortPath(46, amp.sim->devicePath());
    TOrvanPort port(46);
    port.StartStream([] {});
    std::vector<orvan::Frame> frames, data;
    ASSERT_TRUE(WaitUntil(
        [&] {
            frames.clear();
            port.Take(frames);
            for (orvan::Frame& f : frames)
                if (f.IsData()) data.push_back(std::move(f));
            return data.size() >= 300;
        },
        20000));
    port.StopStream();
    int lost = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(i);
        const bool spoiled = (i + 1) % kEvery == 0;
        ASSERT_EQ(data[i].lost, spoiled);
        lost += spoiled;
        if (spoiled) continue;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(data[i].values[size_t(k)], OrvanSimulator::ChannelValue(k, i / 100.0)) << k;
    }
    EXPECT_GE(port.LostFrames(), lost);
    EXPECT_GE(port.Refused(), lost);
}
