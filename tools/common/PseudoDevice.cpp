// SPDX-License-Identifier: GPL-3.0-or-later
#include "PseudoDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

bool OpenPseudoDevice(int& master, int& deviceKeep, QString& path, QString& error) {
    deviceKeep = -1;
    // The master is non-blocking so the simulator's reads and writes return at once when there is
    // nothing to do.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        if (master >= 0) ::close(master);
        master = -1;
        return false;
    }
    path = QString::fromLocal8Bit(::ptsname(master));
    // If this open fails the function still succeeds, with `deviceKeep` -1 and the terminal left
    // in its default mode.
    deviceKeep = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (deviceKeep >= 0) {
        termios t{};
        // Raw mode is set only when the current attributes could be read.
        if (::tcgetattr(deviceKeep, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(deviceKeep, TCSANOW, &t);
        }
    }
    return true;
}
