// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgFixtures.h"
#include "EpgSelect.h"

#include "EpgTable.h"
#include "Numbers.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <random>

namespace {

// One insect with every aphid waveform, worked out by hand:
//   probe 1 100-300 (C 50, pd 10 with II-2 3 s and II-3 4 s, C 40, E1e 10, C 90)
//   probe 2 400-2300 (C 100, G 800, C 100, E1 100, E2 700, C 100)
//   probe 3 2350-2700 (C 50, F 100, C 100, E1 100)
//   probe 4 2800-3600 (C 100, E1 100, E2 600 cut off by T)
//   np 0-100, 300-400, 2300-2350, 2700-2800
TEpgMarks ReferenceInsect() {
    // Each pair is a label and its onset in seconds. An event lasts until the next mark, so C at
    // 1300 and E1 at 1400 give a C of 100 s, and T at 3600 closes the last E2 at 600 s. II-2 and
    // II-3 sit inside the pd from 150 to 160 and do not end it.
    return Marks({{"np", 0},    {"C", 100},   {"pd", 150},  {"II-2", 153}, {"II-3", 156},
                  {"C", 160},   {"E1e", 200}, {"C", 210},   {"np", 300},   {"C", 400},
                  {"G", 500},   {"C", 1300},  {"E1", 1400}, {"E2", 1500},  {"C", 2200},
                  {"np", 2300}, {"C", 2350},  {"F", 2400},  {"C", 2500},   {"E1", 2600},
                  {"np", 2700}, {"C", 2800},  {"E1", 2900}, {"E2", 3000},  {"T", 3600}});
}

// Computes every default variable for the hand-worked insect and checks each one against the
// durations traced in the mark list above.
TEST(EpgVariables, ReferenceInsectWithTheDefaults) {
    const TComputed c = Compute(ReferenceInsect());
    // The status text is streamed only on failure, so a rejected mark list shows its reason rather
    // than a bare false.
    ASSERT_TRUE(c.result.Ok()) << c.result.status.toStdString();
    // 119 is the length of the default aphid profile's variable list, the same count the
    // calculator's header is held to further down.
    ASSERT_EQ(c.values.size(), 119);
    // clang-format off
    ExpectValues(c, {
        {"NumPrb", 4}, {"TtlPrb", 3250}, {"MnPrb", 812.5}, {"MaxPrb", 1900}, {"DurFrstPrb", 200},
        {"DurScndPrb", 1900}, {"NumShrtPrb", 0}, {"NumNp", 4}, {"TtlNp", 350}, {"MnNp", 87.5},
        {"DurScndNp", 100}, {"TmFrstPrb", 100}, {"PctPrbW", 100 * 3250 / 3600.0},
        {"NumPrbAftFrstE1", 2}, {"NumPrbAftFrstSusE2", 2},
        // C periods: 180 (joined across pd and E1e), 100, 100, 100, 50, 100, 100.
        {"NumC", 7}, {"TtlC", 730}, {"MnC", 730 / 7.0}, {"MaxC", 180},
        {"MnCPrb", (180 + 100 + 75 + 100) / 4.0}, {"PrcntPrbC", 100 * 730 / 3250.0},
        {"NumPd", 1}, {"TtlPd", 10}, {"MnPd", 10}, {"NumII2", 1}, {"NumII3", 1}, {"TtlII2", 3},
        {"TtlII3", 4}, {"TmFrstPd", 150}, {"NumE1e", 1}, {"TtlE1e", 10},
        {"DurPrbBfrFrstE", 1000},
        {"NumE1", 3}, {"TtlE1", 300}, {"MnE1", 100}, {"MaxE1", 100}, {"NumE2", 2},
        {"TtlE2", 1300}, {"MnE2", 650}, {"MaxE2", 700}, {"NumSusE2", 1}, {"TtlSusE2", 700},
        {"PrcntE2SusE2", 100 * 700 / 1300.0}, {"NumSnglE1", 1}, {"TtlSnglE1", 100},
        {"PctE1toE2", 200 / 3.0}, {"PctE1toSusE2", 100 / 3.0}, {"NumEPer", 3},
        {"DurFrstE", 800}, {"DurE1BfrFrstSusE2", 100}, {"PrcntPrbE1", 100 * 300 / 3250.0},
        {"PrcntPrbE2", 40}, {"E1Share", 18.75}, {"PotE2Idx", 100 * 1300 / 2100.0},
        {"NumG", 1}, {"TtlG", 800}, {"MnG", 800}, {"MaxG", 800}, {"NumLngG", 1},
        {"PrcntPrbG", 100 * 800 / 3250.0}, {"NumF", 1}, {"TtlF", 100}, {"MnF", 100},
        {"PrcntPrbF", 100 * 100 / 3250.0},
        {"TmFrstE", 1400}, {"TmFrstE2", 1500}, {"TmFrstSusE2", 1500}, {"TmFrstG", 500},
        {"TmFrstPrbFrstE", 1300}, {"TmFrstPrbFrstE2", 1400}, {"TmFrstPrbFrstSusE2", 1400},
        {"TmFrstPrbFrstG", 400}, {"NPrbToFrstE1", 2}, {"NPrbToFrstE2", 2}, {"NPrbToFrstG", 2},
        {"DurNpBfrFrstE1", 200}, {"DurNpBfrFrstG", 200},
    });
    // clang-format on
    EXPECT_TRUE(c.HasNote(TEpgNoteKind::Truncated, "E2"));
    // The recording opens in np at 0, so no probe is left-truncated.
    EXPECT_FALSE(c.HasNote(TEpgNoteKind::LeftTruncated));
    // Both E2 follow an E1 (1400 before 1500, 2900 before 3000), so no sequence note is raised.
    EXPECT_FALSE(c.HasNote(TEpgNoteKind::Sequence));
}

// The same insect: medians, the way to ingestion, fraction E1 and E12 phases. Phloem periods:
// E1 1400, E2 1500-2200 (an E12 phase of 800 s); E1 2600 before np (failed); E1 2900, E2 cut
// off by T (an E12 phase of 700 s).
TEST(EpgVariables, FurtherVariablesOfTheReferenceInsect) {
    const TComputed c = Compute(ReferenceInsect());
    // Each test computes its own result from a fresh mark list, so neither depends on the other.
    ASSERT_TRUE(c.result.Ok());
    // clang-format off
    ExpectValues(c, {
        // Probes 200, 1900, 350, 800; np 100, 100, 50, 100; C periods 180, 100 x5, 50.
        {"MdnPrb", 575}, {"MdnNp", 100}, {"MaxNp", 100}, {"MdnC", 100}, {"MdnPd", 10},
        {"MnE1e", 10}, {"MdnE1e", 10}, {"MdnE1", 100}, {"MdnE2", 650}, {"MnSusE2", 700},
        {"MdnSusE2", 700}, {"MnSnglE1", 100}, {"MdnSnglE1", 100}, {"MaxSnglE1", 100},
        {"MdnG", 800}, {"MdnF", 100},
        {"NumVShrtPrb", 0}, {"NumShrtPrbBfrFrstE1", 0}, {"NumShrtPrbAftFrstE1", 0},
        {"NumPdPerMinC", 60 / 730.0}, {"TmFrstPrbFrstPd", 50}, {"DurFrstE2", 700},
        {"DurPrbBfrFrstE2", 1100}, {"DurPrbBfrFrstSusE2", 1100}, {"NPrbToFrstSusE2", 2},
        {"NumE2BfrFrstSusE2", 0},
        {"NumFrE1", 2}, {"TtlFrE1", 200}, {"MnFrE1", 100}, {"MdnFrE1", 100}, {"MaxFrE1", 100},
        {"MnE1BfrSusE2", 100}, {"NumE12", 2}, {"TtlE12", 1500}, {"MnE12", 750},
        {"MdnE12", 750}, {"MaxE12", 800}, {"TmFrstPrbFrstE12", 1300},
        {"MnE2PerEPer", 1300 / 3.0}, {"FrE1PerE12", 1}, {"PctEPerFail", 100 / 3.0},
        {"E2CRatio", 1300 / 730.0},
    });
    // Per probe: C periods (180), (100, 100, 100), (50, 100), (100); E2 700 and 600.
    TEpgOptions byProbe;
    // Per-probe aggregation averages a variable's per-probe values over the probes that have the
    // waveform. The medians of C per probe are 180, 100, 75 and 100, with a mean of 113.75. The
    // E12 phases of 800 and 700 in probes 2 and 4 give NumE12 1 and TtlE12 750.
    byProbe.aggregate = TEpgAggregate::Probe;
    // MdnPrb, NumPdPerMinC and FrE1PerE12 keep their whole-recording values under this option; the
    // trailing text labels any failing expectation.
    ExpectValues(Compute(ReferenceInsect(), byProbe),
                 {{"MdnC", (180 + 100 + 75 + 100) / 4.0}, {"MdnE1", 100}, {"MdnE2", 650},
                  {"NumFrE1", 1}, {"NumE12", 1}, {"TtlE12", 750}, {"MdnPrb", 575},
                  {"NumPdPerMinC", 60 / 730.0}, {"FrE1PerE12", 1}},
                 "per probe");
    // clang-format on
}

// Each case is a small mark list built to hit one corner of the definitions, with the values it
// must give and one note it must raise.
TEST(EpgVariables, EdgeCasesOfTheDefinitions) {
    struct Case {
        const char* name;
        TEpgMarks marks;
        std::vector<std::pair<const char*, double>> expected;
        // The note is found by its kind and a fragment of its text, such as the label that T cut
        // off.
        TEpgNoteKind note;
        const char* noteText;
    };
    // clang-format off
    const Case cases[] = {
        {"opens in a probe",
         Marks({{"C", 0}, {"np", 100}, {"C", 400}, {"T", 1000}}),
         {{"NumPrb", 2}, {"TmFrstPrb", 0}, {"DurFrstPrb", 100}},
         TEpgNoteKind::LeftTruncated, "probe 1"},
        {"no probing",
         Marks({{"np", 0}, {"T", 600}}),
         {{"NumPrb", 0}, {"TtlPrb", 0}, {"PctPrbW", 0}, {"PrcntPrbC", NA}, {"PrcntPrbE1", NA},
          {"PrcntPrbE2", NA}, {"PrcntPrbG", NA}, {"PrcntPrbF", NA}, {"TmFrstPrb", NA},
          {"TmFrstE", NA}, {"TmFrstE2", NA}, {"TmFrstSusE2", NA}, {"TmFrstG", NA},
          {"MnPrb", NA}, {"NumNp", 1}, {"TtlNp", 600}},
         TEpgNoteKind::Truncated, "np"},
        {"probe ends inside a pd",
         Marks({{"C", 0}, {"pd", 10}, {"II-2", 13}, {"II-3", 15}, {"np", 20}, {"T", 30}}),
         {{"NumPd", 1}, {"TtlPd", 10}, {"TtlPrb", 20}, {"NumC", 1}, {"TtlC", 10},
          {"NumII2", 1}, {"TtlII2", 2}, {"TtlII3", 5}},
         TEpgNoteKind::Truncated, "np"},
        {"E2 of exactly 600 s",
         Marks({{"C", 0}, {"E1", 100}, {"E2", 200}, {"C", 800}, {"T", 900}}),
         {{"NumSusE2", 0}, {"NumE2", 1}, {"TtlE2", 600}, {"TmFrstSusE2", NA}},
         TEpgNoteKind::Truncated, "C"},
        {"E1 cut by T",
         Marks({{"C", 0}, {"E1", 100}, {"T", 300}}),
         {{"NumE1", 1}, {"NumSnglE1", 0}, {"PctE1toE2", 0}, {"TmFrstE", 100}},
         TEpgNoteKind::Truncated, "E1"},
        {"E2 with no E1",
         Marks({{"C", 0}, {"E2", 100}, {"C", 900}, {"T", 1000}}),
         {{"TmFrstE", 100}, {"DurFrstE", 800}, {"PctE1toE2", NA}, {"NumSusE2", 1},
          {"DurE1BfrFrstSusE2", NA}, {"NumE1", 0}, {"MnE1", NA}},
         TEpgNoteKind::Sequence, "no E1 before it"},
        {"repeated code and zero length",
         Marks({{"C", 0}, {"C", 50}, {"pd", 80}, {"C", 80}, {"np", 100}, {"T", 200}}),
         {{"NumC", 1}, {"TtlC", 100}, {"NumPd", 0}, {"TtlPrb", 100}},
         TEpgNoteKind::Dropped, "pd has no length"},
        {"fraction vs single E1, failed phase",
         Marks({{"np", 0}, {"C", 100}, {"E1", 200}, {"E2", 300}, {"E1", 1000}, {"C", 1100},
                {"E1", 1300}, {"C", 1400}, {"np", 1500}, {"T", 1600}}),
         {{"NumFrE1", 1}, {"NumSnglE1", 2}, {"NumE12", 1}, {"TtlE12", 900}, {"PctEPerFail", 50},
          {"MnE1BfrSusE2", 100}, {"TmFrstPrbFrstE12", 100}, {"NumEPer", 2},
          {"MnE2PerEPer", 350}},
         TEpgNoteKind::Truncated, "np"},
        {"phloem period cut by T",
         Marks({{"C", 0}, {"E1", 100}, {"T", 300}}),
         {{"NumFrE1", 0}, {"NumSnglE1", 0}, {"NumE12", 0}, {"PctEPerFail", NA},
          {"MnE2PerEPer", 0}, {"FrE1PerE12", NA}, {"MdnFrE1", NA}, {"TmFrstPrbFrstE12", NA}},
         TEpgNoteKind::Truncated, "E1"},
        {"even count, absent waveforms",
         Marks({{"np", 0}, {"C", 100}, {"np", 150}, {"C", 250}, {"np", 450}, {"T", 600}}),
         {{"MdnPrb", 125}, {"NumVShrtPrb", 1}, {"MaxNp", 150}, {"MdnNp", 100},
          {"NumPdPerMinC", 0}, {"E2CRatio", 0}, {"MdnE1", NA}, {"NumShrtPrbBfrFrstE1", NA},
          {"NumShrtPrbAftFrstE1", NA}, {"MnSusE2", NA}, {"NumE2BfrFrstSusE2", NA},
          {"DurFrstE2", NA}, {"TmFrstPrbFrstPd", NA}, {"NumFrE1", 0}, {"TtlE12", 0}},
         TEpgNoteKind::Truncated, "np"},
        // E1 interrupts E2: both E1 are fraction E1 of one E12 phase; the second E2 is the first
        // sustained one, after one E2.
        {"E1 between two E2",
         Marks({{"C", 0}, {"E1", 100}, {"E2", 200}, {"E1", 500}, {"E2", 600}, {"C", 1800},
                {"np", 1900}, {"T", 2000}}),
         {{"NumFrE1", 2}, {"NumSnglE1", 0}, {"NumE12", 1}, {"TtlE12", 1700},
          {"FrE1PerE12", 2}, {"PctEPerFail", 0}, {"NumE2BfrFrstSusE2", 1},
          {"DurPrbBfrFrstSusE2", 600}, {"NPrbToFrstSusE2", 1}, {"MnE1BfrSusE2", 100},
          {"MnE2PerEPer", 1500}, {"MdnE2", 750}, {"DurFrstE2", 300}, {"DurPrbBfrFrstE2", 200},
          {"E2CRatio", 1500 / 200.0}},
         TEpgNoteKind::Truncated, "np"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Every case uses the default options; the variants below reuse cases by index (3 and 4),
        // so reordering the array changes what they compute.
        const TComputed r = Compute(c.marks);
        // These are still valid mark lists, so a failure here means a case was rejected instead of
        // computed, and its status says why.
        ASSERT_TRUE(r.result.Ok()) << c.name << ": " << r.result.status.toStdString();
        // Each code is checked with EXPECT, so one wrong variable does not hide the rest, and the
        // message names both the case and the code.
        for (const auto& [code, v] : c.expected)
            EXPECT_TRUE(SameValue(v, r[code])) << c.name << ' ' << code;
        // Only the one listed note is checked; others the case may raise are not.
        EXPECT_TRUE(r.HasNote(c.note, c.noteText)) << c.name;
    }
    // E2 of exactly 600 s with >= is sustained.
    TEpgOptions ge;
    // With AtLeast, the E2 from 200 to 800 in case 3, exactly 600 s, counts as sustained, where
    // the default gave 0.
    ge.susE2 = TEpgSusE2::AtLeast;
    EXPECT_EQ(Compute(cases[3].marks, ge)["NumSusE2"], 1);
    // E1 cut by T, dropped: no E1 left, but its onset still counts.
    TEpgOptions drop;
    // Drop removes an event cut by T together with its time. The E1 from 100 to 300 goes, leaving
    // C 0-100 as the whole probe in a window of 100 s, hence PctPrbW 100.
    drop.cut = TEpgCut::Drop;
    // TmFrstE and NPrbToFrstE1 still see the dropped E1's onset at 100 in probe 1.
    ExpectValues(Compute(cases[4].marks, drop),
                 {{"NumE1", 0},
                  {"TtlE1", 0},
                  {"TmFrstE", 100},
                  {"NPrbToFrstE1", 1},
                  {"TtlPrb", 100},
                  {"PctPrbW", 100}},
                 "drop"); // An E2 cut by T, dropped: the E1 before it has no next event left, so it
                          // is neither single
    // nor fraction, and its period is no phase; the onsets of E2 still see the E2.
    ExpectValues(Compute(Marks({{"C", 0}, {"E1", 100}, {"E2", 200}, {"T", 300}}), drop),
                 {{"NumE2", 0},
                  {"NumFrE1", 0},
                  {"NumSnglE1", 0},
                  {"PctE1toE2", 100},
                  {"NumE12", 0},
                  {"PctEPerFail", NA},
                  {"TmFrstPrbFrstE12", 100},
                  {"DurPrbBfrFrstE2", 200},
                  {"DurFrstE2", NA}},
                 "drop E2");
}

// Time 0 of the analysis file is the start of the recording: what comes before the first mark
// is no event and no part of the window, but times count from 0.
TEST(EpgVariables, WindowOpensAtTheRecordingsStart) {
    // The first mark is at 50, so 0-50 belongs neither to an event nor to the window. The window
    // is 950 s, probing from 100 to 400 gives 300 s, and np is 50 + 600 = 650 s.
    const TEpgMarks late = Marks({{"np", 50}, {"C", 100}, {"np", 400}, {"T", 1000}});
    ExpectValues(Compute(late), {{"TmFrstPrb", 100},
                                 {"TtlNp", 650},
                                 {"NumNp", 2},
                                 {"PctPrbW", 100 * 300 / 950.0},
                                 {"TmFrstPd", NA}});
    // FirstMark counts times from 50 instead of 0, so TmFrstPrb drops to 50 while the window, and
    // so PctPrbW, stays the same.
    TEpgOptions first;
    first.windowStart = TEpgWindowStart::FirstMark;
    ExpectValues(Compute(late, first), {{"TmFrstPrb", 50}, {"PctPrbW", 100 * 300 / 950.0}},
                 "first mark");
    // Censor gives an onset that never happens the time of T, 1000, instead of NA.
    TEpgOptions censor;
    censor.absent = TEpgAbsent::Censor;
    ExpectValues(Compute(late, censor), {{"TmFrstE", 1000}}, "censored at the window's length");
    // A recording that opens in a probe after an unmarked stretch: the probe is left-truncated.
    const TComputed opens = Compute(Marks({{"C", 30}, {"np", 100}, {"T", 200}}));
    // The window runs from the C at 30 to T at 200, which is 170 s, with 70 s of probing; because
    // it opens in a probe, that probe is left-truncated.
    ExpectValues(opens, {{"TmFrstPrb", 30}, {"NumPrb", 1}, {"PctPrbW", 100 * 70 / 170.0}});
    EXPECT_TRUE(opens.HasNote(TEpgNoteKind::LeftTruncated, "probe 1"));
}

// Each mark list breaks one rule; the reason is the prefix of the status, with rows counted from 1
// in mark order, so the C at 40 is row 3.
TEST(EpgVariables, RejectedInsectsSayWhy) {
    struct Case {
        TEpgMarks marks;
        const char* reason;
    } cases[] = {
        {Marks({{"C", 0}, {"np", 50}, {"C", 40}, {"T", 100}}), "row 3: time 40.00 s is earlier"},
        {Marks({{"C", 0}, {"np", 50}}), "the end mark T is missing"},
        {Marks({}), "no marks"},
        {Marks({{"C", 0}, {"T", 50}, {"np", 60}}), "row 2: the end mark T is not the last"},
        {Marks({{"C", 0}, {"[11]", 50}, {"T", 60}}),
         "row 2: label \"[11]\" is in no role of profile aphid"},
        {Marks({{"C", 0}, {"II-2", 50}, {"T", 60}}), "row 2: sub-phase II-2 is not inside a pd"},
    };
    for (const Case& c : cases) {
        const TComputed r = Compute(c.marks);
        // The status must begin with the reason, a Rejected note must carry it, and every value
        // must be NA, so a rejected insect yields no partial numbers.
        EXPECT_FALSE(r.result.Ok());
        EXPECT_TRUE(r.result.status.startsWith(c.reason)) << r.result.status.toStdString();
        EXPECT_TRUE(r.HasNote(TEpgNoteKind::Rejected, c.reason));
        EXPECT_TRUE(std::all_of(r.result.values.begin(), r.result.values.end(), IsEpgNA));
    }
}

// Each convention against the default, on a mark list where it makes a difference.
TEST(EpgVariables, EachConventionChangesWhatItShould) {
    // Options are given by the names and values SetEpgChoice parses. For the aggregate case, the C
    // counts per probe of 1, 3, 2 and 1 average 1.75; the totals 180 + 300 + 150 + 100 over 4 give
    // 182.5; and the maxima 180, 100, 100, 100 give 120.
    const TEpgMarks ref = ReferenceInsect();
    struct Case {
        const char* option;
        const char* value;
        TEpgMarks marks;
        std::vector<std::pair<const char*, double>> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"aggregate", "probe", ref,
         // C per probe: (1, 180), (3, 300), (2, 150), (1, 100); E1 one per probe that has it.
         {{"NumC", 1.75}, {"TtlC", 182.5}, {"MnC", 113.75}, {"MaxC", 120}, {"NumE1", 1},
          {"TtlE1", 100}, {"NumE2", 1}, {"TtlE2", 650}, {"NumPrb", 4}, {"NumNp", 4},
          {"PrcntPrbC", 100 * 730 / 3250.0}, {"NumPd", 1}, {"NumII3", 1}}},
        {"window-start", "first-probe", ref,
         {{"TmFrstPrb", 0}, {"TmFrstE", 1300}, {"NumNp", 3}, {"PctPrbW", 100 * 3250 / 3500.0},
          {"TmFrstPrbFrstE", 1300}}},
        {"cut", "drop", ref,
         // The cut-off E2 goes; its E1 still led to E2, but never to a sustained one.
         {{"NumE2", 1}, {"TtlE2", 700}, {"TtlPrb", 2650}, {"PctPrbW", 100 * 2650 / 3000.0},
          {"PctE1toE2", 200 / 3.0}, {"NumSnglE1", 1}, {"PotE2Idx", 100 * 700 / 1500.0}}},
        {"absent", "censor", Marks({{"np", 0}, {"C", 100}, {"np", 200}, {"T", 500}}),
         {{"TmFrstE", 500}, {"TmFrstSusE2", 500}, {"TmFrstPd", 500}, {"TmFrstPrb", 100},
          {"TmFrstPrbFrstE2", 400}, {"NPrbToFrstE2", NA}, {"DurNpBfrFrstG", NA}}},
        {"c-count", "literal", ref, {{"NumC", 9}, {"TtlC", 730}, {"MaxC", 100}}},
        {"pd", "pathway", Marks({{"C", 0}, {"pd", 10}, {"C", 20}, {"np", 30}, {"T", 40}}),
         {{"NumC", 1}, {"TtlC", 30}, {"NumPd", 1}, {"TtlPd", 10}}},
        {"nprb", "before", ref, {{"NPrbToFrstE1", 1}, {"NPrbToFrstE2", 1}, {"NPrbToFrstG", 1}}},
        {"first-e", "period",
         Marks({{"C", 0}, {"E1", 100}, {"E2", 200}, {"E1", 300}, {"E2", 400}, {"np", 500},
                {"T", 600}}),
         {{"DurFrstE", 400}, {"NumEPer", 1}}},
        {"sequence", "non-conventional",
         Marks({{"C", 0}, {"E1", 100}, {"G", 200}, {"E2", 300}, {"np", 400}, {"T", 500}}),
         {{"NumEPer", 1}, {"NumE2", 1}, {"NumG", 1}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Fresh defaults for each case, so only the one named choice differs; SetEpgChoice must
        // accept the pair.
        TEpgOptions o;
        QString error;
        ASSERT_TRUE(SetEpgChoice(o, QString(c.option), QString(c.value), error));
        // Under first-probe the np before 100 leaves the window, giving NumNp 3 and PctPrbW 3250
        // of 3500. Under literal each of the nine C marks counts, so the joined 180 s splits and
        // MaxC falls to 100.
        const TComputed r = Compute(c.marks, o);
        ASSERT_TRUE(r.result.Ok()) << c.option;
        for (const auto& [code, v] : c.expected)
            EXPECT_TRUE(SameValue(v, r[code])) << c.option << '=' << c.value << ' ' << code;
    }

    // The same lists with the defaults, where they differ.
    const TEpgMarks pd = Marks({{"C", 0}, {"pd", 10}, {"C", 20}, {"np", 30}, {"T", 40}});
    // By default a pd joins the C around it into one period but its 10 s are not C time, hence one
    // C of 20 s.
    ExpectValues(Compute(pd), {{"NumC", 1}, {"TtlC", 20}}, "pd separate");
    TEpgOptions literal;
    literal.cCount = TEpgCCount::Literal;
    // Literal counts each C mark, giving 2 periods, still totalling 20 s.
    ExpectValues(Compute(pd, literal), {{"NumC", 2}, {"TtlC", 20}}, "literal");
    literal.pd = TEpgPd::Pathway;
    // Adding pathway counts the pd's 10 s as C, giving 30 s.
    ExpectValues(Compute(pd, literal), {{"NumC", 2}, {"TtlC", 30}}, "literal pathway");
    // By default the first E of the period case lasts 200 s, from E1 at 100 to the end of its E2
    // at 300, against 400 s when it runs to the np at 500.
    ExpectValues(Compute(cases[7].marks), {{"DurFrstE", 200}}, "first-e e1e2");
    const TComputed aphid = Compute(cases[8].marks);
    // Under the aphid sequence the G between E1 and E2 splits the phloem into two periods, and the
    // E2 is flagged for having no E1 before it.
    ExpectValues(aphid, {{"NumEPer", 2}}, "aphid sequence");
    EXPECT_TRUE(aphid.HasNote(TEpgNoteKind::Sequence, "E2 has no E1 before it"));
    // The same marks under the non-conventional sequence raise no Sequence note; the lambda builds
    // those options inline.
    EXPECT_FALSE(Compute(cases[8].marks,
                         [] {
                             TEpgOptions o;
                             o.sequence = TEpgSequence::NonConventional;
                             return o;
                         }())
                     .HasNote(TEpgNoteKind::Sequence));
}

TEST(EpgVariables, WindowLengthClipsAndFlagsShortRecordings) {
    TEpgOptions o;
    // A 2000 s window clips every event at 2000. Probes 1 and 2 give 200 + 1600 = 1800 s, which is
    // 90% of the window, and the E2 from 1500 becomes 500 s, too short to be sustained; only the
    // E1 at 1400 is left.
    o.windowLength = 2000;
    const TComputed c = Compute(ReferenceInsect(), o);
    // E2 1500-2200 is cut at 2000: 500 s, no longer sustained.
    ExpectValues(c, {{"NumPrb", 2},
                     {"TtlPrb", 1800},
                     {"TtlE2", 500},
                     {"NumSusE2", 0},
                     {"TmFrstSusE2", NA},
                     {"NumE1", 1},
                     {"PctPrbW", 90}});
    // The clipped E2 is reported as cut by the window's end, not by T.
    EXPECT_TRUE(c.HasNote(TEpgNoteKind::Truncated, "end of the window"));

    // A window longer than the 3600 s recording is kept: the values equal those of the whole
    // recording, with a ShortRecording note that names the asked length.
    o.windowLength = 28800;
    const TComputed shortRec = Compute(ReferenceInsect(), o);
    EXPECT_TRUE(shortRec.result.Ok());
    EXPECT_EQ(shortRec["TtlPrb"], 3250);
    EXPECT_TRUE(shortRec.HasNote(TEpgNoteKind::ShortRecording, "28800"));
    // Exclude turns the same short recording into a rejection whose status gives the asked length.
    o.shortRecording = TEpgShort::Exclude;
    const TComputed excluded = Compute(ReferenceInsect(), o);
    EXPECT_FALSE(excluded.result.Ok());
    EXPECT_TRUE(excluded.result.status.contains("before its length of 28800 s"));
}

TEST(EpgVariables, ExcludedTimeEndsProbesAndLeavesTheWindow) {
    TEpgProfile p = BuiltInEpgProfile("aphid");
    // X gets the EXCLUDED role in a copy of the aphid profile; AddLabel must accept it before the
    // marks can use it.
    ASSERT_TRUE(p.AddLabel("X", "EXCLUDED"));
    const TComputed c = Compute(
        Marks({{"np", 0}, {"C", 100}, {"X", 200}, {"C", 300}, {"np", 400}, {"T", 500}}), {}, p);
    // X from 200 to 300 ends the first probe and leaves the window. That gives two probes of 100
    // s, or 200 of 400 s, so PctPrbW is 50; np covers 0-100 and 400-500.
    ExpectValues(c, {{"NumPrb", 2}, {"TtlPrb", 200}, {"PctPrbW", 50}, {"TtlNp", 200}});
}

// Mark times are hundredths of a second; as doubles, their differences and sums carry a residue
// (4800.30 - 4777.00 is 23.300000000000182) that must neither print nor tip a threshold.
// The medians' selection gives what sorting gives, on durations in the orders and with the
// repeats that partitioning gets wrong most easily.
TEST(EpgVariables, SelectionPutsTheNthWhereSortingWould) {
    // A fixed seed makes the random shapes the same on every run, so a failing shape, n and k can
    // be rerun.
    std::mt19937 random(7);
    // Each shape maps index i of n to a duration; repeats, few distinct values and sorted or
    // mirrored orders are where a partition step most easily misplaces or duplicates values.
    const std::vector<std::pair<const char*, std::function<double(int, int)>>> shapes = {
        {"in no order", [&](int, int) { return double(random() % 100000) / 100; }},
        {"ascending", [](int i, int) { return i * 0.5; }},
        {"descending", [](int i, int n) { return (n - i) * 0.5; }},
        {"all equal", [](int, int) { return 12.5; }},
        {"three values", [&](int, int) { return double(random() % 3); }},
        {"one apart", [](int i, int) { return i == 0 ? 1.0 : 2.0; }},
        {"organ pipe", [](int i, int n) { return double(std::min(i, n - i)); }},
    };
    // Sizes are both odd and even, so both middle positions of an even-count median are tried.
    for (const auto& [shape, value] : shapes)
        for (int n : {17, 18, 33, 64, 133, 400}) {
            std::vector<double> given(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                given[size_t(i)] = value(i, n);
            std::vector<double> sorted = given;
            std::sort(sorted.begin(), sorted.end());
            // k covers both ends and both middles: for n = 18, k is 0, 1, 8, 9 and 17, and 8 and 9
            // are the pair a median of 18 values averages.
            for (int k : {0, 1, n / 2 - 1, n / 2, n - 1}) {
                std::vector<double> v = given;
                // EpgSelectNth takes begin, nth and end pointers and must leave the k-th smallest
                // value at k, with nothing larger before it and nothing smaller after it.
                EpgSelectNth(v.data(), v.data() + k, v.data() + n);
                ASSERT_EQ(v[size_t(k)], sorted[size_t(k)]) << shape << " n=" << n << " k=" << k;
                EXPECT_LE(*std::max_element(v.begin(), v.begin() + k + 1), v[size_t(k)]) << shape;
                EXPECT_GE(*std::min_element(v.begin() + k, v.end()), v[size_t(k)]) << shape;
                // Sorting the result and comparing it with the sorted input shows the selection
                // only reordered the values.
                std::sort(v.begin(), v.end());
                EXPECT_EQ(v, sorted) << shape << ": values lost or made up";
            }
        }
}

TEST(EpgVariables, TimesPrintAsTheMarksGiveThem) {
    // Renders a value as text through AppendEpgValue, with "NA" as the text for a missing value.
    auto text = [](double v) {
        QByteArray b;
        AppendEpgValue(b, v, "NA");
        return b;
    };
    struct Case {
        const char* name;
        TEpgMarks marks;
        TEpgOptions options;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // ge and byProbe are the two option sets the cases below vary.
    TEpgOptions ge, byProbe;
    ge.susE2 = TEpgSusE2::AtLeast;
    byProbe.aggregate = TEpgAggregate::Probe;
    // The pds run 10.10-33.40 and 4777.00-4800.30, each 23.3 s as marked, though the second
    // carries a double residue. They total 46.6 s, and C is 10.1 + 4743.6 + 199.7 = 4953.4 s,
    // which is 99.068% of the 5000 s probe.
    const TEpgMarks pds = Marks({{"C", 0},
                                 {"pd", 10.10},
                                 {"C", 33.40},
                                 {"pd", 4777.00},
                                 {"C", 4800.30},
                                 {"np", 5000},
                                 {"T", 6000}});
    // An E2 of 600.0000000000001 s as doubles, exactly 600 s as marked.
    const TEpgMarks e2 =
        Marks({{"C", 0}, {"E1", 324.13}, {"E2", 424.13}, {"C", 1024.13}, {"T", 1100}});
    // clang-format off
    const Case cases[] = {
        {"pd sums and means", pds, {},
         {{"TtlPd", "46.6"}, {"MnPd", "23.3"}, {"TtlC", "4953.4"}, {"MnC", "4953.4"},
          {"TmFrstPd", "10.1"}, {"PrcntPrbC", "99.068"}}},
        {"per probe", pds, byProbe, {{"TtlPd", "46.6"}, {"MnPd", "23.3"}}},
        {"E2 of 600 s, longer than", e2, {},
         {{"NumSusE2", "0"}, {"MaxE2", "600"}, {"TmFrstPrbFrstE2", "424.13"}, {"DurFrstE", "700"}}},
        {"E2 of 600 s, at least", e2, ge, {{"NumSusE2", "1"}, {"TtlSusE2", "600"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Comparing printed text means a residue in the last digits, or a sustained E2 tipped by
        // 600.0000000000001, shows up as a mismatch.
        const TComputed r = Compute(c.marks, c.options);
        ASSERT_TRUE(r.result.Ok()) << c.name;
        for (const auto& [code, shown] : c.expected)
            EXPECT_EQ(text(r[code]), shown) << c.name << ' ' << code;
    }
    // Means and ratios keep their 15 digits.
    const TComputed thirds = Compute(Marks({{"np", 0},
                                            {"C", 100},
                                            {"np", 110.1},
                                            {"C", 200},
                                            {"np", 210.1},
                                            {"C", 300},
                                            {"np", 310},
                                            {"T", 400}}));
    // Probes of 10.1, 10.1 and 10 s average 30.2 / 3, printed to 15 significant digits.
    EXPECT_EQ(text(thirds["MnPrb"]), "10.0666666666667");

    // Hundredths take a short way to their text; it is the general 15-digit text, sign and all,
    // and any other number still gets that text.
    char general[64];
    // For each value and its negative, AppendEpgValue must write exactly what FormatGeneralC
    // writes with '.'; multiplying 0.0 by -1 also tries negative zero.
    for (double v : {0.01,
                     0.1,
                     0.5,
                     23.3,
                     4800.3,
                     99999.99,
                     1234567890.12,
                     0.07,
                     600.05,
                     28.5714285714286,
                     1e-7,
                     123456789012.34,
                     3600.000001,
                     1.005,
                     0.0,
                     9.0,
                     10.0,
                     99.0,
                     100.0,
                     999.0,
                     1000.0,
                     9999.0,
                     10000.0,
                     99999999.0,
                     100000000.0,
                     999999999999.0,
                     1e12,
                     100000000000001.0,
                     999999999999999.0,
                     1e15})
        for (double s : {1.0, -1.0}) {
            const int n = FormatGeneralC(general, s * v, '.');
            EXPECT_EQ(text(s * v), QByteArray(general, n)) << s * v;
        }
    // Sums of marks land an ulp or two beside a number of hundredths: those too.
    for (int64_t k = -100000; k <= 100000; k += 7)
        for (double big : {0.0, 1e11})
            for (int ulps : {-2, -1, 0, 1, 2}) {
                // k / 100 walks hundredths from -1000.00 to 1000.00 in steps of 0.07, and big
                // moves them past 1e11 keeping the sign; nextafter then shifts each value by up to
                // two ulps either way.
                double v = double(k) / 100 + (k < 0 ? -big : big);
                for (int u = 0; u < std::abs(ulps); ++u)
                    v = std::nextafter(v, ulps < 0 ? -1e300 : 1e300);
                const int n = FormatGeneralC(general, v, '.');
                // ASSERT stops at the first mismatch, since the loops cover 28,572 values of k
                // times ten offsets, some 285,720 values.
                ASSERT_EQ(text(v), QByteArray(general, n)) << k << " " << big << " " << ulps;
            }
}

TEST(EpgProfiles, BuiltInsAndExtraRoles) {
    // Psyllid: D is an extra role with its own family; pd, E1e and F are not in its table.
    const TEpgProfile psyllid = BuiltInEpgProfile("psyllid");
    // D runs 200-300 and 350-380, giving 130 s in two periods, a mean of 65 s and a longest of 100
    // s. Probing runs from 100 to 1000, so PrcntPrbD is 130 of 900, and the first D comes 100 s
    // into the first probe after 100 s of np.
    const TComputed c = Compute(Marks({{"np", 0},
                                       {"C", 100},
                                       {"D", 200},
                                       {"C", 300},
                                       {"D", 350},
                                       {"E1", 380},
                                       {"E2", 400},
                                       {"T", 1000}}),
                                {}, psyllid);
    ASSERT_TRUE(c.result.Ok()) << c.result.status.toStdString();
    ExpectValues(c, {{"NumD", 2},
                     {"TtlD", 130},
                     {"MnD", 65},
                     {"MaxD", 100},
                     {"NumLngD", 1},
                     {"PrcntPrbD", 100 * 130 / 900.0},
                     {"TmFrstPrbFrstD", 100},
                     {"DurNpBfrFrstD", 100},
                     {"NumE2", 1}});
    // Variables of waveforms outside the profile are absent from the values, not present as NA.
    for (const char* absent : {"NumPd", "NumE1e", "NumF", "TtlII2"})
        EXPECT_FALSE(c.values.contains(absent)) << absent;
    // The psyllid header drops 20 of the 119 default variables and adds 8.
    EXPECT_EQ(c.values.size(), 119 - 20 + 8);

    // Whitefly has no E1e: marking it is an error that names it.
    const TComputed w =
        Compute(Marks({{"C", 0}, {"E1e", 10}, {"T", 20}}), {}, BuiltInEpgProfile("whitefly"));
    // The message gives the mark's row counted from 1 and names the profile in use.
    EXPECT_EQ(w.result.status, "row 2: label \"E1e\" is in no role of profile whitefly");
    // Even though rejected, the values are keyed by the whitefly header: NumE1e is missing while
    // NumPd remains.
    EXPECT_FALSE(w.values.contains("NumE1e"));
    EXPECT_TRUE(w.values.contains("NumPd"));

    // Labels match without regard to case; the default profile's header is the 119 in order.
    EXPECT_TRUE(Compute(Marks({{"c", 0}, {"NP", 10}, {"T", 20}})).result.Ok());
    // A calculator on the default profile with default options exposes its header in output order;
    // the fixed positions show any variable that moves.
    const TEpgCalculator aphid(BuiltInEpgProfile(DefaultEpgProfileName()), {});
    ASSERT_EQ(aphid.Variables().size(), 119u);
    EXPECT_EQ(aphid.Variables().front().code, "NumPrb");
    EXPECT_EQ(aphid.Variables()[66].code, "TmFrstSusE2");
    EXPECT_EQ(aphid.Variables()[76].code, "DurNpBfrFrstG");
    // MdnPrb follows DurNpBfrFrstG directly, opening the variables checked in the second test.
    EXPECT_EQ(aphid.Variables()[77].code, "MdnPrb");
    EXPECT_EQ(aphid.Variables().back().code, "E2CRatio");
}

TEST(EpgProfiles, ConventionsByName) {
    TEpgOptions o;
    QString error;
    // Values match regardless of case, as "First-Probe" shows.
    EXPECT_TRUE(SetEpgChoice(o, u"window-start", u"First-Probe", error));
    EXPECT_EQ(o.windowStart, TEpgWindowStart::FirstProbe);
    EXPECT_FALSE(SetEpgChoice(o, u"cut", u"trim", error));
    // A bad value leaves an error that names the option and its allowed values; an unknown option
    // is refused as well.
    EXPECT_EQ(error, "cut must be keep or drop, not \"trim\"");
    EXPECT_FALSE(SetEpgChoice(o, u"colour", u"red", error));
    // Every convention's first value is the default of the definitions.
    const TEpgOptions defaults;
    // Each choice's first listed value must equal what a default TEpgOptions holds, so the first
    // value offered for a choice is its default.
    for (const TEpgChoice& c : EpgChoices())
        EXPECT_EQ(EpgChoiceValue(defaults, c), c.values.front()) << c.name.toStdString();

    // s starts at -1 so a parse that writes 0 is seen; "whole" means no set window length and is
    // stored as 0.
    double s = -1;
    EXPECT_TRUE(ParseEpgWindowLength(u"whole", s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(ParseEpgWindowLength(u"28800", s));
    EXPECT_EQ(s, 28800);
    // Surrounding spaces are ignored and a comma serves as the decimal mark, giving 1.5.
    EXPECT_TRUE(ParseEpgSeconds(u" 1,5 ", s));
    EXPECT_EQ(s, 1.5);
    // Empty text, a negative number, a unit and a second decimal point are each refused.
    for (const char* bad : {"", "-5", "8h", "1.2.3"})
        EXPECT_FALSE(ParseEpgSeconds(QString(bad), s)) << bad;
}

} // namespace
