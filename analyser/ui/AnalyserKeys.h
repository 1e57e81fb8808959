// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's keys and wheel: every key reaches the window's commands before the focused
// control, and the wheel moves the track bars one step at a time. Both watch the events of every
// control of the window, also of those made later; nothing outside the window is watched.

#include "FrameNavigation.h"

#include <QObject>

class QWidget;

namespace analyser {

class TfrmMain;

class TAnalyserKeys : public QObject {
    Q_OBJECT
public:
    explicit TAnalyserKeys(TfrmMain& window);

    // Watches (or stops watching) w and every widget inside it.
    void WatchEventsOf(QWidget* w, bool watch = true);
    // With no control focused a shortcut's key goes to the window's own handle.
    void WatchWindowHandle(bool watch = true);
    // The window-wide key handler; true when the key is taken away from the focused control.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool IsFirstKeyReceiver(QWidget* w) const;

    TfrmMain& w_;
    TKeyUpDownRule keyRule_;
};

} // namespace analyser
