// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's place on the screen after its stored size was changed (widened to the minimum the
// window needs): moved back so that the whole of it can be reached, its top left corner first
// when the screen is too small for it.

#include <QRect>
#include <algorithm>

namespace recorder {

// The smallest size a window may take: the size its layout was designed for, or the screen's
// available area where that is smaller (what does not fit is then reached by scrolling).
inline QSize FitMinimum(const QSize& designed, const QRect& screen) {
    return designed.boundedTo(screen.size());
}

inline QRect FitOnScreen(const QRect& window, const QRect& screen) {
    QRect r = window;
    if (r.right() > screen.right()) r.moveRight(screen.right());
    if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    if (r.top() < screen.top()) r.moveTop(screen.top());
    return r;
}

} // namespace recorder
