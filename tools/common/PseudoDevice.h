// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device end of a simulated serial device: a pseudo-terminal whose master side the simulator
// reads and writes, and whose device side (/dev/pts/N) the recorder opens as its port.

#include <QString>

// Opens a pseudo-terminal: `master` non-blocking for the simulator, and `deviceKeep`, one handle
// on the device side in raw mode. Without that handle the line discipline would echo and edit
// what the recorder sends before it opens the port, and reads would fail while no program has
// the device open. False with the system's text in `error` (and both handles -1).
bool OpenPseudoDevice(int& master, int& deviceKeep, QString& path, QString& error);
