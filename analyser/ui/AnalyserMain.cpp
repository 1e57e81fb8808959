// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's main window at work: loading hours, the detail frame and its cursor, the hour
// chart and the strip under it, the vertical scale, the inspect windows and the waveform buttons.
// The controls are built in AnalyserLayout.cpp, the keys handled in AnalyserKeys.cpp.

#include "AnalyserMain.h"
#include "OverviewPanel.h"

#include "AnalyserCharts.h"
#include "ChartStore.h"
#include "DetailPanel.h"
#include "HourPanel.h"

#include "About.h"
#include "AsystFile.h"
#include "BusyCursor.h"
#include "ChartWidgets.h"
#include "Dialogs.h"
#include "EpgTimelineBar.h"
#include "EpgVariablesWindow.h"
#include "FilePairs.h"
#include "Inspect.h"
#include "Numbers.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCursorGrabPixels = 4.0;

} // namespace

void TfrmMain::ShowElided(QLabel* label, const QString& text) {
    label->setProperty("fullText", text);
    label->setToolTip(text);
    ShowElided(label);
}

void TfrmMain::ShowElided(QLabel* label) {
    const QString text = label->property("fullText").toString();
    const int room = std::max(0, label->width() - 8);
    // Blanks at the end (the 64-character lines of Asyst files) take no room worth showing.
    int end = int(text.size());
    while (end > 0 && text.at(end - 1) == ' ')
        --end;
    if (label->fontMetrics().horizontalAdvance(text.left(end)) <= room)
        label->setText(text);
    else
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

void TfrmMain::ShowFileName(const QString& name) {
    labFile->setText(labFile->fontMetrics().elidedText(name, Qt::ElideMiddle,
                                                       std::max(0, labFile->width() - 8)));
    labFile->setToolTip(name);
}

// --- Status bar ----------------------------------------------------------------------------------

void TfrmMain::ShowStatus(const QString& text) {
    spStatus->setText(text);
    spStatus->repaint();
}

// --- Loading -------------------------------------------------------------------------------------

void TfrmMain::bnStartAnalysisClick() {
    if (loading_) return;
    QString dir = doc_.Hour().file.isEmpty() ? DataDirectory() : QFileInfo(doc_.Hour().file).path();
    if (!QFileInfo(dir).isDir()) dir.clear();
    const QString path =
        Dialogs().openFileName(QStringLiteral("Select measurement file"), dir,
                               QStringLiteral("Hour 1 (*.D01);;Hour 2 (*.D02);;Other hour (*.D?"
                                              "?);;Asyst data file (*.DT?)"));
    if (path.isEmpty()) return;
    OpenHourFile(path);
}

namespace {
// The message that refuses a file: its name, then what is wrong with it.
QString RefusalText(const QString& path, const QString& problem) {
    return QStringLiteral("Cannot open ") + path + QStringLiteral(" as an hour:\r") + problem;
}
} // namespace

bool TfrmMain::OpenHourFile(const QString& path) {
    if (loading_) return false;
    // Checked before anything is cleared: a refused file leaves the hour on show as it was.
    if (const QString problem = HourFileProblem(path); !problem.isEmpty()) {
        Dialogs().showMessage(RefusalText(path, problem), MsgKind::Error);
        return false;
    }
    doc_.SetHourFile(path, HourFromFileName(path));
    ShowFileName(path);
    OpenHour(path, doc_.Hour().number);
    SetCursorActive(true);
    RememberRecentFile(path);
    if (GridIsEmpty() && !GridDiffersFromFile())
        LoadGridBesideHour(path);
    else if (!GridIsEmpty() && gridRecording_ != HourFileRecording(path))
        // Another hour of the grid's own recording and channel is no news.
        Dialogs().showMessage(QStringLiteral("New file has been loaded. Please note that the\r"
                                             "analysis grid contains data from a previous file."),
                              MsgKind::Information);
    return true;
}

void TfrmMain::ClearSeries() {
    hourPanel_->Graph()->data()->clear(); // shared with the detail chart's raw series
    doc_.LendSamples({});
    detailPanel_->ProcessedGraph()->data()->clear();
}

void TfrmMain::LoadHourFile(const QString& name, int hour) {
    loading_ = true;
    ClearSeries();
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    hourPanel_->ShowLoading();
    detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
    QCoreApplication::processEvents();
    try {
        TChartStore store;
        const THourInfo info = doc_.ReadHour(
            name, hour, store,
            [this](int64_t done, int64_t n) {
                ShowStatus(Format("%d/%d", done, n));
                QCoreApplication::processEvents();
            },
            [this] {
                QLabel* labels[] = {labComment1, labComment2, labComment3};
                // The reader doubles "&" for controls that take it as a mnemonic; labels here
                // do not.
                for (int i = 0; i < 3; ++i)
                    ShowElided(labels[i], doc_.Hour().comments.value(i).replace(
                                              QStringLiteral("&&"), QStringLiteral("&")));
                ShowStatus(QStringLiteral("Update plot"));
            },
            [](const QString& message) { Dialogs().showMessage(message, MsgKind::Information); });
        hourPanel_->Graph()->data()->set(store.points,
                                         true); // taken as sorted: no sorting of 360000 points
        doc_.LendSamples(ChartSeriesView(*hourPanel_->Graph()->data()));
        ShowHour(info, hour);
    } catch (const std::exception& e) {
        ClearSeries();
        loading_ = false;
        hourPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
        detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
        Dialogs().showMessage(QStringLiteral("Error reading data: ") + ExceptionText(e),
                              MsgKind::Error);
    }
    loading_ = false;
}

void TfrmMain::ShowHour(const THourInfo& info, int hour) {
    hourMin_ = (hour - 1) * kSecondsPerHour;
    hourMax_ = hour * kSecondsPerHour;
    hourPanel_->SetSpan(hourMin_, hourMax_);
    SetFrame(frameLength_, hourMin_);
    // An hour of fewer than two samples tells nothing about the rate: the one in use stays.
    doc_.TakeSampleRate(info);
    loading_ = false;
    hourPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
    ShowStatus(Format("OK (N=%d, fs=%.2f Hz, t=%.2f to %.2f s)", info.n, doc_.Hour().sampleRate,
                      info.tFirst, info.tLast));
    RunMarkChecks(); // the timeline spans the recording now loaded
}

void TfrmMain::OpenHour(const QString& name, int hour) {
    {
        TBusyCursor busy;
        LoadHourFile(name, hour);
    }
    labHourNum->setText(QString::number(hour));
    UpdateHourButtons();
}

void TfrmMain::UpdateHourButtons() {
    bnHourPrev->setEnabled(doc_.Hour().number > 1);
    bnHourNext->setEnabled(true);
}

bool TfrmMain::StepHour(int delta) {
    if (loading_) return false;
    const QString name = HourFileName(doc_.Hour().file, doc_.Hour().number + delta);
    if (!QFileInfo(name).isFile()) {
        Dialogs().showMessage(QStringLiteral("File does not exist: ") + name, MsgKind::Information);
        return false;
    }
    if (const QString problem = HourFileProblem(name); !problem.isEmpty()) {
        Dialogs().showMessage(RefusalText(name, problem), MsgKind::Error);
        return false;
    }
    doc_.SetHourFile(name, doc_.Hour().number + delta);
    ShowFileName(name);
    OpenHour(name, doc_.Hour().number);
    return true;
}

void TfrmMain::bnHourPrevClick() {
    bnHourPrev->setEnabled(false);
    StepHour(-1);
    UpdateHourButtons();
}

void TfrmMain::bnHourNextClick() {
    bnHourNext->setEnabled(false);
    StepHour(+1);
    UpdateHourButtons();
}

// --- Detail view and cursor ----------------------------------------------------------------------

void TfrmMain::SetDetailView(TDetailMode mode, TProcessing kind) {
    detailPanel_->SetView(mode, kind);
    SyncProcessingChecks();
}

void TfrmMain::SyncProcessingChecks() {
    const bool processed = detailPanel_->Mode() == TDetailMode::Processed;
    miSmooth->setChecked(processed && detailPanel_->Processing() == TProcessing::Smooth);
    miFilter->setChecked(processed && detailPanel_->Processing() == TProcessing::Filter);
}

void TfrmMain::SetCursorActive(bool on) {
    cursorActive_ = on;
    gbCursorPos->setVisible(on);
    detailPanel_->SetCursorShown(on);
    if (on) {
        MoveCursor(0);
        CursorChange();
    }
}

int64_t TfrmMain::NearestSample(double x) const {
    return doc_.NearestSample(x);
}

void TfrmMain::SetCursorPos(double x, double y) {
    if (x == cursorX_ && y == cursorY_) return;
    cursorX_ = x;
    cursorY_ = y;
    detailPanel_->SetCursorAt(x);
    CursorChange();
}

void TfrmMain::CursorChange() {
    const int64_t i = NearestSample(cursorX_);
    const double y = i >= 0 ? SampleValue(i) : cursorY_;
    labCursorX->setText(Format("%.2f sec", cursorX_));
    labCursorY->setText(Format("%.0f mV", y * 1000));
    MoveCursor(0);
}

void TfrmMain::MoveCursor(double dx) {
    const QCPRange r = detailPanel_->Chart()->xAxis->range();
    const double x = std::clamp(cursorX_ + dx, r.lower, r.upper);
    const int64_t i = NearestSample(x);
    SetCursorPos(x, i >= 0 ? SampleValue(i) : cursorY_);
    const int row = NearestMarkRow(x);
    if (row > 0 && row <= doc_.Grid().Count())
        grAnalysis->setCurrentCell(row - 1, std::max(0, grAnalysis->currentColumn()));
}

void TfrmMain::chDetailsClickBackground(double x) {
    const int64_t i = NearestSample(x);
    if (i < 0) return;
    SetCursorPos(x, SampleValue(i));
}

void TfrmMain::chDetailsMousePress(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPointF pos = e->position();
    if (!detailPanel_->Chart()->axisRect()->rect().contains(pos.toPoint())) return;
    const double cursorPx = detailPanel_->Chart()->xAxis->coordToPixel(cursorX_);
    if (cursorActive_ && std::abs(pos.x() - cursorPx) <= kCursorGrabPixels) {
        draggingCursor_ = true;
        return;
    }
    const double d = detailPanel_->ShownGraph()->selectTest(pos, false);
    if (d >= 0 && d <= kLineHitPixels) return; // on the line itself
    chDetailsClickBackground(detailPanel_->Chart()->xAxis->pixelToCoord(pos.x()));
}

void TfrmMain::chDetailsMouseMove(QMouseEvent* e) {
    if (!draggingCursor_) return;
    if (!(e->buttons() & Qt::LeftButton)) {
        draggingCursor_ = false;
        return;
    }
    // A dragged cursor snaps to the samples.
    const int64_t i = NearestSample(detailPanel_->Chart()->xAxis->pixelToCoord(e->position().x()));
    if (i >= 0) SetCursorPos(SampleTime(i), SampleValue(i));
}

void TfrmMain::bnCursorMoveClick(QPushButton* button) {
    if (!cursorActive_ || !HasSamples()) return;
    MoveCursor(button->property("Tag").toInt() * cursorStep_);
}

// --- Frame ---------------------------------------------------------------------------------------

void TfrmMain::SetFrame(double length, double start) {
    const TFrameSpan s = ClampFrame(length, start, hourMin_, hourMax_);
    frameStart_ = s.start;
    frameEnd_ = s.end;
    detailPanel_->Chart()->xAxis->setRange(s.start, s.end);
    // The cursor keeps its time; outside the frame it is simply not seen.
    detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
    labFrameMin->setText(Format("%.0f", s.start));
    hourPanel_->SetFrame(s.start, s.end);
    pbTimeline->SetFrame(s.start, s.end);
    overview_->SetFrame(s.start, s.end);
}

void TfrmMain::MoveFrameByFraction(double f) {
    const double start = frameStart_ + (frameEnd_ - frameStart_) * f;
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, start);
}

void TfrmMain::MoveFrameBySeconds(double s) {
    const double start = frameStart_ + s;
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, start);
}

void TfrmMain::UpdateMoveHints() {
    for (QPushButton* b : {bnFramePrev5, bnFramePrev1, bnFrameNext1, bnFrameNext5})
        b->setToolTip(FractionMoveHint(b->property("Tag").toInt(), frameLength_));
    bnFramePrevFix1->setToolTip(SecondsMoveHint(-1));
    bnFrameNextFix1->setToolTip(SecondsMoveHint(1));
}

void TfrmMain::bnFrameMoveClick(QPushButton* button, bool shift) {
    const int tag = button->property("Tag").toInt();
    const double factor = shift ? 10.0 : 1.0;
    if (button->property("Seconds").toBool())
        MoveFrameBySeconds(tag * factor);
    else
        MoveFrameByFraction(tag / 10.0 * factor);
}

void TfrmMain::bnNextFrameLenClick() {
    frameLength_ = NextFrameLength(frameLength_);
    labFrameLen->setText(Format("%ds", frameLength_));
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, frameStart_);
    UpdateMoveHints();
}

void TfrmMain::bnPrevFrameLenClick() {
    frameLength_ = PrevFrameLength(frameLength_);
    labFrameLen->setText(Format("%ds", frameLength_));
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, frameStart_);
    UpdateMoveHints();
}

// --- Hour chart and strip ------------------------------------------------------------------------

void TfrmMain::chHourClickBackground(double x) {
    if (!HasSamples()) return;
    SetDetailView(TDetailMode::Raw, TProcessing::None);
    SetFrame(frameLength_, double(RoundHalfEven(x)));
}

// --- Vertical scale ------------------------------------------------------------------------------

void TfrmMain::SetVerticalScale() {
    const double offset = tbOffset->value() / 10.0;
    const TScaleStep s = ScaleForRange(tbRange->value());
    detailPanel_->Chart()->yAxis->setTicker(QSharedPointer<TFixedTicker>::create(s.increment));
    detailPanel_->Chart()->yAxis->setRange(offset - s.halfRange, offset + s.halfRange);
    detailPanel_->Chart()->replot(QCustomPlot::rpQueuedReplot);
}

void TfrmMain::tbOffsetChange() {
    labOffset->setText(Format("Offset %.2f", tbOffset->value() / 10.0));
    SetVerticalScale();
}

void TfrmMain::tbRangeChange() {
    labRange->setText(Format("Range %.2f", ScaleForRange(tbRange->value()).halfRange));
    SetVerticalScale();
}

// --- Inspect windows -----------------------------------------------------------------------------

namespace {
TfrmInspect* NewInspectWindow(QWidget* owner) {
    auto* w = new TfrmInspect(owner);
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}
} // namespace

void TfrmMain::bnInspectHourClick() {
    if (!HasSamples()) return;
    TfrmInspect* w = nullptr;
    try {
        w = NewInspectWindow(this);
        QCustomPlot* chart = hourPanel_->Chart();
        const QCPRange t = chart->xAxis->range(), v = chart->yAxis->range();
        w->LoadFromChart(doc_.Hour().file, chart, 0, true, nullptr, t.lower, t.upper, false,
                         v.lower, v.upper);
        w->show();
    } catch (const std::exception& e) {
        delete w;
        Dialogs().showMessage(QStringLiteral("Error creating chart: ") + ExceptionText(e),
                              MsgKind::Error);
    }
}

void TfrmMain::bnInspectDetailsClick() {
    const int series = detailPanel_->ProcessedGraph()->visible() ? 1 : 0;
    if (detailPanel_->Chart()->graph(series)->data()->isEmpty()) return;
    const QFileInfo fi(doc_.Hour().file);
    const QString ext = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString title = doc_.Hour().file.left(doc_.Hour().file.size() - ext.size()) +
                          Format("_%.0f_%.0f%s", frameStart_, frameEnd_, ext);
    QStringList marks;
    const bool withMarks = LabelsShown() && !GridIsEmpty();
    if (withMarks) {
        for (const TGridRow& r : GridRows()) {
            int64_t code = 0;
            double start = 0, mv = 0;
            if (!ParseInt(r[gcWave], code) || code <= 0) continue;
            ParseLocaleFloat(r[gcStart], start);
            ParseLocaleFloat(r[gcMilliVolts], mv);
            marks << Format("%d=%f/%f", code, start, mv / 1000);
        }
    }
    TfrmInspect* w = nullptr;
    try {
        w = NewInspectWindow(this);
        const QCPRange t = detailPanel_->Chart()->xAxis->range(),
                       v = detailPanel_->Chart()->yAxis->range();
        w->LoadFromChart(title, detailPanel_->Chart(), series, true, withMarks ? &marks : nullptr,
                         t.lower, t.upper, false, v.lower, v.upper);
        w->show();
    } catch (const std::exception& e) {
        delete w;
        Dialogs().showMessage(QStringLiteral("Error creating chart: ") + ExceptionText(e),
                              MsgKind::Error);
    }
}

// --- Menu and waveform buttons -------------------------------------------------------------------

void TfrmMain::bnMenuAnalysisClick() {
    puAnalysis->popup(bnMenuAnalysis->mapToGlobal(QPoint(0, 0)) - QPoint(40, 40));
}

void TfrmMain::miAboutClick() {
    ShowAbout(this);
}

void TfrmMain::bnWaveClick(int code) {
    if (cursorActive_ && HasSamples()) AddMark(code);
}

bool TfrmMain::GridIsEmpty() const {
    return doc_.Grid().IsEmpty();
}

void TfrmMain::ApplyWaveLabels() {
    doc_.SetLabelNames(waves_.LoadWaveNames(waves_.GetSelectedWaveSet()));
    const bool named = !waves_.UsesDefaultWaveNames();
    for (int k : {9, 10}) {
        bnWave[k - 1]->setVisible(named);
        labFKey[k - 1]->setVisible(named);
    }
}

// --- EPG variables -------------------------------------------------------------------------------

void TfrmMain::miEpgVarsClick() {
    if (!frmEpgVars_) {
        auto* w = new TfrmEpgVars(doc_, this);
        connect(w, &TfrmEpgVars::checkSettingsChanged, this,
                [this] { doc_.SetCheckSettings(LoadCheckSettings(SettingsFileName())); });
        frmEpgVars_ = w;
    }
    frmEpgVars_->show();
    frmEpgVars_->raise();
    frmEpgVars_->activateWindow();
}
