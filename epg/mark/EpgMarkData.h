// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marked recordings: the analysis files under a lab's folders that have their hour files beside
// them (the pairing the analyser uses), and their marks as stretches of waveforms.

#include "EpgMarks.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// Every label set an analysis file may be read with, read once before any work is shared out
// (the settings store is not for threads).
struct TEpgMarkLabelSets {
    TEpgMarkLabelSets();
    QStringList setNames;
    std::map<QString, QStringList> names; // set name (empty: the default set) -> slot names
    std::map<QString, TEpgLabelSlots> labelSlots;
};

// A marked recording.
struct TEpgMarkExample {
    QString analysisFile;
    std::vector<QString> hours; // element h - 1 is hour h's file, or empty
};

struct TEpgMarkSearch {
    std::vector<TEpgMarkExample> found;
    QStringList skipped; // "path: why", one per analysis file passed over
};
// The analysis files under the folders (or given as files) that have their hours beside them, in
// name order. Drafts (named *_draft.ANA) are never learned from, and of two analysis files of one
// recording (two label sets) only the first is taken. False with a message for a path that
// does not exist.
bool FindEpgMarkExamples(const QStringList& paths, TEpgMarkSearch& search, QString& error);

// The suffix of a draft's name: "rec7-ch2_draft.ANA".
const QString& EpgMarkDraftSuffix();

// A stretch of one waveform in the marks: [start, end) seconds. Sub-phases are part of their pd;
// a stretch whose label is EXCLUDED has role erExcluded.
struct TEpgMarkSpan {
    QString label;
    int code = 0; // the label slot it was marked with
    int role = -1;
    double start = 0, end = 0;
};
using TEpgMarkSpans = std::vector<TEpgMarkSpan>;

// The marks of an analysis file as stretches up to the end mark, consecutive stretches of one
// waveform joined. False with the reason when the file cannot be read, a label has no role in
// the aphid profile, or the marks have faults that leave their times in doubt (times out of
// order, no end mark, a sub-phase outside a pd, a line that is no mark).
bool ReadEpgMarkSpans(const QString& analysisFile, const TEpgMarkLabelSets& sets,
                      TEpgMarkSpans& spans, QString& error);
