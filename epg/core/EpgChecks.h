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
};
using TEpgFindings = std::vector<TEpgFinding>;

// The finding of a row that is no mark, from the reason the mark reader gives ("row 3: ...").
TEpgFinding EpgNotAMarkFinding(const QString& readerError);

// Every finding of the marks, in the order of their rows; rulesOff and the profile's checksOff are
// not checked. The sequence rules (E2NoE1, ProbeStart) apply in the aphid sequence only.
TEpgFindings CheckEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                           TEpgSequence sequence, const std::vector<TEpgRule>& rulesOff = {});
