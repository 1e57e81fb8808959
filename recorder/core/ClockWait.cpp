// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClockWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace recorder {

// Queued events run for no longer than the time left, at least 1 ms; the 1 ms sleep keeps the loop
// from spinning when nothing is queued.
void WaitProcessingEvents(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        int(std::max<qint64>(1, deadline.remainingTime())));
        if (!deadline.hasExpired()) QThread::msleep(1);
    }
}

} // namespace recorder
