// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgChecks.h"
#include "EpgFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList Found(const TEpgFindings& f) {
    QStringList l;
    for (const TEpgFinding& x : f)
        l << QStringLiteral("%1@%2").arg(EpgRuleName(x.rule)).arg(x.row);
    return l;
}

TEpgFindings Check(const TEpgMarks& m, TEpgSequence s = TEpgSequence::Aphid,
                   const std::vector<TEpgRule>& off = {}) {
    return CheckEpgMarks(m, BuiltInEpgProfile("aphid"), s, off);
}

} // namespace

// Each rule with a list that breaks it (rule@row of the offending mark) and a near twin that does
// not break any.
TEST(EpgChecks, EachRuleFiresOnItsFaultAndOnlyThere) {
    const struct {
        const char* what;
        TEpgMarks bad;
        QStringList expected;
        TEpgMarks good;
    } cases[] = {
        {"end mark missing",
         Marks({{"np", 0}, {"C", 10}}),
         {"end-mark@2"},
         Marks({{"np", 0}, {"C", 10}, {"T", 20}})},
        {"end mark not last",
         Marks({{"np", 0}, {"T", 10}, {"C", 20}}),
         {"end-mark@2"}, // one fault, told once: not also "missing after the last mark"
         Marks({{"np", 0}, {"C", 20}, {"T", 30}})},
        {"time order",
         Marks({{"np", 0}, {"C", 50}, {"np", 40}, {"T", 60}}),
         {"time-order@3"},
         Marks({{"np", 0}, {"C", 40}, {"np", 50}, {"T", 60}})},
        {"label in no role",
         Marks({{"np", 0}, {"[11]", 5}, {"T", 9}}),
         {"no-role@2"},
         Marks({{"np", 0}, {"C", 5}, {"T", 9}})},
        {"sub-phase outside pd",
         Marks({{"C", 0}, {"II-2", 13}, {"np", 20}, {"T", 30}}),
         {"sub-phase@2"},
         Marks({{"C", 0}, {"pd", 10}, {"II-2", 13}, {"II-3", 15}, {"np", 20}, {"T", 30}})},
        {"E2 without E1",
         Marks({{"C", 0}, {"E2", 100}, {"C", 900}, {"T", 1000}}),
         {"e2-without-e1@2"},
         Marks({{"C", 0}, {"E1", 90}, {"E2", 100}, {"C", 900}, {"T", 1000}})},
        {"E1 of an earlier period does not count",
         Marks({{"C", 0}, {"E1", 10}, {"E2", 20}, {"C", 30}, {"E2", 40}, {"T", 50}}),
         {"e2-without-e1@5"},
         Marks({{"C", 0}, {"E1", 10}, {"E2", 20}, {"E1", 30}, {"E2", 40}, {"T", 50}})},
        {"probe not opening with pathway",
         Marks({{"np", 0}, {"E1", 10}, {"C", 20}, {"T", 30}}),
         {"probe-start@2"},
         Marks({{"np", 0}, {"pd", 10}, {"E1", 20}, {"T", 30}})},
        // A recording that opens inside a probe is not blamed for how that probe began.
        {"zero length",
         Marks({{"np", 0}, {"C", 50}, {"pd", 80}, {"C", 80}, {"np", 100}, {"T", 200}}),
         {"zero-length@3"},
         Marks({{"E1", 0}, {"E2", 50}, {"np", 100}, {"T", 200}})},
        // A pd lasts as long as its sub-phases, even when II-2 starts with it.
        // The end mark has its own rule; a repeat across another waveform is none.
        {"same waveform twice in a row",
         Marks({{"np", 0}, {"C", 10}, {"C", 20}, {"T", 30}, {"T", 40}}),
         {"same-waveform@3", "end-mark@4"},
         Marks({{"np", 0}, {"C", 10}, {"pd", 15}, {"C", 20}, {"T", 30}})},
        {"pd of sub-phases only",
         Marks({{"C", 0}, {"pd", 10}, {"II-2", 10}, {"II-3", 10}, {"C", 20}, {"T", 30}}),
         {"zero-length@3"},
         Marks({{"C", 0}, {"pd", 10}, {"II-2", 10}, {"II-3", 15}, {"C", 20}, {"T", 30}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Found(Check(c.bad)), c.expected) << c.what;
        EXPECT_EQ(Found(Check(c.good)), QStringList()) << c.what;
        for (const TEpgFinding& f : Check(c.bad))
            EXPECT_FALSE(f.reason.isEmpty()) << c.what;
    }
    EXPECT_EQ(Found(Check(TEpgMarks())), QStringList({"end-mark@0"}));
}

TEST(EpgChecks, RulesOffAndTheNonConventionalSequence) {
    const TEpgMarks m = Marks({{"np", 0}, {"E2", 10}, {"C", 20}, {"C", 20}, {"T", 30}});
    EXPECT_EQ(Found(Check(m)), QStringList({"probe-start@2", "e2-without-e1@2", "zero-length@3",
                                            "same-waveform@4"}));
    // E2 first in a probe is what the non-conventional sequence exists for.
    EXPECT_EQ(Found(Check(m, TEpgSequence::NonConventional)),
              QStringList({"zero-length@3", "same-waveform@4"}));
    EXPECT_EQ(Found(Check(m, TEpgSequence::Aphid,
                          {TEpgRule::ZeroLength, TEpgRule::ProbeStart, TEpgRule::Repeat})),
              QStringList({"e2-without-e1@2"}));

    TEpgRule r;
    for (TEpgRule rule : EpgRules()) {
        ASSERT_TRUE(EpgRuleFromName(EpgRuleName(rule).toUpper(), r));
        EXPECT_EQ(r, rule);
    }
    EXPECT_FALSE(EpgRuleFromName(u"no-such-rule", r));
}

// A repeat names both of its marks, and the messages name at most five of them.
TEST(EpgChecks, RepeatsNameBothRowsAndAreSummedUpAfterFive) {
    const TEpgFindings one = Check(Marks({{"np", 0}, {"C", 10}, {"C", 20}, {"T", 30}}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].row, 3);
    EXPECT_EQ(one[0].otherRow, 2);
    EXPECT_EQ(one[0].reason, "same waveform as the mark before: rows 2 and 3 are both C");
    EXPECT_EQ(EpgRepeatRowsText(EpgRepeatFindings(one)), "rows 2 and 3 (C)");

    TEpgMarks many = Marks({{"np", 0}});
    for (int row = 2; row <= 9; ++row)
        many.Add("C", row, row);
    many.Add("T", 100, 10);
    const TEpgFindings repeats = EpgRepeatFindings(Check(many));
    ASSERT_EQ(repeats.size(), 7u);
    // C C C C ...: every C after the first repeats the one before it.
    EXPECT_EQ(EpgRepeatRowsText(repeats), "rows 2 and 3 (C); rows 3 and 4 (C); rows 4 and 5 (C); "
                                          "rows 5 and 6 (C); rows 6 and 7 (C) and 2 more");
    EXPECT_EQ(EpgRepeatRowsText({}), "");
}
