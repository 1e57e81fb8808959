// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormPlacement.h"

#include "MyStRegIni.h"
#include "Paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

bool IsSizeable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize();
}

QRect AvailableArea(const QPoint& point) {
    QScreen* s = QGuiApplication::screenAt(point);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetFittingMinimumSize(QWidget* w, const QSize& minimum) {
    w->setMinimumSize(minimum.boundedTo(AvailableArea(w->geometry().center()).size()));
}

QSize FirstStartSize(const QWidget* w, const QSize& minimum, double share) {
    const QSize area = AvailableArea(w->geometry().center()).size();
    const QSize wanted(int(area.width() * share), int(area.height() * share));
    return wanted.expandedTo(minimum).boundedTo(area);
}

void RestoreFormPlacement(QWidget* w, const QString& section, int horizontal, int vertical) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(section);
    const bool sizeable = IsSizeable(w);

    int left = ini.ReadInteger("WinLeft", 0);
    int top = ini.ReadInteger("WinTop", 0);
    // Edges are kept within the free area of the screen the window was on.
    const QRect area = AvailableArea(QPoint(left, top));
    int width = 0, height = 0;
    if (sizeable) {
        width = std::min(ini.ReadInteger("WinWidth", 0), area.width());
        height = std::min(ini.ReadInteger("WinHeight", 0), area.height());
    }
    if (width <= 0) width = std::min(w->width(), area.width());
    if (height <= 0) height = std::min(w->height(), area.height());

    // 0 counts as "nothing stored": such a window goes where its default says.
    if (left <= 0) {
        if (horizontal == pdCentre)
            left = area.left() + (area.width() - width) / 2;
        else if (horizontal == pdLeft)
            left = area.left();
        else if (horizontal == pdRight)
            left = area.right() + 1 - width;
    }
    if (top <= 0) {
        if (vertical == pdCentre)
            top = area.top() + (area.height() - height) / 2;
        else if (vertical == pdTop)
            top = area.top();
        else if (vertical == pdBottom)
            top = area.bottom() + 1 - height;
    }
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - width));
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - height));

    w->move(std::max(left, 0), std::max(top, 0));
    if (sizeable) w->resize(width, height);
}

void SaveFormPlacement(const QWidget* w, const QString& section) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(section);
    const QRect g = w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->geometry();
    const QRect frame = w->isMaximized() || w->isMinimized() ? g : w->frameGeometry();
    ini.WriteInteger("WinLeft", frame.left());
    ini.WriteInteger("WinTop", frame.top());
    ini.WriteInteger("WinState", w->isMinimized() ? 1 : (w->isMaximized() ? 2 : 0));
    if (IsSizeable(w)) {
        ini.WriteInteger("WinWidth", g.width());
        ini.WriteInteger("WinHeight", g.height());
    }
}

void KeepFrameOnScreen(QWidget* w) {
    // Once, for the size the window was shown with: a size chosen after that (by the user, or by
    // a program on purpose) is kept.
    static const char kShownSize[] = "zorShownSize", kFitted[] = "zorFrameFitted";
    if (w->property(kFitted).toBool() || !w->isWindow() || !w->isVisible() || w->isMaximized() ||
        w->isFullScreen() || w->isMinimized())
        return;
    const QRect inner = w->geometry(), frame = w->frameGeometry();
    const QVariant shown = w->property(kShownSize);
    if (!shown.isValid()) {
        w->setProperty(kShownSize, inner.size());
    } else if (shown.toSize() != inner.size()) {
        w->setProperty(kFitted, true);
        return;
    }
    const QSize extra(frame.width() - inner.width(), frame.height() - inner.height());
    if (extra.isNull()) return; // the frame is not known yet
    w->setProperty(kFitted, true);
    const QRect area = AvailableArea(frame.center());
    // Only a window cut to the free area itself, which the frame then pushes past it; one made
    // larger than the screen was made so on purpose.
    if (inner.width() > area.width() || inner.height() > area.height()) return;
    const QSize room(std::max(1, area.width() - extra.width()),
                     std::max(1, area.height() - extra.height()));
    if (w->minimumWidth() > room.width() || w->minimumHeight() > room.height())
        w->setMinimumSize(w->minimumSize().boundedTo(room));
    const QSize size = inner.size().boundedTo(room);
    if (size != inner.size()) w->resize(size);
    const QSize outer = size + extra;
    const int left = std::clamp(frame.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != frame.left() || top != frame.top()) w->move(left, top);
}
