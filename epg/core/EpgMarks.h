// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks as the EPG calculations take them: a waveform label and a start time in seconds, ending
// with the end mark T. They come from analysis files (read by the same reader as the analyser's
// grid) or from the grid on screen; label slots become names through a label set.

#include "AnalysisFile.h"

#include <QString>
#include <QStringList>
#include <vector>

// The name of the end mark (its wave code is kEndMarkCode).
inline const QString& EndMarkLabel() {
    static const QString t = QStringLiteral("T");
    return t;
}

struct TEpgMark {
    int label = 0; // index into the list's labels
    double t = 0;
    // Where the user finds the mark: the line of the file, or the grid row on screen.
    int row = 0;
};

// Marks in the order given, with the names they use listed once: a file of thousands of marks
// has a dozen names, and the rules compare and look up names, not marks.
struct TEpgMarks {
    QStringList labels;
    std::vector<TEpgMark> marks;

    // The index of a name, added when it is new.
    int LabelIndex(const QString& name);
    void Add(const QString& label, double t, int row) {
        marks.push_back({LabelIndex(label), t, row});
    }
    const QString& Label(const TEpgMark& m) const { return labels[m.label]; }
    bool IsEnd(const TEpgMark& m) const { return labels[m.label] == EndMarkLabel(); }
    size_t size() const { return marks.size(); }
    bool empty() const { return marks.empty(); }
};

// A label set made ready for reading marks: its names listed once, as the marks of every file
// named by it start their list, and the index in that list of each slot's name.
struct TEpgLabelSlots {
    explicit TEpgLabelSlots(const QStringList& labelNames);
    QStringList labels;
    // Slots 1 to n, then the end mark; -1 for a slot without a name.
    std::vector<int> slotLabels;
};

// The marks of a file image in file order, each with its line number as row (the row a
// spreadsheet shows it in); slots 1 to 12 are named by labelNames. False, with the first fault
// found (its row and what is wrong), when a line is not a mark. An empty file has no marks.
bool EpgMarksFromFile(const QByteArray& bytes, const QStringList& labelNames, TEpgMarks& marks,
                      QString& error);
// The same with the label set made ready once, for a batch of files.
bool EpgMarksFromFile(const QByteArray& bytes, const TEpgLabelSlots& labelSlots, TEpgMarks& marks,
                      QString& error);
// The grid's rows (latest first, as shown) as marks in time order. A mark's row is its number
// counted from the earliest (1 = the bottom row): the line it takes in the analysis file, so the
// grid, its checks and the command line name a mark alike.
bool EpgMarksFromGrid(const TGridRows& rowsLatestFirst, const QStringList& labelNames,
                      TEpgMarks& marks, QString& error);

// Which label set names the slots of an analysis file, and why.
struct TEpgLabelChoice {
    QString setName; // empty: the default set
    QString reason;  // one line for the user
};
// forcedSet (non-empty) wins; else the named set whose name starts with the set tag in the file's
// name ("plant3-ch2_Whi.ANA" has the tag Whi) when exactly one does; else the default set.
TEpgLabelChoice ChooseEpgLabelSet(const QString& fileName, const QString& forcedSet,
                                  const QStringList& setNames);
// The channel number in a file name made from an hour file's ("plant3-ch2_.ANA" gives 2); empty
// when it has none.
QString EpgChannelFromFileName(const QString& fileName);
