// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserLayout.h"

#include "AnalyserCharts.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "EpgTimelineBar.h"
#include "FilePanel.h"
#include "HourPanel.h"
#include "OverviewPanel.h"

#include "MyStRegIni.h"
#include "Paths.h"

#include <QEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>

namespace analyser {

namespace {

constexpr int kFilePanelHeight = 65;
constexpr int kMaxHourPanelHeight = 250;
// The hour chart with its strip: comfortable with its five value labels, and the least it is
// squeezed to when the window leaves no more.
constexpr int kHourComfortHeight = 110;
constexpr int kMinHourPanelHeight = 90;
// The detail chart: the least, and the share of the window it keeps while a band can be folded.
constexpr int kMinDetailHeight = 80;
constexpr int kDetailShare = 3;
constexpr int kFrameStripHeight = 30;
// Between the frame strip and the detail chart.
constexpr int kDetailGap = 2;
constexpr int kFixedHeight =
    kFilePanelHeight + kFrameStripHeight + kDetailGap + TControlPanel::kHeight;
// The least width before the canvas scrolls: at a scale factor of 2 a 1600x1000 screen leaves it.
constexpr int kCanvasMinWidth = 780;
// The grid and the findings share a column down the right side, beside the detail chart and the
// control panel: a quarter of the window unless the user moves its edge, at least what the grid's
// three columns and its row numbers need. The detail chart and the control panel keep the rest,
// at least enough for the scale and thirteen waveform buttons.
constexpr int kSideMinWidth = 250;
constexpr int kSideMaxWidth = 440;
constexpr int kLeftMinWidth = 480;

const char kLayoutSection[] = "Layout";

int OverviewHeight(EBandView overview, EBandView timeline) {
    switch (overview) {
    case EBandView::Shown:
        // The timeline's axis right under it serves both.
        return timeline == EBandView::Shown ? TOverviewPanel::kHeightWithoutAxis
                                            : TOverviewPanel::kHeight;
    case EBandView::Folded:
        return TOverviewPanel::kFoldedHeight;
    case EBandView::Hidden:
        break;
    }
    return 0;
}

int TimelineHeight(EBandView timeline) {
    switch (timeline) {
    case EBandView::Shown:
        return TEpgTimelineBar::kHeight;
    case EBandView::Folded:
        return TEpgTimelineBar::kFoldedHeight;
    case EBandView::Hidden:
        break;
    }
    return 0;
}

QString ChoiceText(EBandView v) {
    switch (v) {
    case EBandView::Shown:
        return QStringLiteral("Shown");
    case EBandView::Folded:
        return QStringLiteral("Folded");
    case EBandView::Hidden:
        break;
    }
    return QStringLiteral("Hidden");
}

EBandView ChoiceFromText(const QString& text) {
    for (EBandView v : {EBandView::Folded, EBandView::Hidden})
        if (text.compare(ChoiceText(v), Qt::CaseInsensitive) == 0) return v;
    return EBandView::Shown;
}

} // namespace

TMainHeights PlanMainHeights(int canvasH, int windowH, EBandView overview, EBandView timeline) {
    TMainHeights p;
    p.overview = overview;
    p.timeline = timeline;
    const auto bands = [&] {
        return OverviewHeight(p.overview, p.timeline) + TimelineHeight(p.timeline);
    };
    const int detailWant = std::max(kMinDetailHeight, windowH / kDetailShare);
    const auto fits = [&] {
        return kFixedHeight + bands() + kHourComfortHeight + detailWant <= canvasH;
    };
    if (p.timeline == EBandView::Shown && !fits()) p.timeline = EBandView::Folded;
    if (p.overview == EBandView::Shown && !fits()) p.overview = EBandView::Folded;
    p.overviewH = OverviewHeight(p.overview, p.timeline);
    p.timelineH = TimelineHeight(p.timeline);

    // Hour chart and detail chart share what is left.
    const int rest = canvasH - kFixedHeight - p.overviewH - p.timelineH;
    int hour = std::min(
        kMaxHourPanelHeight,
        (canvasH - TControlPanel::kHeight - kFilePanelHeight - p.overviewH - p.timelineH - 20) / 2);
    hour = std::max(kMinHourPanelHeight, std::min(hour, rest - detailWant));
    p.hourH = hour;
    p.detailH = std::max(kMinDetailHeight, rest - hour);

    const auto least = [](EBandView v, int folded) { return v == EBandView::Hidden ? 0 : folded; };
    p.least = kFixedHeight + least(overview, TOverviewPanel::kFoldedHeight) +
              least(timeline, TEpgTimelineBar::kFoldedHeight) + kMinHourPanelHeight +
              kMinDetailHeight;
    return p;
}

TMainLayout::TMainLayout(QMainWindow* window) : QObject(window), window_(window) {
    scroll_ = new QScrollArea(window);
    scroll_->setObjectName(QStringLiteral("sbCanvas"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    canvas_ = new QWidget;
    canvas_->setMinimumWidth(kCanvasMinWidth);
    // Whatever resizes it (the window, the scroll area, a new least height), the panels follow.
    canvas_->installEventFilter(this);
    scroll_->setWidget(canvas_);
    window->setCentralWidget(scroll_);

    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kLayoutSection));
    overviewChoice_ = ChoiceFromText(ini.ReadString(QStringLiteral("Overview"), {}));
    timelineChoice_ = ChoiceFromText(ini.ReadString(QStringLiteral("Timeline"), {}));

    const auto fold = [this](const QString& name, const QString& band) {
        auto* b = new QToolButton(canvas_);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAccessibleName(QStringLiteral("Fold or unfold the ") + band);
        return b;
    };
    foldOverview_ = fold(QStringLiteral("bnFoldOverview"), QStringLiteral("recording overview"));
    foldTimeline_ = fold(QStringLiteral("bnFoldTimeline"), QStringLiteral("waveform timeline"));
    connect(foldOverview_, &QToolButton::clicked, this, [this] {
        SetOverviewChoice(overviewChoice_ == EBandView::Shown ? EBandView::Folded
                                                              : EBandView::Shown);
    });
    connect(foldTimeline_, &QToolButton::clicked, this, [this] {
        SetTimelineChoice(timelineChoice_ == EBandView::Shown ? EBandView::Folded
                                                              : EBandView::Shown);
    });
}

bool TMainLayout::eventFilter(QObject* o, QEvent* e) {
    if (o == canvas_ && e->type() == QEvent::Resize) Arrange();
    return QObject::eventFilter(o, e);
}

void TMainLayout::SetOverviewChoice(EBandView v) {
    if (v == overviewChoice_) return;
    overviewChoice_ = v;
    SaveChoices();
    Arrange();
    emit bandsChanged();
}

void TMainLayout::SetTimelineChoice(EBandView v) {
    if (v == timelineChoice_) return;
    timelineChoice_ = v;
    SaveChoices();
    Arrange();
    emit bandsChanged();
}

void TMainLayout::SaveChoices() const {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kLayoutSection));
    ini.WriteString(QStringLiteral("Overview"), ChoiceText(overviewChoice_));
    ini.WriteString(QStringLiteral("Timeline"), ChoiceText(timelineChoice_));
}

void TMainLayout::SetPanels(const TMainPanels& panels) {
    panels_ = panels;
    // The charts with the control panel under them at the left, the grid over the findings at
    // the right; the user moves the edge between them and the one between grid and findings.
    lower_ = new QSplitter(Qt::Horizontal, canvas_);
    lower_->setObjectName(QStringLiteral("spLower"));
    lower_->setChildrenCollapsible(false);
    left_ = new QWidget;
    panels.hour->setParent(left_);
    panels.detail->setParent(left_);
    panels.controls->setParent(left_);
    left_->setMinimumWidth(kLeftMinWidth);
    side_ = new QSplitter(Qt::Vertical);
    side_->setObjectName(QStringLiteral("spSide"));
    side_->setChildrenCollapsible(false);
    panels.grid->setParent(nullptr);
    panels.grid->setMinimumSize(kSideMinWidth, 100);
    panels.checks->setMinimumHeight(80);
    side_->addWidget(panels.grid);
    side_->addWidget(panels.checks);
    side_->setStretchFactor(0, 1);
    side_->setStretchFactor(1, 1);
    lower_->addWidget(left_);
    lower_->addWidget(side_);
    lower_->setStretchFactor(0, 1);
    lower_->setStretchFactor(1, 0);
    connect(lower_, &QSplitter::splitterMoved, this, [this] {
        sideWidth_ = lower_->sizes().value(1);
        Arrange();
    });
    connect(side_, &QSplitter::splitterMoved, this, [this] { sideSplit_ = true; });
}

void TMainLayout::ShowFoldButton(QToolButton* b, EBandView chosen, EBandView shown, int top) {
    b->setVisible(chosen != EBandView::Hidden);
    b->setGeometry(0, top, kCaptionWidth, kCaptionWidth);
    b->setArrowType(shown == EBandView::Shown ? Qt::DownArrow : Qt::RightArrow);
    // A band folded for want of room unfolds when the window grows, not by the arrow.
    const bool forced = chosen == EBandView::Shown && shown != EBandView::Shown;
    b->setEnabled(!forced);
    const QString band = b == foldOverview_ ? QStringLiteral("the recording overview")
                                            : QStringLiteral("the waveform timeline");
    b->setToolTip(forced ? QStringLiteral("Folded: the window is too low to show ") + band +
                               QStringLiteral(" and leave the detail chart a third of it")
                  : shown == EBandView::Shown ? QStringLiteral("Fold ") + band
                                              : QStringLiteral("Unfold ") + band);
}

void TMainLayout::Arrange() {
    if (!lower_ || arranging_) return; // the panels are still on their way
    arranging_ = true;
    const TMainHeights before = heights_;
    heights_ =
        PlanMainHeights(canvas_->height(), window_->height(), overviewChoice_, timelineChoice_);
    // Setting the least height may resize the canvas at once: it is arranged here in its new
    // size, not again from the resize.
    canvas_->setMinimumHeight(heights_.least);
    const int w = canvas_->width(), h = canvas_->height();
    heights_ = PlanMainHeights(h, window_->height(), overviewChoice_, timelineChoice_);

    // From the top down: the file strip, then the bands of the whole recording.
    int top = 0;
    panels_.files->setGeometry(0, top, w, kFilePanelHeight);
    panels_.files->Arrange();
    top += kFilePanelHeight;
    const int bandW = w - kCaptionWidth - 4;
    panels_.overview->setVisible(heights_.overview != EBandView::Hidden);
    panels_.overview->SetFolded(heights_.overview == EBandView::Folded);
    panels_.overview->SetAxisShown(heights_.timeline != EBandView::Shown);
    panels_.overview->setGeometry(kCaptionWidth, top, bandW, heights_.overviewH);
    ShowFoldButton(foldOverview_, overviewChoice_, heights_.overview, top);
    top += heights_.overviewH;
    panels_.timeline->setVisible(heights_.timeline != EBandView::Hidden);
    panels_.timeline->SetFolded(heights_.timeline == EBandView::Folded);
    panels_.timeline->setGeometry(kCaptionWidth, top, bandW, heights_.timelineH);
    ShowFoldButton(foldTimeline_, timelineChoice_, heights_.timeline, top);
    top += heights_.timelineH;

    // Under the timeline: the charts and the control panel at the left, the grid and the
    // findings in the column at the right.
    const int hourH = heights_.hourH;
    const int lowerH = std::max(hourH + kFrameStripHeight + TControlPanel::kHeight, h - top);
    const int lowerW = ArrangeLowerArea(top, w, lowerH);
    panels_.hour->setGeometry(0, 0, lowerW, hourH);
    panels_.hour->Arrange();
    panels_.controls->setGeometry(0, lowerH - TControlPanel::kHeight, lowerW,
                                  TControlPanel::kHeight);
    panels_.detail->setGeometry(0, hourH, lowerW, lowerH - hourH - TControlPanel::kHeight);
    panels_.detail->Arrange(kFrameStripHeight);
    panels_.controls->Arrange();
    arranging_ = false;
    if (heights_.overview != before.overview || heights_.timeline != before.timeline)
        emit bandsChanged();
}

int TMainLayout::ArrangeLowerArea(int top, int width, int height) {
    lower_->setGeometry(0, top, width, height);
    const int handle = lower_->handleWidth();
    const int most = std::max(kSideMinWidth, width - kLeftMinWidth - handle);
    const int side = std::clamp(
        sideWidth_ > 0 ? sideWidth_ : std::clamp(width / 4, kSideMinWidth, kSideMaxWidth),
        kSideMinWidth, most);
    lower_->setSizes({width - side - handle, side});
    if (!sideSplit_ && height > 0) {
        // The grid gets three fifths, the findings the rest, until the user says.
        const int gridH = height * 3 / 5;
        side_->setSizes({gridH, height - gridH - side_->handleWidth()});
    }
    return left_->width();
}

} // namespace analyser
