// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One channel's whole recording as drafting and training take it: every hour file of the channel
// read into one array of samples, timed as the analyser times them (hour h starts at
// (h - 1) x 3600 s), at the rate the headers name.

#include <QString>
#include <QStringList>
#include <vector>

struct TEpgMarkSignal {
    double rate = 0;
    // Sample i lies at i / rate seconds. A bad value (above the analyser's limit, or a scan the
    // recorder lost) and every sample of a missing hour are NaN, so that time is kept.
    std::vector<float> samples;
    int hours = 0; // the last hour there is a file of

    double Seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// Reads the hours of one recording (element h - 1 is hour h's file, empty when it is missing).
// False, with one line saying which file and why, when a file cannot be read, its header names
// no sample rate (it is then no hour file the recorder wrote, or a damaged one: a rate taken on
// trust would make every feature wrong), or two hours name different rates.
bool ReadEpgMarkSignal(const std::vector<QString>& hours, TEpgMarkSignal& signal, QString& error);

// The recording an input names: an hour file gives every hour of its channel beside it, an
// analysis file the hours of the recording it was made from. Empty when there are none.
std::vector<QString> EpgMarkHoursOf(const QString& file);

// A recording found in a folder: its name and its hour files.
struct TEpgMarkRecordingFiles {
    QString name; // the hours' path without extension ("/data/rec7-ch2")
    std::vector<QString> hours;
};
// Every recording whose hour files lie in the folder or its subfolders, in name order.
std::vector<TEpgMarkRecordingFiles> FindEpgMarkRecordings(const QString& folder);
