// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserLayout.h"

#include "AnalyserCharts.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "EpgTimelineBar.h"
#include "FilePanel.h"
#include "HourPanel.h"
#include "OverviewPanel.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QSplitter>
#include <algorithm>

namespace analyser {

namespace {

constexpr int kFilePanelHeight = 65;
constexpr int kMaxHourPanelHeight = 250;
// Each chart keeps this height at least, enough for its five value labels.
constexpr int kMinChartHeight = 110;
constexpr int kFrameStripHeight = 30;
// The least room the controls need before the canvas scrolls. At a scale factor of 2 a
// 1600x1000 screen leaves the width, and the height but for the overview's: there the canvas
// scrolls by that much rather than squeeze a chart below its labels.
constexpr int kCanvasMinWidth = 780;
constexpr int kCanvasMinHeight = kFilePanelHeight + TOverviewPanel::kHeight +
                                 TEpgTimelineBar::kHeight + kMinChartHeight + kFrameStripHeight +
                                 kMinChartHeight + TControlPanel::kHeight;
// The grid and the findings share a column down the right side, beside the detail chart and the
// control panel: a quarter of the window unless the user moves its edge, at least what the grid's
// three columns and its row numbers need. The detail chart and the control panel keep the rest,
// at least enough for the scale and thirteen waveform buttons.
constexpr int kSideMinWidth = 250;
constexpr int kSideMaxWidth = 440;
constexpr int kLeftMinWidth = 480;

} // namespace

TMainLayout::TMainLayout(QMainWindow* window) : QObject(window) {
    scroll_ = new QScrollArea(window);
    scroll_->setObjectName(QStringLiteral("sbCanvas"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    canvas_ = new QWidget;
    canvas_->setMinimumSize(kCanvasMinWidth, kCanvasMinHeight);
    scroll_->setWidget(canvas_);
    window->setCentralWidget(scroll_);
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

void TMainLayout::Arrange() {
    if (!lower_) return; // the panels are still on their way
    const int w = canvas_->width(), h = canvas_->height();
    // The overview and the timeline bar under it.
    const int timelineH = TOverviewPanel::kHeight + TEpgTimelineBar::kHeight;
    const int hourH =
        std::max(kMinChartHeight,
                 std::min(kMaxHourPanelHeight,
                          (h - TControlPanel::kHeight - kFilePanelHeight - timelineH - 20) / 2));
    // From the top down: the file strip, then the bands of the whole recording.
    int top = 0;
    panels_.files->setGeometry(0, top, w, kFilePanelHeight);
    panels_.files->Arrange();
    top += kFilePanelHeight;
    panels_.overview->setGeometry(kCaptionWidth, top, w - kCaptionWidth - 4,
                                  TOverviewPanel::kHeight);
    top += TOverviewPanel::kHeight;
    panels_.timeline->setGeometry(kCaptionWidth, top, w - kCaptionWidth - 4,
                                  TEpgTimelineBar::kHeight);
    top += TEpgTimelineBar::kHeight;

    // Under the timeline: the charts and the control panel at the left, the grid and the
    // findings in the column at the right.
    const int lowerH = std::max(hourH + kFrameStripHeight + TControlPanel::kHeight, h - top);
    const int lowerW = ArrangeLowerArea(top, w, lowerH);
    panels_.hour->setGeometry(0, 0, lowerW, hourH);
    panels_.hour->Arrange();
    panels_.controls->setGeometry(0, lowerH - TControlPanel::kHeight, lowerW,
                                  TControlPanel::kHeight);
    panels_.detail->setGeometry(0, hourH, lowerW, lowerH - hourH - TControlPanel::kHeight);
    panels_.detail->Arrange(kFrameStripHeight);
    panels_.controls->Arrange();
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
