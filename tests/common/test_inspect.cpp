// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "EnvelopeGraph.h"
#include "Inspect.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "TestSupport.h"
#include "Waves.h"
#include "ZorErrors.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A source chart as the callers have one: one graph per channel, x ascending.
struct SourceChart {
    QCustomPlot chart;
    // Builds the requested number of graphs over the same keys 0, dt, 2*dt and so on. Graph g's
    // values start at g*100 and grow by 0.1 per point, so for graph 1 the point at index 10 holds
    // 101.0; tests use this to tell the series apart by value.
    explicit SourceChart(int points, double dt = 1.0, int graphs = 1) {
        for (int g = 0; g < graphs; ++g) {
            QVector<double> k(points), v(points);
            for (int i = 0; i < points; ++i) {
                k[i] = i * dt;
                v[i] = g * 100 + i * 0.1;
            }
            // The true flag tells the chart the keys are already sorted, which holds because i*dt
            // grows with i.
            chart.addGraph()->setData(k, v, true);
        }
    }
};

// A shown window of a known size (the chart takes the whole width).
std::unique_ptr<TfrmInspect> NewWindow(int width = 900, int height = 560) {
    auto w = std::make_unique<TfrmInspect>();
    w->resize(width, height);
    w->show();
    // Lets the pending show, resize and layout events run so the chart has its real size and a
    // first drawing before a test reads axes, ticks or pixels.
    QCoreApplication::processEvents();
    return w;
}

QCPRange XRange(const TfrmInspect& w) {
    return w.chInspect->xAxis->range();
}
QCPRange YRange(const TfrmInspect& w) {
    return w.chInspect->yAxis->range();
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so results reached through repeated
// factors, such as 11.6 after two zoom-ins and one zoom-out, still match their decimal literals.
void ExpectRange(const QCPRange& r, double lower, double upper) {
    EXPECT_DOUBLE_EQ(r.lower, lower);
    EXPECT_DOUBLE_EQ(r.upper, upper);
}

// Counts pixels whose whole ARGB value differs. A size mismatch returns -1 so callers can tell it
// apart from a real count of zero.
int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Keys step by 0.01 and values follow 3*sin(i*0.001), so every value lies within -3..3. Ranges
// such as -5..5 used with these points therefore never clamp them.
QVector<QCPGraphData> Ramp(int n) {
    QVector<QCPGraphData> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = {i * 0.01, std::sin(i * 0.001) * 3};
    return p;
}

} // namespace

// Checks the window's state from its constructor alone, before any series is loaded.
TEST(Inspect, DesignDefaultsBeforeTheFirstLoad) {
    ScopedProgramFolder folder;
    auto w = NewWindow();
    ExpectRange(XRange(*w), 0, 30);
    ExpectRange(YRange(*w), -5, 5);
    EXPECT_FALSE(w->chInspect->legend->visible());
    EXPECT_EQ(w->chInspect->axisRect()->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(w->chInspect->xAxis->grid()->pen().color(), QColor(192, 192, 192));
    EXPECT_EQ(w->spPoints->text(), "Visble=0, total=0 points");
    EXPECT_EQ(w->spStatus->text(), "");
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->seDetails->adaptiveSampling());

    // Labels carry at most three decimals, no trailing zeros, the user's separator.
    w->chInspect->xAxis->setRange(0.25, 0.2512);
    w->chInspect->replot();
    // With a visible span of 0.0012 the chart would need four decimals to label distinct ticks.
    // Labels are still limited to three decimals, and any shown decimals never end in a zero.
    for (const QString& l : w->chInspect->xAxis->tickVectorLabels()) {
        const int dot = l.indexOf('.');
        EXPECT_TRUE(dot < 0 || (l.size() - dot - 1 <= 3 && !l.endsWith('0'))) << l.toStdString();
    }
    // Over 0..2 the ticks fall on tenths and whole numbers, so trailing zeros must disappear: 0.2
    // and 1, not 0.200 and 1.000.
    w->chInspect->xAxis->setRange(0, 2);
    w->chInspect->replot();
    EXPECT_TRUE(w->chInspect->xAxis->tickVectorLabels().contains("0.2"));
    EXPECT_TRUE(w->chInspect->xAxis->tickVectorLabels().contains("1"));
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    // Labels are made again on the next replot, so changing the locale and replotting is enough to
    // switch the separator.
    w->chInspect->replot();
    EXPECT_TRUE(w->chInspect->xAxis->tickVectorLabels().contains("0,2"));
}

// The time range passed to LoadFromChart is inclusive: 10..20 on series 1 with dt 1 keeps keys 10
// through 20, which is 11 points. The first of them has the value 100 + 10*0.1 = 101.
TEST(Inspect, LoadFromChartTakesTheTimeRangeWithBothEnds) {
    ScopedProgramFolder folder;
    SourceChart src(100, 1.0, 2);
    auto w = NewWindow();
    const QStringList marks{"3=12.50/0.80"};
    w->LoadFromChart("/data/plant7-ch2.D01", &src.chart, 1, false, &marks, 10, 20, false, 0, 0);
    EXPECT_EQ(w->windowTitle(), "Inspect: /data/plant7-ch2.D01");
    EXPECT_EQ(w->seDetails->data()->size(), 11);
    EXPECT_DOUBLE_EQ(w->seDetails->data()->at(0)->key, 10);
    EXPECT_DOUBLE_EQ(w->seDetails->data()->at(0)->value, 101);
    EXPECT_DOUBLE_EQ(w->seDetails->data()->at(10)->key, 20);
    ExpectRange(XRange(*w), 10, 20);
    // 0 and 0: the value axis follows the data.
    EXPECT_TRUE(w->ValueAxisAutomatic());
    ExpectRange(YRange(*w), 101, 102);
    EXPECT_FALSE(w->DrawAllPoints());
    EXPECT_EQ(w->seDetails->pen().color(), QColor(Qt::black));
    EXPECT_EQ(w->chInspect->xAxis->label(), "Time (sec)");
    EXPECT_EQ(w->chInspect->yAxis->label(), "Output Voltage (V)");
    // The caption is shown as a text element in the first cell of the plot layout, above the axis
    // rect.
    auto* title = qobject_cast<QCPTextElement*>(w->chInspect->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "/data/plant7-ch2.D01");
    EXPECT_EQ(w->spPoints->text(), "Visble=11, total=11 points");

    // Loading again replaces the series; a fixed value range and the spectrum titles.
    w->LoadFromChart("spectrum", &src.chart, 0, true, nullptr, 0, 49.5, true, -5, 5);
    EXPECT_EQ(w->seDetails->data()->size(), 50);
    EXPECT_FALSE(w->ValueAxisAutomatic());
    ExpectRange(YRange(*w), -5, 5);
    EXPECT_EQ(w->chInspect->xAxis->label(), "Frequency (Hz)");
    EXPECT_EQ(w->chInspect->yAxis->label(), "Magnitude (relative to peak)");
    EXPECT_EQ(w->spPoints->text(), "Visble=50, total=50 points");

    // The whole series: what the window shows stays as it was loaded, whatever the source
    // chart does with its points afterwards, and the other way round.
    w->LoadFromChart("whole", &src.chart, 0, true, nullptr, -1, 100, false, 0, 0);
    ASSERT_EQ(w->seDetails->data()->size(), 100);
    QCPGraphDataContainer& source = *src.chart.graph(0)->data();
    source.begin()->value = 77;
    source.add(QCPGraphData(100, 1));
    EXPECT_EQ(w->seDetails->data()->size(), 100);
    EXPECT_DOUBLE_EQ(w->seDetails->data()->at(0)->value, 0);
    w->seDetails->data()->begin()->value = 55;
    EXPECT_DOUBLE_EQ(source.at(0)->value, 77);
    EXPECT_EQ(source.size(), 101);
}

// Loading an empty series must still replace the previous one, leaving no stale points and showing
// the new caption.
TEST(Inspect, EmptySourceLeavesAnEmptyWindowWithItsCaption) {
    ScopedProgramFolder folder;
    SourceChart full(20), empty(0);
    auto w = NewWindow();
    w->LoadFromChart("first", &full.chart, 0, true, nullptr, 0, 10, false, 0, 0);
    ASSERT_EQ(w->seDetails->data()->size(), 11);
    w->LoadFromChart("nothing.D01", &empty.chart, 0, true, nullptr, 0, 10, false, 0, 0);
    EXPECT_EQ(w->windowTitle(), "Inspect: nothing.D01");
    EXPECT_EQ(w->seDetails->data()->size(), 0);
    EXPECT_EQ(w->spPoints->text(), "Visble=0, total=0 points");

    // A series that does not exist is the caller's error, with a text to show.
    EXPECT_THROW(w->LoadFromChart("x", &full.chart, 3, true, nullptr, 0, 10, false, 0, 0),
                 EZorError);
    EXPECT_THROW(w->LoadFromChart("x", nullptr, 0, true, nullptr, 0, 10, false, 0, 0), EZorError);
}

// Marks are loaded first so the test can show that LoadFromVectors clears them.
TEST(Inspect, LoadFromVectorsTakesAllPointsInRed) {
    ScopedProgramFolder folder;
    auto w = NewWindow();
    SourceChart src(40);
    const QStringList marks{"3=12.50/0.80"};
    w->LoadFromChart("t", &src.chart, 0, true, &marks, 0, 39, false, -5, 5);
    ASSERT_EQ(w->DrawnMarkLabels(), QStringList({"E1e"}));

    const TPlotVector x{0, 0.5, 1, 1.5}, y{4, 8, 2, 1};
    // Both value-range ends are 0, so the axis is automatic and spans the data minimum and
    // maximum, 1..8. Points given as vectors are drawn with a red pen.
    w->LoadFromVectors("spectrum of x", x, y, 0, 1.5, true, 0, 0);
    EXPECT_EQ(w->windowTitle(), "Inspect: spectrum of x");
    EXPECT_EQ(w->seDetails->data()->size(), 4);
    EXPECT_EQ(w->seDetails->pen().color(), QColor(Qt::red));
    ExpectRange(XRange(*w), 0, 1.5);
    ExpectRange(YRange(*w), 1, 8);
    EXPECT_EQ(w->chInspect->yAxis->label(), "Magnitude (relative to peak)");
    EXPECT_TRUE(w->DrawnMarkLabels().isEmpty()); // the marks were cleared

    // Two keys against one value is rejected with EZorError rather than truncated.
    EXPECT_THROW(w->LoadFromVectors("bad", {1, 2}, {1}, 0, 1, false, 0, 0), EZorError);
}

// Each mark has the form index=time/value. A mark is drawn only when its index is positive, both
// numbers parse, and the point lies inside both axis ranges with the ends included. The label
// depends on the index, as the table shows.
TEST(Inspect, MarkNamesDrawnWithinTheAxisRanges) {
    ScopedProgramFolder folder;
    SourceChart src(3001, 0.01); // 0 to 30 s
    auto w = NewWindow();
    struct Case {
        const char* mark;
        QStringList drawn;
    };
    const Case cases[] = {
        {"3=12.50/0.80", {"E1e"}}, {"15=12.50/0.80", {"15?"}},
        {"0=12.50/0.80", {}},      {"-2=12.50/0.80", {}},
        {"x=12.50/0.80", {}},      {"3=abc/0.80", {}},
        {"3=12.50", {}},           {"3=12.50/", {}},
        {"12=0/-5", {"[12]"}}, // both ends of the ranges count as inside
    };
    for (const auto& c : cases) {
        const QStringList marks{c.mark};
        // Every case reloads the window. This also shows that marks from the previous load never
        // carry over.
        w->LoadFromChart("m", &src.chart, 0, true, &marks, 0, 30, false, -5, 5);
        EXPECT_EQ(w->DrawnMarkLabels(), c.drawn) << c.mark;
    }

    // Marks outside the ranges appear once zoomed or scrolled into view; order is kept.
    const QStringList marks{"1=5/0.5", "2=25/0.5", "4=6/4.5"};
    // Only mark 1, at time 5 and value 0.5, lies inside 0..10 by -1..1. Mark 2 at time 25 is past
    // the time range, and mark 4 at value 4.5 is above the value range.
    w->LoadFromChart("m", &src.chart, 0, true, &marks, 0, 10, false, -1, 1);
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"np"}));
    // Each zoom-out widens the value span by 1.2, so -1..1 becomes -1.2..1.2 and then -1.44..1.44.
    // Value 4.5 is still outside, so only "np" is drawn.
    w->bnYZoomOutClick(); // -1.2 .. 1.2
    w->bnYZoomOutClick(); // -1.44 .. 1.44
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"np"}));
    w->chInspect->yAxis->setRange(-5, 5);
    w->chInspect->replot();
    // Marks are redrawn on every replot from the current ranges, so widening the value axis brings
    // mark 4 into view. The label list keeps the marks' order, not the order in which they
    // appeared.
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"np", "E1"}));
    w->chInspect->xAxis->setRange(20, 30);
    w->chInspect->replot();
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"C"}));

    // Numbers in the marks use the user's decimal separator.
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    // Under the German locale only the comma form parses. The second mark uses dots, so it is
    // dropped like any other unparsable mark.
    const QStringList commaMarks{"5=12,5/0,8", "6=12.5/0.8"};
    w->LoadFromChart("m", &src.chart, 0, true, &commaMarks, 0, 30, false, -5, 5);
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"E2"}));
}

// Mark names come from the wave set selected in the settings, and mark indices start at 1. Index 3
// takes the third name, c3. Index 4 is past the three names and falls back to the bracketed
// number.
TEST(Inspect, MarkNamesComeFromTheSelectedSet) {
    ScopedProgramFolder folder;
    TWaves waves;
    waves.SaveWaveNames("Mine", {"a1", "b2", "c3"});
    waves.SetSelectedWaveSet("Mine");
    SourceChart src(31);
    auto w = NewWindow();
    const QStringList marks{"3=10/1", "4=11/1"};
    w->LoadFromChart("m", &src.chart, 0, true, &marks, 0, 30, false, -5, 5);
    EXPECT_EQ(w->DrawnMarkLabels(), QStringList({"c3", "[4]"}));
}

// Each zoom-in keeps the centre and shrinks the span to 0.8 of its width; each zoom-out widens it
// to 1.2. So 0..100 becomes 10..90, then 18..82, and then 50 ± 38.4, which is 11.6..88.4.
TEST(Inspect, ZoomAndAutoScale) {
    ScopedProgramFolder folder;
    SourceChart src(201, 0.5); // 0 .. 100 s, values 0 .. 20
    auto w = NewWindow();
    w->LoadFromChart("z", &src.chart, 0, true, nullptr, 0, 100, false, -5, 5);
    QTest::mouseClick(w->bnXZoomIn, Qt::LeftButton);
    ExpectRange(XRange(*w), 10, 90);
    QTest::mouseClick(w->bnXZoomIn, Qt::LeftButton);
    ExpectRange(XRange(*w), 18, 82);
    // With dt 0.5, the range 18..82 holds (82-18)/0.5 + 1 = 129 of the 201 points.
    EXPECT_EQ(w->spPoints->text(), "Visble=129, total=201 points");
    w->bnXZoomOutClick();
    ExpectRange(XRange(*w), 11.6, 88.4);
    EXPECT_FALSE(w->TimeAxisAutomatic());
    w->bnXAutoClick();
    EXPECT_TRUE(w->TimeAxisAutomatic());
    ExpectRange(XRange(*w), 0, 100);
    EXPECT_EQ(w->spPoints->text(), "Visble=201, total=201 points");

    w->bnYZoomInClick();
    ExpectRange(YRange(*w), -4, 4);
    w->bnYZoomOutClick();
    ExpectRange(YRange(*w), -4.8, 4.8);
    // The automatic value axis spans the data, and the 201 points run from 0 to 200*0.1 = 20.
    QTest::mouseClick(w->bnYAuto, Qt::LeftButton);
    EXPECT_TRUE(w->ValueAxisAutomatic());
    ExpectRange(YRange(*w), 0, 20);
    // Zooming an automatic axis starts from the data's extent and fixes the axis.
    w->bnYZoomInClick();
    ExpectRange(YRange(*w), 2, 18);
    EXPECT_FALSE(w->ValueAxisAutomatic());
}

// Each scroll click moves the range by one tick step of that axis, read here from the tick vector.
// The step therefore depends on the current range and the chart's size.
TEST(Inspect, ScrollingByTheLabelStep) {
    ScopedProgramFolder folder;
    SourceChart src(1001, 0.1);
    auto w = NewWindow();
    w->LoadFromChart("s", &src.chart, 0, true, nullptr, 0, 30, false, -5, 5);
    const QVector<double> ticks = w->chInspect->xAxis->tickVector();
    ASSERT_GE(ticks.size(), 2);
    const double xStep = ticks[1] - ticks[0];
    const QVector<double> yTicks = w->chInspect->yAxis->tickVector();
    ASSERT_GE(yTicks.size(), 2);
    const double yStep = yTicks[1] - yTicks[0];

    QTest::mouseClick(w->udX->btnUp, Qt::LeftButton);
    ExpectRange(XRange(*w), xStep, 30 + xStep);
    QTest::mouseClick(w->udX->btnDown, Qt::LeftButton);
    QTest::mouseClick(w->udX->btnDown, Qt::LeftButton);
    ExpectRange(XRange(*w), -xStep, 30 - xStep);
    // The counter records net clicks, here one up and two down.
    EXPECT_EQ(w->udX->Position, -1);
    // Shift: a click towards 0 stops exactly at 0 ...
    QTest::mouseClick(w->udX->btnUp, Qt::LeftButton, Qt::ShiftModifier);
    ExpectRange(XRange(*w), 0, 30);
    w->chInspect->xAxis->setRange(2.5 * xStep, 30 + 2.5 * xStep);
    w->udXClick(false, true);
    ExpectRange(XRange(*w), 0, 30);
    // ... and away from 0 it is an ordinary step.
    w->udXClick(true, true);
    ExpectRange(XRange(*w), xStep, 30 + xStep);
    w->chInspect->xAxis->setRange(-10, 20);
    w->udXClick(false, true);
    ExpectRange(XRange(*w), -10 - xStep, 20 - xStep);

    QTest::mouseClick(w->udY->btnUp, Qt::LeftButton);
    ExpectRange(YRange(*w), -5 + yStep, 5 + yStep);
    // The value scroller has no Shift rule, so this click is a plain step back to -5..5.
    QTest::mouseClick(w->udY->btnDown, Qt::LeftButton, Qt::ShiftModifier); // no Shift rule here
    ExpectRange(YRange(*w), -5, 5);
}

// Starts from a known 0..10 range without loading anything, so only the counter limit is under
// test.
TEST(Inspect, ScrollCountersStopAtPlusMinus100) {
    ScopedProgramFolder folder;
    auto w = NewWindow();
    w->chInspect->xAxis->setRange(0, 10);
    w->chInspect->replot();
    for (int i = 0; i < 100; ++i)
        w->udXClick(true, false);
    EXPECT_EQ(w->udX->Position, 100);
    const QCPRange atEnd = XRange(*w);
    // At +100 a further click changes neither the counter nor the range. A click the other way is
    // accepted again at once.
    w->udXClick(true, false);
    EXPECT_EQ(w->udX->Position, 100);
    EXPECT_EQ(XRange(*w), atEnd);
    w->udXClick(false, false);
    EXPECT_EQ(w->udX->Position, 99);
    EXPECT_LT(XRange(*w).lower, atEnd.lower);

    for (int i = 0; i < 100; ++i)
        w->udYClick(false, false);
    EXPECT_EQ(w->udY->Position, -100);
    const QCPRange bottom = YRange(*w);
    // The -100 limit holds in the same way for the value scroller.
    w->udYClick(false, false);
    EXPECT_EQ(YRange(*w), bottom);
}

// Exports the points inside the time range. The file name adds the first visible index and one
// past the last visible index to the caption's name: all 10000 points give _0_10000.
TEST(Inspect, TextExportOfTheVisiblePoints) {
    ScopedProgramFolder folder;
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    const int n = 10000;
    SourceChart src(n, 0.01);
    auto w = NewWindow();
    const QString title = tmp.file("test-ch1_0_100.D01");
    w->LoadFromChart(title, &src.chart, 0, true, nullptr, 0, 100, false, 0, 0);
    w->bnSaveTxtClick();
    const QString name = tmp.file("test-ch1_0_100_0_10000.txt");
    EXPECT_EQ(w->spStatus->text(), "Data saved to " + name);
    // Each line is index;time;value and ends with CR LF. Splitting on LF therefore yields n+1
    // parts, the last one empty, and every other part ends in CR.
    const QList<QByteArray> lines = ReadAll(name).split('\n');
    ASSERT_EQ(lines.size(), n + 1);
    EXPECT_EQ(lines[0], "0;0;0\r");
    EXPECT_EQ(lines[1], "1;0.01;0.1\r");
    EXPECT_EQ(lines[n - 1], "9999;99.99;999.9\r");
    EXPECT_EQ(lines[n], "");
    // Spot-checks every 997th line against the program's own number formatting instead of fixed
    // text.
    for (int i = 0; i < n; i += 997)
        EXPECT_EQ(lines[i],
                  (Format("%d;", i) + FormatGeneral(i * 0.01) + ";" + FormatGeneral(i * 0.1) + "\r")
                      .toLatin1());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // Only the visible stretch, numbered by its place in the series, with the user's separator.
    ScopedLocale comma(QLocale::German, QLocale::Germany);
    // The range 0.015..0.055 takes in keys 0.02 through 0.05, so indices 2..5. The file is named
    // _2_6, and the lines keep their series indices rather than counting from 0.
    w->chInspect->xAxis->setRange(0.015, 0.055);
    w->chInspect->replot();
    w->bnSaveTxtClick();
    EXPECT_EQ(ReadAll(tmp.file("test-ch1_0_100_2_6.txt")),
              "2;0,02;0,2\r\n3;0,03;0,3\r\n4;0,04;0,4\r\n5;0,05;0,5\r\n");
}

// More than 65536 points triggers a yes/no question before writing anything.
TEST(Inspect, TextExportOfManyPointsAsksFirst) {
    ScopedProgramFolder folder;
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    SourceChart src(100000, 0.01);
    auto w = NewWindow();
    w->LoadFromChart(tmp.file("big.D01"), &src.chart, 0, true, nullptr, 0, 1000, false, 0, 0);
    // The scripted dialogs answer No when no answer is queued, so no file is written and the
    // status stays empty.
    w->bnSaveTxtClick(); // no answer queued: No
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0],
              "Currently selected number of points: 100000\rThis is more than what Excel 2003 (and "
              "older) can import (max=65536).\rContinue with export anyway?");
    const QString name = tmp.file("big_0_100000.txt");
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(w->spStatus->text(), "");

    dialogs.yesNoAnswers = {true};
    w->bnSaveTxtClick();
    EXPECT_EQ(ReadAll(name).count('\n'), 100000);
    // 65536 points are still within the limit.
    w->chInspect->xAxis->setRange(0, 655.355);
    w->bnSaveTxtClick();
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(QFile::exists(tmp.file("big_0_65536.txt")));
}

// The PNG name replaces only the extension of the last path part. A dot in a folder name, as in
// data.v2, is not taken as an extension, and only the final extension of a.b.c goes. The text name
// adds _first_last before .txt.
TEST(Inspect, FileNamesFromTheTitle) {
    struct Case {
        const char* title;
        const char* png;
        const char* txt;
    };
    const Case cases[] = {
        {R"(C:\ZOR_data\test-ch1_0_100.D01)", R"(C:\ZOR_data\test-ch1_0_100.png)",
         R"(C:\ZOR_data\test-ch1_0_100_0_10000.txt)"},
        {"/home/u/ZOR_data/plant7-ch2.D01", "/home/u/ZOR_data/plant7-ch2.png",
         "/home/u/ZOR_data/plant7-ch2_0_10000.txt"},
        {"/data.v2/noext", "/data.v2/noext.png", "/data.v2/noext_0_10000.txt"},
        {"a.b.c", "a.b.png", "a.b_0_10000.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InspectPngFileName(c.title), c.png);
        EXPECT_EQ(InspectTextFileName(c.title, 0, 10000), c.txt);
    }
}

TEST(Inspect, SaveAsPngAndCopyAsBitmap) {
    ScopedProgramFolder folder;
    TempFolder tmp;
    SourceChart src(101);
    auto w = NewWindow(640, 400);
    w->LoadFromChart(tmp.file("test-ch1_0_100.D01"), &src.chart, 0, true, nullptr, 0, 100, false, 0,
                     0);
    // A text file already stands under the PNG's name. The saved image then having the chart's
    // size shows that the file was replaced.
    WriteAll(tmp.file("test-ch1_0_100.png"), "old");
    w->miSavePNGClick();
    const QString png = tmp.file("test-ch1_0_100.png");
    EXPECT_EQ(w->spStatus->text(), "Chart saved as " + png);
    const QImage saved(png);
    EXPECT_EQ(saved.size(), w->chInspect->size());

    QApplication::clipboard()->clear();
    w->miCopyBMPClick();
    EXPECT_EQ(w->spStatus->text(), "Chart copied to clipboard (BMP)");
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->chInspect->size());

    // A folder that does not exist is an error for the general handling.
    w->LoadFromChart("/nonexistent/folder/x.D01", &src.chart, 0, true, nullptr, 0, 100, false, 0,
                     0);
    // The window does not catch the write failure; EFileError reaches the caller for the general
    // handling.
    EXPECT_THROW(w->miSavePNGClick(), EFileError);
}

// NeedsCopyReduction(drawAll, visible, width) compares against 20 points per pixel. For 758 pixels
// the limit is 15160: 15160 passes, and 15161 needs reduction. A line that is not drawn in full
// never needs it.
TEST(Inspect, CopyReductionRule) {
    // Limit: more than 20 visible points per pixel of chart width, and only when drawing all.
    EXPECT_TRUE(NeedsCopyReduction(true, 360000, 758));
    EXPECT_FALSE(NeedsCopyReduction(true, 15000, 758));
    EXPECT_FALSE(NeedsCopyReduction(true, 15160, 758));
    EXPECT_TRUE(NeedsCopyReduction(true, 15161, 758));
    EXPECT_FALSE(NeedsCopyReduction(false, 360000, 758));

    // As these cases show, points are taken in groups of 100 and each full group yields two
    // points. So 360000 points give 3600 groups and 7200 points. A trailing part group is left
    // out, and 99 points give nothing.
    const TReducedPoints hour = ReducePointsForCopy(Ramp(360000), -5, 5);
    EXPECT_EQ(hour.keys.size(), 7200);
    EXPECT_EQ(hour.values.size(), 7200);
    const TReducedPoints more = ReducePointsForCopy(Ramp(360050), -5, 5);
    ASSERT_EQ(more.keys.size(), 7200);
    EXPECT_DOUBLE_EQ(more.keys.last(), 359999 * 0.01); // the last 50 points are left out
    EXPECT_EQ(ReducePointsForCopy(Ramp(99), -5, 5).keys.size(), 0);

    // Each group: its minimum at its first time, its maximum at its last, clamped first.
    QVector<QCPGraphData> p(200);
    for (int i = 0; i < 200; ++i)
        p[i] = {double(i), 0.0};
    p[40].value = -9;
    p[60].value = 2;
    p[150].value = 7;
    p[170].value = qQNaN();
    // Values are clamped to -1..5 before the extremes are found. In the first group, -9 becomes -1
    // at time 0 and the maximum 2 is placed at time 99. In the second group the minimum 0 is at
    // 100 and 7 becomes 5 at 199. The NaN at 170 does not count.
    const TReducedPoints r = ReducePointsForCopy(p, -1, 5);
    EXPECT_EQ(r.keys, QVector<double>({0, 99, 100, 199}));
    EXPECT_EQ(r.values, QVector<double>({-1, 2, 0, 5}));
    // A group holding only gaps stays a gap.
    for (auto& d : p)
        d.value = qQNaN();
    const TReducedPoints gaps = ReducePointsForCopy(p, -1, 5);
    ASSERT_EQ(gaps.values.size(), 4);
    EXPECT_TRUE(std::isnan(gaps.values[0]) && std::isnan(gaps.values[3]));
}

// The 758-pixel chart is asserted first because the reduction limit depends on the chart's width.
TEST(Inspect, VectorCopyReducesAnHourAndRestoresTheSeries) {
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    SourceChart src(360000, 0.01);
    auto w = NewWindow(758, 500);
    ASSERT_EQ(w->chInspect->width(), 758);
    w->LoadFromChart("C:\\ZOR_data\\plant7-ch2.D01\nsecond line", &src.chart, 0, true, nullptr, 0,
                     3600, false, 0, 0);
    const auto before = w->seDetails->data();

    QApplication::clipboard()->clear();
    // 360000 visible points exceed 758*20, so the copy draws the 7200 reduced points. Afterwards
    // the window holds the very same data container again, with all its points, and no message was
    // shown.
    w->miCopyEMFClick();
    EXPECT_EQ(w->LastCopyPointCount(), 7200);
    EXPECT_EQ(w->seDetails->data(), before);
    EXPECT_EQ(w->seDetails->data()->size(), 360000);
    EXPECT_EQ(w->spStatus->text(), "Chart copied to clipboard (EMF)");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const QByteArray svg = QApplication::clipboard()->mimeData()->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg"));
    // The SVG description holds only the caption's first line; the text after the line break is
    // dropped.
    EXPECT_TRUE(svg.contains("<desc>C:\\ZOR_data\\plant7-ch2.D01</desc>"));
    EXPECT_TRUE(svg.contains(">Velmora v01.30 (13-04-2016)</dc:creator>"));
    EXPECT_TRUE(svg.contains(Format("viewBox=\"0 0 758 %d\"", w->chInspect->height()).toLatin1()));

    // The hidden old-style copy does the same; a thinned-out line is copied as it stands.
    EXPECT_FALSE(w->miCopyWMF->isVisible());
    // The false flag makes the line thinned rather than drawn in full. No reduction applies then,
    // so all 360000 points go to the copy.
    w->LoadFromChart("t.D01", &src.chart, 0, false, nullptr, 0, 3600, false, 0, 0);
    w->miCopyWMFClick();
    EXPECT_EQ(w->LastCopyPointCount(), 360000);
    EXPECT_EQ(w->spStatus->text(), "Chart copied to clipboard (WMF)");

    // Few visible points: nothing is reduced.
    w->LoadFromChart("t.D01", &src.chart, 0, true, nullptr, 0, 150, false, 0, 0);
    w->miCopyEMFClick();
    EXPECT_EQ(w->LastCopyPointCount(), 15001);
}

TEST(Inspect, PlacementKeptUnderItsSection) {
    ScopedProgramFolder folder;
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("frmInspect");
        ini.WriteInteger("WinLeft", 40);
        ini.WriteInteger("WinTop", 30);
        ini.WriteInteger("WinWidth", 700);
        ini.WriteInteger("WinHeight", 420);
    }
    // Created without a parent and never shown before the checks, so the position and size come
    // straight from the stored settings. QPointer notices when close deletes the window.
    QPointer<TfrmInspect> w = new TfrmInspect;
    EXPECT_EQ(w->pos(), QPoint(40, 30));
    EXPECT_EQ(w->size(), QSize(700, 420));
    w->show();
    QCoreApplication::processEvents();
    w->move(55, 66);
    w->resize(640, 480);
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    // Close window frees it, and the placement is saved.
    QTest::mouseClick(w->bnClose, Qt::LeftButton);
    // Delete-on-close defers the deletion through a posted event. Sending the posted
    // DeferredDelete events runs it now, before the settings are read back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("frmInspect");
    // Left and top are saved from the frame, window border included, while width and height are
    // the client size set by resize. A normal window state is stored as 0.
    EXPECT_EQ(ini.ReadInteger("WinLeft", -1), frame.left());
    EXPECT_EQ(ini.ReadInteger("WinTop", -1), frame.top());
    EXPECT_EQ(ini.ReadInteger("WinWidth", -1), 640);
    EXPECT_EQ(ini.ReadInteger("WinHeight", -1), 480);
    EXPECT_EQ(ini.ReadInteger("WinState", -1), 0);
}

TEST(Inspect, EveryControlIsNamedForAssistiveTools) {
    ScopedProgramFolder folder;
    auto w = NewWindow();
    for (QToolButton* b : w->findChildren<QToolButton*>()) {
        // The tool bar's own extension button carries no accessible name, so it is skipped.
        if (b->objectName() == "qt_toolbar_ext_button") continue; // the tool bar's own
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->text().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->accessibleName().toStdString();
    }
    EXPECT_EQ(w->bnSaveTxt->text(), "Save as .txt file (ASCII)");
    EXPECT_EQ(w->bnClose->text(), "Close window");
    EXPECT_EQ(w->miCopyEMF->text(), "Copy as Enhanced Meta File (EMF)");
    EXPECT_EQ(w->miCopyBMP->text(), "Copy as BMP");
    EXPECT_EQ(w->miSavePNG->text(), "Save as PNG");
    // The scroll controls sit centred on their edges, also after resizing.
    w->resize(1000, 700);
    QCoreApplication::processEvents();
    const QRect c = w->chInspect->rect();
    EXPECT_EQ(w->udX->geometry().center().x(), c.center().x());
    // The time scroller's bottom edge sits 2 pixels above the chart's bottom. The value scroller
    // is allowed 1 pixel of rounding when centred.
    EXPECT_EQ(w->udX->geometry().bottom(), c.bottom() - 2);
    EXPECT_NEAR(w->udY->geometry().center().y(), c.center().y(), 1);
}

TEST(Inspect, DenseLineFromItsEnvelopeLooksAsTheChartDrawsIt) {
    // Ten minutes at 100 Hz, drawn by the chart's own thinning and from the envelope, on charts
    // set up as the window's.
    constexpr int kPoints = 60000;
    using Signal = double (*)(int);
    struct Case {
        const char* name;
        Signal value;
        double t0, t1, v0, v1;
        int width, height;
        bool fromEnvelope;
    };
    // A deterministic noisy signal: two sines plus a small term from integer hashing of the index.
    // Every run draws the same pixels.
    const Signal recording = [](int i) {
        const uint32_t r = uint32_t(i) * 2654435761u;
        return 2 * std::sin(i * 5e-4) + 0.5 * std::sin(i * 0.07) + (r >> 8) * 1e-7;
    };
    const Signal flat = [](int) { return 0.3; };
    const Signal slow = [](int i) { return std::sin(i * 2e-4); };
    const Signal steps = [](int i) { return double((i / 5000) % 3); };
    const Signal spikes = [](int i) { return i % 7919 == 0 ? 4.0 : 0.01 * std::sin(i * 0.3); };
    const Signal gap = [](int i) { return i >= 30000 && i < 30500 ? qQNaN() : std::sin(i * 0.01); };
    const Case cases[] = {
        {"recording", recording, 0, 600, -5, 5, 1600, 900, true},
        {"recording lower", recording, 0, 600, -4, 6, 1600, 900, true},
        {"recording clipped", recording, 0, 600, -1, 1, 1600, 900, true},
        {"recording zoomed", recording, 199.7, 260.3, -3, 3, 900, 560, true},
        {"recording beyond both ends", recording, -30, 640, -3, 5, 758, 500, true},
        {"flat", flat, 0, 600, -5, 5, 900, 560, true},
        {"slow", slow, 0, 600, -1, 1, 1600, 900, true},
        {"steps", steps, 13.3, 517.7, -0.5, 2.5, 758, 500, true},
        {"spikes", spikes, 0, 600, -5, 5, 1600, 900, true},
        // Under two points per pixel, and with a gap: drawn the usual way.
        {"few points", recording, 100, 110, -3, 3, 900, 560, false},
        {"gap", gap, 0, 600, -2, 2, 900, 560, false},
    };
    // Keys are 0.01 apart, so 60000 points span 600 s for every case.
    QVector<double> keys(kPoints), values(kPoints);
    // One more chart draws every case in turn: what it keeps from one drawing (the envelope,
    // the rows of each column) must not show in the next.
    QCustomPlot reused;
    // Antialiasing is off so that both drawings come out in exact pixels and can be compared pixel
    // by pixel.
    reused.setNotAntialiasedElements(QCP::aeAll);
    auto* reusedGraph = new TEnvelopeGraph(reused.xAxis, reused.yAxis);
    reusedGraph->setPen(QPen(Qt::red, 0));
    reusedGraph->setAdaptiveSampling(true);
    Signal previous = nullptr;
    for (const Case& c : cases) {
        for (int i = 0; i < kPoints; ++i) {
            keys[i] = i * 0.01;
            values[i] = c.value(i);
        }
        QCustomPlot plain, enveloped;
        QCPGraph* reference = plain.addGraph();
        auto* graph = new TEnvelopeGraph(enveloped.xAxis, enveloped.yAxis);
        // The plain graph and the envelope graph get identical pens, data, sizes and ranges. Only
        // the drawing path differs between them.
        for (QCPGraph* g : {reference, static_cast<QCPGraph*>(graph)}) {
            QCustomPlot* chart = g->parentPlot();
            chart->resize(c.width, c.height);
            chart->setNotAntialiasedElements(QCP::aeAll);
            g->setPen(QPen(Qt::red, 0)); // any opaque colour, as the window's spectra are red
            g->setAdaptiveSampling(true);
            g->setData(keys, values, true);
            chart->xAxis->setRange(c.t0, c.t1);
            chart->yAxis->setRange(c.v0, c.v1);
        }
        const QImage want = plain.toPixmap().toImage();
        const QImage got = enveloped.toPixmap().toImage();
        // The last two cases must fall back to normal drawing. 1000 points over 900 pixels is
        // under two per pixel, and the NaN stretch is a gap.
        EXPECT_EQ(graph->LastDrawnFromEnvelope(), c.fromEnvelope) << c.name;
        // The engine's rules at a few turns of a slow line are matched to within single pixels.
        const int differing = DifferingPixels(want, got);
        EXPECT_GE(differing, 0) << c.name;
        // Up to 24 pixels may differ, where the envelope cannot exactly follow the chart's own
        // thinning at turns of a slow line.
        EXPECT_LE(differing, 24) << c.name;

        reused.resize(c.width, c.height);
        // Points changed in place must be announced; the same points are not (the views of the
        // recording differ only in their ranges and sizes).
        if (c.value != previous) {
            reusedGraph->setData(keys, values, true);
            reusedGraph->InvalidateEnvelope();
            previous = c.value;
        }
        reused.xAxis->setRange(c.t0, c.t1);
        reused.yAxis->setRange(c.v0, c.v1);
        // The reused chart must draw exactly what a new envelope chart draws. Differences left
        // over from an earlier case would show here.
        EXPECT_EQ(DifferingPixels(reused.toPixmap().toImage(), got), 0) << c.name;
        // Drawn again unchanged, from what it kept.
        EXPECT_EQ(DifferingPixels(reused.toPixmap().toImage(), got), 0) << c.name;
    }
}

// Each view is drawn by a new chart and by one chart kept across all views; the two pictures must
// be identical. Consecutive pictures must also differ from each other, so a drawing that failed to
// update cannot pass.
TEST(Inspect, EachDrawingShowsNothingOfTheViewBefore) {
    // The chart's picture is cleared only around an opaque back wall, which then covers the
    // rest: one chart shows view after view (ranges that move the margins, sizes, walls of
    // every kind) and must look as a new chart showing that view alone.
    struct View {
        QBrush wall;
        double t0, t1, v0, v1;
        int width, height;
    };
    const View views[] = {
        {Qt::white, 0, 600, -5, 5, 900, 560},
        {Qt::white, 100, 300, -12345.5, 12345.5, 900, 560},
        {QColor(255, 255, 255, 128), 0, 600, -1, 1, 900, 560},
        {Qt::NoBrush, 0, 600, -3, 3, 700, 600},
        {Qt::yellow, 0, 600, -3, 3, 700, 600},
        {Qt::white, 250, 251, -3, 3, 900, 560},
        {QBrush(Qt::white, Qt::Dense4Pattern), 0, 600, -5, 5, 900, 560},
        {Qt::white, 0, 600, -2, 2, 640, 480},
    };
    const QVector<QCPGraphData> points = Ramp(60000);
    // The first call on a chart sets up its graph and data; later calls change only the back wall,
    // size and ranges. Immediate refresh and grab read what the widget actually shows after the
    // replot.
    auto setUp = [&](TEnvelopeChart& chart, const View& v) {
        if (!chart.graphCount()) {
            chart.setNotAntialiasedElements(QCP::aeAll);
            chart.setBackground(Qt::white);
            auto* graph = new TEnvelopeGraph(chart.xAxis, chart.yAxis);
            graph->setPen(QPen(Qt::black, 0));
            graph->setAdaptiveSampling(true);
            graph->data()->set(points, true);
            chart.show();
        }
        chart.axisRect()->setBackground(v.wall);
        chart.resize(v.width, v.height);
        chart.xAxis->setRange(v.t0, v.t1);
        chart.yAxis->setRange(v.v0, v.v1);
        QCoreApplication::processEvents();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        return chart.grab().toImage();
    };
    TEnvelopeChart reused;
    QImage before;
    for (const View& v : views) {
        const int i = int(&v - views);
        TEnvelopeChart fresh;
        const QImage want = setUp(fresh, v);
        const QImage got = setUp(reused, v);
        EXPECT_EQ(DifferingPixels(got, want), 0) << "view " << i;
        EXPECT_NE(DifferingPixels(got, before), 0) << "view " << i;
        before = got;
    }
}

// Both series share keys 0..599.99, and the value range -50..6200 holds series 0 and series 1,
// which sits 100 higher. Reloading the same stretch under the same caption must not reuse what was
// kept from series 0.
TEST(Inspect, ReloadingTheSameStretchOfAnotherSeriesDrawsTheNewPoints) {
    ScopedProgramFolder folder;
    SourceChart src(60000, 0.01, 2); // two series of the same keys, values 100 apart
    auto w = NewWindow();
    auto fresh = NewWindow();
    w->LoadFromChart("a", &src.chart, 0, true, nullptr, 0, 600, false, -50, 6200);
    const QImage first = w->chInspect->toPixmap().toImage();
    w->LoadFromChart("a", &src.chart, 1, true, nullptr, 0, 600, false, -50, 6200);
    fresh->LoadFromChart("a", &src.chart, 1, true, nullptr, 0, 600, false, -50, 6200);
    const QImage second = w->chInspect->toPixmap().toImage();
    // The reloaded window must match a window that only ever loaded series 1. It must also differ
    // from the first picture.
    EXPECT_EQ(DifferingPixels(second, fresh->chInspect->toPixmap().toImage()), 0);
    EXPECT_GT(DifferingPixels(first, second), 0);
}

// The envelope graph's value range must equal QCPGraph's exactly, compared as doubles with ==.
// This covers the found flag, single points, all-negative data, and NaN or infinite values, which
// are skipped.
TEST(Inspect, ValueRangeOfTheEnvelopeGraphAsTheChartsOwn) {
    const double inf = std::numeric_limits<double>::infinity();
    const QVector<double> cases[] = {
        {0.5},                                // one point
        {3, -1, 4, 1, 5},                     // fewer points than one round of the chains
        {-2, -7, -1, -8, -2, -8, -1, -9, -3}, // all negative, extremes in different chains
        {1, qQNaN(), 7, -3, qQNaN(), 2},      // gaps are left out
        {qQNaN(), 4, 2},                      // even as the first point
        {1, inf, -2, 3, -inf, 0},             // so are infinities
    };
    QCustomPlot chart;
    QCPGraph* plain = chart.addGraph();
    auto* envelope = new TEnvelopeGraph(chart.xAxis, chart.yAxis);
    for (const QVector<double>& values : cases) {
        QVector<double> keys(values.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            keys[i] = double(i);
        // Both graphs get the same data each round, so the found flag and both bounds can be
        // compared directly.
        plain->setData(keys, values, true);
        envelope->setData(keys, values, true);
        bool foundPlain = false, foundEnvelope = false;
        const QCPRange want = plain->getValueRange(foundPlain);
        const QCPRange got = envelope->getValueRange(foundEnvelope);
        EXPECT_EQ(foundEnvelope, foundPlain) << values.size();
        EXPECT_EQ(got.lower, want.lower) << values.size();
        EXPECT_EQ(got.upper, want.upper) << values.size();
    }

    // A dense line: with every point in view the range comes from the envelope the drawing
    // needs; with part of them, or with a gap among them, from the walk over the points.
    chart.resize(900, 560);
    QVector<double> keys(60000), values(60000);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keys[i] = double(i) * 0.01;
        // Single extremes at indices 31337 and 4242 stand far outside the sine's -1..1. Any method
        // that misses single points would give a different range.
        values[i] = i == 31337 ? 9.5 : i == 4242 ? -7.25 : std::sin(double(i) * 1e-3);
    }
    const struct {
        double from, to;
        bool gap;
    } views[] = {{-1, 601, false}, {0, 599.99, false}, {100, 300, false}, {-1, 601, true}};
    for (const auto& v : views) {
        QVector<double> shown = values;
        // One NaN among the points is enough to make it a line with a gap.
        if (v.gap) shown[12345] = qQNaN();
        plain->setData(keys, shown, true);
        envelope->setData(keys, shown, true);
        // The values change in place under the same keys, so the envelope is invalidated each
        // round before its range is read.
        envelope->InvalidateEnvelope();
        chart.xAxis->setRange(v.from, v.to);
        bool foundPlain = false, foundEnvelope = false;
        const QCPRange want = plain->getValueRange(foundPlain);
        const QCPRange got = envelope->getValueRange(foundEnvelope);
        // Every view contains points, so the range must be found. Its bounds must match the plain
        // graph's in full view, in part view and with the gap alike.
        EXPECT_TRUE(foundEnvelope) << v.from << " " << v.to;
        EXPECT_EQ(got.lower, want.lower) << v.from << " " << v.to;
        EXPECT_EQ(got.upper, want.upper) << v.from << " " << v.to;
    }
}
