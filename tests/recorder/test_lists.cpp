// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "UFloatList.h"
#include "UIntList.h"
#include "ZorErrors.h"

#include <gtest/gtest.h>

using namespace recorder;

TEST(NumericLists, GrowthStepsAndValues) {
    TIntList l;
    std::vector<int64_t> capacities;
    for (int i = 0; i < 96; ++i) {
        const int64_t before = l.Capacity();
        EXPECT_EQ(l.Add(int64_t(i) - 40), i);
        // Only a capacity that differs from the one before the Add is recorded, so the vector
        // lists each growth step; past 76 it grows by a quarter, rounded down: 76 + 19 = 95, then
        // 95 + 23 = 118.
        if (l.Capacity() != before) capacities.push_back(l.Capacity());
    }
    // +4 up to 8, +16 up to 64, then a quarter.
    EXPECT_EQ(capacities, (std::vector<int64_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    EXPECT_EQ(l.Count(), 96);
    EXPECT_EQ(l.Get(0), -40);
    EXPECT_EQ(l.Get(95), 55);
    // INT64_MIN checks that the full 64-bit range is stored unchanged.
    l.Add(INT64_MIN);
    EXPECT_EQ(l.Get(96), INT64_MIN);

    TFloatList f;
    for (int i = 0; i < 13; ++i)
        f.Add(float(i) / 2);
    // Thirteen floats pass the steps 4, 8 and 12 and land at 28, the same growth as TIntList.
    EXPECT_EQ(f.Capacity(), 28);
    EXPECT_EQ(f.Get(12), 6.0f);
}

TEST(NumericLists, IndexErrorsAndClear) {
    TIntList l;
    l.Clear(); // nothing to clear: no effect
    EXPECT_EQ(l.Count(), 0);
    l.Add(7);
    try {
        l.Get(1);
        // Reached only if Get(1) on a one-element list does not throw.
        FAIL() << "no error";
    } catch (const EZorError& e) {
        EXPECT_EQ(e.text(), "List index Error");
    }
    EXPECT_THROW(l.Get(-1), EZorError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    // Clear also gives back the storage, so the capacity returns to 0.
    EXPECT_EQ(l.Capacity(), 0);
    EXPECT_THROW(l.Get(0), EZorError);

    TFloatList f;
    f.Add(1);
    EXPECT_THROW(f.Get(1), EZorError);
    f.Clear();
    EXPECT_EQ(f.Count(), 0);
}

TEST(NumericLists, DropFirstKeepsNewest) {
    TIntList l;
    for (int i = 0; i < 10; ++i)
        l.Add(i);
    l.DropFirst(7);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Get(0), 7);
    EXPECT_EQ(l.Get(2), 9);
    // A count past the end empties the list without an error, as does dropping from an empty list.
    l.DropFirst(100);
    EXPECT_EQ(l.Count(), 0);
    TIntList never;
    never.DropFirst(1);
    EXPECT_EQ(never.Count(), 0);
}

TEST(NumericLists, FloatListAsTextFollowsLocale) {
    TFloatList f;
    EXPECT_EQ(f.AsText(), "");
    f.Add(1);
    f.Add(-0.5f);
    // Each value gets three decimals and a trailing space; an empty list gives an empty string.
    EXPECT_EQ(f.AsText(), "1.000 -0.500 ");
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    EXPECT_EQ(f.AsText(), "1,000 -0,500 ");
}
