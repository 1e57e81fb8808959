// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// EPG variables as comma-separated text for statistics programs: one row per insect (wide), one
// row per insect and variable (long, for R and Python), or a group summary. Numbers always have
// "." decimals and up to 15 significant digits, whatever the user's locale.

#include "EpgVariables.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct TEpgInsectRow {
    QString file;
    QString status; // "ok" or why the insect was rejected
    QString channel;
    int hour = 0;               // hour by hour: 1 for the first; 0 for none
    std::vector<double> values; // one per variable; NaN for NA
};

// A field of the text, quoted when it holds a comma, a quote or a line break.
void AppendEpgCsvField(QByteArray& out, const QString& text);
// A value: the NA text, or the number.
void AppendEpgValue(QByteArray& out, double v, const QByteArray& na);

// Hour by hour (hourly), every table has a column hour after the channel: the row's hour, empty
// for an insect that could not be computed.

// "file,status,channel," and the codes.
QByteArray EpgWideHeader(const std::vector<TEpgVariable>& variables, bool hourly = false);
void AppendEpgWideRow(QByteArray& out, const TEpgInsectRow& row, const QByteArray& na,
                      bool hourly = false);

// "insect,status,channel,variable,value,unit"
QByteArray EpgLongHeader(bool hourly = false);
void AppendEpgLongRows(QByteArray& out, const TEpgInsectRow& row,
                       const std::vector<TEpgVariable>& variables, const QByteArray& na,
                       bool hourly = false);

// Per variable over the insects that were computed: the number of values (NA left out), their
// mean and standard error, and for the waveform counts the % of insects that showed it. Hour by
// hour, a block of them for each hour, over the insects whose recording reaches it.
QByteArray EpgSummary(const std::vector<TEpgVariable>& variables,
                      const std::vector<TEpgInsectRow>& rows, const QByteArray& na,
                      bool hourly = false);
// True for the variables that count a waveform's events (NumE2, NumPd, NumD ...), the ones
// whose "showing" share the summary gives.
bool IsEpgWaveformCount(const TEpgVariable& variable);
