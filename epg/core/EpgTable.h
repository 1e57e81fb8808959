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
    std::vector<double> values; // one per variable; NaN for NA
};

// A field of the text, quoted when it holds a comma, a quote or a line break.
void AppendEpgCsvField(QByteArray& out, const QString& text);
// A value: the NA text, or the number.
void AppendEpgValue(QByteArray& out, double v, const QByteArray& na);

// "file,status,channel," and the codes.
QByteArray EpgWideHeader(const std::vector<TEpgVariable>& variables);
void AppendEpgWideRow(QByteArray& out, const TEpgInsectRow& row, const QByteArray& na);

// "insect,status,channel,variable,value,unit"
QByteArray EpgLongHeader();
void AppendEpgLongRows(QByteArray& out, const TEpgInsectRow& row,
                       const std::vector<TEpgVariable>& variables, const QByteArray& na);

// Per variable over the insects that were computed: the number of values (NA left out), their
// mean and standard error, and for the waveform counts the % of insects that showed it.
QByteArray EpgSummary(const std::vector<TEpgVariable>& variables,
                      const std::vector<TEpgInsectRow>& rows, const QByteArray& na);
// True for the variables that count a waveform's events (NumE2, NumPd, NumD ...), the ones
// whose "showing" share the summary gives.
bool IsEpgWaveformCount(const TEpgVariable& variable);
