#pragma once
// The process priority during a recording: raised so that data events are served in time, and
// lowered again at the end. An unprivileged user may not raise it; that is reported, not fatal.

#include <QString>

// 0 normal, 1 high, 2 real time. false with error set when the system refuses.
bool SetProcessPriority(int level, QString& error);
