// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgFixtures.h"

#include <vector>

namespace {

std::vector<TComputed> Hours(const TEpgMarks& marks, TEpgHourly mode, TEpgOptions o = {}) {
    o.hourly = mode;
    const TEpgCalculator calc(BuiltInEpgProfile("aphid"), o);
    std::vector<TComputed> hours;
    for (const TEpgResult& r : calc.ComputeHours(marks)) {
        TComputed c;
        c.result = r;
        for (size_t i = 0; i < calc.Variables().size(); ++i)
            c.values[calc.Variables()[i].code] = r.values[i];
        hours.push_back(c);
    }
    return hours;
}

// An E2 from 3100 to 9000 s runs through the whole second hour; the third hour is 2700 s.
TEpgMarks AcrossHours() {
    return Marks({{"np", 0},
                  {"C", 1000},
                  {"E1", 3000},
                  {"E2", 3100},
                  {"C", 9000},
                  {"np", 9500},
                  {"T", 9900}});
}

// Five rounds of np, C with a pd, E1, a sustained E2, C, G, C, F, C: 2300 s each, so that events
// of every kind run across the hours' ends.
TEpgMarks LongInsect() {
    TEpgMarks m;
    int row = 0;
    for (int k = 0; k < 5; ++k) {
        const double b = 2300.0 * k;
        for (const auto& [label, t] : std::vector<std::pair<const char*, double>>{{"np", 0},
                                                                                  {"C", 200},
                                                                                  {"pd", 400},
                                                                                  {"II-2", 410.5},
                                                                                  {"C", 420.25},
                                                                                  {"E1", 600},
                                                                                  {"E2", 700.1},
                                                                                  {"C", 1600},
                                                                                  {"G", 1700},
                                                                                  {"C", 1900},
                                                                                  {"F", 2000},
                                                                                  {"C", 2100}})
            m.Add(label, b + t, ++row);
    }
    m.Add("T", 11600, ++row);
    return m;
}

TEST(EpgHours, DiscreteHoursCutTheEventsAtTheirEnds) {
    const std::vector<TComputed> hours = Hours(AcrossHours(), TEpgHourly::Discrete);
    ASSERT_EQ(hours.size(), 3u);
    for (int h = 0; h < 3; ++h) {
        EXPECT_TRUE(hours[size_t(h)].result.Ok());
        EXPECT_EQ(hours[size_t(h)].result.hour, h + 1);
    }
    // The first hour: the E2 is cut at 3600 s, 500 s of it, not sustained.
    ExpectValues(hours[0], {{"TtlE2", 500}, {"NumSusE2", 0}, {"TmFrstE2", 3100}, {"TtlNp", 1000}},
                 "hour 1");
    // The second hour has no mark: one probe, all E2, from its start.
    ExpectValues(hours[1],
                 {{"NumPrb", 1},
                  {"TmFrstPrb", 0},
                  {"TmFrstE2", 0},
                  {"TtlE2", 3600},
                  {"NumSusE2", 1},
                  {"NumE12", 1},
                  {"TtlE12", 3600},
                  {"NumNp", 0},
                  {"PctPrbW", 100},
                  {"NumE1", 0},
                  {"DurFrstE2", 3600}},
                 "hour 2");
    EXPECT_TRUE(hours[1].HasNote(TEpgNoteKind::LeftTruncated,
                                 "hour 2: E2 is cut off by the start of the hour"));
    EXPECT_TRUE(
        hours[1].HasNote(TEpgNoteKind::Truncated, "hour 2: E2 is cut off by the end of the hour"));
    // The third hour is what is left: 2700 s.
    ExpectValues(hours[2], {{"TtlE2", 1800}, {"TtlPrb", 2300}, {"PctPrbW", 100 * 2300 / 2700.0}},
                 "hour 3");
    EXPECT_TRUE(hours[2].HasNote(TEpgNoteKind::Truncated, "end of the recording"));
    EXPECT_EQ(Compute(AcrossHours())["TtlE2"], 500 + 3600 + 1800);

    // Dropping the event cut by an hour's end: hour 1 loses its E2 but still sees it start; the
    // E2 that runs through hour 2 is that hour's and is kept.
    TEpgOptions drop;
    drop.cut = TEpgCut::Drop;
    const std::vector<TComputed> dropped = Hours(AcrossHours(), TEpgHourly::Discrete, drop);
    ASSERT_EQ(dropped.size(), 3u);
    ExpectValues(dropped[0], {{"NumE2", 0}, {"TtlE2", 0}, {"TmFrstE2", 3100}}, "drop hour 1");
    ExpectValues(dropped[1], {{"NumE2", 1}, {"TtlE2", 3600}}, "drop hour 2");

    // Cumulative: the first hour is the discrete one; the last is the whole window.
    const std::vector<TComputed> cumulative = Hours(AcrossHours(), TEpgHourly::Cumulative);
    ASSERT_EQ(cumulative.size(), 3u);
    ExpectValues(cumulative[0], {{"TtlE2", 500}, {"NumSusE2", 0}}, "cumulative hour 1");
    ExpectValues(cumulative[2], {{"TtlE2", 5900}, {"NumSusE2", 1}, {"TmFrstE2", 3100}},
                 "cumulative hour 3");
}

TEST(EpgHours, DiscreteTotalsAddUpAndCumulativeHoursAreTheWindowCutThere) {
    const TEpgMarks m = LongInsect();
    const TComputed whole = Compute(m);
    ASSERT_TRUE(whole.result.Ok());
    const std::vector<TComputed> discrete = Hours(m, TEpgHourly::Discrete);
    ASSERT_EQ(discrete.size(), 4u); // 11600 s: three hours and 800 s
    for (const char* code :
         {"TtlPrb", "TtlNp", "TtlC", "TtlPd", "TtlII2", "TtlE1", "TtlE2", "TtlG", "TtlF"}) {
        double sum = 0;
        for (const TComputed& h : discrete)
            sum += h[code];
        EXPECT_NEAR(sum, whole[code], 1e-6) << code;
    }

    const std::vector<TComputed> cumulative = Hours(m, TEpgHourly::Cumulative);
    ASSERT_EQ(cumulative.size(), 4u);
    for (size_t h = 0; h < cumulative.size(); ++h) {
        TEpgOptions cut;
        cut.windowLength = h + 1 < cumulative.size() ? 3600.0 * double(h + 1) : 0;
        const TComputed there = Compute(m, cut);
        for (auto it = there.values.begin(); it != there.values.end(); ++it)
            EXPECT_TRUE(SameValue(it.value(), cumulative[h].values.value(it.key())))
                << "hour " << h + 1 << ' ' << it.key().toStdString();
    }
}

TEST(EpgHours, AnInsectThatCannotBeComputedKeepsOneRowWithoutAnHour) {
    const std::vector<TComputed> hours =
        Hours(Marks({{"C", 0}, {"np", 5000}}), TEpgHourly::Discrete);
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_FALSE(hours[0].result.Ok());
    EXPECT_EQ(hours[0].result.hour, 0);
    EXPECT_EQ(hours[0].result.status, "the end mark T is missing");
    EXPECT_TRUE(IsEpgNA(hours[0]["NumPrb"]));
    // A window shorter than an hour is one hour.
    EXPECT_EQ(Hours(Marks({{"np", 0}, {"T", 600}}), TEpgHourly::Cumulative).size(), 1u);
}

} // namespace
