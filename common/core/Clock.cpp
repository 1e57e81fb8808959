#include "Clock.h"

#include <QElapsedTimer>

namespace {
IClock* g_clock = nullptr;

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
    return g_clock ? *g_clock : system;
}

IClock* SetClock(IClock* c) {
    IClock* previous = g_clock;
    g_clock = c;
    return previous;
}
