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

QString EpgRejectReason(const TEpgMarks& marks, const TEpgProfile& profile,
                        std::vector<int>& roles) {
    roles.assign(size_t(marks.labels.size()), -1);
    for (qsizetype i = 0; i < marks.labels.size(); ++i)
        if (marks.labels[i] != EndMarkLabel()) roles[size_t(i)] = profile.RoleOf(marks.labels[i]);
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

QString BuildEpgEvents(const TEpgMarks& marks, const std::vector<int>& roles, TEpgEvents& events,
                       TEpgNotes& notes) {
    events.clear();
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
                events.back().subs.push_back({role, m.t, end});
            }
            events.back().end = end;
            continue;
        }
        TEpgEvent& e = events.emplace_back();
        e.role = role;
        e.label = m.label;
        e.start = m.t;
        e.end = end;
        e.row = m.row;
    }

    // Zero-length events first, so that C, pd (zero), C becomes one C. Kept events move down in
    // place.
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        TEpgEvent& e = events[i];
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
            notes.push_back({TEpgNoteKind::Merged, e.row, e.start,
                             QStringLiteral("%1 repeats the %1 of row %2: counted as one")
                                 .arg(name)
                                 .arg(k.row)});
            k.end = e.end;
            k.subs.insert(k.subs.end(), e.subs.begin(), e.subs.end());
            continue;
        }
        if (kept != i) events[kept] = std::move(e);
        ++kept;
    }
    events.resize(kept);

    // II-1 is often not marked: it is what comes before the first sub-phase that is.
    for (TEpgEvent& e : events) {
        if (e.role != erPd || e.subs.empty() || e.subs.front().start <= e.start) continue;
        if (e.subs.front().role == erII1)
            e.subs.front().start = e.start;
        else
            e.subs.insert(e.subs.begin(), TEpgSubPhase{erII1, e.start, e.subs.front().start});
    }
    return QString();
}

std::vector<TEpgProbe> FindEpgProbes(TEpgEvents& events, size_t count, double recordingStart) {
    std::vector<TEpgProbe> probes;
    bool inProbe = false;
    for (size_t i = 0; i < count; ++i) {
        TEpgEvent& e = events[i];
        if (!IsProbingRole(e.role)) {
            inProbe = false;
            e.probe = -1;
            continue;
        }
        if (!inProbe) {
            TEpgProbe p;
            p.start = e.start;
            p.first = int(i);
            p.leftTruncated = e.start <= recordingStart;
            probes.push_back(p);
            inProbe = true;
        }
        probes.back().end = e.end;
        probes.back().last = int(i);
        e.probe = int(probes.size()) - 1;
    }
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

TEpgPrepared PrepareEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                             const TEpgOptions& options) {
    TEpgPrepared p;
    p.labels = marks.labels;
    std::vector<int> roles;
    p.rejected = EpgRejectReason(marks, profile, roles);
    if (p.rejected.isEmpty()) p.rejected = BuildEpgEvents(marks, roles, p.events, p.notes);
    if (!p.rejected.isEmpty()) {
        p.events.clear();
        p.notes.push_back({TEpgNoteKind::Rejected, 0, 0, p.rejected});
        return p;
    }

    p.recordingStart = marks.marks.front().t;
    p.recordingEnd = marks.marks.back().t;
    p.w0 = p.recordingStart;
    if (options.windowStart == TEpgWindowStart::FirstProbe) {
        const auto first = std::find_if(p.events.begin(), p.events.end(),
                                        [](const TEpgEvent& e) { return IsProbingRole(e.role); });
        if (first != p.events.end()) p.w0 = first->start;
    }
    p.w1 = p.recordingEnd;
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
                p.notes.push_back({TEpgNoteKind::Rejected, 0, 0, text});
                return p;
            }
            p.notes.push_back({TEpgNoteKind::ShortRecording, 0, p.recordingEnd, text});
        } else {
            p.w1 = planned;
        }
    }

    // Clip to the window. The event running at its end is cut off by it, and the last event of
    // the recording always is: nobody knows how long it went on after the end mark.
    size_t kept = 0;
    for (size_t i = 0; i < p.events.size(); ++i) {
        TEpgEvent& e = p.events[i];
        if (e.end <= p.w0 || e.start >= p.w1) continue;
        const bool cut = e.end > p.w1 || (e.end == p.w1 && p.w1 == p.recordingEnd);
        e.start = std::max(e.start, p.w0);
        e.end = std::min(e.end, p.w1);
        e.truncated = cut;
        if (!e.subs.empty()) {
            auto outside = [&](TEpgSubPhase& s) {
                s.start = std::max(s.start, p.w0);
                s.end = std::min(s.end, p.w1);
                return s.end <= s.start;
            };
            e.subs.erase(std::remove_if(e.subs.begin(), e.subs.end(), outside), e.subs.end());
        }
        if (e.role == erExcluded) p.excluded += e.Duration();
        if (kept != i) p.events[kept] = std::move(e);
        ++kept;
    }
    p.events.resize(kept);
    if (!p.events.empty() && p.events.back().truncated) {
        const TEpgEvent& last = p.events.back();
        p.notes.push_back(
            {TEpgNoteKind::Truncated, last.row, last.start,
             QStringLiteral("%1 is cut off by the end of the %2: %3")
                 .arg(p.labels[last.label],
                      p.w1 == p.recordingEnd ? QStringLiteral("recording")
                                             : QStringLiteral("window"),
                      options.cut == TEpgCut::Drop ? QStringLiteral("dropped")
                                                   : QStringLiteral("kept with its clipped "
                                                                    "duration"))});
    }

    p.probes = FindEpgProbes(p.events, p.events.size(), p.recordingStart);
    if (!p.probes.empty() && p.probes.front().leftTruncated)
        p.notes.push_back({TEpgNoteKind::LeftTruncated, p.events.front().row, p.w0,
                           QStringLiteral("the recording opens inside a probe: probe 1 is "
                                          "left-truncated")});

    if (options.sequence == TEpgSequence::Aphid) {
        for (size_t k = 0; k < p.probes.size(); ++k) {
            const TEpgEvent& e = p.events[size_t(p.probes[k].first)];
            if (!p.probes[k].leftTruncated && !IsPathwayRole(e.role))
                p.notes.push_back({TEpgNoteKind::Sequence, e.row, e.start,
                                   QStringLiteral("probe %1 opens with %2, not with pathway")
                                       .arg(k + 1)
                                       .arg(p.labels[e.label])});
        }
        for (const auto& [first, last] :
             EpgPhloemPeriods(p.events, p.events.size(), options.sequence)) {
            bool e1 = false;
            for (int i = first; i <= last; ++i) {
                const TEpgEvent& e = p.events[size_t(i)];
                if (e.role == erSal) e1 = true;
                if (e.role == erIng && !e1) {
                    p.notes.push_back({TEpgNoteKind::Sequence, e.row, e.start,
                                       QStringLiteral("%1 has no E1 before it in its phloem "
                                                      "period")
                                           .arg(p.labels[e.label])});
                    break;
                }
            }
        }
    }
    return p;
}
