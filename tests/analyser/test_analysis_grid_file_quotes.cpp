// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisGrid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace analyser;

TEST(AnalysisFileQuotes, CellsWithTabsAndQuotesSurviveSaveAndLoad) {
    // The second row holds a tab, embedded double quotes and an empty cell, each of which must
    // come back unchanged.
    const TGridRows rows{{"1", "10.00", "-5"}, {"a\tb", "say \"hi\"", ""}};
    // Round trip: rows turned into file bytes must parse back to the same rows.
    EXPECT_EQ(ParseAnalysisFile(AnalysisFileBytes(rows)), rows);
}
