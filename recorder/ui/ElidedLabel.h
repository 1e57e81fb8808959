// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label that shows as much of its text as fits, with an ellipsis: a long data directory must
// not run under the labels beside it, a long status message must not push the status bar's panes
// off a small screen. text() and the accessible name keep the whole text.

#include <QLabel>
#include <QPainter>

namespace recorder {

class TElidedLabel : public QLabel {
public:
    TElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode = Qt::ElideMiddle)
        : QLabel(text, parent), mode_(mode) {}
    QSize minimumSizeHint() const override {
        return QSize(fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height());
    }
    // The text, and as the hint the whole of it.
    void setFullText(const QString& text) {
        setText(text);
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        const QRect r = contentsRect();
        if (text().isEmpty() || fontMetrics().horizontalAdvance(text()) <= r.width())
            return QLabel::paintEvent(e);
        QFrame::paintEvent(e);
        QPainter p(this);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), mode_, r.width()));
    }

private:
    Qt::TextElideMode mode_;
};

} // namespace recorder
