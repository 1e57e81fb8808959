// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusyCursor.h"
#include "Dialogs.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
bool Busy() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}
} // namespace

// Work that fails under the hourglass and is reported further up (as every handler's error is)
// leaves the cursor as it was before the work: normal at the top, still busy inside an outer
// piece of work that goes on.
TEST(BusyCursor, ComesBackWhenTheWorkFails) {
    ScopedScriptedDialogs dialogs;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(RunGuarded([] {
        TBusyCursor busy;
        EXPECT_TRUE(Busy());
        throw EFileError("Cannot read /data/rec.D01");
    }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    {
        TBusyCursor outer;
        EXPECT_FALSE(RunGuarded([] {
            TBusyCursor inner;
            throw EFileError("Cannot read /data/rec.D02");
        }));
        EXPECT_TRUE(Busy());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialogs.log.size(), 2);
}
