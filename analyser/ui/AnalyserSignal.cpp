// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's signal operations on the detail frame: Smooth, Filter and Spectrum.

#include "AnalyserMain.h"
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

namespace {

// Where a stretch of the detail frame is read from: the raw samples are the document's, the
// processed ones exist only in the series that shows them (a view made from the samples).
struct TDocumentSource {
    const TAnalysisDocument& doc;
    double Time(int i) const { return doc.SampleTime(i); }
    double Value(int i) const { return doc.SampleValue(i); }
    TSampleSpan Within(double lower, double upper) const { return doc.SamplesWithin(lower, upper); }
};
struct TSeriesSource {
    const QCPGraphDataContainer& d;
    double Time(int i) const { return d.at(i)->key; }
    double Value(int i) const { return d.at(i)->value; }
    TSampleSpan Within(double lower, double upper) const {
        const auto begin = d.constBegin(), end = d.constEnd();
        const auto lo = std::lower_bound(begin, end, lower,
                                         [](const QCPGraphData& p, double t) { return p.key < t; });
        const auto hi = std::upper_bound(lo, end, upper,
                                         [](double t, const QCPGraphData& p) { return t < p.key; });
        return {lo - begin, (hi - begin) - 1};
    }
};

// Indices of the points of a source that lie within the time axis range (both ends included);
// these are the points the chart shows. The loader adds up the sample period, so a point meant
// to lie on a frame edge may miss it by a rounding error; such a point still belongs to the frame.
struct TVisible {
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};

template <typename Source> TVisible VisiblePoints(const Source& source, const QCPRange& range) {
    constexpr double kEdgeTolerance = 1e-6; // seconds, far below any sample period
    const TSampleSpan span =
        source.Within(range.lower - kEdgeTolerance, range.upper + kEdgeTolerance);
    TVisible v;
    v.first = int(span.first);
    v.last = int(span.last);
    return v;
}

template <typename Source>
TPlotVector VisibleValues(const Source& source, const TVisible& v, int count) {
    TPlotVector values(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = source.Value(v.first + i);
    return values;
}

// The processed series takes the processed values at the raw samples' times.
void FillProcessed(const TDocumentSource& raw, QCPGraph* processed, const TVisible& v,
                   const TPlotVector& values) {
    const int n = int(values.size());
    QVector<double> keys(n), vals(n);
    for (int i = 0; i < n; ++i) {
        keys[i] = raw.Time(v.first + i);
        vals[i] = values[std::size_t(i)];
    }
    processed->setData(keys, vals, true);
}

} // namespace

void TfrmMain::miSmoothClick() {
    // A checkable menu item flips its own check before it reports the click; the checks always
    // end up showing the view, also when the transform refuses the frame.
    struct TResync {
        TfrmMain* w;
        ~TResync() { w->SyncProcessingChecks(); }
    } resync{this};
    if (detailMode_ == TDetailMode::Processed && processing_ == TProcessing::Smooth) {
        SetDetailView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!HasSamples()) return; // no hour loaded: nothing to process
    const TDocumentSource raw{doc_};
    const TVisible v = VisiblePoints(raw, chDetails->xAxis->range());
    const int n = std::max(v.count(), 0);
    TPlotVector values = VisibleValues(raw, v, n);
    SmoothSignal(values, doc_.Hour().sampleRate);
    FillProcessed(raw, grDetailProcessed, v, values);
    SetDetailView(TDetailMode::Processed, TProcessing::Smooth);
    ShowStatus(Format("Smoothed: %d points", n));
}

void TfrmMain::miFilterClick() {
    struct TResync {
        TfrmMain* w;
        ~TResync() { w->SyncProcessingChecks(); }
    } resync{this};
    if (detailMode_ == TDetailMode::Processed && processing_ == TProcessing::Filter) {
        SetDetailView(TDetailMode::Raw, TProcessing::None);
        return;
    }
    if (!HasSamples()) return; // no hour loaded: nothing to process
    TFilterParams params;
    if (!ExecuteFilterDialog(this, params)) return;
    const TDocumentSource raw{doc_};
    const TVisible v = VisiblePoints(raw, chDetails->xAxis->range());
    const int n = std::max(v.count(), 0);
    TPlotVector values = VisibleValues(raw, v, n);
    ApplyBandFilter(values, params, doc_.Hour().sampleRate);
    FillProcessed(raw, grDetailProcessed, v, values);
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
    std::vector<double> times;
    TPlotVector values;
    // The stretch shown: its times (at most as many as one transform takes) and the values of
    // the part the spectrum uses.
    auto readShown = [&](const auto& source) {
        const TVisible v = VisiblePoints(source, chDetails->xAxis->range());
        if (v.count() <= 0) return false;
        times.resize(std::size_t(std::min(v.count(), int(cMaxSignalPoints))));
        for (std::size_t i = 0; i < times.size(); ++i)
            times[i] = source.Time(v.first + int(i));
        const int n = int(SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1));
        values = VisibleValues(source, v, n);
        return true;
    };
    const bool shown = grDetailProcessed->visible()
                           ? readShown(TSeriesSource{*grDetailProcessed->data()})
                           : readShown(TDocumentSource{doc_});
    if (!shown) return; // nothing shown, nothing to analyse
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
