#include "FormPlacement.h"

#include "MyStRegIni.h"
#include "Paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool IsSizeable(const QWidget* w) { return w->minimumSize() != w->maximumSize(); }

void RestoreFormPlacement(QWidget* w, const QString& section, int horizontal, int vertical) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(section);
    QSize screen(1024, 768);
    if (auto s = QGuiApplication::primaryScreen()) screen = s->size();
    const bool sizeable = IsSizeable(w);

    int left = ini.ReadInteger("WinLeft", 0);
    int top = ini.ReadInteger("WinTop", 0);
    int width = 0, height = 0;
    if (sizeable) {
        width = std::min(ini.ReadInteger("WinWidth", 0), screen.width());
        height = std::min(ini.ReadInteger("WinHeight", 0), screen.height());
    }
    if (width <= 0) width = w->width();
    if (height <= 0) height = w->height();

    // 0 counts as "nothing stored": such a window goes where its default says.
    if (left <= 0) {
        if (horizontal == pdCentre) left = (screen.width() - width) / 2;
        else if (horizontal == pdLeft) left = 0;
        else if (horizontal == pdRight) left = screen.width() - width;
    }
    if (top <= 0) {
        if (vertical == pdCentre) top = (screen.height() - height) / 2;
        else if (vertical == pdTop) top = 0;
        else if (vertical == pdBottom) top = screen.height() - height;
    }
    if (left < 0) left = 0;
    if (left + width > screen.width()) left = screen.width() - width;
    if (top < 0) top = 0;
    if (top + height > screen.height()) top = screen.height() - height;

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
