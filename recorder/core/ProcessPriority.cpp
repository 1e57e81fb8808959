// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessPriority.h"

#include <cerrno>
#include <cstring>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

namespace recorder {

bool SetProcessPriority(int level, QString& error) {
    error.clear();
#ifdef Q_OS_WIN
    const DWORD cls = level >= 2   ? REALTIME_PRIORITY_CLASS
                      : level == 1 ? HIGH_PRIORITY_CLASS
                                   : NORMAL_PRIORITY_CLASS;
    if (SetPriorityClass(GetCurrentProcess(), cls)) return true;
    error = QString("system error %1").arg(GetLastError());
    return false;
#else
    // Nice values stand in for the priority classes; the strongest one for "real time", since a
    // real-time scheduling class would starve the window system the recording draws through.
    const int nice = level >= 2 ? -20 : level == 1 ? -10 : 0;
    if (::setpriority(PRIO_PROCESS, 0, nice) == 0) return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}

bool EndProcess(int64_t pid) {
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!h) return false;
    const bool ended = TerminateProcess(h, 1) != 0;
    CloseHandle(h);
    return ended;
#else
    return ::kill(pid_t(pid), SIGTERM) == 0;
#endif
}

} // namespace recorder
