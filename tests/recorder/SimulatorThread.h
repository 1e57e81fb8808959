#pragma once
// The amplifier simulator answering from a thread of its own, for tests whose code under test
// blocks the test's thread while it waits for replies.

#include "OrvanSimulator.h"

#include <QThread>

class SimulatorThread {
public:
    SimulatorThread() {
        thread.start();
        sim = new OrvanSimulator;
        sim->moveToThread(&thread);
        run([this] { opened = sim->open(); });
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
