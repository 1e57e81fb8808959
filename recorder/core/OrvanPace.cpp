// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanPace.h"

#include <QThread>
#include <algorithm>
#include <atomic>

namespace recorder {

namespace orvan {
namespace {
// Read by the amplifier's reader thread, set by a test's thread.
std::atomic<int> g_pace{1};
} // namespace

int Pace() {
    return g_pace.load(std::memory_order_relaxed);
}

int RealMs(int ms) {
    if (ms <= 0) return ms;
    return std::max(1, ms / Pace());
}

void Pause(int ms) {
    if (ms > 0) QThread::msleep(unsigned(RealMs(ms)));
}

int SetPace(int pace) {
    return g_pace.exchange(std::max(1, pace));
}
} // namespace orvan

} // namespace recorder
