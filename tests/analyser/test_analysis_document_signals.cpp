// SPDX-License-Identifier: GPL-3.0-or-later
// What the analysis document announces, heard with no window: rows, labels and check settings
// with the findings that follow them, the hour and its samples, the processed stretch.

#include "AnalysisDocument.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

// How often each announcement was heard.
struct THeard {
    int rows = 0, hour = 0, labels = 0, findings = 0, processed = 0;
    explicit THeard(TAnalysisDocument& d) {
        QObject::connect(&d, &TAnalysisDocument::rowsChanged, [this] { ++rows; });
        QObject::connect(&d, &TAnalysisDocument::hourChanged, [this] { ++hour; });
        QObject::connect(&d, &TAnalysisDocument::labelsChanged, [this] { ++labels; });
        QObject::connect(&d, &TAnalysisDocument::findingsChanged, [this] { ++findings; });
        QObject::connect(&d, &TAnalysisDocument::processedChanged, [this] { ++processed; });
    }
};

QStringList Rules(const TEpgFindings& findings) {
    QStringList l;
    for (const TEpgFinding& f : findings)
        l << QStringLiteral("%1@%2").arg(EpgRuleName(f.rule)).arg(f.row);
    return l;
}

} // namespace

TEST(AnalysisDocumentSignals, RowsLabelsAndCheckSettingsAreAnnouncedWithTheFindingsOfThem) {
    TAnalysisDocument doc;
    const THeard heard(doc);
    // np, C, C, T (latest first): the second C repeats the first.
    doc.SetRows(
        {{"99", "30.0", "0"}, {"2", "20.00", "0"}, {"2", "10.00", "0"}, {"1", "0.00", "0"}});
    EXPECT_EQ(heard.rows, 1);
    EXPECT_EQ(heard.findings, 1);
    EXPECT_EQ(Rules(doc.Findings()), QStringList({"same-waveform@3"}));
    EXPECT_EQ(doc.Marks().size(), 4u);

    ASSERT_TRUE(doc.RemoveRow(1));
    EXPECT_EQ(heard.rows, 2);
    EXPECT_EQ(Rules(doc.Findings()), QStringList());
    // Nothing changed, nothing said.
    EXPECT_FALSE(doc.RemoveRow(7));
    EXPECT_EQ(doc.SetCell(7, gcStart, "1"), -1);
    EXPECT_EQ(heard.rows, 2);
    EXPECT_EQ(heard.findings, 2);

    // Slot 2 renamed to a label no role knows: the checks see the new name at once.
    QStringList names = doc.LabelNames();
    names[1] = QStringLiteral("Xx");
    doc.SetLabelNames(names);
    EXPECT_EQ(heard.labels, 1);
    EXPECT_EQ(doc.LabelName(2), "Xx");
    EXPECT_EQ(doc.LabelName(13), "13?");
    EXPECT_EQ(Rules(doc.Findings()), QStringList({"no-role@2"}));

    // Settings that switch the rule off: the findings change, the rows do not.
    TCheckSettings lenient = doc.CheckSettings();
    lenient.profile.checksOff << QStringLiteral("no-role");
    doc.SetCheckSettings(lenient);
    EXPECT_EQ(Rules(doc.Findings()), QStringList());
    EXPECT_EQ(heard.rows, 2);
    EXPECT_EQ(heard.findings, 4);

    // A code that is no slot is the one finding; its rows are no marks.
    doc.AddMark(MarkRow(13, 40.0, 0));
    EXPECT_EQ(doc.Findings().size(), 1u);
    EXPECT_EQ(doc.Findings()[0].rule, TEpgRule::NotAMark);
    EXPECT_TRUE(doc.Marks().empty());
    EXPECT_EQ(heard.rows, 3);
    EXPECT_EQ(heard.hour, 0);
}

TEST(AnalysisDocumentSignals, SamplesAreReadInPlaceAndTheProcessedStretchIsAnnounced) {
    // Key and value side by side, as the charts keep their points.
    constexpr int kPoints = 3000;
    std::vector<double> points(2 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
        points[2 * size_t(i)] = 3600 + i * 0.01;
        points[2 * size_t(i) + 1] = std::sin(i * 0.3) + 0.2 * std::sin(i * 3.1);
    }
    TAnalysisDocument doc;
    const THeard heard(doc);
    doc.Hour().sampleRate = 100;
    doc.LendSamples({&points[0], &points[1], 2, kPoints});
    EXPECT_EQ(heard.hour, 1);
    ASSERT_EQ(doc.SampleCount(), kPoints);
    EXPECT_EQ(doc.SampleTime(7), points[14]);
    EXPECT_EQ(doc.SampleValue(7), points[15]);
    const TSampleSpan span = doc.SamplesWithin(3605.0, 3615.0);
    EXPECT_EQ(span.first, 500);
    EXPECT_EQ(span.Count(), 1001);
    const TPlotVector raw = doc.SampleValues(span);
    ASSERT_EQ(raw.size(), 1001u);
    EXPECT_EQ(raw[3], points[2 * 503 + 1]);

    // Smoothed and filtered stretches: the raw samples of the span, processed as the signal
    // operations do, kept with their first index and their kind.
    const TFilterParams lowPass{ftLowPass, fa24dB, 5.0, 10.0};
    const struct {
        TProcessing kind;
        std::function<void(TPlotVector&)> expected;
    } cases[] = {
        {TProcessing::Smooth, [](TPlotVector& v) { SmoothSignal(v, 100); }},
        {TProcessing::Filter, [&](TPlotVector& v) { ApplyBandFilter(v, lowPass, 100); }},
    };
    int announced = 0;
    for (const auto& c : cases) {
        if (c.kind == TProcessing::Smooth)
            doc.Smooth(span);
        else
            doc.Filter(span, lowPass);
        EXPECT_EQ(heard.processed, ++announced);
        const TProcessedStretch& p = doc.Processed();
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.first, 500);
        TPlotVector expected = raw;
        c.expected(expected);
        EXPECT_EQ(p.values, expected);
        EXPECT_NE(p.values, raw);
    }

    doc.ClearProcessed();
    EXPECT_EQ(heard.processed, ++announced);
    EXPECT_EQ(doc.Processed().kind, TProcessing::None);
    EXPECT_EQ(doc.Processed().Count(), 0);
    doc.ClearProcessed(); // already raw: nothing to say
    EXPECT_EQ(heard.processed, announced);

    // Other samples lent: the stretch of the old ones goes.
    doc.Smooth(span);
    doc.LendSamples({});
    EXPECT_EQ(heard.processed, announced + 2);
    EXPECT_EQ(doc.Processed().kind, TProcessing::None);
    EXPECT_FALSE(doc.HasSamples());
    doc.SetHourFile(QStringLiteral("rec-ch1.D02"), 2);
    EXPECT_EQ(heard.hour, 3);
    EXPECT_EQ(doc.Hour().number, 2);
}
