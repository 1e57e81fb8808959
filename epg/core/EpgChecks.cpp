// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgChecks.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

QString Seconds(double t) {
    return QString::number(t, 'f', 2);
}

bool IsPathwayRole(int role) {
    return role == erPath || role == erPd || role == erE1e;
}

struct RuleName {
    TEpgRule rule;
    const char* name;
};
constexpr RuleName kRuleNames[] = {
    {TEpgRule::EndMark, "end-mark"},       {TEpgRule::TimeOrder, "time-order"},
    {TEpgRule::NoRole, "no-role"},         {TEpgRule::SubPhase, "sub-phase"},
    {TEpgRule::E2NoE1, "e2-without-e1"},   {TEpgRule::ProbeStart, "probe-start"},
    {TEpgRule::ZeroLength, "zero-length"}, {TEpgRule::NotAMark, "not-a-mark"},
    {TEpgRule::Repeat, "same-waveform"},
};

} // namespace

QString EpgRuleName(TEpgRule rule) {
    for (const RuleName& r : kRuleNames)
        if (r.rule == rule) return QString::fromLatin1(r.name);
    return QString();
}

const std::vector<TEpgRule>& EpgRules() {
    static const std::vector<TEpgRule> rules = [] {
        std::vector<TEpgRule> r;
        for (const RuleName& n : kRuleNames)
            r.push_back(n.rule);
        return r;
    }();
    return rules;
}

bool EpgRuleFromName(QStringView name, TEpgRule& rule) {
    for (const RuleName& r : kRuleNames)
        if (name.trimmed().compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) {
            rule = r.rule;
            return true;
        }
    return false;
}

TEpgFinding EpgNotAMarkFinding(const QString& readerError) {
    static const QRegularExpression row(QStringLiteral("^row (\\d+): (.*)$"));
    const QRegularExpressionMatch m = row.match(readerError);
    if (!m.hasMatch()) return {TEpgRule::NotAMark, 0, 0, readerError};
    return {TEpgRule::NotAMark, m.captured(1).toInt(), 0, m.captured(2)};
}

TEpgFindings EpgRepeatFindings(const TEpgFindings& findings) {
    TEpgFindings repeats;
    for (const TEpgFinding& f : findings)
        if (f.rule == TEpgRule::Repeat) repeats.push_back(f);
    return repeats;
}

QString EpgRepeatRowsText(const TEpgFindings& repeats) {
    constexpr int kNamed = 5;
    QStringList parts;
    for (const TEpgFinding& f : repeats) {
        if (parts.size() == kNamed) break;
        // The label is the reason's last word ("... rows 17 and 18 are both C").
        const QString label = f.reason.section(' ', -1);
        parts << QStringLiteral("rows %1 and %2 (%3)").arg(f.otherRow).arg(f.row).arg(label);
    }
    QString text = parts.join(QStringLiteral("; "));
    if (repeats.size() > size_t(kNamed))
        text += QStringLiteral(" and %1 more").arg(repeats.size() - size_t(kNamed));
    return text;
}

TEpgFindings CheckEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                           TEpgSequence sequence, const std::vector<TEpgRule>& rulesOff) {
    TEpgFindings found;
    auto on = [&](TEpgRule r) {
        return std::find(rulesOff.begin(), rulesOff.end(), r) == rulesOff.end() &&
               !profile.checksOff.contains(EpgRuleName(r), Qt::CaseInsensitive);
    };
    auto add = [&](TEpgRule r, const TEpgMark& m, const QString& why) {
        if (on(r)) found.push_back({r, m.row, m.t, why});
    };
    const std::vector<TEpgMark>& list = marks.marks;
    if (list.empty()) {
        if (on(TEpgRule::EndMark))
            found.push_back(
                {TEpgRule::EndMark, 0, 0, QStringLiteral("no marks: the end mark T is missing")});
        return found;
    }

    // Each label's role once: a file has thousands of marks and a dozen labels.
    std::vector<int> roles(size_t(marks.labels.size()), -1);
    for (qsizetype i = 0; i < marks.labels.size(); ++i)
        if (marks.labels[i] != EndMarkLabel()) roles[size_t(i)] = profile.RoleOf(marks.labels[i]);
    auto role = [&](const TEpgMark& m) { return roles[size_t(m.label)]; };
    // The mark that ends the event of mark i: the next one, but for a pd the next one that is not
    // one of its sub-phases (a pd whose II-2 starts with it still lasts as long as they do).
    auto endOf = [&](size_t i) -> const TEpgMark* {
        size_t j = i + 1;
        if (role(list[i]) == erPd)
            while (j < list.size() && !marks.IsEnd(list[j]) && IsSubPhaseRole(role(list[j])))
                ++j;
        return j < list.size() ? &list[j] : nullptr;
    };

    // The rules of single marks and neighbours.
    for (size_t i = 0; i < list.size(); ++i) {
        const TEpgMark& m = list[i];
        const bool last = i + 1 == list.size();
        if (marks.IsEnd(m)) {
            if (!last)
                add(TEpgRule::EndMark, m,
                    QStringLiteral("the end mark T is not the last mark (%1 after it)")
                        .arg(list.size() - 1 - i));
        } else if (role(m) < 0) {
            add(TEpgRule::NoRole, m,
                QStringLiteral("label \"%1\" is in no role of profile %2")
                    .arg(marks.Label(m), profile.name));
        }
        // Two marks of one waveform in a row: the analyst missed a change between them or marked
        // one twice. The end mark has a rule of its own.
        if (i > 0 && !marks.IsEnd(m) && list[i - 1].label == m.label && on(TEpgRule::Repeat))
            found.push_back({TEpgRule::Repeat, m.row, m.t,
                             QStringLiteral("same waveform as the mark before: rows %1 and %2 are "
                                            "both %3")
                                 .arg(list[i - 1].row)
                                 .arg(m.row)
                                 .arg(marks.Label(m)),
                             list[i - 1].row});
        if (i > 0 && m.t < list[i - 1].t)
            add(TEpgRule::TimeOrder, m,
                QStringLiteral("starts at %1 s, before the mark that precedes it (row %2, %3 s)")
                    .arg(Seconds(m.t))
                    .arg(list[i - 1].row)
                    .arg(Seconds(list[i - 1].t)));
        const TEpgMark* end = marks.IsEnd(m) ? nullptr : endOf(i);
        if (end && end->t == m.t)
            add(TEpgRule::ZeroLength, m,
                QStringLiteral("%1 has no length: the next mark (row %2) starts at the same time")
                    .arg(marks.Label(m))
                    .arg(end->row));
    }
    // An end mark with marks after it is one fault, reported at the end mark above.
    const bool hasEnd =
        std::any_of(list.begin(), list.end(), [&](const TEpgMark& m) { return marks.IsEnd(m); });
    if (!hasEnd)
        add(TEpgRule::EndMark, list.back(),
            QStringLiteral("the end mark T is missing after the last mark"));

    // The sequence, over the marks that make events: not T, not of length zero, with a role.
    // Sub-phases belong to the pd they follow and are left out of probes and phloem periods.
    const TEpgMark* holder = nullptr; // the last event mark, for the sub-phases after it
    const TEpgMark* previous = nullptr;
    bool inProbe = false, firstProbe = true, e1InPeriod = false, inPeriod = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const TEpgMark& m = list[i];
        if (marks.IsEnd(m) || role(m) < 0) continue;
        const int r = role(m);
        if (IsSubPhaseRole(r)) {
            if (!holder || role(*holder) != erPd)
                add(TEpgRule::SubPhase, m,
                    QStringLiteral("%1 is not inside a pd (%2)")
                        .arg(marks.Label(m), holder ? QStringLiteral("it follows %1 of row %2")
                                                          .arg(marks.Label(*holder))
                                                          .arg(holder->row)
                                                    : QStringLiteral("nothing comes before it")));
            continue;
        }
        // A sub-phase belongs to the mark before it, even one of no length.
        holder = &m;
        if (const TEpgMark* end = endOf(i); end && end->t == m.t) continue; // no event
        if (sequence != TEpgSequence::Aphid) continue;
        const bool probing = IsProbingRole(r);
        if (probing && !inProbe && !IsPathwayRole(r) && !(firstProbe && !previous))
            add(TEpgRule::ProbeStart, m,
                QStringLiteral("a probe opens with %1, not with pathway (C, pd or E1e)")
                    .arg(marks.Label(m)));
        if (probing && !inProbe) firstProbe = false;
        inProbe = probing;
        if (IsPhloemRole(r)) {
            if (!inPeriod) e1InPeriod = false;
            inPeriod = true;
            if (r == erSal) e1InPeriod = true;
            if (r == erIng && !e1InPeriod) {
                add(TEpgRule::E2NoE1, m,
                    QStringLiteral("%1 has no E1 before it in its phloem period")
                        .arg(marks.Label(m)));
                e1InPeriod = true; // once per period
            }
        } else {
            inPeriod = false;
        }
        previous = &m;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TEpgFinding& a, const TEpgFinding& b) { return a.row < b.row; });
    return found;
}
