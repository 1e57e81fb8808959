// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A learned model of a lab's marks, and the file it is kept in.
//
// The file is one piece: a few lines of text saying what the model is (its format version, the
// version of the features it was trained on, the sample rate, the waveforms with the codes they
// are marked with, how the waveforms follow each other in the marks it learned from), then the
// two classifiers' trees in the library's own bytes, with their lengths and checksums in the text.
// A model is refused whole, with the reason, when any of that does not fit this program: it is
// never used with features or rates it was not trained on.

#include "EpgMarkClassifier.h"

#include <QByteArray>
#include <QString>
#include <vector>

constexpr int kEpgMarkModelVersion = 1;

// A waveform the model drafts: the label it is marked with, the wave code (the label slot,
// 1 to 12) and its role in the aphid profile (which level it lies at, what may follow it).
struct TEpgMarkWave {
    QString label;
    int code = 0;
    int role = -1;
};
using TEpgMarkWaves = std::vector<TEpgMarkWave>;

struct TEpgMarkModel {
    TEpgMarkWaves waves;
    double rate = 0; // Hz
    int featureVersion = 0;
    // Share of the marked time of each waveform in the recordings it learned from.
    std::vector<double> prior;
    // How often each waveform followed each other one there: from x to, row after row.
    std::vector<double> transitions;
    // The shortest stretch of each waveform seen there, seconds.
    std::vector<double> shortest;
    // What it learned from, for people: "20 recordings, 80.0 hours".
    QString trainedOn;
    // The first look classifies frames by their features alone; the second look by those and
    // the levels the first look's draft shows (see EpgMarkFeatures.h).
    TEpgMarkClassifier first, second;

    int Waves() const { return int(waves.size()); }
    double Transitions(int from, int to) const {
        return transitions[size_t(from) * waves.size() + size_t(to)];
    }
};

// The file's bytes; false when the classifier cannot give its own.
bool EpgMarkModelBytes(const TEpgMarkModel& model, QByteArray& bytes, QString& error);
// A model from a file's bytes; false with the reason (not a model, another format or feature
// version, damaged) and the model left empty.
bool EpgMarkModelFromBytes(const QByteArray& bytes, TEpgMarkModel& model, QString& error);

// The file replaced whole (never half written); false with the reason.
bool SaveEpgMarkModel(const QString& path, const TEpgMarkModel& model, QString& error);
bool LoadEpgMarkModel(const QString& path, TEpgMarkModel& model, QString& error);
