// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process priority during a recording: raised so that data events are served in time, and
// lowered again at the end. An unprivileged user may not raise it; that is reported, not fatal.

#include <QString>
#include <cstdint>

namespace recorder {

// 0 normal, 1 high, 2 real time. false with error set when the system refuses.
bool SetProcessPriority(int level, QString& error);

// Asks another process to end: SIGTERM where there are signals, so it may clean up; on Windows,
// which has no such request for a process without a window, TerminateProcess. false when the
// system refuses (no such process, no right to end it).
bool EndProcess(int64_t pid);

} // namespace recorder
