// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How far a draft agrees with the marks a person made, per waveform and overall: the share of
// time they agree, precision and recall by time, the confusion table, how far drafted starts lie
// from the marked ones, the pds found and the pds invented, the probe starts found. Figures of
// many recordings add up (the time, the counts and the distances are pooled).

#include "EpgMarkData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A drafted start counts as found when it lies this close to the marked one.
constexpr double kEpgMarkStartTolerance = 1.0;

struct TEpgMarkScore {
    QStringList labels;            // every waveform seen in the marks or the drafts
    std::vector<double> confusion; // seconds, marked x drafted, row after row
    // Per waveform: for every marked start (the first mark's excepted), the distance to the
    // nearest drafted start of the same waveform; infinite when none was drafted.
    std::vector<std::vector<double>> startDistances;
    int pdsMarked = 0, pdsFound = 0;       // found: a drafted pd starts within the tolerance
    int pdsDrafted = 0, pdsInvented = 0;   // invented: the drafted pd overlaps no marked one
    int probesMarked = 0, probesFound = 0; // probe starts (np followed by a probing waveform)
    int recordings = 0;

    int LabelIndex(const QString& label);
    double Seconds(int marked, int drafted) const {
        return confusion[size_t(marked) * size_t(labels.size()) + size_t(drafted)];
    }
    double MarkedSeconds(int label) const;
    double DraftedSeconds(int label) const;
    double TotalSeconds() const;
    double AgreeingSeconds() const;
    // Shares 0 to 1; NaN where there is nothing to divide by.
    double Agreement() const;
    double Precision(int label) const;
    double Recall(int label) const;
    double PdsFoundShare() const;
    double PdsInventedShare() const;
    double ProbesFoundShare() const;
    // The lowest recall among waveforms that fill at least minShare of the marked time, and
    // which waveform it is (empty when there is none).
    double LowestRecall(double minShare, QString& label) const;

    void Add(const TEpgMarkScore& other);
};

// The figures of one recording: its marks against its draft (both as stretches; a stretch of
// role erExcluded, and time before the first mark, are not scored).
TEpgMarkScore ScoreEpgMarkDraft(const TEpgMarkSpans& marked, const TEpgMarkSpans& drafted);

// The report as a person reads it, and as CSV (one row per waveform and an overall row, then
// the confusion table in seconds).
QString EpgMarkScoreText(const TEpgMarkScore& score);
QByteArray EpgMarkScoreCsv(const TEpgMarkScore& score);
