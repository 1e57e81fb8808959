// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mark checks: the faults that make a statistics program reject an analysis file months later,
// found while the analyst is still at the recording. Each finding names its rule, the row the
// user finds the mark in and a one-line reason. They are warnings: nothing is refused for them.
// The roles come from the species profile, so the checks see the marks as the EPG variables do.

#include "EpgMarks.h"
#include "EpgProfile.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class TEpgRule {
    EndMark,    // T missing, or not the last mark
    TimeOrder,  // a start before the start of the mark above it
    NoRole,     // a label that is in no role of the profile
    SubPhase,   // II-1, II-2 or II-3 outside a pd
    E2NoE1,     // aphid sequence: E2 with no E1 before it in its phloem period
    ProbeStart, // aphid sequence: a probe that does not open with pathway
    ZeroLength, // the next mark starts at the same time
    NotAMark,   // a row whose code is no label slot or whose start is no number
    Repeat,     // the same waveform as the mark before it: one of the two is wrong
};

// The rule's name as profiles and the command line spell it ("end-mark", "time-order", ...).
QString EpgRuleName(TEpgRule rule);
const std::vector<TEpgRule>& EpgRules();
// The rule of a name, or false.
bool EpgRuleFromName(QStringView name, TEpgRule& rule);

struct TEpgFinding {
    TEpgRule rule = TEpgRule::EndMark;
    int row = 0;  // of the mark (0 when it concerns the whole list, as a missing end mark)
    double t = 0; // the mark's start, seconds
    QString reason;
    int otherRow = 0; // a second mark the finding is about (the first of a repeat), or 0
};
using TEpgFindings = std::vector<TEpgFinding>;

// The finding of a row that is no mark, from the reason the mark reader gives ("row 3: ...").
TEpgFinding EpgNotAMarkFinding(const QString& readerError);

// The findings of rule Repeat among findings, and the rows they name as the user reads them:
// "rows 17 and 18 (C)", joined by "; ", at most five, then "and 3 more". Empty when there is none.
TEpgFindings EpgRepeatFindings(const TEpgFindings& findings);
QString EpgRepeatRowsText(const TEpgFindings& repeats);

// Every finding of the marks, in the order of their rows; rulesOff and the profile's checksOff are
// not checked. The sequence rules (E2NoE1, ProbeStart) apply in the aphid sequence only.
TEpgFindings CheckEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                           TEpgSequence sequence, const std::vector<TEpgRule>& rulesOff = {});
