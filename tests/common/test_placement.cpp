// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormPlacement.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
QSize Screen() {
    return QGuiApplication::primaryScreen()->size();
}

void Store(const QString& section, std::initializer_list<std::pair<const char*, int>> keys) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(section);
    for (auto [k, v] : keys)
        ini.WriteInteger(k, v);
}
} // namespace

TEST(Placement, RestoreRules) {
    ScopedProgramFolder folder;
    const QSize s = Screen();
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, int>> keys;
        QRect expected;
    };
    const Case cases[] = {
        {"nothing stored: centred",
         {},
         QRect((s.width() - 300) / 2, (s.height() - 200) / 2, 300, 200)},
        {"zero means not stored",
         {{"WinLeft", 0}, {"WinTop", 0}, {"WinWidth", 400}, {"WinHeight", 100}},
         QRect((s.width() - 400) / 2, (s.height() - 100) / 2, 400, 100)},
        {"inside stays",
         {{"WinLeft", 10}, {"WinTop", 20}, {"WinWidth", 100}, {"WinHeight", 50}},
         QRect(10, 20, 100, 50)},
        {"off the right and bottom moves back",
         {{"WinLeft", s.width() - 50},
          {"WinTop", s.height() - 10},
          {"WinWidth", 100},
          {"WinHeight", 60}},
         QRect(s.width() - 100, s.height() - 60, 100, 60)},
        {"wider than the screen is cut",
         {{"WinLeft", 5}, {"WinTop", 5}, {"WinWidth", s.width() + 500}, {"WinHeight", 50}},
         QRect(0, 5, s.width(), 50)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString section = QString("w%1").arg(n++);
        Store(section, c.keys);
        QWidget w;
        w.resize(300, 200);
        RestoreFormPlacement(&w, section);
        EXPECT_EQ(QRect(w.pos(), w.size()), c.expected) << c.name;
    }
}

TEST(Placement, OtherDefaultsAndFixedDialogs) {
    ScopedProgramFolder folder;
    const QSize s = Screen();
    QWidget w;
    w.resize(300, 200);
    RestoreFormPlacement(&w, "none", pdRight, pdBottom);
    EXPECT_EQ(w.pos(), QPoint(s.width() - 300, s.height() - 200));
    RestoreFormPlacement(&w, "none", pdLeft, pdTop);
    EXPECT_EQ(w.pos(), QPoint(0, 0));

    Store("fixed", {{"WinLeft", 30}, {"WinTop", 40}, {"WinWidth", 500}, {"WinHeight", 500}});
    QDialog d;
    d.setFixedSize(120, 80);
    EXPECT_FALSE(IsSizeable(&d));
    RestoreFormPlacement(&d, "fixed");
    EXPECT_EQ(QRect(d.pos(), d.size()), QRect(30, 40, 120, 80));
}

TEST(Placement, SaveWritesPositionStateAndSize) {
    ScopedProgramFolder folder;
    QWidget w;
    w.setGeometry(50, 60, 320, 240);
    w.show();
    SaveFormPlacement(&w, "frmMain");
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("frmMain");
    EXPECT_EQ(ini.ReadInteger("WinWidth", 0), 320);
    EXPECT_EQ(ini.ReadInteger("WinHeight", 0), 240);
    EXPECT_EQ(ini.ReadInteger("WinState", -1), 0);
    EXPECT_TRUE(ini.ValueExists("WinLeft"));

    QWidget restored;
    restored.resize(10, 10);
    RestoreFormPlacement(&restored, "frmMain");
    EXPECT_EQ(restored.size(), QSize(320, 240));

    QDialog fixed;
    fixed.setFixedSize(100, 100);
    SaveFormPlacement(&fixed, "fixedOne");
    ini.SetCurrentSection("fixedOne");
    EXPECT_TRUE(ini.ValueExists("WinLeft"));
    EXPECT_FALSE(ini.ValueExists("WinWidth"));

    w.showMaximized();
    SaveFormPlacement(&w, "maxed");
    ini.SetCurrentSection("maxed");
    EXPECT_EQ(ini.ReadInteger("WinState", -1), 2);
}

// A window as large as the free area, shown: its frame goes on top and would push the bottom (a
// status bar) past the screen's edge; the window is brought inside once. A size chosen after it
// was shown is left alone.
TEST(Placement, TheFrameIsKeptOnTheScreen) {
    const QRect area = AvailableArea(QPoint(0, 0));
    QWidget w;
    w.setMinimumSize(area.size());
    w.resize(area.size());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    KeepFrameOnScreen(&w);
    QApplication::processEvents();
    if (w.frameGeometry().size() == w.geometry().size()) GTEST_SKIP() << "no frame here";
    KeepFrameOnScreen(&w);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_LE(w.minimumHeight(), w.height());

    QWidget chosen;
    chosen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chosen));
    KeepFrameOnScreen(&chosen);
    chosen.resize(area.size());
    KeepFrameOnScreen(&chosen);
    EXPECT_EQ(chosen.size(), area.size());
}
