// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The amplifier simulator answering from a thread of its own, for tests whose code under test
// blocks the test's thread while it waits for replies.

#include "OrvanPace.h"
#include "OrvanSimulator.h"

#include <QThread>

// The pace of the tests that stream from the simulator (OrvanPace.h): five times the amplifier's
// speed, with a ScopedOrvanPace of the same. A paced second is then 200 ms, still far longer than
// a busy machine keeps a thread from running, so no silence is seen where there is none.
constexpr int kTestPace = 5;

class SimulatorThread {
public:
    // Streams `pace` times faster than the amplifier (OrvanSimulator::setPace).
    explicit SimulatorThread(int pace = 1) {
        thread.start();
        sim = new OrvanSimulator;
        sim->moveToThread(&thread);
        run([this, pace] {
            sim->setPace(pace);
            opened = sim->open();
        });
    }
    ~SimulatorThread() {
        run([this] { delete sim; });
        thread.quit();
        thread.wait();
    }
    // Runs f in the simulator's thread and waits for it.
    template <typename F> void run(F f) {
        QMetaObject::invokeMethod(sim, f, Qt::BlockingQueuedConnection);
    }

    QThread thread;
    OrvanSimulator* sim = nullptr;
    bool opened = false;
};
