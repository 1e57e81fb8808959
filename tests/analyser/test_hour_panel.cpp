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
