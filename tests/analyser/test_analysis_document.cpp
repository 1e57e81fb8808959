// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis document driven with no window at all: the grid's rows and their file, the loaded
// hour and the samples it borrows.

#include "AnalysisDocument.h"
#include "FileReplace.h"
#include "HourFixtures.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

// The wave codes of the rows, top first: what the order and the validity depend on.
std::vector<QString> Codes(const TGridModel& grid) {
    std::vector<QString> codes;
    for (const TGridRow& r : grid.Rows())
        codes.push_back(r[gcWave]);
    return codes;
}

TEST(AnalysisDocumentGrid, MarksGoInLatestFirstAndARepeatedWaveMakesTheGridInvalid) {
    TGridModel grid;
    EXPECT_TRUE(grid.IsEmpty());
    grid.AddMark(MarkRow(1, 10.0, 0.001));
    grid.AddMark(MarkRow(2, 30.0, 0.002));
    grid.AddMark(MarkRow(4, 20.0, 0.003));
    EXPECT_EQ(Codes(grid), (std::vector<QString>{"2", "4", "1"}));
    EXPECT_TRUE(grid.IsValid());
    // Of two marks at the same time the newer one is shown above.
    grid.AddMark(MarkRow(5, 20.0, 0));
    EXPECT_EQ(Codes(grid), (std::vector<QString>{"2", "5", "4", "1"}));
    EXPECT_EQ(grid.NearestRow(21.0), 1);

    // A wave marked twice in a row, then the row between two equal waves taken away.
    grid.AddMark(MarkRow(2, 40.0, 0));
    EXPECT_FALSE(grid.IsValid());
    ASSERT_TRUE(grid.RemoveRow(0));
    EXPECT_TRUE(grid.IsValid());
    EXPECT_FALSE(grid.RemoveRow(4));
    EXPECT_FALSE(grid.RemoveRow(-1));
    EXPECT_EQ(grid.Count(), 4);
}

TEST(AnalysisDocumentGrid, AnEditedCellSortsItsRowAndSaysWhereItWent) {
    TGridModel grid;
    grid.SetRows({{"3", "30", "0"}, {"2", "20", "0"}, {"1", "10", "0"}});
    // The bottom row moved to the top by its new start.
    EXPECT_EQ(grid.SetCell(2, gcStart, "35"), 0);
    EXPECT_EQ(Codes(grid), (std::vector<QString>{"1", "3", "2"}));
    EXPECT_EQ(grid.Rows()[0][gcStart], "35");
    // A cell that is not there changes nothing.
    for (auto [row, column] : {std::pair{3, 0}, {-1, 0}, {0, 3}, {0, -1}})
        EXPECT_EQ(grid.SetCell(row, column, "7"), -1) << row << ',' << column;
    EXPECT_EQ(Codes(grid), (std::vector<QString>{"1", "3", "2"}));
}

TEST(AnalysisDocumentGrid, SavedEarliestFirstAndLoadedBackLatestFirstWithThisComputersSeparator) {
    const QChar sep = DecimalSeparator(), other = sep == '.' ? ',' : '.';
    // Rows with numbers written with the separator given.
    auto rows = [](QChar c, const TGridRows& plain) {
        TGridRows out = plain;
        for (TGridRow& r : out)
            for (int col : {gcStart, gcMilliVolts})
                r[size_t(col)].replace('.', c);
        return out;
    };
    const TGridRows latestFirst = {
        {"99", "3600.0", "0"}, {"2", "20.50", "-3"}, {"1", "10.25", "4"}};
    const TGridRows earliestFirst(latestFirst.rbegin(), latestFirst.rend());

    TGridModel grid;
    grid.SetRows(rows(sep, {latestFirst[1], latestFirst[2], latestFirst[0]}));
    // The file holds the rows in time order; the grid keeps its own order.
    EXPECT_EQ(ParseAnalysisFile(grid.FileBytes()), rows(sep, earliestFirst));
    EXPECT_EQ(Codes(grid), (std::vector<QString>{"2", "1", "99"}));

    // A file written on a computer with the other separator, through the disk.
    QTemporaryDir dir;
    const QString name = dir.filePath("insect_EPG.ANA");
    ReplaceFile(name, AnalysisFileBytes(rows(other, earliestFirst)));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TAnalysisDocument loaded;
    loaded.SetRowsFromFileBytes(f.readAll(), sep);
    EXPECT_EQ(loaded.Grid().Rows(), rows(sep, latestFirst));

    // An empty file empties the grid.
    loaded.SetRowsFromFileBytes(QByteArray(), sep);
    EXPECT_TRUE(loaded.Grid().IsEmpty());
}

// The samples kept somewhere else than in the document, as the charts keep them.
struct TLentSamples {
    THourData d;
    TSeriesView View() const {
        return {d.times.data(), d.values.data(), 1, std::ptrdiff_t(d.times.size())};
    }
};

// A change keeps only what lies between the rows it left alone, and goes both ways.
TEST(AnalysisDocumentGrid, AChangeKeepsOnlyTheRowsItTouchedAndGoesBothWays) {
    auto rows = [](std::initializer_list<const char*> starts) {
        TGridRows r;
        for (const char* s : starts)
            r.push_back({"1", s, "0"});
        return r;
    };
    const struct {
        const char* what;
        TGridRows before, after;
        int at;
        size_t removed, inserted;
    } cases[] = {
        {"mark added in the middle", rows({"30", "10"}), rows({"30", "20", "10"}), 1, 0, 1},
        {"mark added on top", rows({"30", "10"}), rows({"40", "30", "10"}), 0, 0, 1},
        {"row deleted at the end", rows({"30", "20", "10"}), rows({"30", "20"}), 2, 1, 0},
        {"edit that moves a row", rows({"50", "40", "30", "20"}), rows({"50", "35", "40", "20"}), 1,
         2, 2},
        {"equal rows around the change", rows({"10", "10", "10"}), rows({"10", "10"}), 2, 1, 0},
        {"grid loaded over an empty one", {}, rows({"2", "1"}), 0, 0, 2},
        {"grid cleared", rows({"2", "1"}), {}, 0, 2, 0},
        {"nothing changed", rows({"2", "1"}), rows({"2", "1"}), 2, 0, 0},
    };
    for (const auto& c : cases) {
        const TGridRowsChange change = DiffGridRows(c.before, c.after);
        EXPECT_EQ(change.at, c.at) << c.what;
        EXPECT_EQ(change.removed.size(), c.removed) << c.what;
        EXPECT_EQ(change.inserted.size(), c.inserted) << c.what;
        TGridRows r = c.before;
        ApplyGridRowsChange(r, change, true);
        EXPECT_EQ(r, c.after) << c.what;
        ApplyGridRowsChange(r, change, false);
        EXPECT_EQ(r, c.before) << c.what;
    }
}

TEST(AnalysisDocumentHour, ReadsAnHourChecksItAndAnswersFromTheSamplesItBorrows) {
    TempFolder tmp;
    // At 1 Hz (as its header says) a little more than an hour, with one value no recorder can
    // give.
    WriteHourFile(
        tmp.file("rec-ch1.D02"), 3602, [](int64_t i) { return i == 5 ? 500.0f : 0.25f; },
        RateHeader(1.0));
    TAnalysisDocument doc;
    EXPECT_FALSE(doc.HasSamples());
    EXPECT_EQ(doc.NearestSample(3610), -1);
    EXPECT_EQ(doc.SamplesWithin(0, 1e9).Count(), 0);

    TLentSamples lent;
    QStringList notes;
    bool commentsSeen = false;
    const THourInfo info = doc.ReadHour(
        tmp.file("rec-ch1.D02"), 2, lent.d, {},
        [&] { commentsSeen = doc.Hour().comments.value(1) == "plant 7"; },
        [&](const QString& note) { notes << note; });
    EXPECT_TRUE(commentsSeen);
    // First the cut, then the bad value.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith("More than 1 hour of data found: 3602.0 sec"))
        << notes[0].toStdString();
    EXPECT_TRUE(notes[1].startsWith("1 bad amplitude values found")) << notes[1].toStdString();
    EXPECT_NE(notes[1].indexOf("At 5: t=3605.00 sec"), -1) << notes[1].toStdString();
    EXPECT_EQ(info.n, 3600);

    doc.LendSamples(lent.View());
    EXPECT_EQ(doc.TakeSampleRate(info), 0.0); // no hour before
    EXPECT_EQ(doc.Hour().sampleRate, 1.0);
    EXPECT_FALSE(doc.Hour().rateGuessed);
    ASSERT_EQ(doc.SampleCount(), 3600);
    EXPECT_EQ(doc.SampleTime(0), 3600.0);
    EXPECT_EQ(doc.SampleValue(5), 0.0);
    EXPECT_EQ(doc.SampleValue(6), 0.25);
    EXPECT_EQ(doc.NearestSample(3610.4), 10);
    EXPECT_EQ(doc.NearestSample(3599.0), -1);
    const TSampleSpan span = doc.SamplesWithin(3610.0, 3612.0);
    EXPECT_EQ(span.first, 10);
    EXPECT_EQ(span.last, 12);
    EXPECT_EQ(doc.SamplesWithin(3610.2, 3610.8).Count(), 0);

    // A file that cannot be read leaves the hour as it was.
    THourData other;
    EXPECT_THROW(doc.ReadHour(tmp.file("rec-ch1.D03"), 3, other, {}, {}, [](const QString&) {}),
                 EFileError);
    EXPECT_EQ(doc.Hour().comments.value(1), "plant 7");
}

// An hour of a DATAQ device at 112.502 Hz: read whole at its file's rate, no note, every sample at
// its time; the next hour's rate is taken in its turn, and the one before is handed back.
TEST(AnalysisDocumentHour, AnHourIsTimedByItsFilesRate) {
    TempFolder tmp;
    constexpr double kRate = 112.502;
    WriteHourFile(
        tmp.file("dq-ch1.D02"), 405006, [](int64_t i) { return float(i) / 10000.0f; },
        RateHeader(kRate));
    TAnalysisDocument doc;
    TLentSamples lent;
    QStringList notes;
    const THourInfo info = doc.ReadHour(tmp.file("dq-ch1.D02"), 2, lent.d, {}, {},
                                        [&](const QString& note) { notes << note; });
    EXPECT_TRUE(notes.isEmpty()) << notes.join('|').toStdString();
    EXPECT_EQ(info.n, 405006);
    EXPECT_EQ(info.rate, kRate);
    doc.LendSamples(lent.View());
    EXPECT_EQ(doc.TakeSampleRate(info), 0.0);
    EXPECT_EQ(doc.Hour().sampleRate, kRate);
    for (int64_t i : {int64_t(0), int64_t(1), int64_t(225004), int64_t(405005)})
        EXPECT_EQ(doc.SampleTime(i), 3600.0 + double(i) / kRate) << i;
    // 2000 s into the hour is sample 225004 (2000 * 112.502), 3500 s is 393757.
    EXPECT_EQ(doc.NearestSample(5600.0), 225004);
    EXPECT_EQ(doc.NearestSample(7100.0), 393757);
    EXPECT_EQ(doc.SampleValue(393757), double(393757.0f / 10000.0f));
    const TSampleSpan second = doc.SamplesWithin(5599.999, 5601.001);
    EXPECT_EQ(second.first, 225004);
    EXPECT_EQ(second.Count(), 113); // 225004 to 225116: 112.502 samples a second

    // An hour without a rate in its header is taken as 100 Hz; the rate before is handed back.
    WriteHourFile(tmp.file("dq-ch1.D03"), 100, Wave, "ZOR: x\r\n\r\n\r\n");
    TLentSamples next;
    const THourInfo plain =
        doc.ReadHour(tmp.file("dq-ch1.D03"), 3, next.d, {}, {}, [](const QString&) {});
    EXPECT_TRUE(plain.rateGuessed);
    EXPECT_EQ(doc.TakeSampleRate(plain), kRate);
    EXPECT_EQ(doc.Hour().sampleRate, 100.0);
    EXPECT_TRUE(doc.Hour().rateGuessed);
}

// Lost scans (kLostSample, no number) are bad values: said, set to 0, never drawn as NaN.
TEST(AnalysisDocumentHour, LostScansAreBadValues) {
    TempFolder tmp;
    WriteHourFile(
        tmp.file("lost-ch1.D01"), 2000,
        [](int64_t i) { return i == 7 || i == 1500 ? kLostSample : 0.25f; }, RateHeader(112.502));
    TAnalysisDocument doc;
    TLentSamples lent;
    QStringList notes;
    const THourInfo info = doc.ReadHour(tmp.file("lost-ch1.D01"), 1, lent.d, {}, {},
                                        [&](const QString& note) { notes << note; });
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith("2 bad amplitude values found (replaced with 0):"))
        << notes[0].toStdString();
    EXPECT_NE(notes[0].indexOf(Format("At 1500: t=%.2f sec", 1500 / 112.502)), -1)
        << notes[0].toStdString();
    ASSERT_EQ(info.n, 2000);
    doc.LendSamples(lent.View());
    for (int64_t i = 0; i < doc.SampleCount(); ++i)
        ASSERT_FALSE(std::isnan(doc.SampleValue(i))) << i;
    EXPECT_EQ(doc.SampleValue(7), 0.0);
    EXPECT_EQ(doc.SampleTime(1501), 1501 / 112.502);
}

} // namespace
