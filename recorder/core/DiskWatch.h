// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The watch on the data folder's disk while a recording runs. The start checks make sure the
// requested recording fits; the watch is for the disk that fills anyway, because another program
// writes to it or the recording shares it with others. Once a minute the room left is turned into
// recording time at the run's data rate, shown, and judged.

#include <QString>
#include <cstdint>

namespace recorder {

enum class DiskVerdict { Fine, Warn, Stop };

// Below these the user is warned (once) and the run is stopped as a STOP would.
constexpr int64_t kDiskWarnSeconds = 3600;
constexpr int64_t kDiskStopSeconds = 300;
// How often the room is looked at.
constexpr int64_t kDiskCheckMs = 60000;

// Seconds of recording that `roomBytes` hold at `bytesPerSecond`; -1 when the room is unknown.
int64_t RecordingSecondsLeft(int64_t roomBytes, double bytesPerSecond);
// What to do with `secondsLeft` of room when the run still has `secondsToRecord` to go. Room that
// holds the rest of the run is fine however little it is: a run that will end in two minutes is
// not stopped for want of five, nor warned about an hour it does not need.
DiskVerdict JudgeDiskSpace(int64_t secondsLeft, double secondsToRecord);

// Bytes the file at `path` may still grow by on its disk: the free space, or less where the
// process may not write files that large (a file-size limit); -1 when neither is known.
int64_t RoomForFile(const QString& path, int64_t freeBytes);

} // namespace recorder
