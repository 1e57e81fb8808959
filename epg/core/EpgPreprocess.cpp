// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgPreprocess.h"

#include <algorithm>

namespace {

QString Seconds(double t) {
    return QString::number(t, 'f', 2);
}

bool IsPathwayRole(int role) {
    return role == erPath || role == erPd || role == erE1e;
}

} // namespace

QString EpgNoteKindName(TEpgNoteKind kind) {
    switch (kind) {
    case TEpgNoteKind::Labels:
        return QStringLiteral("labels");
    case TEpgNoteKind::Rejected:
        return QStringLiteral("rejected");
    case TEpgNoteKind::Dropped:
        return QStringLiteral("dropped");
    case TEpgNoteKind::Merged:
        return QStringLiteral("merged");
    case TEpgNoteKind::LeftTruncated:
        return QStringLiteral("left-truncated");
    case TEpgNoteKind::Truncated:
        return QStringLiteral("truncated");
    case TEpgNoteKind::ShortRecording:
        return QStringLiteral("short-recording");
    case TEpgNoteKind::Sequence:
        return QStringLiteral("sequence");
    }
    return QString();
}

std::vector<int> EpgLabelRoles(const QStringList& labels, const TEpgProfile& profile) {
    std::vector<int> roles(size_t(labels.size()), -1);
    for (qsizetype i = 0; i < labels.size(); ++i)
        if (labels[i] != EndMarkLabel()) roles[size_t(i)] = profile.RoleOf(labels[i]);
    return roles;
}

namespace {

QString RejectReason(const TEpgMarks& marks, const TEpgProfile& profile,
                     const std::vector<int>& roles) {
    if (marks.empty()) return QStringLiteral("no marks (the end mark T is missing)");
    const int end = int(marks.labels.indexOf(EndMarkLabel()));
    const TEpgMark* previous = nullptr;
    for (const TEpgMark& m : marks.marks) {
        if (previous && m.t < previous->t)
            return QStringLiteral("row %1: time %2 s is earlier than the mark before it (%3 s)")
                .arg(m.row)
                .arg(Seconds(m.t), Seconds(previous->t));
        previous = &m;
        if (m.label == end) {
            if (&m != &marks.marks.back())
                return QStringLiteral("row %1: the end mark T is not the last mark").arg(m.row);
            continue;
        }
        if (roles[size_t(m.label)] < 0)
            return QStringLiteral("row %1: label \"%2\" is in no role of profile %3")
                .arg(m.row)
                .arg(marks.Label(m), profile.name);
    }
    if (marks.marks.back().label != end) return QStringLiteral("the end mark T is missing");
    return QString();
}

// Sub-phases belong to the pd they follow; II-1 is often not marked: it is what comes before
// the first sub-phase that is. Inserting it moves the later sub-phases up, from the back.
void AddUnmarkedII1(TEpgEvents& events, TEpgSubPhases& subs) {
    auto needs = [&](const TEpgEvent& e) {
        return e.role == erPd && e.subCount > 0 && subs[size_t(e.firstSub)].start > e.start;
    };
    size_t added = 0;
    for (const TEpgEvent& e : events) {
        if (!needs(e)) continue;
        if (subs[size_t(e.firstSub)].role != erII1) ++added;
    }
    if (added == 0) {
        for (const TEpgEvent& e : events)
            if (needs(e)) subs[size_t(e.firstSub)].start = e.start;
        return;
    }
    size_t to = subs.size() + added;
    subs.resize(to);
    for (size_t k = events.size(); k-- > 0;) {
        TEpgEvent& e = events[k];
        const bool fix = needs(e), insert = fix && subs[size_t(e.firstSub)].role != erII1;
        const auto first = subs.begin() + e.firstSub;
        std::copy_backward(first, first + e.subCount, subs.begin() + qsizetype(to));
        to -= size_t(e.subCount);
        if (insert) {
            --to;
            subs[to] = TEpgSubPhase{erII1, e.start, subs[to + 1].start};
            ++e.subCount;
        } else if (fix) {
            subs[to].start = e.start;
        }
        e.firstSub = int(to);
    }
}

} // namespace

QString EpgRejectReason(const TEpgMarks& marks, const TEpgProfile& profile,
                        std::vector<int>& roles) {
    roles = EpgLabelRoles(marks.labels, profile);
    return RejectReason(marks, profile, roles);
}

QString BuildEpgEvents(const TEpgMarks& marks, const std::vector<int>& roles, TEpgEvents& events,
                       TEpgSubPhases& subs, TEpgNotes& notes) {
    events.clear();
    subs.clear();
    events.reserve(marks.size());
    const std::vector<TEpgMark>& list = marks.marks;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const TEpgMark& m = list[i];
        const double end = list[i + 1].t;
        const int role = roles[size_t(m.label)];
        if (IsSubPhaseRole(role)) {
            // Sub-phases belong to the pd they follow, however many of them there are.
            if (events.empty() || events.back().role != erPd)
                return QStringLiteral("row %1: sub-phase %2 is not inside a pd")
                    .arg(m.row)
                    .arg(marks.Label(m));
            if (end == m.t) {
                notes.push_back({TEpgNoteKind::Dropped, m.row, m.t,
                                 QStringLiteral("%1 has no length: left out").arg(marks.Label(m))});
            } else {
                subs.push_back({role, m.t, end});
                ++events.back().subCount;
            }
            events.back().end = end;
            continue;
        }
        events.push_back({role, m.label, m.t, end, m.row, false, false, -1, int(subs.size()), 0});
    }

    // Zero-length events first, so that C, pd (zero), C becomes one C. Kept events move down in
    // place. An event without length has no sub-phases (they would have given it one), so the
    // sub-phases of a repeat follow those of the event it joins.
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const TEpgEvent& e = events[i];
        const QString& name = marks.labels[e.label];
        if (e.end == e.start) {
            notes.push_back({TEpgNoteKind::Dropped, e.row, e.start,
                             QStringLiteral("%1 has no length (the next mark is at the same "
                                            "time): left out")
                                 .arg(name)});
            continue;
        }
        if (kept > 0 && events[kept - 1].label == e.label) {
            TEpgEvent& k = events[kept - 1];
            notes.push_back(
                {TEpgNoteKind::Merged, e.row, e.start,
                 QStringLiteral("%1 repeats the %1 of row %2 (mark check: same waveform as "
                                "the mark before): counted as one")
                     .arg(name)
                     .arg(k.row)});
            k.end = e.end;
            k.subCount += e.subCount;
            continue;
        }
        if (kept != i) events[kept] = e;
        ++kept;
    }
    events.resize(kept);
    if (!subs.empty()) AddUnmarkedII1(events, subs);
    return QString();
}

void FindEpgProbes(TEpgEvents& events, size_t count, double firstMark,
                   std::vector<TEpgProbe>& probes) {
    probes.clear();
    bool inProbe = false;
    for (size_t i = 0; i < count; ++i) {
        TEpgEvent& e = events[i];
        if (!IsProbingRole(e.role)) {
            inProbe = false;
            e.probe = -1;
            continue;
        }
        if (!inProbe) {
            TEpgProbe& p = probes.emplace_back();
            p.start = e.start;
            p.first = int(i);
            p.leftTruncated = e.leftCut || e.start <= firstMark;
            inProbe = true;
        }
        probes.back().end = e.end;
        probes.back().last = int(i);
        e.probe = int(probes.size()) - 1;
    }
}

std::vector<TEpgProbe> FindEpgProbes(TEpgEvents& events, size_t count, double firstMark) {
    std::vector<TEpgProbe> probes;
    FindEpgProbes(events, count, firstMark, probes);
    return probes;
}

std::vector<std::pair<int, int>> EpgPhloemPeriods(const TEpgEvents& events, size_t count,
                                                  TEpgSequence sequence) {
    std::vector<std::pair<int, int>> periods;
    const bool joinG = sequence == TEpgSequence::NonConventional;
    for (size_t i = 0; i < count;) {
        if (!IsPhloemRole(events[i].role)) {
            ++i;
            continue;
        }
        size_t last = i, j = i + 1;
        while (j < count && (IsPhloemRole(events[j].role) || (joinG && events[j].role == erXyl))) {
            if (IsPhloemRole(events[j].role)) last = j;
            ++j;
        }
        periods.emplace_back(int(i), int(last));
        i = last + 1;
    }
    return periods;
}

namespace {

// Step 4 in place: the events of p (in time order) cut to [p.w0, p.w1]. The event running at the
// window's end is cut off by it, and the last event of the recording always is: nobody knows how
// long it went on after the end mark. An event running at the window's start is cut there (an
// hour's window opens inside it). An event that was cut before stays cut.
void ClipInPlace(TEpgPrepared& p, int hour, bool notes, const TEpgOptions& options) {
    const double w0 = p.w0, w1 = p.w1;
    size_t kept = 0, keptSubs = 0;
    p.excluded = 0;
    for (size_t i = 0; i < p.events.size(); ++i) {
        // In place: a copy whose fields were just written one by one is slow to copy again.
        TEpgEvent& e = p.events[i];
        if (e.end <= w0 || e.start >= w1) continue;
        const bool cut = e.end > w1 || (e.end == w1 && (w1 == p.recordingEnd || e.truncated));
        e.leftCut = e.leftCut || e.start < w0;
        e.start = std::max(e.start, w0);
        e.end = std::min(e.end, w1);
        e.truncated = cut;
        const size_t first = keptSubs;
        for (int k = 0; k < e.subCount; ++k) {
            TEpgSubPhase s = p.subs[size_t(e.firstSub + k)];
            s.start = std::max(s.start, w0);
            s.end = std::min(s.end, w1);
            if (!(s.end <= s.start)) p.subs[keptSubs++] = s;
        }
        e.firstSub = int(first);
        e.subCount = int(keptSubs - first);
        if (e.role == erExcluded) p.excluded += e.Duration();
        if (kept != i) p.events[kept] = e;
        ++kept;
    }
    p.events.resize(kept);
    p.subs.resize(keptSubs);
    // Before the first mark nothing is marked: neither np nor probing.
    p.unmarked = std::max(0.0, std::min(p.firstMark, w1) - w0);

    FindEpgProbes(p.events, p.events.size(), p.firstMark, p.probes);
    if (!notes) return;
    const QString lead = hour > 0 ? QStringLiteral("hour %1: ").arg(hour) : QString();
    if (!p.events.empty() && p.events.back().truncated) {
        const TEpgEvent& last = p.events.back();
        p.notes.push_back(
            {TEpgNoteKind::Truncated, last.row, last.start,
             lead + QStringLiteral("%1 is cut off by the end of the %2: %3")
                        .arg(p.labels[last.label],
                             w1 == p.recordingEnd ? QStringLiteral("recording")
                             : hour == 0          ? QStringLiteral("window")
                                                  : QStringLiteral("hour"),
                             options.cut == TEpgCut::Drop && !last.leftCut
                                 ? QStringLiteral("dropped")
                                 : QStringLiteral("kept with its clipped duration"))});
    }
    const bool inProbe = !p.probes.empty() && p.probes.front().leftTruncated;
    if (!p.events.empty() && p.events.front().leftCut) {
        const TEpgEvent& first = p.events.front();
        p.notes.push_back({TEpgNoteKind::LeftTruncated, first.row, w0,
                           lead + QStringLiteral("%1 is cut off by the start of the hour: its part "
                                                 "in the hour counts%2")
                                      .arg(p.labels[first.label],
                                           inProbe ? QStringLiteral(" (probe 1 is left-truncated)")
                                                   : QString())});
    } else if (inProbe) {
        p.notes.push_back({TEpgNoteKind::LeftTruncated, p.events.front().row, w0,
                           lead + QStringLiteral("the recording opens inside a probe: probe 1 is "
                                                 "left-truncated")});
    }
}

} // namespace

void ClipEpgWindow(const TEpgPrepared& p, double a, double b, int hour, bool notes,
                   const TEpgOptions& options, TEpgPrepared& part) {
    part.rejected.clear();
    part.labels = p.labels;
    part.notes.clear();
    part.firstMark = p.firstMark;
    part.recordingEnd = p.recordingEnd;
    part.w0 = a;
    part.w1 = b;
    // Only the events that reach into [a, b], found by halving: an hour of a day holds a
    // twenty-fourth of them.
    const auto lo = std::partition_point(p.events.begin(), p.events.end(),
                                         [a](const TEpgEvent& e) { return e.end <= a; });
    const auto hi =
        std::partition_point(lo, p.events.end(), [b](const TEpgEvent& e) { return e.start < b; });
    part.events.assign(lo, hi);
    part.subs.clear();
    if (!part.events.empty()) {
        const int base = part.events.front().firstSub;
        const TEpgEvent& last = part.events.back();
        part.subs.assign(p.subs.begin() + base, p.subs.begin() + last.firstSub + last.subCount);
        for (TEpgEvent& e : part.events)
            e.firstSub -= base;
    }
    ClipInPlace(part, hour, notes, options);
}

TEpgPrepared PrepareEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                             const TEpgOptions& options) {
    TEpgPrepared p;
    PrepareEpgMarks(marks, EpgLabelRoles(marks.labels, profile), profile, options, p);
    return p;
}

void PrepareEpgMarks(const TEpgMarks& marks, const std::vector<int>& roles,
                     const TEpgProfile& profile, const TEpgOptions& options, TEpgPrepared& p,
                     bool notes) {
    p.labels = marks.labels;
    p.events.clear();
    p.subs.clear();
    p.probes.clear();
    p.notes.clear();
    p.firstMark = p.recordingEnd = p.w0 = p.w1 = p.excluded = p.unmarked = 0;
    p.rejected = RejectReason(marks, profile, roles);
    if (p.rejected.isEmpty()) p.rejected = BuildEpgEvents(marks, roles, p.events, p.subs, p.notes);
    if (!p.rejected.isEmpty()) {
        p.events.clear();
        p.subs.clear();
        p.notes.push_back({TEpgNoteKind::Rejected, 0, 0, p.rejected});
        return;
    }

    p.firstMark = marks.marks.front().t;
    p.recordingEnd = marks.marks.back().t;
    // Times are counted from the start of the recording, 0 s in the analysis file.
    p.w0 = std::min(0.0, p.firstMark);
    if (options.windowStart == TEpgWindowStart::FirstMark) {
        p.w0 = p.firstMark;
    } else if (options.windowStart == TEpgWindowStart::FirstProbe) {
        const auto first = std::find_if(p.events.begin(), p.events.end(),
                                        [](const TEpgEvent& e) { return IsProbingRole(e.role); });
        p.w0 = first != p.events.end() ? first->start : p.firstMark;
    }
    p.w1 = std::max(p.recordingEnd, p.w0);
    if (options.windowLength > 0) {
        const double planned = p.w0 + options.windowLength;
        if (p.recordingEnd < planned) {
            const QString text =
                QStringLiteral("the recording ends %1 s into the window, before "
                               "its length of %2 s")
                    .arg(Seconds(p.recordingEnd - p.w0), EpgWindowLengthText(options.windowLength));
            if (options.shortRecording == TEpgShort::Exclude) {
                p.rejected = text;
                p.events.clear();
                p.subs.clear();
                p.notes.push_back({TEpgNoteKind::Rejected, 0, 0, text});
                return;
            }
            p.notes.push_back({TEpgNoteKind::ShortRecording, 0, p.recordingEnd, text});
        } else {
            p.w1 = planned;
        }
    }
    ClipInPlace(p, 0, notes, options);

    if (notes && options.sequence == TEpgSequence::Aphid) {
        for (size_t k = 0; k < p.probes.size(); ++k) {
            const TEpgEvent& e = p.events[size_t(p.probes[k].first)];
            if (!p.probes[k].leftTruncated && !IsPathwayRole(e.role))
                p.notes.push_back({TEpgNoteKind::Sequence, e.row, e.start,
                                   QStringLiteral("probe %1 opens with %2, not with pathway")
                                       .arg(k + 1)
                                       .arg(p.labels[e.label])});
        }
        // Each phloem period (a run of E1 and E2; G ends it in this sequence) is noted once
        // when an E2 in it comes before any E1.
        bool e1 = false, noted = false;
        for (const TEpgEvent& e : p.events) {
            if (!IsPhloemRole(e.role)) {
                e1 = noted = false;
                continue;
            }
            if (e.role == erSal) e1 = true;
            if (e.role == erIng && !e1 && !noted) {
                p.notes.push_back({TEpgNoteKind::Sequence, e.row, e.start,
                                   QStringLiteral("%1 has no E1 before it in its phloem "
                                                  "period")
                                       .arg(p.labels[e.label])});
                noted = true;
            }
        }
    }
}
