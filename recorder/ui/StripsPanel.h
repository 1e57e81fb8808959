// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel strips: one strip per channel below each other, each with its channel button, and
// the time scale below the last. The strips draw from the live display; a channel button asks
// for its channel in the detail chart, and what that means during a run is the window's to say.

#include <QWidget>

namespace recorder {

class TLiveDisplay;

class TStripsPanel : public QWidget {
    Q_OBJECT
public:
    TStripsPanel(TLiveDisplay& display, QWidget* parent);

    // One strip per channel (at most 8), the scale strip below the last.
    void Build(int channels);
    int StripCount() const { return strips_; }
    // The strips share the panel's height evenly above the scale strip.
    void Arrange();
    // The scale ends at the requested recording time: repainted when that changes.
    void RepaintScale();

signals:
    void channelClicked(int channel);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TLiveDisplay& display_;
    int strips_ = 0;
};

} // namespace recorder
