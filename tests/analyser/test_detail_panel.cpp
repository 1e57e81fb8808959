// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisDocument.h"
#include "ChartStore.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "FrameStrip.h"
#include "TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <tuple>

using namespace analyser;

namespace {

// Two seconds of a slow sine at 100 Hz, in a container the panel's raw series draws and the
// document reads in place.
struct TDetailFixture {
    QSharedPointer<TBorrowedPoints> points = QSharedPointer<TBorrowedPoints>::create();
    TAnalysisDocument doc;
    TDetailPanel panel{doc, points, nullptr};

    TDetailFixture() {
        auto samples = std::make_shared<THourSeries>();
        samples->Reserve(200);
        for (int i = 0; i < 200; ++i)
            samples->Append(i * 0.01, std::sin(i * 0.05));
        doc.TakeSamples(samples);
        points->Borrow(samples);
        panel.resize(700, 260);
        panel.Arrange(30);
        panel.Chart()->xAxis->setRange(0, 2);
        panel.Chart()->yAxis->setRange(-5, 5);
    }

    // Pixels of the chart that are plainly red: the labels (the raw series is dark blue, the
    // processed series and the cursor are hidden here).
    int RedPixels() {
        panel.Chart()->replot();
        const QImage img = panel.Chart()->toPixmap().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    }
};

} // namespace

// The panel on its own, beside a document and no window: the processed series follows the
// document's processed stretch at the raw samples' times, and the view says which series shows.
TEST(DetailPanel, ProcessedSeriesFollowsTheDocument) {
    TDetailFixture f;
    EXPECT_EQ(f.panel.RawGraph()->data().data(), f.points.data()); // drawn in place, no copy
    EXPECT_EQ(f.panel.ShownGraph(), f.panel.RawGraph());

    f.doc.Smooth({20, 119});
    const auto processed = f.panel.ProcessedGraph()->data();
    ASSERT_EQ(processed->size(), 100);
    EXPECT_DOUBLE_EQ(processed->constBegin()->key, 0.20);
    EXPECT_DOUBLE_EQ((processed->constEnd() - 1)->key, 1.19);

    f.panel.SetView(TDetailMode::Processed, TProcessing::Smooth);
    EXPECT_EQ(f.panel.Mode(), TDetailMode::Processed);
    EXPECT_EQ(f.panel.Processing(), TProcessing::Smooth);
    EXPECT_TRUE(f.panel.ProcessedGraph()->visible());
    EXPECT_FALSE(f.panel.RawGraph()->visible());
    EXPECT_EQ(f.panel.ShownGraph(), f.panel.ProcessedGraph());

    f.doc.ClearProcessed();
    EXPECT_TRUE(f.panel.ProcessedGraph()->data()->isEmpty());
}

// The waveform labels of the marks show only while asked for, and follow the document's rows.
TEST(DetailPanel, LabelsFollowTheRowsWhileShown) {
    TDetailFixture f;
    f.doc.SetRows({MarkRow(2, 1.0, 0.0)});
    EXPECT_EQ(f.RedPixels(), 0); // hidden by default

    f.panel.SetLabelsShown(true);
    EXPECT_GT(f.RedPixels(), 0);

    f.doc.SetRows({});
    EXPECT_EQ(f.RedPixels(), 0);

    // A mark outside the frame draws nothing either.
    f.doc.SetRows({MarkRow(2, 5.0, 0.0)});
    EXPECT_EQ(f.RedPixels(), 0);
}

// The frame stays within the hour's span and says where it went; the cursor keeps to the frame
// and reports the value of the sample under it.
TEST(DetailPanel, FrameKeepsToTheSpanAndTheCursorToTheFrame) {
    TDetailFixture f;
    QSignalSpy frames(&f.panel, &TDetailPanel::frameChanged);
    QSignalSpy cursor(&f.panel, &TDetailPanel::cursorChanged);
    f.panel.SetSpan(0, 2);
    f.panel.SetFrame(1, 1.5); // would end past the span: moved back into it
    EXPECT_DOUBLE_EQ(f.panel.FrameStart(), 1.0);
    EXPECT_DOUBLE_EQ(f.panel.FrameEnd(), 2.0);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_DOUBLE_EQ(frames[0][0].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(frames[0][1].toDouble(), 2.0);
    EXPECT_EQ(f.panel.FrameStrip()->labFrameMin()->text(), "1");

    f.panel.SetCursorActive(true);
    f.panel.MoveCursor(-5);
    EXPECT_DOUBLE_EQ(f.panel.CursorX(), 1.0);
    f.panel.MoveCursor(0.25);
    EXPECT_DOUBLE_EQ(f.panel.CursorX(), 1.25);
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_DOUBLE_EQ(cursor.last()[0].toDouble(), 1.25);
    EXPECT_NEAR(cursor.last()[1].toDouble(), std::sin(125 * 0.05), 1e-9);
}

// The control panel's track bars set the detail chart's vertical scale, as the window joins them.
TEST(DetailPanel, ScaleFollowsTheControlPanel) {
    TDetailFixture f;
    TAnalysisDocument doc;
    TControlPanel controls(doc, nullptr);
    QObject::connect(&controls, &TControlPanel::scaleChanged, &f.panel,
                     &TDetailPanel::SetVerticalScale);
    controls.tbRange()->setValue(3);  // +-1 V
    controls.tbOffset()->setValue(5); // centred on 0.5 V
    EXPECT_DOUBLE_EQ(f.panel.Chart()->yAxis->range().lower, -0.5);
    EXPECT_DOUBLE_EQ(f.panel.Chart()->yAxis->range().upper, 1.5);
}

// The numbers beside the track bars are written with the user's decimal separator, as the axes
// and the labels under the bars are: never "5,0" beside "5.0".
TEST(DetailPanel, ScaleNumbersFollowTheDecimalSeparator) {
    TAnalysisDocument doc;
    for (const auto& [language, offsets, ranges] :
         {std::tuple{QLocale::English, QStringList{"5.0", "-5.0"}, QStringList{"0.25", "2.5"}},
          std::tuple{QLocale::German, QStringList{"5,0", "-5,0"}, QStringList{"0,25", "2,5"}}}) {
        ScopedLocale locale(language);
        TControlPanel controls(doc, nullptr);
        QStringList texts;
        for (const QLabel* l : controls.findChildren<QLabel*>())
            texts << l->text();
        for (const QString& n : offsets + ranges)
            EXPECT_TRUE(texts.contains(n)) << n.toStdString();
        const QChar other = language == QLocale::English ? ',' : '.';
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(other)) << t.toStdString();
    }
}
