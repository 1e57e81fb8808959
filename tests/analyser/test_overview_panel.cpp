// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserLayout.h"
#include "AnalyserMain.h"
#include "AnalysisDocument.h"
#include "ChecksPanel.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "EpgTimelineBar.h"
#include "FilePanel.h"
#include "GridController.h"
#include "HourFixtures.h"
#include "Numbers.h"
#include "OverviewPanel.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace analyser;

namespace {

// Hour files at 1 Hz, whole hours of 3600 samples: a day of them stays small. Their headers plan
// an hour, so the recording reaches as far as its last file.
constexpr double kRate = 1.0;
constexpr int64_t kWholeHour = 3600;

QString HourPath(const TempFolder& tmp, const QString& recording, int hour) {
    return tmp.file(QStringLiteral("%1.D%2").arg(recording).arg(hour, 2, 10, QChar('0')));
}

void WriteRecording(const TempFolder& tmp, const QString& recording,
                    std::initializer_list<int> hours, int64_t samples = kWholeHour) {
    for (int h : hours)
        WriteHourFile(HourPath(tmp, recording, h), samples, Wave, RateHeader(kRate));
}

bool WaitForOverview(const TOverviewPanel& panel) {
    return QTest::qWaitFor([&] { return panel.Overview() && !panel.Building(); }, 20000);
}

void Wheel(QWidget* w, double x, int notches) {
    const QPointF pos(x, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The colour at time t low in the envelope: under the names the gaps carry at their top.
QColor EnvelopeColour(const TOverviewPanel& panel, const QImage& img, double t) {
    const QRectF r = panel.EnvelopeRect();
    return img.pixelColor(int(panel.XOf(t)), int(r.top() + 0.75 * r.height()));
}

} // namespace

// The panel beside a document and no window: hours 1 to 4 (3 stops after 20 minutes), 5 and 6
// missing, 7 no hour file, 8 a minute. Opening hour 1 builds the overview; the gaps show and say
// why; the wheel, a drag, the keys and a double click move the view; a click picks a time;
// another hour of the recording keeps the overview and another channel builds its own.
TEST(OverviewPanel, BuildsShowsGapsZoomsAndFollowsTheRecording) {
    TempFolder tmp;
    WriteRecording(tmp, "rec-ch2", {1, 2, 4});
    WriteRecording(tmp, "rec-ch2", {3}, 1200);
    WriteRecording(tmp, "rec-ch2", {8}, 60);
    WriteAll(HourPath(tmp, "rec-ch2", 7), "not an hour file");
    TAnalysisDocument doc;
    TOverviewPanel panel(doc);
    panel.resize(1000, TOverviewPanel::kHeight);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.Overview(), nullptr);
    EXPECT_EQ(panel.WholeEnd(), 3600); // an hour until a file comes

    doc.SetHourFile(HourPath(tmp, "rec-ch2", 1), 1);
    // The result comes by the event loop: until then the line says how far the build is.
    EXPECT_TRUE(panel.Building());
    EXPECT_TRUE(panel.StatusText().startsWith("Reading the hours of rec-ch2: "))
        << panel.StatusText().toStdString();
    ASSERT_TRUE(WaitForOverview(panel));
    const std::shared_ptr<const TRecordingOverview> built = panel.Overview();
    ASSERT_EQ(built->HourCount(), 8);
    EXPECT_EQ(panel.StatusText(),
              "rec-ch2: 8 hours, hour 3 ends at 0:20:00, hours 5-6 missing, hour 7 unreadable");
    // The last hour ends with its minute.
    EXPECT_DOUBLE_EQ(panel.WholeEnd(), 7 * 3600.0 + 60);
    EXPECT_EQ(panel.ViewStart(), 0);
    EXPECT_EQ(panel.ViewEnd(), panel.WholeEnd());

    const QImage img = panel.grab().toImage();
    const QColor white(Qt::white);
    for (double t : {2.5 * 3600, 5.5 * 3600, 6.5 * 3600})
        EXPECT_NE(EnvelopeColour(panel, img, t), white) << t;
    EXPECT_TRUE(panel.TipAt(panel.XOf(4.5 * 3600))
                    .startsWith("Hour 5 is missing: there is no file rec-ch2.D05"));
    EXPECT_EQ(
        panel.TipAt(panel.XOf(6.5 * 3600)),
        "Hour 7 could not be read: It is not an hour file: its header is missing or damaged.");
    EXPECT_EQ(panel.TipAt(panel.XOf(2.5 * 3600)),
              "Hour 3 ends at 0:20:00: nothing was recorded from 2:20:00 to 3:00:00");
    EXPECT_TRUE(panel.TipAt(panel.XOf(1.5 * 3600)).startsWith("1:30:00 (hour 2)"));

    // The wheel zooms around the mouse, down to a minute and no further.
    const double x = panel.XOf(3600);
    Wheel(&panel, x, 3);
    EXPECT_LT(panel.ViewEnd() - panel.ViewStart(), panel.WholeEnd() * 0.6);
    EXPECT_NEAR(panel.TimeAt(x), 3600, 1);
    Wheel(&panel, x, 60);
    EXPECT_DOUBLE_EQ(panel.ViewEnd() - panel.ViewStart(), TOverviewPanel::kMinSpan);
    EXPECT_NEAR(panel.TimeAt(x), 3600, 0.1);

    // A drag pans without picking; a click picks the time under it.
    QSignalSpy picked(&panel, &TOverviewPanel::timeClicked);
    const double before = panel.ViewStart();
    const int y = int(panel.EnvelopeRect().center().y());
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(500, y));
    QTest::mouseMove(&panel, QPoint(400, y));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(400, y));
    EXPECT_NEAR(panel.ViewStart() - before, 100 / panel.EnvelopeRect().width() * 60, 0.01);
    EXPECT_EQ(picked.count(), 0);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(300, y));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_NEAR(picked.at(0).at(0).toDouble(), panel.TimeAt(300), 1e-9);

    // Keys: out, page on, back to the whole recording; a double click too.
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(panel.ViewEnd() - panel.ViewStart(), 120);
    const double start = panel.ViewStart();
    QTest::keyClick(&panel, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(panel.ViewStart(), start + 60);
    QTest::keyClick(&panel, Qt::Key_Home);
    EXPECT_EQ(panel.ViewEnd(), panel.WholeEnd());
    Wheel(&panel, x, 5);
    QTest::mouseDClick(&panel, Qt::LeftButton, {}, QPoint(300, y));
    EXPECT_EQ(panel.ViewStart(), 0);
    EXPECT_EQ(panel.ViewEnd(), panel.WholeEnd());

    // The next hour keeps what is built; another channel builds its own.
    doc.SetHourFile(HourPath(tmp, "rec-ch2", 2), 2);
    EXPECT_EQ(panel.Overview(), built);
    EXPECT_FALSE(panel.Building());
    WriteRecording(tmp, "rec-ch3", {1, 2});
    doc.SetHourFile(HourPath(tmp, "rec-ch3", 2), 2);
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(panel.Overview()->HourCount(), 2);
    EXPECT_EQ(panel.StatusText(), "rec-ch3: 2 hours");
    EXPECT_EQ(panel.WholeEnd(), 2 * 3600.0);
}

// The picture goes where the dialog says, as SVG or PNG by its suffix; any other suffix is
// refused with a message and writes nothing.
TEST(OverviewPanel, SavesItsPicture) {
    TempFolder tmp;
    ScopedScriptedDialogs dialogs;
    WriteRecording(tmp, "rec-ch1", {1, 2});
    TAnalysisDocument doc;
    TOverviewPanel panel(doc);
    panel.resize(800, TOverviewPanel::kHeight);
    doc.SetHourFile(HourPath(tmp, "rec-ch1", 1), 1);
    ASSERT_TRUE(WaitForOverview(panel));

    dialogs.fileAnswers = {tmp.file("o.svg"), tmp.file("o.png"), tmp.file("o.bmp")};
    panel.SavePicture();
    EXPECT_EQ(dialogs.fileDialogDefaults.last(), tmp.file("rec-ch1_overview.svg"));
    const QByteArray svg = ReadAll(tmp.file("o.svg"));
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains(">rec-ch1<"));
    panel.SavePicture();
    EXPECT_TRUE(ReadAll(tmp.file("o.png")).startsWith("\x89PNG"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    panel.SavePicture();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.last(), "Error saving overview picture: " + tmp.file("o.bmp") +
                                           ": a picture is saved as .svg or .png");
    EXPECT_FALSE(QFile::exists(tmp.file("o.bmp")));
}

namespace {

class OverviewWindow : public ::testing::Test {
protected:
    OverviewWindow() { SetProgramIdentity(kAnalyserIdentity); }
    void Start(TfrmMain& w, const QString& path) {
        dialogs.fileAnswers.push_back(path);
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    ScopedDataDirectory data{tmp.file("data")};
};

} // namespace

// A day of hour files: hour 1 opened, the overview built in the background, a click at 13:30
// loads hour 14 with the frame there, and that next hour keeps the overview.
TEST_F(OverviewWindow, AClickLoadsItsHourAndPutsTheFrameThere) {
    std::initializer_list<int> day = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    WriteRecording(tmp, "day-ch1", day);
    TfrmMain w(true);
    w.resize(1280, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TOverviewPanel& panel = *w.OverviewPanel();
    Start(w, HourPath(tmp, "day-ch1", 1));
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(panel.Overview()->HourCount(), 24);
    // Its full height, above the timeline, inside the canvas.
    EXPECT_EQ(panel.height(), TOverviewPanel::kHeight);
    EXPECT_EQ(panel.geometry().bottom() + 1, w.Checks()->Timeline()->geometry().top());
    EXPECT_LE(panel.geometry().right(), w.Layout()->pnCanvas()->width());

    // Closer, around 13:30, then a click there.
    const double t = 13.5 * 3600;
    Wheel(&panel, panel.XOf(t), 20);
    ASSERT_LT(panel.ViewEnd() - panel.ViewStart(), 3600);
    const std::shared_ptr<const TRecordingOverview> built = panel.Overview();
    QTest::mouseClick(
        &panel, Qt::LeftButton, {},
        QPoint(int(std::lround(panel.XOf(t))), int(panel.EnvelopeRect().center().y())));
    EXPECT_EQ(w.Files()->labHourNum()->text(), "14");
    EXPECT_EQ(w.CurrentHour(), 14);
    const QCPRange frame = w.DetailPanel()->Chart()->xAxis->range();
    const double clicked = panel.TimeAt(std::lround(panel.XOf(t)));
    EXPECT_LE(frame.lower, clicked);
    EXPECT_GE(frame.upper, clicked);
    EXPECT_NEAR(frame.lower, t, 30);
    EXPECT_EQ(panel.Overview(), built);
    EXPECT_FALSE(panel.Building());

    // Home over the panel shows the whole day; in the rest of the window it stays the detail
    // chart's key.
    QApplication::setActiveWindow(&w);
    panel.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.hasFocus(); }));
    QTest::keyClick(&panel, Qt::Key_Home);
    EXPECT_EQ(panel.ViewStart(), 0);
    EXPECT_EQ(panel.ViewEnd(), panel.WholeEnd());
    EXPECT_TRUE(panel.hasFocus());
    QTest::keyClick(&panel, Qt::Key_Right); // the frame's key, as everywhere in the window
    EXPECT_GT(w.DetailPanel()->Chart()->xAxis->range().lower, frame.lower);
    w.close();
}

// Hours 5 and 6 missing show as a gap; opening another recording builds that one instead, and a
// build of the first never arrives after it; closing the window in the middle of a build waits
// for the worker.
TEST_F(OverviewWindow, GapsShowAndAnotherRecordingIsBuiltInstead) {
    WriteRecording(tmp, "gap-ch1", {1, 2, 3, 4, 7, 8});
    WriteRecording(tmp, "next-ch4", {1, 2, 3});
    auto w = std::make_unique<TfrmMain>(true);
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    TOverviewPanel& panel = *w->OverviewPanel();
    Start(*w, HourPath(tmp, "gap-ch1", 1));
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(panel.StatusText(), "gap-ch1: 8 hours, hours 5-6 missing");
    const QImage img = panel.grab().toImage();
    for (double t : {4.2 * 3600, 5.5 * 3600, 5.9 * 3600})
        EXPECT_NE(EnvelopeColour(panel, img, t), QColor(Qt::white)) << t;
    EXPECT_EQ(EnvelopeColour(panel, img, 6.5 * 3600), QColor(0x20, 0x20, 0x20)); // samples
    EXPECT_TRUE(panel.TipAt(panel.XOf(5.5 * 3600)).startsWith("Hour 6 is missing"));

    QStringList shown;
    QObject::connect(&panel, &TOverviewPanel::overviewChanged, [&] {
        shown << (panel.Overview() ? QString::number(panel.Overview()->HourCount()) : "-");
    });
    Start(*w, HourPath(tmp, "gap-ch1", 2));
    Start(*w, HourPath(tmp, "next-ch4", 1));
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(shown, QStringList({"-", "3"})); // the next hour of gap-ch1 changed nothing
    EXPECT_EQ(panel.StatusText(), "next-ch4: 3 hours");

    Start(*w, HourPath(tmp, "gap-ch1", 1));
    w.reset(); // while it builds
}

// A recording of a DATAQ device at 112.502 Hz: hours 1 and 2 whole (405006 samples), 1000 s of
// hour 3 with "," in its header, and a second of hour 4 from a header without a rate. The window
// opens hour 2 as one hour with every sample at its time and cuts nothing; the overview spans
// the recording at each hour's rate; a mark placed at a time lands at that time, on the sample
// recorded there, and the end mark is the recording's length.
TEST_F(OverviewWindow, ARecordingAt112HzSpansItsLengthAndMarksLandWherePlaced) {
    constexpr double kRate = 112.502;
    WriteHourFile(HourPath(tmp, "dq-ch1", 1), 405006, Wave, RateHeader(kRate));
    // Hour 2 rises by 0.1 mV a sample, so each sample names itself.
    WriteHourFile(
        HourPath(tmp, "dq-ch1", 2), 405006, [](int64_t i) { return float(i) / 10000.0f; },
        RateHeader(kRate));
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        WriteHourFile(HourPath(tmp, "dq-ch1", 3), 112502, Wave, RateHeader(kRate));
    }
    WriteHourFile(HourPath(tmp, "dq-ch1", 4), 100, Wave, "ZOR: no rate\r\nplant 7\r\n\r\n");

    TfrmMain w(true);
    w.resize(1280, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Start(w, HourPath(tmp, "dq-ch1", 2));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(w.spStatus()->text(), "OK (N=405006, fs=112.50 Hz, t=3600.00 to 7199.98 s)");
    EXPECT_EQ(w.Document().Hour().sampleRate, kRate);
    ASSERT_EQ(w.Document().SampleCount(), 405006);
    for (int64_t i : {int64_t(0), int64_t(112502), int64_t(360000), int64_t(405005)})
        EXPECT_EQ(w.Document().SampleTime(i), 3600.0 + double(i) / kRate) << i;

    TOverviewPanel& panel = *w.OverviewPanel();
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(panel.StatusText(), "dq-ch1: 4 hours, hour 3 ends at 0:16:40, hour 4: no sample "
                                  "rate in the header; taken as 100 Hz");
    EXPECT_EQ(panel.Overview()->Hour(3).rate, kRate);
    EXPECT_DOUBLE_EQ(panel.WholeEnd(), 3 * 3600.0 + 1.0);

    // 2000 s into hour 2 is sample 225004: a mark there holds its time and that sample's value.
    w.chHourClickBackground(5590);
    w.DetailPanel()->SetCursorPos(5600.0, 0);
    EXPECT_EQ(w.DetailPanel()->CursorX(), 5600.0);
    EXPECT_EQ(w.DetailPanel()->CursorY(), double(225004.0f / 10000.0f));
    w.AddMark(1);
    ASSERT_EQ(w.Grid()->GridRows().size(), 1u);
    EXPECT_EQ(w.Grid()->GridRows()[0], TGridRow({"1", "5600.00", "22500"}));
    // The end mark: every hour at its own rate.
    w.AddMark(13);
    ASSERT_EQ(w.Grid()->GridRows().size(), 2u);
    EXPECT_EQ(w.Grid()->GridRows()[0][gcStart],
              Format("%.1f", 2 * 405006 / kRate + 112502 / kRate + 1.0));
    EXPECT_EQ(w.Grid()->GridRows()[0][gcStart], "8201.0");

    // The hour without a rate opens at 100 Hz and says so; back to a 112.502 Hz hour, the change
    // of rate is said.
    ASSERT_TRUE(w.OpenFile(HourPath(tmp, "dq-ch1", 4)));
    EXPECT_EQ(w.spStatus()->text(), "OK (N=100, fs=100.00 Hz, t=10800.00 to 10800.99 s); no "
                                    "sample rate in the header; taken as 100 Hz");
    ASSERT_TRUE(w.OpenFile(HourPath(tmp, "dq-ch1", 3)));
    EXPECT_EQ(w.spStatus()->text(), "OK (N=112502, fs=112.50 Hz, t=7200.00 to 8199.99 s); the "
                                    "hour before was timed at 100.000 Hz");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(panel.Overview()->HourCount(), 4); // the same recording: not built again
    w.close();
}

// A day of one insect, planned for 24 hours: hour 7 missing, hour 12 stopped after 20 minutes,
// hours 23 and 24 never came. The overview spans the whole day and names each stretch without
// samples; the timeline under it has the same time axis, edge to edge, also when the overview
// zooms; a click in the missing hour says so in the status line, and one after hour 12's end
// says where that hour ends; the Position box's tip gives the time as the overview writes it.
TEST_F(OverviewWindow, ADayOfOneInsectNamesItsGapsOnTheTimelinesAxis) {
    const QString line1 = CommentLine1(QDateTime(QDate(2010, 7, 5), QTime(14, 12, 54)), 24, kRate);
    for (int h = 1; h <= 22; ++h)
        if (h != 7)
            WriteHourSamples(HourPath(tmp, "day-ch1", h), {line1, "insect 1"},
                             h == 12 ? 1200 : kWholeHour, Wave);
    TfrmMain w(true);
    w.resize(1600, 1000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TOverviewPanel& panel = *w.OverviewPanel();
    TEpgTimelineBar& timeline = *w.Checks()->Timeline();
    Start(w, HourPath(tmp, "day-ch1", 1));
    // The headers tell the span at once, before a sample is read.
    EXPECT_EQ(panel.WholeEnd(), 24 * 3600.0);
    ASSERT_TRUE(WaitForOverview(panel));
    EXPECT_EQ(panel.StatusText(), "day-ch1: 24 hours, hour 7 missing, hour 12 ends at 0:20:00, "
                                  "hours 23-24 missing");

    // One time axis: the same times at the same x in the window.
    const auto overviewX = [&](double t) { return panel.mapTo(&w, QPointF(panel.XOf(t), 0)).x(); };
    const auto timelineX = [&](double t) {
        const QRectF band = timeline.BandRect();
        const double x = band.left() + (t - timeline.TimeStart()) /
                                           (timeline.TimeEnd() - timeline.TimeStart()) *
                                           band.width();
        return timeline.mapTo(&w, QPointF(x, 0)).x();
    };
    EXPECT_EQ(timeline.TimeStart(), 0);
    EXPECT_EQ(timeline.TimeEnd(), 24 * 3600.0);
    EXPECT_DOUBLE_EQ(overviewX(0), timeline.mapTo(&w, timeline.BandRect().topLeft()).x());
    EXPECT_DOUBLE_EQ(overviewX(24 * 3600), timeline.mapTo(&w, timeline.BandRect().topRight()).x());
    Wheel(&panel, panel.XOf(12 * 3600), 6);
    ASSERT_LT(panel.ViewEnd() - panel.ViewStart(), 12 * 3600);
    for (double t : {panel.ViewStart(), 11.5 * 3600, panel.ViewEnd()})
        EXPECT_NEAR(overviewX(t), timelineX(t), 1e-9) << t;
    QTest::mouseDClick(&panel, Qt::LeftButton, {}, QPoint(300, 30));

    // The gaps are hatched, whatever is written over them.
    const QImage img = panel.grab().toImage();
    for (double t : {6.5 * 3600, 11.5 * 3600, 23.5 * 3600})
        EXPECT_NE(EnvelopeColour(panel, img, t), QColor(Qt::white)) << t;
    EXPECT_EQ(panel.TipAt(panel.XOf(23.5 * 3600)),
              "Hour 24 is missing: there is no file day-ch1.D24");

    // In the missing hour: said once in the status line, no box; the hour on show stays.
    w.pbTimelineClick(6.5 * 3600);
    EXPECT_EQ(w.spStatus()->text(), "Hour 7 is missing: there is no file day-ch1.D07");
    EXPECT_EQ(w.CurrentHour(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    // After hour 12's end: the hour opens there and the status line says why it is empty.
    w.pbTimelineClick(11.5 * 3600);
    EXPECT_EQ(w.CurrentHour(), 12);
    EXPECT_EQ(w.spStatus()->text(),
              "Hour 12 ends at 0:20:00: nothing was recorded from 11:20:00 to 12:00:00");
    EXPECT_EQ(w.Controls()->gbCursorPos()->toolTip(),
              "11:30:00 from the start of the recording (hour 12)");
    w.close();
}
