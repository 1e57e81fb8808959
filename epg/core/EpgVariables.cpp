// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgVariables.h"
#include "EpgSelect.h"
#include "EpgVariableIndex.h"

#include <algorithm>
#include <atomic>

using namespace epgindex;

namespace {

// Mark times are decimal numbers of seconds (the analyser writes hundredths). As doubles they
// carry a representation error that differences and sums pile up: 4800.30 - 4777.00 is
// 23.300000000000182, and a pd total over a few marks prints 23.3000000000004. Every time or
// duration made from marks is brought back to the microsecond before it is output, compared with
// a threshold or divided: far below any mark's resolution, far above the error of any sum of a
// day's marks. It then prints as the marks give it, and a mean or ratio of it is right to all of
// its 15 digits. NaN stays NaN.
inline double MarkTime(double seconds) {
    // Rounded half away from zero as std::round does, by a conversion to an integer: std::round
    // is a library call here, and this runs for every probe and every threshold test.
    const double us = seconds * 1e6;
    if (!(std::abs(us) < 9e15)) return seconds; // NaN, or far beyond any recording
    return double(int64_t(us < 0 ? us - 0.5 : us + 0.5)) / 1e6;
}

// Threshold tests on the duration as marked, without rounding it first (thresholds are whole
// microseconds at least): a duration rounds to below t exactly when it lies half a microsecond
// or more below it.
constexpr double kHalfMicrosecond = 0.5e-6;
inline bool MarkedBelow(double d, double t) {
    return d < t - kHalfMicrosecond;
}
inline bool MarkedAbove(double d, double t) {
    return d >= t + kHalfMicrosecond;
}
inline bool MarkedAtLeast(double d, double t) {
    return d >= t - kHalfMicrosecond;
}

// The median of the durations from first to last, which it puts out of order; when their number
// is even, the mean of the two in the middle.
double MedianOf(double* first, double* last) {
    const ptrdiff_t count = last - first;
    if (count <= 0) return kEpgNA;
    if (count <= 24) {
        // An hour holds a few events of a kind: sorted in place, element by element, without the
        // library's calls to move a block for each of them.
        for (ptrdiff_t i = 1; i < count; ++i) {
            const double x = first[i];
            ptrdiff_t j = i;
            for (; j > 0 && first[j - 1] > x; --j)
                first[j] = first[j - 1];
            first[j] = x;
        }
        const double upper = MarkTime(first[count / 2]);
        return count % 2 ? upper : (MarkTime(first[count / 2 - 1]) + upper) / 2;
    }
    double* const mid = first + count / 2;
    EpgSelectNth(first, mid, last);
    const double upper = MarkTime(*mid);
    if (count % 2) return upper;
    return (MarkTime(*std::max_element(first, mid)) + upper) / 2;
}

// What the events of one waveform family add up to, taken both ways at once as they come in time
// order: over the whole insect, and within each probe that has any, then averaged over those
// probes. Every sum adds in the same order as a list of (probe, duration) would be summed.
struct TFamily {
    bool byProbe = false;                                      // the probe view is wanted
    double n = 0, sum = 0, max = 0;                            // the insect
    double probes = 0, sumN = 0, sumS = 0, sumM = 0, sumX = 0; // over the probes
    int probe = 0;
    double pn = 0, ps = 0, px = 0; // the probe being added to
    // Every duration and its probe, in time order, for the median; null when none is wanted.
    std::vector<double>* durations = nullptr;
    std::vector<int>* durationProbes = nullptr;

    void Add(int itemProbe, double d) {
        n += 1;
        sum += d;
        max = std::max(max, d);
        if (durations) {
            durations->push_back(d);
            durationProbes->push_back(itemProbe);
        }
        if (!byProbe) return;
        if (pn > 0 && itemProbe != probe) Close();
        probe = itemProbe;
        pn += 1;
        ps += d;
        px = std::max(px, d);
    }
    void Close() {
        if (pn == 0) return;
        probes += 1;
        sumN += pn;
        ps = MarkTime(ps);
        sumS += ps;
        sumM += ps / pn;
        sumX += MarkTime(px);
        pn = ps = px = 0;
    }
    // The insect's total, as the marks give it.
    double Total() const { return MarkTime(sum); }
    // The mean within the probes that have any, averaged over them (NA without any).
    double MeanPerProbe() {
        Close();
        return probes > 0 ? sumM / probes : kEpgNA;
    }
    // Count, total, mean and maximum (-1: not wanted).
    void Put(std::vector<double>& all, TEpgAggregate aggregate, int num, int ttl, int mn, int mx) {
        Close();
        double cn = 0, s = 0, m = kEpgNA, x = kEpgNA;
        if (aggregate == TEpgAggregate::Insect) {
            cn = n;
            s = Total();
            if (n > 0) {
                m = s / n;
                x = MarkTime(max);
            }
        } else if (probes > 0) {
            cn = sumN / probes;
            s = MarkTime(sumS) / probes;
            m = sumM / probes;
            x = MarkTime(sumX) / probes;
        }
        if (num >= 0) all[size_t(num)] = cn;
        if (ttl >= 0) all[size_t(ttl)] = s;
        if (mn >= 0) all[size_t(mn)] = m;
        if (mx >= 0) all[size_t(mx)] = x;
    }
    // The median duration over the insect, or within each probe that has any and averaged over
    // those probes (NA without any). Puts the durations out of order.
    double Median(TEpgAggregate aggregate) {
        if (!durations || durations->empty()) return kEpgNA;
        double* const d = durations->data();
        const size_t count = durations->size();
        if (aggregate == TEpgAggregate::Insect) return MedianOf(d, d + count);
        const int* const in = durationProbes->data();
        double total = 0, runs = 0;
        for (size_t i = 0; i < count;) {
            size_t j = i + 1;
            while (j < count && in[j] == in[i])
                ++j;
            total += MedianOf(d + i, d + j);
            runs += 1;
            i = j;
        }
        return total / runs;
    }
};

double Ratio(double part, double whole) {
    return whole > 0 ? 100 * part / whole : kEpgNA;
}

} // namespace

namespace {

// What one thread keeps from one insect to the next, so that a batch allocates next to nothing.
struct TEpgWorkspace {
    TEpgPrepared prepared;
    TEpgPrepared hour; // one hour of the prepared window
    std::vector<TEpgProbe> probes;
    std::vector<double> all;
    std::vector<TFamily> families;
    std::vector<std::vector<double>> durations; // for the medians, a list per family
    std::vector<std::vector<int>> durationProbes;
    std::vector<double> probeDurations;
    std::vector<int> firstM, firstN;
    std::vector<double> npM, npN;
    // The roles of the label list last seen by this calculator: files named by one label set
    // all have the same labels.
    quint64 calculator = 0;
    QStringList labels;
    std::vector<int> roles;
};

thread_local TEpgWorkspace workspace;
std::atomic<quint64> calculatorCount{0};

} // namespace

TEpgCalculator::TEpgCalculator(const TEpgProfile& profile, const TEpgOptions& options)
    : profile_(profile), options_(options), all_(AllEpgVariables(profile)), id_(++calculatorCount) {
    for (size_t i = 0; i < all_.size(); ++i) {
        const TEpgVariable& v = all_[i];
        const bool wanted = profile_.variables.isEmpty()
                                ? (v.role < 0 || profile_.UsesRole(v.role))
                                : profile_.variables.contains(v.code, Qt::CaseInsensitive);
        if (!wanted) continue;
        selected_.push_back(v);
        selectedIndex_.push_back(i);
    }
}

TEpgPrepared& TEpgCalculator::Prepare(const TEpgMarks& marks) const {
    TEpgWorkspace& w = workspace;
    if (w.calculator != id_ || w.labels != marks.labels) {
        w.roles = EpgLabelRoles(marks.labels, profile_);
        w.labels = marks.labels;
        w.calculator = id_;
    }
    PrepareEpgMarks(marks, w.roles, profile_, options_, w.prepared, notes_);
    return w.prepared;
}

TEpgResult TEpgCalculator::Compute(const TEpgMarks& marks) const {
    TEpgWorkspace& w = workspace;
    TEpgPrepared& p = Prepare(marks);
    TEpgResult r;
    r.values.assign(selected_.size(), kEpgNA);
    if (!p.rejected.isEmpty()) {
        r.status = p.rejected;
        r.notes = p.notes;
        return r;
    }
    w.all.assign(all_.size(), kEpgNA);
    Fill(p, w.all);
    for (size_t i = 0; i < selectedIndex_.size(); ++i)
        r.values[i] = w.all[selectedIndex_[i]];
    r.status = TEpgResult::OkStatus();
    r.notes = p.notes;
    return r;
}

std::vector<TEpgResult> TEpgCalculator::ComputeHours(const TEpgMarks& marks) const {
    if (options_.hourly == TEpgHourly::Off) return {Compute(marks)};
    TEpgWorkspace& w = workspace;
    const TEpgPrepared& p = Prepare(marks);
    std::vector<TEpgResult> hours;
    if (!p.rejected.isEmpty()) {
        TEpgResult& r = hours.emplace_back();
        r.status = p.rejected;
        r.values.assign(selected_.size(), kEpgNA);
        r.notes = p.notes;
        return hours;
    }
    // Whole hours from the window's start, the last one as long as what is left; counted in
    // microseconds, so that a window of 7200.0000001 s of doubles has two hours, not three.
    constexpr int64_t kHourUs = int64_t(3600) * 1000000;
    const int64_t lengthUs = int64_t(MarkTime(p.w1 - p.w0) * 1e6 + 0.5);
    const int64_t count = std::max<int64_t>(1, (lengthUs + kHourUs - 1) / kHourUs);
    const bool discrete = options_.hourly == TEpgHourly::Discrete;
    hours.resize(size_t(count));
    for (int64_t h = 0; h < count; ++h) {
        const double a = p.w0 + 3600.0 * double(h);
        const double b = h + 1 == count ? p.w1 : std::min(p.w1, a + 3600);
        ClipEpgWindow(p, discrete ? a : p.w0, b, int(h) + 1, notes_, options_, w.hour);
        w.all.assign(all_.size(), kEpgNA);
        Fill(w.hour, w.all);
        TEpgResult& r = hours[size_t(h)];
        r.values.resize(selected_.size());
        for (size_t i = 0; i < selectedIndex_.size(); ++i)
            r.values[i] = w.all[selectedIndex_[i]];
        r.status = TEpgResult::OkStatus();
        r.hour = int(h) + 1;
        // What preprocessing found goes with the first hour; each hour says where it was cut.
        if (h == 0)
            for (const TEpgNote& n : p.notes)
                if (n.kind != TEpgNoteKind::Truncated && n.kind != TEpgNoteKind::LeftTruncated)
                    r.notes.push_back(n);
        r.notes.insert(r.notes.end(), w.hour.notes.begin(), w.hour.notes.end());
    }
    return hours;
}

void TEpgCalculator::Fill(TEpgPrepared& p, std::vector<double>& all) const {
    TEpgWorkspace& ws = workspace;
    TEpgEvents& ev = p.events;
    const TEpgOptions& o = options_;
    const TEpgThresholds& th = profile_.thresholds;
    const TEpgAggregate agg = o.aggregate;

    // Dropping the event cut off by the window's end moves the end to its start; onsets of E,
    // E1, E2 and G still see it (the "keep" view of all n events), nothing else does (the first m).
    const size_t n = ev.size();
    // An event that runs on from before an hour's start is the hour's in both cut modes.
    const bool drop = o.cut == TEpgCut::Drop && n > 0 && ev.back().truncated && !ev.back().leftCut;
    const size_t m = drop ? n - 1 : n;
    const double w0 = p.w0, w1 = drop ? ev.back().start : p.w1;
    const std::vector<TEpgProbe>& probesKeep = p.probes;
    // Without the dropped event; the events before it keep their probe numbers.
    if (drop) FindEpgProbes(ev, m, p.firstMark, ws.probes);
    const std::vector<TEpgProbe>& probes = drop ? ws.probes : probesKeep;

    auto d = [&](size_t i) { return ev[i].Duration(); };
    // Thresholds are tested on the duration the marks give: an E2 from 200.10 to 800.10 s is
    // 600 s, not the 600.0000000000001 of its doubles.
    auto isSus = [&](size_t i) {
        if (i >= m || ev[i].role != erIng) return false;
        return o.susE2 == TEpgSusE2::AtLeast ? MarkedAtLeast(d(i), th.susE2)
                                             : MarkedAbove(d(i), th.susE2);
    };
    auto absent = [&](double censored) {
        return o.absent == TEpgAbsent::Censor ? MarkTime(censored) : kEpgNA;
    };

    // Families, indexed below; the extra roles' two each come last.
    enum {
        fNp,
        fC,
        fPd,
        fII2,
        fII3,
        fE1e,
        fE1,
        fE2,
        fSus,
        fSnglE1,
        fG,
        fLngG,
        fF,
        fFrE1,     // fraction E1
        fE1BfrSus, // E1 followed by a sustained E2
        fE12,      // E12 phases
        kFixedFamilies
    };
    const size_t extras = size_t(profile_.extraRoles.size());
    TFamily blank;
    blank.byProbe = agg == TEpgAggregate::Probe;
    ws.families.assign(kFixedFamilies + 2 * extras, blank);
    TFamily* const fam = ws.families.data();
    fam[fC].byProbe = true; // MnCPrb is a mean per probe whatever the aggregation
    ws.durations.resize(kFixedFamilies);
    ws.durationProbes.resize(kFixedFamilies);
    for (int f : {fNp, fC, fPd, fE1e, fE1, fE2, fSus, fSnglE1, fG, fF, fFrE1, fE12}) {
        ws.durations[size_t(f)].clear();
        ws.durationProbes[size_t(f)].clear();
        fam[f].durations = &ws.durations[size_t(f)];
        fam[f].durationProbes = &ws.durationProbes[size_t(f)];
    }
    auto extraFamily = [&](int role, int which) -> TFamily& {
        return fam[kFixedFamilies + 2 * size_t(role - erFirstExtra) + size_t(which)];
    };

    // The first event of each role among the first m events and among all n, with the np time
    // before it.
    const size_t roles = size_t(erFirstExtra) + extras;
    ws.firstM.assign(roles, -1);
    ws.firstN.assign(roles, -1);
    ws.npM.assign(roles, 0);
    ws.npN.assign(roles, 0);
    int iE = -1, oE = -1, iSus = -1;
    double npRun = 0, excluded = 0, durScndNp = kEpgNA, toE2 = 0, toSus = 0, e2BfrSus = 0;

    // C periods: C joined across pd and E1e (merged), or each C mark with the pd right after it
    // (literal); a period is counted once it is complete.
    const bool pdIsC = o.pd == TEpgPd::Pathway, merged = o.cCount == TEpgCCount::Merged;
    bool cOpen = false;
    int cProbe = 0;
    double cTime = 0;
    auto closeC = [&] {
        if (cOpen) fam[fC].Add(cProbe, cTime);
        cOpen = false;
    };

    // Phloem periods (runs of E1 and E2; the non-conventional sequence keeps G between them
    // inside the period) among the first m.
    const bool joinG = o.sequence == TEpgSequence::NonConventional;
    bool inPeriod = false;
    int periods = 0, firstPeriodStart = -1, firstPeriodLast = -1;
    // The period being added to: where it starts, its last phloem event, whether it reached E2.
    // A period with E2 is an E12 phase, taken whole; one without fails when another event follows
    // it in the window, and is left unclassified when it runs to the window's end.
    int periodStart = -1, periodLast = -1;
    bool periodE2 = false;
    double failed = 0;
    auto closePeriod = [&] {
        if (!inPeriod) return;
        inPeriod = false;
        if (periodE2)
            fam[fE12].Add(ev[size_t(periodStart)].probe,
                          ev[size_t(periodLast)].end - ev[size_t(periodStart)].start);
        else if (size_t(periodLast) + 1 < m)
            failed += 1;
    };

    // An E1 cut off by the window's end, or whose successor lies outside it, is not classified;
    // for PctE1toE2 what follows an E1 is read in the keep view: an E1 before a dropped E2 still
    // led to E2. Single and fraction E1 need their successor among the kept events.
    auto classified = [&](size_t i) { return !ev[i].truncated && i + 1 < n; };
    auto classifiedKept = [&](size_t i) { return !ev[i].truncated && i + 1 < m; };

    // Plain pointers, here and for the families: through the vectors every store into a family
    // made the compiler fetch them again.
    int* const firstN = ws.firstN.data();
    int* const firstM = ws.firstM.data();
    double* const npN = ws.npN.data();
    double* const npM = ws.npM.data();
    for (size_t i = 0; i < n; ++i) {
        const TEpgEvent& e = ev[i];
        const int role = e.role;
        const double di = d(i);
        const bool phloem = IsPhloemRole(role);
        if (role >= 0 && size_t(role) < roles) {
            if (firstN[role] < 0) {
                firstN[role] = int(i);
                npN[role] = npRun;
            }
            if (i < m && firstM[role] < 0) {
                firstM[role] = int(i);
                npM[role] = npRun;
            }
        }
        if (phloem && oE < 0) oE = int(i);
        if (i >= m) break;
        if (phloem && iE < 0) iE = int(i);

        // C periods.
        const bool isC = role == erPath || (pdIsC && role == erPd);
        if (merged) {
            if (isC) {
                if (!cOpen) {
                    cOpen = true;
                    cProbe = e.probe;
                    cTime = di;
                } else {
                    cTime += di;
                }
            } else if (role != erPd && role != erE1e) {
                closeC();
            }
        } else if (role == erPath) {
            closeC();
            cOpen = true;
            cProbe = e.probe;
            cTime = di;
        } else if (pdIsC && role == erPd) {
            // Counted literally, a pd is part of the C mark it follows.
            if (i > 0 && ev[i - 1].role == erPath) {
                cTime += di;
            } else {
                closeC();
                cOpen = true;
                cProbe = e.probe;
                cTime = di;
            }
        }

        // Phloem periods.
        if (phloem) {
            if (!inPeriod) {
                inPeriod = true;
                periodStart = int(i);
                periodE2 = false;
                if (++periods == 1) firstPeriodStart = int(i);
            }
            if (periods == 1) firstPeriodLast = int(i);
            periodLast = int(i);
            periodE2 = periodE2 || role == erIng;
        } else if (!(joinG && role == erXyl)) {
            closePeriod();
        }

        switch (role) {
        case erNP:
            fam[fNp].Add(e.probe, di);
            if (fam[fNp].n == 2) durScndNp = MarkTime(di);
            npRun += di;
            break;
        case erExcluded:
            excluded += di;
            break;
        case erPd: {
            fam[fPd].Add(e.probe, di);
            double s2 = 0, s3 = 0;
            for (int k = 0; k < e.subCount; ++k) {
                const TEpgSubPhase& sp = p.subs[size_t(e.firstSub + k)];
                if (sp.role == erII2) s2 += sp.end - sp.start;
                if (sp.role == erII3) s3 += sp.end - sp.start;
            }
            if (s2 > 0) fam[fII2].Add(e.probe, s2);
            if (s3 > 0) fam[fII3].Add(e.probe, s3);
            break;
        }
        case erE1e:
            fam[fE1e].Add(e.probe, di);
            break;
        case erSal:
            fam[fE1].Add(e.probe, di);
            if (classified(i)) {
                if (ev[i + 1].role == erIng) toE2 += 1;
                if (isSus(i + 1)) {
                    toSus += 1;
                    fam[fE1BfrSus].Add(e.probe, di);
                }
            }
            if (classifiedKept(i)) fam[ev[i + 1].role == erIng ? fFrE1 : fSnglE1].Add(e.probe, di);
            break;
        case erIng:
            fam[fE2].Add(e.probe, di);
            if (isSus(i)) {
                fam[fSus].Add(e.probe, di);
                if (iSus < 0) {
                    iSus = int(i);
                    e2BfrSus = fam[fE2].n - 1;
                }
            }
            break;
        case erXyl:
            fam[fG].Add(e.probe, di);
            if (MarkedAbove(di, th.lngG)) fam[fLngG].Add(e.probe, di);
            break;
        case erDer:
            fam[fF].Add(e.probe, di);
            break;
        default:
            if (role >= erFirstExtra && size_t(role) < roles) {
                extraFamily(role, 0).Add(e.probe, di);
                if (MarkedAtLeast(di, th.lngExtra[size_t(role - erFirstExtra)]))
                    extraFamily(role, 1).Add(e.probe, di);
            }
            break;
        }
    }
    closeC();
    closePeriod();

    // --- Probes and np ---
    const size_t K = probes.size();
    double SP = 0, maxPrb = 0, shortPrb = 0, vShortPrb = 0;
    ws.probeDurations.clear();
    for (const TEpgProbe& pr : probes) {
        const double dp = pr.Duration();
        SP += dp;
        maxPrb = std::max(maxPrb, dp);
        if (MarkedBelow(dp, th.shrtPrb)) shortPrb += 1;
        if (MarkedBelow(dp, th.vShrtPrb)) vShortPrb += 1;
        ws.probeDurations.push_back(dp);
    }
    SP = MarkTime(SP);
    maxPrb = MarkTime(maxPrb);
    all[vNumPrb] = double(K);
    all[vTtlPrb] = SP;
    all[vMnPrb] = K ? SP / double(K) : kEpgNA;
    all[vMaxPrb] = K ? maxPrb : kEpgNA;
    all[vDurFrstPrb] = K > 0 ? MarkTime(probes[0].Duration()) : kEpgNA;
    all[vDurScndPrb] = K > 1 ? MarkTime(probes[1].Duration()) : kEpgNA;
    all[vNumShrtPrb] = shortPrb;
    fam[fNp].Put(all, TEpgAggregate::Insect, vNumNp, vTtlNp, vMnNp, -1);
    all[vDurScndNp] = durScndNp;
    all[vTmFrstPrb] = K ? MarkTime(probes[0].start - w0) : absent(w1 - w0);
    // Neither EXCLUDED time nor the unmarked time before the first mark is part of the window.
    all[vPctPrbW] = Ratio(SP, MarkTime(w1 - w0 - excluded - p.unmarked));

    const int iE1 = ws.firstM[erSal], iE2 = ws.firstM[erIng];
    auto probesAfter = [&](int i) {
        if (i < 0) return kEpgNA;
        double c = 0;
        for (const TEpgProbe& pr : probes)
            if (pr.start > ev[size_t(i)].start) c += 1;
        return c;
    };
    all[vNumPrbAftFrstE1] = probesAfter(iE1);
    all[vNumPrbAftFrstSusE2] = probesAfter(iSus);

    // --- Pathway ---
    const double SC = fam[fC].Total();
    all[vMnCPrb] = fam[fC].MeanPerProbe();
    fam[fC].Put(all, agg, vNumC, vTtlC, vMnC, vMaxC);
    all[vPrcntPrbC] = K ? Ratio(SC, SP) : kEpgNA;
    fam[fPd].Put(all, agg, vNumPd, vTtlPd, vMnPd, -1);
    fam[fII2].Put(all, agg, vNumII2, vTtlII2, -1, -1);
    fam[fII3].Put(all, agg, vNumII3, vTtlII3, -1, -1);
    const int iPd = ws.firstM[erPd];
    all[vTmFrstPd] = iPd >= 0 ? MarkTime(ev[size_t(iPd)].start - w0) : absent(w1 - w0);
    fam[fE1e].Put(all, agg, vNumE1e, vTtlE1e, -1, -1);
    all[vDurPrbBfrFrstE] =
        iE >= 0 ? MarkTime(ev[size_t(iE)].start - probes[size_t(ev[size_t(iE)].probe)].start)
                : kEpgNA;

    // --- Phloem ---
    const double SE1 = fam[fE1].Total(), SE2 = fam[fE2].Total(), nE1 = fam[fE1].n;
    fam[fE1].Put(all, agg, vNumE1, vTtlE1, vMnE1, vMaxE1);
    fam[fE2].Put(all, agg, vNumE2, vTtlE2, vMnE2, vMaxE2);
    all[vPrcntE2SusE2] = Ratio(fam[fSus].Total(), SE2);
    fam[fSus].Put(all, agg, vNumSusE2, vTtlSusE2, -1, -1);
    fam[fSnglE1].Put(all, agg, vNumSnglE1, vTtlSnglE1, -1, -1);
    all[vPctE1toE2] = nE1 == 0 ? kEpgNA : 100 * toE2 / nE1;
    all[vPctE1toSusE2] = nE1 == 0 ? kEpgNA : 100 * toSus / nE1;
    all[vNumEPer] = double(periods);
    if (iE >= 0) {
        double dur = 0;
        if (o.firstE == TEpgFirstE::E1E2) {
            dur = d(size_t(iE));
            if (ev[size_t(iE)].role == erSal && size_t(iE) + 1 < m &&
                ev[size_t(iE) + 1].role == erIng)
                dur += d(size_t(iE) + 1);
        } else {
            for (int i = firstPeriodStart; i <= firstPeriodLast; ++i)
                if (IsPhloemRole(ev[size_t(i)].role)) dur += d(size_t(i));
        }
        all[vDurFrstE] = MarkTime(dur);
    }
    all[vDurE1BfrFrstSusE2] =
        iSus > 0 && ev[size_t(iSus) - 1].role == erSal ? MarkTime(d(size_t(iSus) - 1)) : kEpgNA;
    all[vPrcntPrbE1] = K ? Ratio(SE1, SP) : kEpgNA;
    all[vPrcntPrbE2] = K ? Ratio(SE2, SP) : kEpgNA;
    all[vE1Share] = Ratio(SE1, SE1 + SE2);
    all[vPotE2Idx] = iE2 >= 0 ? Ratio(SE2, MarkTime(w1 - ev[size_t(iE2)].start)) : kEpgNA;

    // --- Xylem and derailed ---
    const double SG = fam[fG].Total(), SF = fam[fF].Total();
    fam[fG].Put(all, agg, vNumG, vTtlG, vMnG, vMaxG);
    fam[fLngG].Put(all, agg, vNumLngG, -1, -1, -1);
    all[vPrcntPrbG] = K ? Ratio(SG, SP) : kEpgNA;
    fam[fF].Put(all, agg, vNumF, vTtlF, vMnF, -1);
    all[vPrcntPrbF] = K ? Ratio(SF, SP) : kEpgNA;

    // --- Time to first, and sequence ---
    const int oE1 = ws.firstN[erSal], oE2 = ws.firstN[erIng], oG = ws.firstN[erXyl];
    const bool anyProbe = !probesKeep.empty();
    const double sP1 = anyProbe ? probesKeep.front().start : 0;
    auto tmFrst = [&](int i) {
        return i >= 0 ? MarkTime(ev[size_t(i)].start - w0) : absent(w1 - w0);
    };
    auto tmFrstPrb = [&](int i) {
        if (i >= 0) return MarkTime(ev[size_t(i)].start - sP1);
        return anyProbe ? absent(w1 - sP1) : kEpgNA;
    };
    auto nPrbTo = [&](int i) {
        if (i < 0) return kEpgNA;
        const double k = ev[size_t(i)].probe + 1;
        return o.nPrb == TEpgNPrb::Including ? k : k - 1;
    };
    all[vTmFrstE] = tmFrst(oE);
    all[vTmFrstE2] = tmFrst(oE2);
    all[vTmFrstSusE2] = tmFrst(iSus);
    all[vTmFrstG] = tmFrst(oG);
    all[vTmFrstPrbFrstE] = tmFrstPrb(oE);
    all[vTmFrstPrbFrstE2] = tmFrstPrb(oE2);
    all[vTmFrstPrbFrstSusE2] = tmFrstPrb(iSus);
    all[vTmFrstPrbFrstG] = tmFrstPrb(oG);
    all[vNPrbToFrstE1] = nPrbTo(oE1);
    all[vNPrbToFrstE2] = nPrbTo(oE2);
    all[vNPrbToFrstG] = nPrbTo(oG);
    all[vDurNpBfrFrstE1] = oE1 >= 0 ? MarkTime(ws.npN[erSal]) : kEpgNA;
    all[vDurNpBfrFrstG] = oG >= 0 ? MarkTime(ws.npN[erXyl]) : kEpgNA;

    // --- Medians, maxima and means of events ---
    all[vMdnPrb] = MedianOf(ws.probeDurations.data(), ws.probeDurations.data() + K);
    all[vMdnNp] = fam[fNp].Median(TEpgAggregate::Insect);
    all[vMaxNp] = fam[fNp].n > 0 ? MarkTime(fam[fNp].max) : kEpgNA;
    all[vMdnC] = fam[fC].Median(agg);
    all[vMdnPd] = fam[fPd].Median(agg);
    fam[fE1e].Put(all, agg, -1, -1, vMnE1e, -1);
    all[vMdnE1e] = fam[fE1e].Median(agg);
    all[vMdnE1] = fam[fE1].Median(agg);
    all[vMdnE2] = fam[fE2].Median(agg);
    fam[fSus].Put(all, agg, -1, -1, vMnSusE2, -1);
    all[vMdnSusE2] = fam[fSus].Median(agg);
    fam[fSnglE1].Put(all, agg, -1, -1, vMnSnglE1, vMaxSnglE1);
    all[vMdnSnglE1] = fam[fSnglE1].Median(agg);
    all[vMdnG] = fam[fG].Median(agg);
    all[vMdnF] = fam[fF].Median(agg);

    // --- Probes, pd and the way to ingestion ---
    all[vNumVShrtPrb] = vShortPrb;
    // The first E1 as the onsets see it: a dropped E1 still has its start.
    if (oE1 >= 0) {
        const double t1 = ev[size_t(oE1)].start;
        double before = 0, after = 0;
        for (const TEpgProbe& pr : probes) {
            if (!MarkedBelow(pr.Duration(), th.shrtPrb)) continue;
            if (pr.end < t1) before += 1;
            if (pr.start > t1) after += 1;
        }
        all[vNumShrtPrbBfrFrstE1] = before;
        all[vNumShrtPrbAftFrstE1] = after;
    }
    all[vNumPdPerMinC] = SC > 0 ? fam[fPd].n / (SC / 60) : kEpgNA;
    all[vTmFrstPrbFrstPd] = tmFrstPrb(iPd);
    all[vDurFrstE2] = iE2 >= 0 ? MarkTime(d(size_t(iE2))) : kEpgNA;
    // The probe that holds an event, in the view it was found in.
    auto fromProbeStart = [&](int i, const std::vector<TEpgProbe>& in) {
        if (i < 0) return kEpgNA;
        return MarkTime(ev[size_t(i)].start - in[size_t(ev[size_t(i)].probe)].start);
    };
    all[vDurPrbBfrFrstE2] = fromProbeStart(oE2, probesKeep);
    all[vDurPrbBfrFrstSusE2] = fromProbeStart(iSus, probes);
    all[vNPrbToFrstSusE2] = nPrbTo(iSus);
    all[vNumE2BfrFrstSusE2] = iSus >= 0 ? e2BfrSus : kEpgNA;

    // --- Phloem phases: fraction E1, E12 phases and ratios ---
    const double nE12 = fam[fE12].n;
    fam[fFrE1].Put(all, agg, vNumFrE1, vTtlFrE1, vMnFrE1, vMaxFrE1);
    all[vMdnFrE1] = fam[fFrE1].Median(agg);
    fam[fE1BfrSus].Put(all, TEpgAggregate::Insect, -1, -1, vMnE1BfrSusE2, -1);
    const double nFrE1 = fam[fFrE1].n;
    fam[fE12].Put(all, agg, vNumE12, vTtlE12, vMnE12, vMaxE12);
    all[vMdnE12] = fam[fE12].Median(agg);
    // The phase that holds the first E2 (a dropped one too) starts with its period.
    int e12 = oE2;
    for (int k = oE2 - 1; k >= 0; --k) {
        const int r = ev[size_t(k)].role;
        if (IsPhloemRole(r))
            e12 = k;
        else if (!(joinG && r == erXyl))
            break;
    }
    all[vTmFrstPrbFrstE12] = tmFrstPrb(e12);
    all[vMnE2PerEPer] = periods > 0 ? SE2 / periods : kEpgNA;
    all[vFrE1PerE12] = nE12 > 0 ? nFrE1 / nE12 : kEpgNA;
    all[vPctEPerFail] = Ratio(failed, nE12 + failed);
    all[vE2CRatio] = SC > 0 ? SE2 / SC : kEpgNA;

    // --- Extra roles ---
    for (size_t x = 0; x < extras; ++x) {
        const int role = erFirstExtra + int(x);
        const size_t base = kStandardCount + x * kExtraCount;
        TFamily& it = extraFamily(role, 0);
        const double sum = it.Total();
        it.Put(all, agg, int(base + xNum), int(base + xTtl), int(base + xMn), int(base + xMax));
        extraFamily(role, 1).Put(all, agg, int(base + xNumLng), -1, -1, -1);
        all[base + xPrcntPrb] = K ? Ratio(sum, SP) : kEpgNA;
        const int oX = ws.firstM[size_t(role)];
        all[base + xTmFrstPrbFrst] = tmFrstPrb(oX);
        all[base + xDurNpBfrFrst] = oX >= 0 ? MarkTime(ws.npM[size_t(role)]) : kEpgNA;
    }
}
