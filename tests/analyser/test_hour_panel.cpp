// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisDocument.h"
#include "HourPanel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <vector>

using namespace analyser;

// The hour panel on its own, beside a document and no window: what it shows of the frame and
// whether a click picks a time follow the samples the document holds.
TEST(HourPanel, FrameAndClicksFollowTheDocumentsSamples) {
    TAnalysisDocument doc;
    THourPanel panel(doc, nullptr);
    panel.resize(900, 220);
    panel.Arrange();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.SetSpan(3600, 7200);
    panel.SetFrame(5000, 5300);
    panel.Chart()->replot();
    QSignalSpy picked(&panel, &THourPanel::timeClicked);
    const QRect plot = panel.Chart()->axisRect()->rect();
    const double scale = plot.width() / 3600.0;
    const int x = int(std::lround((5150 - 3600) * scale + plot.left()));
    const QColor green(0, 128, 0);
    auto stripAt = [&](int px) { return panel.Strip()->grab().toImage().pixelColor(px, 10); };

    // No hour: neither the frame nor a click.
    QTest::mouseRelease(panel.Strip(), Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_NE(stripAt(x), green);

    const std::vector<double> points{3600, 0.5, 3600.01, -0.5};
    doc.LendSamples({&points[0], &points[1], 2, 2});
    EXPECT_EQ(stripAt(x), green);
    QTest::mouseRelease(panel.Strip(), Qt::LeftButton, {}, QPoint(x, 10));
    ASSERT_EQ(picked.count(), 1);
    const double t = picked.at(0).at(0).toDouble();
    EXPECT_EQ(t, std::round(t)); // the strip picks whole seconds
    EXPECT_NEAR(t, 5150, 1 / scale + 1);
    // Moving over the strip shows the time under the mouse.
    QTest::mouseMove(panel.Strip(), QPoint(x, 10));
    EXPECT_FALSE(panel.TimeLabel()->text().isEmpty());

    doc.LendSamples({});
    EXPECT_NE(stripAt(x), green);
}

// The document owns the hour's points; the chart draws them where they lie, also after drawing,
// zooming and hit tests, and lets go of them with the document.
TEST(HourPanel, DrawsTheDocumentsPointsInPlace) {
    TAnalysisDocument doc;
    THourPanel panel(doc, nullptr);
    panel.resize(900, 220);
    panel.Arrange();
    auto series = std::make_shared<THourSeries>();
    series->Reserve(1000);
    for (int i = 0; i < 1000; ++i)
        series->Append(i * 0.01, std::sin(i * 0.1));
    const std::weak_ptr<THourSeries> watch = series;
    doc.TakeSamples(std::move(series));

    const QCPGraphDataContainer& drawn = *panel.Graph()->data();
    ASSERT_EQ(drawn.size(), 1000);
    panel.SetSpan(0, 10);
    panel.Chart()->replot();
    panel.Graph()->rescaleValueAxis();
    panel.Graph()->selectTest(QPointF(300, 100), false);
    EXPECT_EQ(static_cast<const void*>(&*drawn.constBegin()),
              static_cast<const void*>(doc.Series()->Points()));
    EXPECT_EQ(drawn.at(500)->value, doc.SampleValue(500));

    doc.TakeSamples(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(panel.Graph()->data()->isEmpty());
    panel.Chart()->replot();
}
