// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's signal operations on the detail frame: Smooth, Filter and Spectrum.

#include "AnalyserMain.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FFTs.h"
#include "FrmFilter.h"
#include "Inspect.h"
#include "Numbers.h"
#include "SignalOps.h"
#include "ZorErrors.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <qcustomplot.h>

namespace analyser {

namespace {

// The samples the detail chart shows: those within its time axis range, both ends included. The
// loader adds up the sample period, so a point meant to lie on a frame edge may miss it by a
// rounding error; such a point still belongs to the frame.
TSampleSpan VisibleSpan(const TAnalysisDocument& doc, const QCPRange& range) {
    constexpr double kEdgeTolerance = 1e-6; // seconds, far below any sample period
    return doc.SamplesWithin(range.lower - kEdgeTolerance, range.upper + kEdgeTolerance);
}

} // namespace

void TfrmMain::miSmoothClick() {
    // A checkable menu item flips its own check before it reports the click; the checks always
    // end up showing the view, also when the transform refuses the frame.
    struct TResync {
        TfrmMain* w;
        ~TResync() { w->SyncProcessingChecks(); }
    } resync{this};
    if (DetailMode() == TDetailMode::Processed &&
        detailPanel_->Processing() == TProcessing::Smooth) {
        SetDetailView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!HasSamples()) return; // no hour loaded: nothing to process
    const TSampleSpan v = VisibleSpan(doc_, detailPanel_->Chart()->xAxis->range());
    const int n = int(std::max<int64_t>(v.Count(), 0));
    doc_.Smooth(v);
    SetDetailView(TDetailMode::Processed, TProcessing::Smooth);
    ShowStatus(Format("Smoothed: %d points", n));
}

void TfrmMain::miFilterClick() {
    struct TResync {
        TfrmMain* w;
        ~TResync() { w->SyncProcessingChecks(); }
    } resync{this};
    if (DetailMode() == TDetailMode::Processed &&
        detailPanel_->Processing() == TProcessing::Filter) {
        SetDetailView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!HasSamples()) return; // no hour loaded: nothing to process
    TFilterParams params;
    if (!ExecuteFilterDialog(this, params)) return;
    const TSampleSpan v = VisibleSpan(doc_, detailPanel_->Chart()->xAxis->range());
    const int n = int(std::max<int64_t>(v.Count(), 0));
    doc_.Filter(v, params);
    SetDetailView(TDetailMode::Processed, TProcessing::Filter);
    ShowStatus(Format("Filtered: %d points", n));
}

void TfrmMain::miSpectrumClick() {
    ShowSpectrum(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

void TfrmMain::ShowSpectrum(bool askAverageLength) {
    int length = kDefaultMovingAverage;
    if (askAverageLength) {
        QString text = QStringLiteral("5");
        if (!Dialogs().inputText(QStringLiteral("Show spectrum"),
                                 QStringLiteral("Enter length of moving average (min=1)"), text))
            return;
        length = MovingAverageLength(text);
    }
    // The stretch shown, raw or processed: its times (at most as many as one transform takes)
    // and the values of the part the spectrum uses.
    TSampleSpan v = VisibleSpan(doc_, detailPanel_->Chart()->xAxis->range());
    const TProcessedStretch& processed = doc_.Processed();
    const bool fromProcessed = detailPanel_->ProcessedGraph()->visible();
    if (fromProcessed) {
        v.first = std::max(v.first, processed.first);
        v.last = std::min(v.last, processed.first + processed.Count() - 1);
    }
    if (v.Count() <= 0) return; // nothing shown, nothing to analyse
    const TSeriesView& raw = doc_.Samples();
    std::vector<double> times(std::size_t(std::min<int64_t>(v.Count(), cMaxSignalPoints)));
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = raw.key(v.first + int64_t(i));
    const int64_t used = SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1);
    TPlotVector values;
    if (fromProcessed) {
        const auto from = processed.values.begin() + (v.first - processed.first);
        values.assign(from, from + used);
    } else {
        values = doc_.SampleValues({v.first, v.first + used - 1});
    }
    const int n = int(values.size());

    TSpectrum spectrum;
    if (!RelativeSpectrum(values, doc_.Hour().sampleRate, length, spectrum)) {
        ShowStatus(Format("Spectrum: too few points (%d)", n));
        return;
    }

    const QFileInfo fi(doc_.Hour().file);
    const QString ext = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString title = doc_.Hour().file.left(doc_.Hour().file.size() - ext.size()) +
                          Format("_%.0f_%.0f_FFT%s", times.front(), times[std::size_t(n) - 1], ext);
    const int m = int(spectrum.freq.size());
    TfrmInspect* w = nullptr;
    try {
        w = new TfrmInspect(this);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->LoadFromVectors(title, spectrum.freq, spectrum.amplitude, 0, (m - 1) * spectrum.df, true,
                           0, 1);
        w->show();
    } catch (const std::exception& e) {
        delete w;
        Dialogs().showMessage(QStringLiteral("Error creating chart: ") + ExceptionText(e),
                              MsgKind::Error);
    }
}

} // namespace analyser
