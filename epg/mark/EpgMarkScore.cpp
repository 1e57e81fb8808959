// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkScore.h"

#include "EpgProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for a marked start whose waveform was never drafted: the text report prints it as "none",
// the CSV as "inf", and it sorts after every finite distance.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Returned where a share has nothing to divide by; Percent turns it into "-" and CsvNumber into an
// empty cell.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Excluded marks add no time to the table, no start distance and no label; drafted stretches are
// never filtered this way.
bool Scored(const TEpgMarkSpan& s) {
    return s.role != erExcluded;
}

// A stretch begins a probe only when the stretch before it is np and ends exactly where this one
// starts, so a gap between them means no probe start; the first stretch never counts.
bool IsProbeStart(const TEpgMarkSpans& spans, size_t i) {
    return i > 0 && spans[i - 1].role == erNP && spans[i - 1].end == spans[i].start &&
           IsProbingRole(spans[i].role) && spans[i].role != erExcluded;
}

// The value at share q of the sorted values (the nearest rank), infinite ones included.
double Quantile(std::vector<double> v, double q) {
    // The values are sorted in a copy, since v is taken by value.
    if (v.empty()) return kNaN;
    std::sort(v.begin(), v.end());
    // Nearest rank: index ceil(q x n) - 1, held to the last index. With 5 values, q = 0.5 gives
    // ceil(2.5) - 1 = 2 (the middle one) and q = 0.9 gives ceil(4.5) - 1 = 4 (the largest);
    // infinite distances sort last, so they show first at the 90 % rank.
    const size_t at = std::min(v.size() - 1, size_t(std::ceil(q * double(v.size())) - 1));
    return v[at];
}

QString Percent(double share) {
    return std::isnan(share) ? QStringLiteral("-") : QString::number(100 * share, 'f', 1);
}

QString SecondsText(double s) {
    if (std::isnan(s)) return QStringLiteral("-");
    if (std::isinf(s)) return QStringLiteral("none");
    return QString::number(s, 'f', 2);
}

QByteArray CsvNumber(double v, int decimals) {
    if (std::isnan(v)) return QByteArray();
    if (std::isinf(v)) return "inf";
    return QByteArray::number(v, 'f', decimals);
}

// Quotes a cell holding a comma, quote or line break and doubles its quotes: a"b becomes "a""b".
QByteArray CsvText(const QString& text) {
    QByteArray b = text.toUtf8();
    if (b.contains(',') || b.contains('"') || b.contains('\n'))
        b = '"' + b.replace("\"", "\"\"") + '"';
    return b;
}

} // namespace

// Returns the label's index, adding it when it is new. The square table then grows from n x n to
// (n + 1) x (n + 1): each old cell (a, b) moves from a x n + b to a x (n + 1) + b, the new row and
// column start at zero, and the new label gets an empty list of start distances.
int TEpgMarkScore::LabelIndex(const QString& label) {
    const qsizetype at = labels.indexOf(label);
    if (at >= 0) return int(at);
    const size_t n = size_t(labels.size());
    std::vector<double> grown((n + 1) * (n + 1), 0.0);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            grown[a * (n + 1) + b] = confusion[a * n + b];
    confusion.swap(grown);
    labels << label;
    startDistances.resize(n + 1);
    return int(n);
}

// The row sum: every second marked with this label, whatever the draft said there.
double TEpgMarkScore::MarkedSeconds(int label) const {
    double s = 0;
    for (int d = 0; d < labels.size(); ++d)
        s += Seconds(label, d);
    return s;
}

// The column sum: every second drafted with this label, inside scored marked time.
double TEpgMarkScore::DraftedSeconds(int label) const {
    double s = 0;
    for (int m = 0; m < labels.size(); ++m)
        s += Seconds(m, label);
    return s;
}

// Only marked time that some drafted stretch covers is in the table, so this is the covered scored
// time, not the whole marked time.
double TEpgMarkScore::TotalSeconds() const {
    double s = 0;
    for (double v : confusion)
        s += v;
    return s;
}

double TEpgMarkScore::AgreeingSeconds() const {
    double s = 0;
    for (int i = 0; i < labels.size(); ++i)
        s += Seconds(i, i);
    return s;
}

double TEpgMarkScore::Agreement() const {
    const double total = TotalSeconds();
    return total > 0 ? AgreeingSeconds() / total : kNaN;
}

double TEpgMarkScore::Precision(int label) const {
    const double d = DraftedSeconds(label);
    return d > 0 ? Seconds(label, label) / d : kNaN;
}

double TEpgMarkScore::Recall(int label) const {
    const double m = MarkedSeconds(label);
    return m > 0 ? Seconds(label, label) / m : kNaN;
}

double TEpgMarkScore::PdsFoundShare() const {
    return pdsMarked > 0 ? double(pdsFound) / pdsMarked : kNaN;
}

double TEpgMarkScore::PdsInventedShare() const {
    return pdsDrafted > 0 ? double(pdsInvented) / pdsDrafted : kNaN;
}

double TEpgMarkScore::ProbesFoundShare() const {
    return probesMarked > 0 ? double(probesFound) / probesMarked : kNaN;
}

double TEpgMarkScore::LowestRecall(double minShare, QString& label) const {
    label.clear();
    const double total = TotalSeconds();
    double lowest = kNaN;
    for (int i = 0; i < labels.size(); ++i) {
        if (total <= 0 || MarkedSeconds(i) < minShare * total) continue;
        const double r = Recall(i);
        if (std::isnan(lowest) || r < lowest) {
            lowest = r;
            label = labels[i];
        }
    }
    return lowest;
}

void TEpgMarkScore::Add(const TEpgMarkScore& other) {
    // Mapping first lets LabelIndex grow this table to its final size, so n below is read only
    // after every label of the other score is known here.
    std::vector<int> map;
    for (const QString& l : other.labels)
        map.push_back(LabelIndex(l));
    const size_t n = size_t(labels.size()), on = size_t(other.labels.size());
    for (size_t a = 0; a < on; ++a) {
        for (size_t b = 0; b < on; ++b)
            confusion[size_t(map[a]) * n + size_t(map[b])] += other.confusion[a * on + b];
        std::vector<double>& d = startDistances[size_t(map[a])];
        d.insert(d.end(), other.startDistances[a].begin(), other.startDistances[a].end());
    }
    pdsMarked += other.pdsMarked;
    pdsFound += other.pdsFound;
    pdsDrafted += other.pdsDrafted;
    pdsInvented += other.pdsInvented;
    probesMarked += other.probesMarked;
    probesFound += other.probesFound;
    recordings += other.recordings;
}

TEpgMarkScore ScoreEpgMarkDraft(const TEpgMarkSpans& marked, const TEpgMarkSpans& drafted) {
    // Every label is registered before any cell is filled, so the table has its final size and n
    // stays valid below.
    TEpgMarkScore score;
    score.recordings = 1;
    for (const TEpgMarkSpan& s : marked)
        if (Scored(s)) score.LabelIndex(s.label);
    for (const TEpgMarkSpan& s : drafted)
        score.LabelIndex(s.label);
    const size_t n = size_t(score.labels.size());

    // Time: both lists are in time order; walk them together.
    size_t j = 0;
    // Each scored mark adds its overlap with each drafted stretch to row (marked, drafted): a mark
    // at 10-20 s against drafts at 5-12 and 12-30 s adds 2 s and 8 s.
    for (const TEpgMarkSpan& m : marked) {
        if (!Scored(m)) continue;
        const size_t a = size_t(score.labels.indexOf(m.label));
        // Drafts ending at or before this mark's start can overlap no later mark either, since
        // both lists are in time order, so j only moves forward.
        while (j < drafted.size() && drafted[j].end <= m.start)
            ++j;
        for (size_t k = j; k < drafted.size() && drafted[k].start < m.end; ++k) {
            const double overlap =
                std::min(m.end, drafted[k].end) - std::max(m.start, drafted[k].start);
            if (overlap > 0)
                score.confusion[a * n + size_t(score.labels.indexOf(drafted[k].label))] += overlap;
        }
    }

    // Starts: each marked one against the nearest drafted start of its waveform.
    for (size_t i = 1; i < marked.size(); ++i) {
        // The loop starts at the second mark, so the first mark's start is never scored; every
        // drafted stretch is searched for the nearest start of the same label.
        if (!Scored(marked[i])) continue;
        double best = kInf;
        for (const TEpgMarkSpan& d : drafted)
            if (d.label == marked[i].label)
                best = std::min(best, std::abs(d.start - marked[i].start));
        score.startDistances[size_t(score.labels.indexOf(marked[i].label))].push_back(best);
    }

    // pds, matched one to one in time order: a marked pd is found by the first unused drafted pd
    // that starts within the tolerance.
    std::vector<const TEpgMarkSpan*> markedPds, draftedPds;
    // pds are picked by role, not by label; an excluded mark has its own role and is never among
    // them.
    for (const TEpgMarkSpan& s : marked)
        if (s.role == erPd) markedPds.push_back(&s);
    for (const TEpgMarkSpan& s : drafted)
        if (s.role == erPd) draftedPds.push_back(&s);
    score.pdsMarked = int(markedPds.size());
    score.pdsDrafted = int(draftedPds.size());
    // A drafted pd that has found one marked pd cannot find another, so pdsFound never exceeds
    // pdsDrafted.
    std::vector<char> used(draftedPds.size(), 0);
    size_t from = 0;
    for (const TEpgMarkSpan* m : markedPds) {
        // from only moves forward: a drafted pd starting more than the tolerance before this mark
        // is also too early for every later mark.
        while (from < draftedPds.size() &&
               draftedPds[from]->start < m->start - kEpgMarkStartTolerance)
            ++from;
        size_t best = draftedPds.size();
        // Among the unused drafted pds starting within the tolerance, the nearest wins, the
        // earlier on a tie: for a mark at 100 s, drafts at 99.2 and 100.5 s are both in reach and
        // 100.5 s (0.5 s off) is taken.
        for (size_t k = from;
             k < draftedPds.size() && draftedPds[k]->start <= m->start + kEpgMarkStartTolerance;
             ++k)
            if (!used[k] &&
                (best == draftedPds.size() || std::abs(draftedPds[k]->start - m->start) <
                                                  std::abs(draftedPds[best]->start - m->start)))
                best = k;
        if (best < draftedPds.size()) {
            used[best] = 1;
            ++score.pdsFound;
        }
    }
    // A drafted pd is real when it overlaps any marked pd in time, with no tolerance and no
    // one-to-one use, so two drafted pds over one marked pd are both real.
    size_t mk = 0;
    for (const TEpgMarkSpan* d : draftedPds) {
        // Marked pds ending at or before this draft's start cannot overlap it or any later draft,
        // so mk only moves forward; the next one overlaps when it starts before the draft ends.
        while (mk < markedPds.size() && markedPds[mk]->end <= d->start)
            ++mk;
        const bool real = mk < markedPds.size() && markedPds[mk]->start < d->end;
        score.pdsInvented += !real;
    }

    // Probe starts.
    std::vector<double> draftedProbes;
    // Drafted probe starts come out in time order, which lower_bound below needs.
    for (size_t i = 0; i < drafted.size(); ++i)
        if (IsProbeStart(drafted, i)) draftedProbes.push_back(drafted[i].start);
    for (size_t i = 0; i < marked.size(); ++i) {
        if (!IsProbeStart(marked, i)) continue;
        ++score.probesMarked;
        // The first drafted probe start at or after the mark minus the tolerance is found when it
        // lies no later than the mark plus the tolerance (a mark at 50 s is found by one at 49.5
        // s); one drafted start can find several marked ones.
        const auto near = std::lower_bound(draftedProbes.begin(), draftedProbes.end(),
                                           marked[i].start - kEpgMarkStartTolerance);
        if (near != draftedProbes.end() && *near <= marked[i].start + kEpgMarkStartTolerance)
            ++score.probesFound;
    }
    return score;
}

QString EpgMarkScoreText(const TEpgMarkScore& s) {
    QString out;
    const double total = s.TotalSeconds();
    out += QStringLiteral("%1 recordings, %2 hours marked\n\n")
               .arg(s.recordings)
               .arg(total / 3600, 0, 'f', 1);
    out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("waveform"), -10)
               .arg(QStringLiteral("marked %"), 9)
               .arg(QStringLiteral("precision"), 10)
               .arg(QStringLiteral("recall"), 7)
               .arg(QStringLiteral("starts"), 7)
               .arg(QStringLiteral("median s"), 9)
               .arg(QStringLiteral("90% s"), 7);
    for (int i = 0; i < s.labels.size(); ++i) {
        const std::vector<double>& d = s.startDistances[size_t(i)];
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(s.labels[i], -10)
                   .arg(Percent(total > 0 ? s.MarkedSeconds(i) / total : kNaN), 9)
                   .arg(Percent(s.Precision(i)), 10)
                   .arg(Percent(s.Recall(i)), 7)
                   .arg(d.size(), 7)
                   .arg(SecondsText(Quantile(d, 0.5)), 9)
                   .arg(SecondsText(Quantile(d, 0.9)), 7);
    }
    QString lowestLabel;
    // 0.01 matches the "over 1 % of time" the line below prints.
    const double lowest = s.LowestRecall(0.01, lowestLabel);
    out += QStringLiteral("\ntime agreeing with the marks:               %1 %\n")
               .arg(Percent(s.Agreement()));
    // The percent sign stands right before the %2 placeholder, so the waveform's name in brackets
    // follows it, or nothing when no waveform qualified.
    out += QStringLiteral("lowest recall of a waveform over 1 % of time:  %1 %%2\n")
               .arg(Percent(lowest))
               .arg(lowestLabel.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(lowestLabel));
    out += QStringLiteral("pds found, start within %1 s:               %2 % (%3 of %4)\n")
               .arg(kEpgMarkStartTolerance, 0, 'f', 0)
               .arg(Percent(s.PdsFoundShare()))
               .arg(s.pdsFound)
               .arg(s.pdsMarked);
    out += QStringLiteral("drafted pds that are not real:              %1 % (%2 of %3)\n")
               .arg(Percent(s.PdsInventedShare()))
               .arg(s.pdsInvented)
               .arg(s.pdsDrafted);
    out += QStringLiteral("probe starts found within %1 s:             %2 % (%3 of %4)\n")
               .arg(kEpgMarkStartTolerance, 0, 'f', 0)
               .arg(Percent(s.ProbesFoundShare()))
               .arg(s.probesFound)
               .arg(s.probesMarked);
    out += QStringLiteral("\nconfusion (hours; rows marked, columns drafted)\n");
    out += QStringLiteral("%1").arg(QString(), -10);
    for (const QString& l : s.labels)
        out += QStringLiteral(" %1").arg(l, 8);
    out += '\n';
    for (int a = 0; a < s.labels.size(); ++a) {
        out += QStringLiteral("%1").arg(s.labels[a], -10);
        for (int b = 0; b < s.labels.size(); ++b)
            out += QStringLiteral(" %1").arg(s.Seconds(a, b) / 3600, 8, 'f', 2);
        out += '\n';
    }
    return out;
}

QByteArray EpgMarkScoreCsv(const TEpgMarkScore& s) {
    QByteArray out = "waveform,marked_s,drafted_s,agreeing_s,precision,recall,starts,"
                     "start_median_s,start_p90_s\n";
    for (int i = 0; i < s.labels.size(); ++i) {
        const std::vector<double>& d = s.startDistances[size_t(i)];
        out += CsvText(s.labels[i]) + ',' + CsvNumber(s.MarkedSeconds(i), 2) + ',' +
               CsvNumber(s.DraftedSeconds(i), 2) + ',' + CsvNumber(s.Seconds(i, i), 2) + ',' +
               CsvNumber(s.Precision(i), 4) + ',' + CsvNumber(s.Recall(i), 4) + ',' +
               QByteArray::number(qulonglong(d.size())) + ',' + CsvNumber(Quantile(d, 0.5), 3) +
               ',' + CsvNumber(Quantile(d, 0.9), 3) + '\n';
    }
    // Start distances of every waveform are pooled for the overall median and 90 % rank.
    std::vector<double> all;
    for (const std::vector<double>& d : s.startDistances)
        all.insert(all.end(), d.begin(), d.end());
    // Every cell is both marked and drafted time, so the overall row gives the same total in both
    // columns and leaves precision and recall empty.
    out += "overall," + CsvNumber(s.TotalSeconds(), 2) + ',' + CsvNumber(s.TotalSeconds(), 2) +
           ',' + CsvNumber(s.AgreeingSeconds(), 2) + ",,," +
           QByteArray::number(qulonglong(all.size())) + ',' + CsvNumber(Quantile(all, 0.5), 3) +
           ',' + CsvNumber(Quantile(all, 0.9), 3) + '\n';
    out += "\nfigure,value,count,of\n";
    out += "time_agreeing," + CsvNumber(s.Agreement(), 4) + ",,\n";
    out += "pds_found_within_1s," + CsvNumber(s.PdsFoundShare(), 4) + ',' +
           QByteArray::number(s.pdsFound) + ',' + QByteArray::number(s.pdsMarked) + '\n';
    out += "drafted_pds_not_real," + CsvNumber(s.PdsInventedShare(), 4) + ',' +
           QByteArray::number(s.pdsInvented) + ',' + QByteArray::number(s.pdsDrafted) + '\n';
    out += "probe_starts_within_1s," + CsvNumber(s.ProbesFoundShare(), 4) + ',' +
           QByteArray::number(s.probesFound) + ',' + QByteArray::number(s.probesMarked) + '\n';
    out += "\nconfusion_s";
    for (const QString& l : s.labels)
        out += ',' + CsvText(l);
    out += '\n';
    for (int a = 0; a < s.labels.size(); ++a) {
        out += CsvText(s.labels[a]);
        for (int b = 0; b < s.labels.size(); ++b)
            out += ',' + CsvNumber(s.Seconds(a, b), 2);
        out += '\n';
    }
    return out;
}
