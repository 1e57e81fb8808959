// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgFixtures.h"
#include "EpgTimeline.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const TEpgProfile& Aphid() {
    static const TEpgProfile p = BuiltInEpgProfile("aphid");
    return p;
}

} // namespace

TEST(EpgTimeline, SpansFromMarks) {
    const TEpgBand b = EpgBandFromMarks(Marks({{"np", 0},
                                               {"C", 100},
                                               {"C", 150},
                                               {"pd", 200},
                                               {"II-2", 203},
                                               {"E1", 210},
                                               {"[11]", 220},
                                               {"np", 230},
                                               {"T", 300}}),
                                        Aphid(), "p-ch1");
    ASSERT_EQ(b.spans.size(), 7u); // the repeated C goes on as one
    EXPECT_EQ(b.spans[1].start, 100);
    EXPECT_EQ(b.spans[1].end, 200);
    EXPECT_EQ(b.spans[1].role, erPath);
    EXPECT_EQ(b.spans[3].role, erII2);
    EXPECT_EQ(b.spans[5].role, -1);
    EXPECT_EQ(b.start, 0);
    EXPECT_EQ(b.end, 300);
    // A mark that goes back in time draws nothing until time goes on.
    const TEpgBand back =
        EpgBandFromMarks(Marks({{"np", 0}, {"C", 50}, {"E1", 40}, {"T", 60}}), Aphid());
    ASSERT_EQ(back.spans.size(), 2u);
    EXPECT_EQ(back.spans[1].role, erSal);
    EXPECT_EQ(back.spans[1].start, 50);
    EXPECT_EQ(back.spans[1].end, 60);
}

// 100 pixel columns over 1000 s: column c shows the waveform at 10 c + 5 s.
TEST(EpgTimeline, PixelColumnsShowTheWaveformAtTheirTime) {
    const TEpgBand b = EpgBandFromMarks(
        Marks({{"np", 0}, {"C", 100}, {"E1", 400}, {"E2", 403}, {"G", 700}, {"T", 1000}}), Aphid());
    QImage img(100, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawEpgBand(p, QRectF(0, 0, 100, 10), b, 0, 1000);
    p.end();
    const struct {
        int column;
        int role;
    } expected[] = {{0, erNP},   {9, erNP},   {10, erPath}, {39, erPath},
                    {40, erIng}, {69, erIng}, {70, erXyl},  {99, erXyl}};
    // E1 lasts 3 s: less than a column, so no column shows it.
    for (const auto& e : expected)
        EXPECT_EQ(img.pixelColor(e.column, 5), EpgRoleColour(e.role)) << e.column;
    // The colours of the roles are told apart.
    QList<QRgb> seen;
    for (int r = erNP; r <= erExcluded; ++r)
        if (r != erII1) seen << EpgRoleColour(r).rgb();
    for (QRgb c : seen)
        EXPECT_EQ(seen.count(c), 1);
}

// One insect of two hours on a 1600 px picture: the band runs from 190 to 1590 px, 1400 px for
// 7200 s, one rectangle per waveform.
TEST(EpgTimeline, SvgPictureHasOneRectanglePerWaveform) {
    TempFolder tmp;
    std::vector<TEpgBand> bands{EpgBandFromMarks(
        Marks({{"np", 0}, {"C", 1800}, {"E2", 3600}, {"T", 7200}}), Aphid(), "a-ch1_.ANA")};
    QString error;
    ASSERT_TRUE(SaveEpgTimelinePicture(tmp.file("t.svg"), bands, error)) << error.toStdString();
    const QString svg = QString::fromUtf8(tmp.read("t.svg"));
    QStringList bandRects;
    const QRegularExpression rect("<g fill=\"(#[0-9a-f]{6})\"[^>]*>\\s*<rect x=\"([0-9.]+)\" "
                                  "y=\"[0-9.]+\" width=\"([0-9.]+)\" "
                                  "height=\"16\"/>");
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        bandRects << m.captured(1) + " " + m.captured(2) + " " + m.captured(3);
    }
    EXPECT_EQ(bandRects, QStringList({EpgRoleColour(erNP).name() + " 190 350",
                                      EpgRoleColour(erPath).name() + " 540 350",
                                      EpgRoleColour(erIng).name() + " 890 700"}));
    EXPECT_TRUE(svg.contains("a-ch1_.ANA"));
    for (const char* label : {"np", "C", "E2", "0:00:00", "2:00:00"})
        EXPECT_TRUE(svg.contains(QStringLiteral(">%1<").arg(label))) << label;

    EXPECT_FALSE(SaveEpgTimelinePicture(tmp.file("t.gif"), bands, error));
    EXPECT_TRUE(error.contains(".svg or .png"));
    ASSERT_TRUE(SaveEpgTimelinePicture(tmp.file("t.png"), bands, error));
    EXPECT_EQ(QImage(tmp.file("t.png")).size(), EpgTimelinePictureSize(bands));
}

// A recording at 1 Hz of hour 1 (flat, then swinging between -1 and 1 V), no hour 2 and half an
// hour 3 at 1 V, drawn 100 px wide: each shape in its columns, the missing hour grey, nothing
// after the end.
TEST(EpgTimeline, SignalEnvelopeUnderTheBand) {
    TempFolder tmp;
    WriteEpgHourFile(tmp.file("r-ch1.D01"), 3600, [](int64_t i) {
        return i < 1800 ? 0.0f : i % 2 ? 1.0f : -1.0f;
    });
    WriteEpgHourFile(tmp.file("r-ch1.D03"), 1800, [](int64_t) { return 1.0f; });
    TOverviewBuildControl control;
    const TRecordingOverview signal =
        TRecordingOverview::Build(FindRecordingHourFiles(tmp.file("r-ch1.D01")), 1.0, control);
    QImage img(100, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawEpgSignal(p, QRectF(0, 0, 100, 40), signal, 0, 3 * 3600);
    }
    const auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 100; };
    const auto white = [&](int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); };
    // 108 s a column: flat 0 V in the middle row, full swing top to bottom.
    EXPECT_TRUE(dark(5, 20));
    EXPECT_TRUE(white(5, 10) && white(5, 30));
    EXPECT_TRUE(dark(25, 2) && dark(25, 20) && dark(25, 37));
    // Hour 2 is missing: grey from top to bottom.
    for (int y : {2, 20, 37}) {
        EXPECT_FALSE(white(50, y) || dark(50, y)) << y;
    }
    // Hour 3 at 1 V at the top, and after its last sample nothing.
    EXPECT_TRUE(dark(75, 1));
    EXPECT_TRUE(white(75, 20));
    EXPECT_TRUE(white(95, 1) && white(95, 20));
}
