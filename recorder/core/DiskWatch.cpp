// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskWatch.h"

#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace recorder {

// Any negative room, and a rate that is zero, negative or NaN (the negated test catches NaN too),
// gives -1. The quotient is truncated toward zero: 1,000,000 bytes at 3,000 bytes per second gives
// 333.
int64_t RecordingSecondsLeft(int64_t roomBytes, double bytesPerSecond) {
    if (roomBytes < 0 || !(bytesPerSecond > 0)) return -1;
    return int64_t(double(roomBytes) / bytesPerSecond);
}

// Unknown room (-1) counts as fine. With 200 s left and 1000 s still to record the verdict is
// Stop; with 200 s left and only 120 s to go it is Fine.
DiskVerdict JudgeDiskSpace(int64_t secondsLeft, double secondsToRecord) {
    if (secondsLeft < 0 || double(secondsLeft) >= secondsToRecord) return DiskVerdict::Fine;
    if (secondsLeft < kDiskStopSeconds) return DiskVerdict::Stop;
    if (secondsLeft < kDiskWarnSeconds) return DiskVerdict::Warn;
    return DiskVerdict::Fine;
}

namespace {
// The largest file this process may write, -1 for no limit.
int64_t FileSizeLimit() {
#ifdef Q_OS_UNIX
    rlimit r{};
    // Any failure of getrlimit, like an unlimited soft limit, is reported as no limit.
    if (::getrlimit(RLIMIT_FSIZE, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
        return int64_t(r.rlim_cur);
#endif
    // Windows has no per-process limit on file sizes.
    return -1;
}
} // namespace

int64_t RoomForFile(const QString& path, int64_t freeBytes) {
    const int64_t limit = FileSizeLimit();
    if (limit < 0) return freeBytes;
    // A file that does not exist yet has size 0, so it gets the whole limit. A file already past
    // the limit gets 0, not a negative room.
    const int64_t room = std::max<int64_t>(0, limit - QFileInfo(path).size());
    // When the free space is unknown (-1), the file-size limit alone decides.
    return freeBytes < 0 ? room : std::min(freeBytes, room);
}

} // namespace recorder
