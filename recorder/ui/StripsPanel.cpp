// SPDX-License-Identifier: GPL-3.0-or-later
#include "StripsPanel.h"

#include "LiveDisplay.h"
#include "Numbers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace recorder {

namespace {
// Builds and lays out the channel strips. Build deletes every direct child widget, then creates
// from the highest channel down one framed panel per channel, holding a coloured channel button
// and a TStripBox, plus a scale panel, and hands the boxes (indexed by channel minus 1) and the
// scale box to the live display. Arrange places the panels by hand on every resize, giving each
// strip an equal share of the height above a scale strip kScaleHeight pixels high. A channel
// button emits channelClicked with its number.
constexpr int kScaleHeight = 40;
} // namespace

TStripsPanel::TStripsPanel(TLiveDisplay& display, QWidget* parent)
    : QWidget(parent), display_(display) {
    setObjectName("pnCharts");
}

void TStripsPanel::Build(int channels) {
    // The display is given an empty set of strips before the old ones are deleted below.
    display_.AttachStrips({}, nullptr);
    for (auto* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // 12 channels give 8 strips; zero or a negative count gives only the scale strip.
    strips_ = std::clamp(channels, 0, 8);
    auto* scale = new QWidget(this);
    scale->setObjectName("pnChart_Scale");
    auto* ls = new QVBoxLayout(scale);
    ls->setContentsMargins(0, 0, 0, 0);
    auto* pbScale = new TScaleBox(display_, scale);
    pbScale->setObjectName("pbChart_Scale");
    ls->addWidget(pbScale);
    std::vector<TStripBox*> boxes(size_t(strips_), nullptr);
    for (int k = strips_; k >= 1; --k) {
        auto* panel = new QFrame(this);
        panel->setObjectName(Format("pnChart_%d", k));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setProperty("tag", k);
        auto* bn = new QPushButton(Format("ch%d", k), panel);
        bn->setObjectName(Format("bnChart_%d", k));
        bn->setFixedWidth(28);
        bn->setProperty("tag", k);
        bn->setAccessibleName(Format("Show channel %d in detail", k));
        QPalette p = bn->palette();
        p.setColor(QPalette::ButtonText, TLiveDisplay::ChannelColour(k));
        bn->setPalette(p);
        connect(bn, &QPushButton::clicked, this, [this, k] { emit channelClicked(k); });
        auto* pb = new TStripBox(display_, k, panel);
        pb->setObjectName(Format("pbChart_%d", k));
        boxes[size_t(k - 1)] = pb;
        auto* l = new QHBoxLayout(panel);
        l->setContentsMargins(1, 1, 1, 1);
        l->setSpacing(1);
        l->addWidget(bn, 0, Qt::AlignVCenter);
        l->addWidget(pb, 1);
    }
    display_.AttachStrips(boxes, pbScale);
    Arrange();
    for (auto* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->show();
}

void TStripsPanel::Arrange() {
    const int w = width();
    // Height 440 with 4 strips: each strip is (440 - 40) / 4 = 100 px high, and the scale starts
    // at y 400.
    const int h = strips_ > 0 ? (height() - kScaleHeight) / strips_ : 0;
    for (int k = 1; k <= strips_; ++k)
        if (auto* p = findChild<QWidget*>(Format("pnChart_%d", k)))
            p->setGeometry(0, (k - 1) * h, w, h);
    if (auto* s = findChild<QWidget*>("pnChart_Scale"))
        s->setGeometry(0, strips_ * h, w, kScaleHeight);
}

void TStripsPanel::RepaintScale() {
    if (auto* s = findChild<QWidget*>("pbChart_Scale")) s->update();
}

void TStripsPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Arrange();
}

} // namespace recorder
