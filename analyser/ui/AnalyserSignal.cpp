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

// Indices of the points of g that lie within the time axis range (both ends included); these
// are the points the chart shows. The loader adds up the sample period, so a point meant to lie
// on a frame edge may miss it by a rounding error; such a point still belongs to the frame.
struct TVisible {
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};

TVisible VisiblePoints(const QCPGraph* g, const QCPRange& range) {
    constexpr double kEdgeTolerance = 1e-6; // seconds, far below any sample period
    const double lower = range.lower - kEdgeTolerance, upper = range.upper + kEdgeTolerance;
    const auto& d = *g->data();
    const auto begin = d.constBegin(), end = d.constEnd();
    const auto lo = std::lower_bound(begin, end, lower,
                                     [](const QCPGraphData& p, double t) { return p.key < t; });
    const auto hi =
        std::upper_bound(lo, end, upper, [](double t, const QCPGraphData& p) { return t < p.key; });
    TVisible v;
    v.first = int(lo - begin);
    v.last = int(hi - begin) - 1;
    return v;
}

TPlotVector VisibleValues(const QCPGraph* g, const TVisible& v, int count) {
    TPlotVector values(std::size_t(std::max(count, 0)));
    const auto& d = *g->data();
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = d.at(v.first + i)->value;
    return values;
}

// The processed series takes the processed values at the raw points' times.
void FillProcessed(const QCPGraph* raw, QCPGraph* processed, const TVisible& v,
                   const TPlotVector& values) {
    const int n = int(values.size());
    QVector<double> keys(n), vals(n);
    const auto& d = *raw->data();
    for (int i = 0; i < n; ++i) {
        keys[i] = d.at(v.first + i)->key;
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
    const TVisible v = VisiblePoints(grDetailRaw, chDetails->xAxis->range());
    const int n = std::max(v.count(), 0);
    TPlotVector values = VisibleValues(grDetailRaw, v, n);
    SmoothSignal(values, sampleRate_);
    FillProcessed(grDetailRaw, grDetailProcessed, v, values);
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
    const TVisible v = VisiblePoints(grDetailRaw, chDetails->xAxis->range());
    const int n = std::max(v.count(), 0);
    TPlotVector values = VisibleValues(grDetailRaw, v, n);
    ApplyBandFilter(values, params, sampleRate_);
    FillProcessed(grDetailRaw, grDetailProcessed, v, values);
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
    const QCPGraph* source = grDetailProcessed->visible() ? grDetailProcessed : grDetailRaw;
    const TVisible v = VisiblePoints(source, chDetails->xAxis->range());
    if (v.count() <= 0) return; // nothing shown, nothing to analyse

    const auto& d = *source->data();
    std::vector<double> times(std::size_t(std::min(v.count(), int(cMaxSignalPoints))));
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = d.at(v.first + int(i))->key;
    const int n = int(SpectrumStretchEnd(times.data(), 0, int64_t(times.size()) - 1));
    const TPlotVector values = VisibleValues(source, v, n);

    TSpectrum spectrum;
    if (!RelativeSpectrum(values, sampleRate_, length, spectrum)) {
        ShowStatus(Format("Spectrum: too few points (%d)", n));
        return;
    }

    const QFileInfo fi(currentFile_);
    const QString ext = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString title = currentFile_.left(currentFile_.size() - ext.size()) +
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
