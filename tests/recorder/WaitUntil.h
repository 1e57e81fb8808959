// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for a condition instead of for a time: the event loop runs (timers, the serial ports,
// a simulator living on this thread) until the condition holds or the deadline passes. A test
// that sleeps a fixed time is slow on a quiet machine and flaky on a busy one.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Condition> bool WaitUntil(Condition done, int deadlineMs = 5000) {
    QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
