// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace recorder {

// Waiting while the window system's messages go on being processed, so timers and repaints run.

// Processes events for about ms milliseconds.
void WaitProcessingEvents(int ms);

} // namespace recorder
