// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Made-up marked recordings on disk, as the recorder and the analyser leave them: per recording
// one hour file per channel and hour ("synth01-ch2.D01"), and beside each channel's hours its
// analysis file with the true marks, named for the default label set ("synth01-ch2_.ANA"), so the
// analyser, epgvars and anything that pairs hour files with analysis files find them.
//
// A recording holds `channels` insects, one a channel; insect i is channel i % channels + 1 of
// recording i / channels + 1, and the last recording holds the insects left over. An insect is
// the same whatever the channel count: only its files' names change.

#include "EpgSynth.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct TEpgSynthSet {
    int insects = 1;
    // Length of every recording; made a whole number of seconds, at most a day.
    double hours = 1;
    uint64_t seed = 1;
    int channels = 1; // insects per recording, 1 to 8
    // Rate, sub-phases and artefacts; the length comes from hours.
    TEpgSynthOptions options;
    // Replace files of the same names; otherwise a set whose files exist is refused whole.
    bool overwrite = false;
};

constexpr int kEpgSynthMaxChannels = 8;
constexpr int kEpgSynthMaxInsects = 9999;
// F's waves (up to 19 Hz) stay below the Nyquist frequency.
constexpr double kEpgSynthMinRate = 40;
constexpr double kEpgSynthMaxRate = 1000;

// One insect's files.
struct TEpgSynthInsectFiles {
    int insect = 0;
    int recording = 1; // counted from 1
    int channel = 1;   // counted from 1
    std::vector<QString> hourFiles;
    QString analysisFile;
    int marks = 0; // written by WriteEpgSynthSet, the end mark not counted
};

// The recording's length in seconds and in samples; the samples an hour file holds (the
// converter's rule: an hour ends at the first sample 3600 s or more after its start).
double EpgSynthSeconds(const TEpgSynthSet& set);
int64_t EpgSynthSamples(const TEpgSynthSet& set);
int64_t EpgSynthSamplesPerHour(double rate);

// Why the set cannot be made (empty when it can): counts, hours or rate out of range.
QString EpgSynthSetProblem(const TEpgSynthSet& set);

// The files of the set in folder dir, insect by insect.
std::vector<TEpgSynthInsectFiles> EpgSynthFiles(const QString& dir, const TEpgSynthSet& set);

enum class TEpgSynthWrite {
    Written,
    Refused, // a bad set, or a file where the folder should be: nothing written
    Exists,  // files of its names exist: nothing written
    Failed,  // the folder or a file could not be written; the files finished before it stay
};
// Writes the set into dir (made when missing). Before anything is written every name is checked:
// an existing file (unless overwrite) or a bad set refuses the whole set. Each file is written
// whole or not at all; a failure stops at once, with the file and the system's text in error.
// written lists the insects whose files are all complete; progress hears the insects done and
// their number.
TEpgSynthWrite WriteEpgSynthSet(const QString& dir, const TEpgSynthSet& set,
                                std::vector<TEpgSynthInsectFiles>& written, QString& error,
                                const std::function<void(int done, int total)>& progress = {});
