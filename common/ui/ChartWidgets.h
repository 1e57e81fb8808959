// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers for the charts of both programs: axis labels in the form ###0.###, the tickers
// that write them, and a caption that runs down the left edge of a chart.

#include <QString>
#include <QWidget>
#include <qcustomplot.h>

// An axis label in the form ###0.###: up to three decimals, none when they are zero ("-0" is
// "0"), with the user's decimal separator.
QString AxisLabel(double v);

// Ticks where QCustomPlot puts them, labelled ###0.###.
class TLabelTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override;
};

// Ticks at a fixed distance, labelled ###0.###.
class TFixedTicker : public QCPAxisTickerFixed {
public:
    explicit TFixedTicker(double step);

protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override;
};

// A time axis in seconds: labels ###0.### at least one second apart.
class TSecondsTicker : public TLabelTicker {
protected:
    double getTickStep(const QCPRange& range) override;
};

// A caption that runs down the left edge of a chart, bottom to top, in bold.
class TVerticalCaption : public QWidget {
public:
    TVerticalCaption(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};
