// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hourglass for the length of a scope. The cursor comes back however the scope ends, also
// when an error thrown inside it is reported further up: a paired set and restore would leave the
// hourglass on for good after the first failed load or export.

#include <QCursor>
#include <QGuiApplication>

class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // The normal cursor while a message box inside the busy scope waits for the user, the
    // hourglass again after it. Each is harmless when the cursor is already so.
    void Pause() {
        if (on_) QGuiApplication::restoreOverrideCursor();
        on_ = false;
    }
    void Resume() {
        if (!on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        on_ = true;
    }

private:
    bool on_ = true;
};

// The normal cursor for the length of a scope inside a busy one (a message box during a load).
class TBusyCursorPause {
public:
    explicit TBusyCursorPause(TBusyCursor& busy) : busy_(busy) { busy_.Pause(); }
    ~TBusyCursorPause() { busy_.Resume(); }
    TBusyCursorPause(const TBusyCursorPause&) = delete;
    TBusyCursorPause& operator=(const TBusyCursorPause&) = delete;

private:
    TBusyCursor& busy_;
};
