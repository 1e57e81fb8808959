// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartWidgets.h"

#include "Numbers.h"

#include <QPainter>
#include <algorithm>

QString AxisLabel(double v) {
    // Zeros are trimmed only when the separator is present, so 100 keeps its zeros. 2.500 becomes
    // "2.5" and 3.000 becomes "3".
    QString s = Format("%.3f", v);
    const QChar sep = DecimalSeparator();
    if (s.contains(sep)) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith(sep)) s.chop(1);
    }
    // For example, -0.0004 formats as -0.000, which trims to "-0".
    if (s == QStringLiteral("-0")) s = QStringLiteral("0");
    return s;
}

QString TLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return AxisLabel(tick);
}

TFixedTicker::TFixedTicker(double step) {
    setTickStep(step);
    // ssNone keeps the step as given whatever the range.
    setScaleStrategy(ssNone);
}

QString TFixedTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return AxisLabel(tick);
}

double TSecondsTicker::getTickStep(const QCPRange& range) {
    // Ticks stay at least one second apart even when zoomed in closely.
    return std::max(1.0, QCPAxisTicker::getTickStep(range));
}

TVerticalCaption::TVerticalCaption(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setAccessibleName(text);
}

void TVerticalCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Moving the origin to the bottom and turning by -90 degrees makes the text run upwards. The
    // rectangle takes height and width swapped.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text_);
}
