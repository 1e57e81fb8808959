// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mark checks' panel: the findings' caption and list beside the grid, their count in the
// status bar and the waveform band of the whole recording above the hour chart. It watches the
// document's findings and hour; where a click leads is the window's to say.

#include "AnalysisDocument.h"

#include <QWidget>
#include <vector>

class QLabel;
class QListWidget;

namespace analyser {

class TEpgTimelineBar;

class TChecksPanel : public QWidget {
    Q_OBJECT
public:
    // The band goes onto timelineParent, the count onto statusParent; the panel itself holds the
    // caption and the list.
    TChecksPanel(const TAnalysisDocument& doc, QWidget* timelineParent, QWidget* statusParent);

    QListWidget* List() const { return list_; }
    QLabel* Caption() const { return caption_; }
    QLabel* Count() const { return count_; }
    TEpgTimelineBar* Timeline() const { return timeline_; }

    // Shows the findings and the band of the document as they are.
    void Show();
    // Whether the grid row (0-based, as shown) has a finding, or is one of a repeat.
    bool RowHasFinding(int row) const;
    bool RowRepeated(int row) const;

    // The band as a picture, in a file the user chooses.
    void SaveTimelinePicture();

signals:
    void findingClicked(int index);
    void status(const QString& text);

private:
    // The timeline's band: the marks, and the drafts among them.
    void ShowBand();

    const TAnalysisDocument& doc_;
    QListWidget* list_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* count_ = nullptr;
    TEpgTimelineBar* timeline_ = nullptr;
    std::vector<bool> findingRows_;
    std::vector<bool> repeatedRows_;
};

} // namespace analyser
