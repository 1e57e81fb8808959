// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the analyser's panels go: the file strip at the top, the overview and the timeline bar of
// the whole recording under it, and below them the charts over the control panel at the left and
// the grid over the findings in a column at the right, with edges the user moves. Every panel lies
// on a canvas that scrolls only when the window is smaller than the least room the panels need.
//
// The overview and the timeline are each shown, folded (a line) or hidden, as the user chooses in
// the View menu or with the arrow beside them; the choice is kept in the settings. A window too
// low for the detail chart to keep a third of its height folds a band the user chose to show, the
// timeline first, until the window is taller again: the controls under the charts never leave the
// window and the detail chart, where marks are placed, never shrinks below its share.

#include <QObject>

class QMainWindow;
class QScrollArea;
class QSplitter;
class QToolButton;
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

enum class EBandView { Shown, Folded, Hidden };

// The heights the canvas is shared out in, top to bottom, and the bands as laid out.
struct TMainHeights {
    EBandView overview = EBandView::Shown, timeline = EBandView::Shown;
    int overviewH = 0, timelineH = 0;
    int hourH = 0;   // the hour chart with its strip
    int detailH = 0; // the detail chart, under its frame strip
    int least = 0;   // the least canvas height for the bands as chosen
};
// How a canvas canvasH high, in a window windowH high, is shared out with the bands as chosen:
// the file strip, the bands, the hour chart, the frame strip, the detail chart and the control
// panel. The hour chart takes half of what the fixed parts and the bands leave (at most 250),
// but the detail chart keeps a third of the window; a band chosen shown is folded (the timeline
// first) when the hour chart would otherwise get less than a comfortable height. Below the least
// height the canvas scrolls.
TMainHeights PlanMainHeights(int canvasH, int windowH, EBandView overview, EBandView timeline);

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

    // The bands as the user chose them (kept in the settings), and as laid out.
    EBandView OverviewChoice() const { return overviewChoice_; }
    EBandView TimelineChoice() const { return timelineChoice_; }
    void SetOverviewChoice(EBandView v);
    void SetTimelineChoice(EBandView v);
    const TMainHeights& Heights() const { return heights_; }
    // The arrows that fold and unfold the bands, in the column left of them.
    QToolButton* bnFoldOverview() const { return foldOverview_; }
    QToolButton* bnFoldTimeline() const { return foldTimeline_; }

signals:
    // The bands as chosen or as laid out changed.
    void bandsChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Places the splitter under the timeline and its panes; returns the width left for the
    // charts and the control panel.
    int ArrangeLowerArea(int top, int width, int height);
    void SaveChoices() const;
    // The arrow of a band as laid out.
    void ShowFoldButton(QToolButton* b, EBandView chosen, EBandView shown, int top);

    QMainWindow* window_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QSplitter* lower_ = nullptr;
    QSplitter* side_ = nullptr;
    QWidget* left_ = nullptr;
    TMainPanels panels_;
    int sideWidth_ = 0; // the grid's and findings' column as the user left it; 0: by the window
    bool sideSplit_ = false; // the column's height has been shared between grid and findings
    EBandView overviewChoice_ = EBandView::Shown, timelineChoice_ = EBandView::Shown;
    TMainHeights heights_;
    QToolButton* foldOverview_ = nullptr;
    QToolButton* foldTimeline_ = nullptr;
    bool arranging_ = false;
};

} // namespace analyser
