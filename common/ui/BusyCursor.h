#pragma once
// The hourglass for the length of a scope. The cursor comes back however the scope ends, also
// when an error thrown inside it is reported further up: a paired set and restore would leave the
// hourglass on for good after the first failed load or export.

#include <QCursor>
#include <QGuiApplication>

class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
