// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the analyser's panels go: the file strip at the top, the overview and the timeline bar of
// the whole recording under it, and below them the charts over the control panel at the left and
// the grid over the findings in a column at the right, with edges the user moves. Every panel lies
// on a canvas that scrolls only when the window is smaller than the least room the panels need.

#include <QObject>

class QMainWindow;
class QScrollArea;
class QSplitter;
class QWidget;

namespace analyser {

class TControlPanel;
class TDetailPanel;
class TEpgTimelineBar;
class TFilePanel;
class THourPanel;
class TOverviewPanel;

// The window's least size, and what a first start (nothing stored) takes of the screen.
constexpr int kMainMinWidth = 886, kMainMinHeight = 542;
constexpr double kFirstStartShare = 0.9;

// The panels the layout places; all but the grid and the checks lie on the canvas.
struct TMainPanels {
    TFilePanel* files = nullptr;
    TOverviewPanel* overview = nullptr;
    TEpgTimelineBar* timeline = nullptr;
    THourPanel* hour = nullptr;
    TDetailPanel* detail = nullptr;
    TControlPanel* controls = nullptr;
    QWidget* grid = nullptr;
    QWidget* checks = nullptr;
};

class TMainLayout : public QObject {
    Q_OBJECT
public:
    // Puts the scrolling canvas into the window as its central widget.
    explicit TMainLayout(QMainWindow* window);

    QScrollArea* sbCanvas() const { return scroll_; }
    QWidget* pnCanvas() const { return canvas_; }
    QSplitter* spLower() const { return lower_; }
    QSplitter* spSide() const { return side_; }
    QWidget* pnLeft() const { return left_; }

    // Takes the panels: the lower ones go into the splitters.
    void SetPanels(const TMainPanels& panels);
    // Places every panel in the canvas's size.
    void Arrange();

private:
    // Places the splitter under the timeline and its panes; returns the width left for the
    // charts and the control panel.
    int ArrangeLowerArea(int top, int width, int height);

    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QSplitter* lower_ = nullptr;
    QSplitter* side_ = nullptr;
    QWidget* left_ = nullptr;
    TMainPanels panels_;
    int sideWidth_ = 0; // the grid's and findings' column as the user left it; 0: by the window
    bool sideSplit_ = false; // the column's height has been shared between grid and findings
};

} // namespace analyser
