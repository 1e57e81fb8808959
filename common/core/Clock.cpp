// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clock.h"

#include <QElapsedTimer>
#include <atomic>

namespace {
// nullptr selects the system clock; atomic because any thread may read it while a test installs
// another.
std::atomic<IClock*> g_clock{nullptr};

QElapsedTimer& Timer() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

SystemClock::SystemClock() {
    // Starts the shared timer now, so tickCount and msCounter count from this clock's creation at
    // the latest.
    Timer();
}
int64_t SystemClock::tickCount() const {
    return Timer().elapsed();
}
int64_t SystemClock::msCounter() const {
    return Timer().elapsed();
}
QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

IClock& Clock() {
    static SystemClock system;
    IClock* c = g_clock.load();
    return c ? *c : system;
}

IClock* SetClock(IClock* c) {
    return g_clock.exchange(c);
}
