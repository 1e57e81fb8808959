// SPDX-License-Identifier: GPL-3.0-or-later
// Smooth, Filter and Spectrum driven from the main window on a loaded hour.

#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FFTs.h"
#include "FilePanel.h"
#include "FrameStrip.h"
#include "FrmFilter.h"
#include "HourFixtures.h"
#include "Inspect.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "SignalOps.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace analyser;

namespace {

constexpr double kPi = 3.14159265358979323846;

// 0.5 V mean, a 2 Hz wave and a 48 Hz hum at 100 points per second.
float Humming(int64_t i) {
    // Index i is placed at i/100 s, so 100 indices make one second.
    const double t = i / 100.0;
    return float(0.5 + 0.3 * std::sin(2 * kPi * 2 * t) + 0.2 * std::sin(2 * kPi * 48 * t));
}

// Parallel key and value arrays copied out of a plot graph, so they can be compared with plain
// vectors.
struct TPoints {
    std::vector<double> keys, values;
};

// Collects the points whose keys lie in the closed range [lower, upper], in the graph's key order.
TPoints PointsOf(const QCPGraph* g, double lower, double upper) {
    TPoints p;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        if (it->key >= lower && it->key <= upper) {
            p.keys.push_back(it->key);
            p.values.push_back(it->value);
        }
    return p;
}

// Finds every open Inspect window among the application's top-level widgets.
std::vector<TfrmInspect*> InspectWindows() {
    std::vector<TfrmInspect*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* i = qobject_cast<TfrmInspect*>(w)) r.push_back(i);
    return r;
}

// Closes each window, then delivers pending deferred deletions so windows scheduled for deletion
// are gone before the next count.
void CloseInspectWindows() {
    for (TfrmInspect* w : InspectWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SignalWindowTest : public ::testing::Test {
protected:
    // The destructor closes leftover Inspect windows, so windows from one test never count in the
    // next.
    SignalWindowTest() { SetProgramIdentity(kAnalyserIdentity); }
    ~SignalWindowTest() override { CloseInspectWindows(); }

    // Writes an hour file of n samples and queues its path as the next file-dialog answer before
    // clicking Start Analysis. The answer must be queued before the click, because the click asks
    // for the file.
    void Load(TfrmMain& w, const QString& name, int64_t n,
              const std::function<float(int64_t)>& value = Humming) {
        WriteHourFile(tmp.file(name), n, value);
        dialogs.fileAnswers.push_back(tmp.file(name));
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
        ASSERT_TRUE(w.Document().HasSamples());
    }
    TPoints RawFrame(const TfrmMain& w) const {
        // The loader adds up the sample period: the point at the frame's end may lie a rounding
        // error beyond it and still belongs to the frame.
        return PointsOf(w.DetailPanel()->RawGraph(), w.DetailPanel()->FrameStart() - 1e-6,
                        w.DetailPanel()->FrameEnd() + 1e-6);
    }
    static TPoints Processed(const TfrmMain& w) {
        // The processed graph holds only the processed frame, so the whole key range is taken.
        return PointsOf(w.DetailPanel()->ProcessedGraph(), -1e9, 1e9);
    }
    // Runs action while act handles the filter dialog; the dialog is cancelled afterwards if act
    // left it open, so a test can never hang on it.
    static bool RunWithFilterDialog(const std::function<void()>& action,
                                    const std::function<void(TfrmFilter&)>& act) {
        bool shown = false;
        // The zero-delay timer fires only once an event loop runs, normally the modal dialog's own
        // loop started by action. If nothing modal is active, it returns without touching shown.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmFilter*>(QApplication::activeModalWidget());
            if (!d) return;
            shown = true;
            act(*d);
            if (d->isVisible()) d->reject();
        });
        action();
        QCoreApplication::processEvents(); // a timer left over when no dialog came up
        return shown;
    }
    // Raw bytes of the settings file, compared before and after to prove nothing was written.
    QByteArray SettingsBytes() const { return ReadAll(SettingsFileName()); }

    // Each test gets its own program folder and temporary folder. The scripted dialogs take queued
    // file and input answers and record the messages and the log.
    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
};

// The processed graph shows exactly when smooth or filter is checked, and the raw graph shows
// otherwise.
void ExpectChecks(const TfrmMain& w, bool smooth, bool filter) {
    EXPECT_EQ(w.Menus()->miSmooth()->isChecked(), smooth);
    EXPECT_EQ(w.Menus()->miFilter()->isChecked(), filter);
    const bool processed = smooth || filter;
    EXPECT_EQ(w.DetailPanel()->ProcessedGraph()->visible(), processed);
    EXPECT_EQ(w.DetailPanel()->RawGraph()->visible(), !processed);
}

} // namespace

TEST_F(SignalWindowTest, SmoothShowsTheFrameWithoutHumAndTheSecondChoiceReturnsToRaw) {
    TfrmMain w(true);
    // 6000 samples make one minute of data, from which the first frame of 30 s is shown.
    Load(w, "s-ch1.D01", 6000);
    const TPoints raw = RawFrame(w);
    ASSERT_EQ(raw.keys.size(), 3001u); // 0 to 30.00 s

    w.Menus()->miSmooth()->trigger(); // as the menu does: the item flips its check first
    ExpectChecks(w, true, false);
    EXPECT_EQ(w.spStatus()->text(), QString("Smoothed: %1 points").arg(raw.keys.size()));
    TPlotVector expected(raw.values.begin(), raw.values.end());
    // The expected values run SmoothSignal over the raw frame at the hour's rate. Exact equality
    // shows the window smooths exactly those values.
    SmoothSignal(expected, w.Document().Hour().sampleRate);
    const TPoints shown = Processed(w);
    EXPECT_EQ(shown.keys, raw.keys);
    EXPECT_EQ(shown.values, expected);

    // A marker status reveals whether the second trigger computes anything.
    w.ShowStatus("unchanged");
    w.Menus()->miSmooth()->trigger();
    ExpectChecks(w, false, false);
    EXPECT_EQ(w.spStatus()->text(), "unchanged"); // nothing computed the second time

    // Ctrl+O reaches the same command; a frame move ends the processed view.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ExpectChecks(w, true, false);
    // Moving five frames forward must clear both checks and return to the raw graph.
    QTest::mouseClick(w.FrameStrip()->bnFrameNext5(), Qt::LeftButton);
    ExpectChecks(w, false, false);
}

TEST_F(SignalWindowTest, FilterDialogChecksSavesAndFiltersTheRawFrame) {
    TfrmMain w(true);
    Load(w, "f-ch1.D01", 6000);
    const TPoints raw = RawFrame(w);
    w.DetailPanel()->miSmoothClick(); // filtering a smoothed view filters the raw data

    const bool shown = RunWithFilterDialog(
        [&] { w.Menus()->miFilter()->trigger(); },
        [&](TfrmFilter& d) {
            EXPECT_EQ(d.windowTitle(), "Filter");
            // Defaults from an empty settings file: low pass, first attenuation, LPF 10 and HPF 5,
            // with only the LPF box shown.
            EXPECT_TRUE(d.rbFilterType[0]->isChecked());
            EXPECT_TRUE(d.rbAttenuation[0]->isChecked());
            EXPECT_EQ(d.numedLPF->value(), 10.0);
            EXPECT_EQ(d.numedHPF->value(), 5.0);
            EXPECT_TRUE(d.numedLPF->isVisible());
            EXPECT_FALSE(d.numedHPF->isVisible());
            EXPECT_EQ(d.numedLPF->toolTip(), "Low pass -3dB frequency");

            d.rbFilterType[2]->click(); // band pass: no exchange coming from low pass
            EXPECT_TRUE(d.numedLPF->isVisible());
            EXPECT_TRUE(d.numedHPF->isVisible());
            EXPECT_EQ(d.numedLPF->value(), 10.0);
            // 5 to 5.4 is 0.4 Hz wide, under the 0.5 Hz minimum, so OK shows the narrow message
            // and keeps the dialog open.
            d.numedHPF->setValue(5);
            d.numedLPF->setValue(5.4);
            d.bnOK->click();
            EXPECT_TRUE(d.isVisible());
            // LPF 4 below HPF 5 gives the order message. Then 5.5 makes the band exactly 0.5 Hz
            // wide, which passes, and OK closes the dialog.
            d.numedLPF->setValue(4);
            d.bnOK->click();
            d.numedLPF->setValue(5.5);
            d.rbAttenuation[1]->click();
            d.bnOK->click();
            EXPECT_FALSE(d.isVisible());
        });
    ASSERT_TRUE(shown);
    // Only the two refused OK clicks produced messages, in the order they happened.
    EXPECT_EQ(dialogs.messages,
              QStringList({"Specified bandpass is too narrow. Min width=0.5 Hz.",
                           "High pass frequency must be lower than low pass frequency."}));

    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("FilterPar");
    // OK saved the choice under FilterPar, with type 2 and attenuation 1 matching the radio
    // buttons clicked.
    EXPECT_EQ(ini.ReadInteger("FilterType", -1), 2);
    EXPECT_EQ(ini.ReadInteger("FilterAtt", -1), 1);
    EXPECT_EQ(ini.ReadFloat("HPF", -1), 5.0);
    EXPECT_EQ(ini.ReadFloat("LPF", -1), 5.5);

    ExpectChecks(w, false, true);
    EXPECT_EQ(w.spStatus()->text(), QString("Filtered: %1 points").arg(raw.keys.size()));
    TPlotVector expected(raw.values.begin(), raw.values.end());
    // The filter runs on the raw frame even though the view was smoothed, with the saved band pass
    // 5..5.5 Hz at 48 dB.
    ApplyBandFilter(expected, {ftBandPass, fa48dB, 5.0, 5.5}, w.Document().Hour().sampleRate);
    const TPoints filtered = Processed(w);
    EXPECT_EQ(filtered.keys, raw.keys);
    EXPECT_EQ(filtered.values, expected);

    // Choosing it again only returns to the raw view: no dialog.
    EXPECT_FALSE(
        RunWithFilterDialog([&] { w.Menus()->miFilter()->trigger(); }, [](TfrmFilter&) {}));
    ExpectChecks(w, false, false);

    // Smooth on a filtered view smooths the raw data and leaves Filter unchecked.
    EXPECT_TRUE(RunWithFilterDialog([&] { QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier); },
                                    [](TfrmFilter& d) { d.bnCancel->click(); }));
    ExpectChecks(w, false, false);
    // The panel's own handler opens the same dialog, and OK filters with the saved settings.
    RunWithFilterDialog([&] { w.DetailPanel()->miFilterClick(); },
                        [](TfrmFilter& d) { d.bnOK->click(); });
    ExpectChecks(w, false, true);
    w.DetailPanel()->miSmoothClick();
    ExpectChecks(w, true, false);
    TPlotVector smoothed(raw.values.begin(), raw.values.end());
    SmoothSignal(smoothed, w.Document().Hour().sampleRate);
    // The smoothed values equal smoothing of the raw frame, not of the filtered values.
    EXPECT_EQ(Processed(w).values, smoothed);
}

TEST_F(SignalWindowTest, CancelLeavesTheSettingsAndTheTypeSwapExchangesTheCorners) {
    {
        TStRegIni ini(SettingsFileName());
        // The inner scope closes this settings object before the window reads the file.
        SaveFilterParams(ini, {ftBandPass, fa24dB, 5.0, 8.0});
    }
    TfrmMain w(true);
    Load(w, "c-ch1.D01", 3000);
    // The settings bytes are taken after loading, so only the dialog's effect is compared.
    const QByteArray before = SettingsBytes();
    w.ShowStatus("before");
    const bool shown = RunWithFilterDialog(
        [&] { w.Menus()->miFilter()->trigger(); },
        [&](TfrmFilter& d) {
            // Returns the two corner boxes' values as an (HPF, LPF) pair.
            auto corners = [&] { return std::make_pair(d.numedHPF->value(), d.numedLPF->value()); };
            EXPECT_EQ(corners(), std::make_pair(5.0, 8.0));
            const QPoint bandPassLPF = d.numedLPF->pos();
            d.rbFilterType[3]->click(); // band stop: the same band, so the values change boxes
            EXPECT_EQ(corners(), std::make_pair(8.0, 5.0));
            EXPECT_NE(d.numedLPF->pos(), bandPassLPF); // the box follows its slope in the sketch
            d.rbFilterType[2]->click();
            EXPECT_EQ(corners(), std::make_pair(5.0, 8.0));
            // Low pass keeps both values but hides the HPF box.
            d.rbFilterType[0]->click();
            EXPECT_EQ(corners(), std::make_pair(5.0, 8.0));
            EXPECT_FALSE(d.numedHPF->isVisible());
            d.rbFilterType[1]->click();
            EXPECT_EQ(corners(), std::make_pair(5.0, 8.0));
            EXPECT_FALSE(d.numedLPF->isVisible());
            EXPECT_TRUE(d.numedHPF->isVisible());
            // Going from high pass to band stop swaps the corners, just as band pass to band stop
            // did.
            d.rbFilterType[3]->click();
            EXPECT_EQ(corners(), std::make_pair(8.0, 5.0));
            d.bnCancel->click();
        });
    ASSERT_TRUE(shown);
    // Cancel wrote nothing, checked nothing and left the status as it was.
    EXPECT_EQ(SettingsBytes(), before);
    ExpectChecks(w, false, false);
    EXPECT_EQ(w.spStatus()->text(), "before");
}

TEST_F(SignalWindowTest, SpectrumOfTheFirstTenSecondsOpensAnInspectWindow) {
    TfrmMain w(true);
    Load(w, "sp-ch1.D01", 6000);
    // Ctrl+T shows the spectrum of the first ten seconds without asking for a moving-average
    // length.
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    const auto windows = InspectWindows();
    ASSERT_EQ(windows.size(), 1u);
    TfrmInspect& i = *windows.front();
    // The title names a derived file: the source base name, the 0 to 10 s span and FFT, with the
    // same extension.
    EXPECT_EQ(i.windowTitle(), "Inspect: " + tmp.file("sp-ch1_0_10_FFT.D01"));
    EXPECT_EQ(i.chInspect->xAxis->label(), "Frequency (Hz)");
    EXPECT_EQ(i.chInspect->yAxis->label(), "Magnitude (relative to peak)");
    EXPECT_EQ(i.seDetails->pen().color(), QColor(Qt::red));

    // 1002 points: 0 to 10.00 s and the point at 10.01 s.
    const double df = w.Document().Hour().sampleRate / 1002;
    // 501 values for 1002 points. The axes span 0 to the top bin's frequency and 0 to 1, the
    // relative peak.
    ASSERT_EQ(i.seDetails->data()->size(), 501);
    EXPECT_NEAR(i.chInspect->xAxis->range().lower, 0, 1e-12);
    EXPECT_NEAR(i.chInspect->xAxis->range().upper, 500 * df, 1e-9);
    EXPECT_NEAR(i.chInspect->yAxis->range().lower, 0, 1e-12);
    EXPECT_NEAR(i.chInspect->yAxis->range().upper, 1, 1e-12);
    const TPoints raw = RawFrame(w);
    TSpectrum expected;
    // The reference takes the first 1002 raw frame points with a moving-average length of 5.
    ASSERT_TRUE(RelativeSpectrum(TPlotVector(raw.values.begin(), raw.values.begin() + 1002),
                                 w.Document().Hour().sampleRate, 5, expected));
    const TPoints shown = PointsOf(i.seDetails, -1e9, 1e9);
    EXPECT_EQ(shown.values, expected.amplitude);
    EXPECT_EQ(shown.values[0], 0.0);
    // The 2 Hz wave is the largest line; the hum at 48 Hz is there too.
    const auto at = [&](double f) { return shown.values[std::size_t(std::lround(f / df))]; };
    EXPECT_GT(at(2.0), 0.9);
    EXPECT_GT(at(48.0), 0.3);
    w.DetailPanel()->miSpectrumClick();
    EXPECT_EQ(InspectWindows().size(), 2u); // several may be open at once

    // A frame of exactly 10 s ends at the 10.00 s point: 1001 points, 500 values.
    QTest::mouseClick(w.FrameStrip()->bnPrevFrameLen(), Qt::LeftButton);
    ASSERT_EQ(w.FrameStrip()->labFrameLen()->text(), "10s");
    CloseInspectWindows();
    w.DetailPanel()->miSpectrumClick();
    ASSERT_EQ(InspectWindows().size(), 1u);
    // 1001 points give 500 values, half the count rounded down.
    EXPECT_EQ(InspectWindows().front()->seDetails->data()->size(), 500);
}

TEST_F(SignalWindowTest, SpectrumOfASmoothedViewAnalysesTheProcessedValues) {
    TfrmMain w(true);
    Load(w, "sm-ch1.D01", 6000);
    w.DetailPanel()->miSmoothClick();
    // Passing false shows the spectrum without asking for a length, from the processed values on
    // screen.
    w.DetailPanel()->ShowSpectrum(false);
    const auto windows = InspectWindows();
    ASSERT_EQ(windows.size(), 1u);
    const TPoints processed = Processed(w);
    TSpectrum expected;
    ASSERT_TRUE(
        RelativeSpectrum(TPlotVector(processed.values.begin(), processed.values.begin() + 1002),
                         w.Document().Hour().sampleRate, 5, expected));
    const TPoints shown = PointsOf(windows.front()->seDetails, -1e9, 1e9);
    EXPECT_EQ(shown.values, expected.amplitude);
    EXPECT_LT(shown.values[std::size_t(std::lround(48.0 / expected.df))], 0.05); // hum removed
}

TEST_F(SignalWindowTest, ShiftAsksForTheMovingAverage) {
    TfrmMain w(true);
    Load(w, "ma-ch1.D01", 3000);
    // A queued nullopt answers the input box as if Cancel were pressed.
    dialogs.inputAnswers.push_back(std::nullopt); // Cancel: no spectrum
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // Releasing Shift and checking the modifiers ensures Shift does not stay held for later key
    // clicks.
    QTest::keyRelease(&w, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    EXPECT_TRUE(InspectWindows().empty());
    ASSERT_EQ(dialogs.log.size(), 2); // the file dialog, then the input box
    EXPECT_TRUE(dialogs.log[1].contains("Show spectrum")) << dialogs.log[1].toStdString();
    EXPECT_TRUE(dialogs.log[1].contains("Enter length of moving average (min=1)"));

    // Typed lengths are made odd and at least 1; text that is not a whole number counts as 5.
    const TPoints raw = RawFrame(w);
    const TPlotVector stretch(raw.values.begin(), raw.values.begin() + 1002);
    const struct {
        const char* typed;
        int length;
    } cases[] = {{"4", 5}, {"0", 1}, {"x", 5}, {"9", 9}};
    // Each case closes earlier windows first, so exactly one new window is found.
    for (const auto& c : cases) {
        CloseInspectWindows();
        dialogs.inputAnswers.push_back(QString(c.typed));
        w.DetailPanel()->ShowSpectrum(true);
        const auto windows = InspectWindows();
        ASSERT_EQ(windows.size(), 1u) << c.typed;
        TSpectrum expected;
        ASSERT_TRUE(RelativeSpectrum(stretch, w.Document().Hour().sampleRate, c.length, expected));
        EXPECT_EQ(PointsOf(windows.front()->seDetails, -1e9, 1e9).values, expected.amplitude)
            << c.typed;
    }
}

// With no hour loaded, Smooth, Filter and Spectrum do nothing. No check is set, no dialog or
// window opens, the status stays OK and nothing is logged.
TEST_F(SignalWindowTest, NothingHappensWithoutALoadedHour) {
    TfrmMain w(true);
    w.Menus()->miSmooth()->trigger();
    ExpectChecks(w, false, false);
    EXPECT_FALSE(
        RunWithFilterDialog([&] { w.Menus()->miFilter()->trigger(); }, [](TfrmFilter&) {}));
    ExpectChecks(w, false, false);
    w.DetailPanel()->ShowSpectrum(false);
    EXPECT_TRUE(InspectWindows().empty());
    EXPECT_EQ(w.spStatus()->text(), "OK");
    EXPECT_TRUE(dialogs.log.isEmpty());
}

TEST_F(SignalWindowTest, RefusedFrameLengthReachesTheGeneralHandlerAndLeavesTheView) {
    TfrmMain w(true);
    Load(w, "p-ch1.D01", 4099); // a prime number of points, all in a 60 s frame
    // Stepping the frame length up to 60 s brings all 4099 points into the frame.
    QTest::mouseClick(w.FrameStrip()->bnNextFrameLen(), Qt::LeftButton);
    ASSERT_EQ(w.FrameStrip()->labFrameLen()->text(), "60s");
    ASSERT_EQ(RawFrame(w).keys.size(), 4099u);
    w.ShowStatus("before");
    w.Menus()->miSmooth()->setChecked(true); // what the menu item does before it reports the click
    // The refused length throws out of the click handler. Before it leaves, the view is back to
    // raw, the processed graph is empty and the status is untouched.
    EXPECT_THROW(w.DetailPanel()->miSmoothClick(), EMathError);
    ExpectChecks(w, false, false);
    EXPECT_TRUE(w.DetailPanel()->ProcessedGraph()->data()->isEmpty());
    EXPECT_EQ(w.spStatus()->text(), "before");
}
