#include "EpgVariables.h"

#include <algorithm>
#include <tuple>

namespace {

// Indices of the standard variables; the catalogue below lists them in the same order.
// clang-format off
enum : int {
    vNumPrb, vTtlPrb, vMnPrb, vMaxPrb, vDurFrstPrb, vDurScndPrb, vNumShrtPrb, vNumNp, vTtlNp,
    vMnNp, vDurScndNp, vTmFrstPrb, vPctPrbW, vNumPrbAftFrstE1, vNumPrbAftFrstSusE2,
    vNumC, vTtlC, vMnC, vMaxC, vMnCPrb, vPrcntPrbC, vNumPd, vTtlPd, vMnPd, vNumII2, vNumII3,
    vTtlII2, vTtlII3, vTmFrstPd, vNumE1e, vTtlE1e, vDurPrbBfrFrstE,
    vNumE1, vTtlE1, vMnE1, vMaxE1, vNumE2, vTtlE2, vMnE2, vMaxE2, vNumSusE2, vTtlSusE2,
    vPrcntE2SusE2, vNumSnglE1, vTtlSnglE1, vPctE1toE2, vPctE1toSusE2, vNumEPer, vDurFrstE,
    vDurE1BfrFrstSusE2, vPrcntPrbE1, vPrcntPrbE2, vE1Share, vPotE2Idx,
    vNumG, vTtlG, vMnG, vMaxG, vNumLngG, vPrcntPrbG, vNumF, vTtlF, vMnF, vPrcntPrbF,
    vTmFrstE, vTmFrstE2, vTmFrstSusE2, vTmFrstG, vTmFrstPrbFrstE, vTmFrstPrbFrstE2,
    vTmFrstPrbFrstSusE2, vTmFrstPrbFrstG, vNPrbToFrstE1, vNPrbToFrstE2, vNPrbToFrstG,
    vDurNpBfrFrstE1, vDurNpBfrFrstG,
    kStandardCount
};
// clang-format on
static_assert(kStandardCount == 77);

// The family of an extra role, in the order of its variables.
enum : int {
    xNum,
    xTtl,
    xMn,
    xMax,
    xNumLng,
    xPrcntPrb,
    xTmFrstPrbFrst,
    xDurNpBfrFrst,
    kExtraCount
};

const QString kN = QStringLiteral("n"), kS = QStringLiteral("s"), kPct = QStringLiteral("%");

std::vector<TEpgVariable> MakeStandard() {
    const int any = -1;
    // One variable a line, as the definitions list them.
    // clang-format off
    std::vector<TEpgVariable> v = {
        {"NumPrb", kN, "number of probes (np to probing transitions, plus one if the window opens in a probe)", any},
        {"TtlPrb", kS, "total probing time", any},
        {"MnPrb", kS, "mean probe duration", any},
        {"MaxPrb", kS, "longest probe", any},
        {"DurFrstPrb", kS, "duration of the first probe", any},
        {"DurScndPrb", kS, "duration of the second probe", any},
        {"NumShrtPrb", kN, "probes shorter than the ShrtPrb threshold (180 s)", any},
        {"NumNp", kN, "number of np events", erNP},
        {"TtlNp", kS, "total np time", erNP},
        {"MnNp", kS, "mean np duration", erNP},
        {"DurScndNp", kS, "duration of the second np event", erNP},
        {"TmFrstPrb", kS, "time from the window's start to the first probe", any},
        {"PctPrbW", kPct, "probing time as % of the window (EXCLUDED time left out of the window)", any},
        {"NumPrbAftFrstE1", kN, "probes that start after the first E1", erSal},
        {"NumPrbAftFrstSusE2", kN, "probes that start after the first sustained E2", erIng},

        {"NumC", kN, "number of C periods (C joined across pd and E1e unless --c-count literal)", erPath},
        {"TtlC", kS, "total C time (without pd and E1e time unless --pd pathway)", erPath},
        {"MnC", kS, "mean C period duration", erPath},
        {"MaxC", kS, "longest C period", erPath},
        {"MnCPrb", kS, "over the probes with C: mean of (C time / C periods in the probe)", erPath},
        {"PrcntPrbC", kPct, "C time as % of probing time", erPath},
        {"NumPd", kN, "number of pds (sub-phases included)", erPd},
        {"TtlPd", kS, "total pd time", erPd},
        {"MnPd", kS, "mean pd duration", erPd},
        {"NumII2", kN, "number of pds that contain II-2", erII2},
        {"NumII3", kN, "number of pds that contain II-3", erII3},
        {"TtlII2", kS, "total II-2 time", erII2},
        {"TtlII3", kS, "total II-3 time", erII3},
        {"TmFrstPd", kS, "time from the window's start to the first pd", erPd},
        {"NumE1e", kN, "number of E1e events", erE1e},
        {"TtlE1e", kS, "total E1e time", erE1e},
        {"DurPrbBfrFrstE", kS, "from the start of the probe that holds the first E to that E", any},

        {"NumE1", kN, "number of E1 events", erSal},
        {"TtlE1", kS, "total E1 time", erSal},
        {"MnE1", kS, "mean E1 duration", erSal},
        {"MaxE1", kS, "longest E1", erSal},
        {"NumE2", kN, "number of E2 events", erIng},
        {"TtlE2", kS, "total E2 time", erIng},
        {"MnE2", kS, "mean E2 duration", erIng},
        {"MaxE2", kS, "longest E2", erIng},
        {"NumSusE2", kN, "number of sustained E2 (one E2 longer than SusE2, 600 s)", erIng},
        {"TtlSusE2", kS, "total sustained E2 time", erIng},
        {"PrcntE2SusE2", kPct, "sustained E2 time as % of E2 time", erIng},
        {"NumSnglE1", kN, "single E1: followed by something other than E2", erSal},
        {"TtlSnglE1", kS, "total single E1 time", erSal},
        {"PctE1toE2", kPct, "% of E1 events followed directly by E2", erSal},
        {"PctE1toSusE2", kPct, "% of E1 events followed directly by a sustained E2", erSal},
        {"NumEPer", kN, "number of phloem periods (runs of E1 and E2)", any},
        {"DurFrstE", kS, "the first E (E1 or E2) plus the E2 right after it when it is an E1", any},
        {"DurE1BfrFrstSusE2", kS, "the E1 right before the first sustained E2", erSal},
        {"PrcntPrbE1", kPct, "E1 time as % of probing time", erSal},
        {"PrcntPrbE2", kPct, "E2 time as % of probing time", erIng},
        {"E1Share", kPct, "E1 time as % of E1 + E2 time", any},
        {"PotE2Idx", kPct, "potential E2 index: E2 time as % of the time from the first E2 to the window's end", erIng},

        {"NumG", kN, "number of G events", erXyl},
        {"TtlG", kS, "total G time", erXyl},
        {"MnG", kS, "mean G duration", erXyl},
        {"MaxG", kS, "longest G", erXyl},
        {"NumLngG", kN, "G events longer than LngG (600 s)", erXyl},
        {"PrcntPrbG", kPct, "G time as % of probing time", erXyl},
        {"NumF", kN, "number of F events", erDer},
        {"TtlF", kS, "total F time", erDer},
        {"MnF", kS, "mean F duration", erDer},
        {"PrcntPrbF", kPct, "F time as % of probing time", erDer},

        {"TmFrstE", kS, "time from the window's start to the first E (E1 or E2)", any},
        {"TmFrstE2", kS, "time from the window's start to the first E2", erIng},
        {"TmFrstSusE2", kS, "time from the window's start to the first sustained E2", erIng},
        {"TmFrstG", kS, "time from the window's start to the first G", erXyl},
        {"TmFrstPrbFrstE", kS, "time from the start of the first probe to the first E", any},
        {"TmFrstPrbFrstE2", kS, "time from the start of the first probe to the first E2", erIng},
        {"TmFrstPrbFrstSusE2", kS, "time from the start of the first probe to the first sustained E2", erIng},
        {"TmFrstPrbFrstG", kS, "time from the start of the first probe to the first G", erXyl},
        {"NPrbToFrstE1", kN, "number of the probe that holds the first E1", erSal},
        {"NPrbToFrstE2", kN, "number of the probe that holds the first E2", erIng},
        {"NPrbToFrstG", kN, "number of the probe that holds the first G", erXyl},
        {"DurNpBfrFrstE1", kS, "np time before the first E1", erSal},
        {"DurNpBfrFrstG", kS, "np time before the first G", erXyl},
    };
    // clang-format on
    return v;
}

// What the waveform events of one kind add up to: (probe, duration) in time order.
using TItems = std::vector<std::pair<int, double>>;

double Sum(const TItems& items) {
    double s = 0;
    for (const auto& it : items)
        s += it.second;
    return s;
}

// Count, total, mean and maximum of a family; per probe, each is taken within every probe that
// has items and then averaged over those probes.
void PutFamily(std::vector<double>& all, const TItems& items, TEpgAggregate aggregate, int num,
               int ttl, int mn, int max) {
    double n = 0, s = 0, m = kEpgNA, x = kEpgNA;
    if (aggregate == TEpgAggregate::Insect) {
        n = double(items.size());
        s = Sum(items);
        if (!items.empty()) {
            m = s / n;
            x = 0;
            for (const auto& it : items)
                x = std::max(x, it.second);
        }
    } else {
        double probes = 0, sumN = 0, sumS = 0, sumM = 0, sumX = 0;
        for (size_t i = 0; i < items.size();) {
            size_t j = i;
            double ps = 0, px = 0;
            while (j < items.size() && items[j].first == items[i].first) {
                ps += items[j].second;
                px = std::max(px, items[j].second);
                ++j;
            }
            const double pn = double(j - i);
            probes += 1;
            sumN += pn;
            sumS += ps;
            sumM += ps / pn;
            sumX += px;
            i = j;
        }
        if (probes > 0) {
            n = sumN / probes;
            s = sumS / probes;
            m = sumM / probes;
            x = sumX / probes;
        }
    }
    if (num >= 0) all[size_t(num)] = n;
    if (ttl >= 0) all[size_t(ttl)] = s;
    if (mn >= 0) all[size_t(mn)] = m;
    if (max >= 0) all[size_t(max)] = x;
}

double Ratio(double part, double whole) {
    return whole > 0 ? 100 * part / whole : kEpgNA;
}

} // namespace

const QString& TEpgResult::OkStatus() {
    static const QString ok = QStringLiteral("ok");
    return ok;
}

const std::vector<TEpgVariable>& StandardEpgVariables() {
    static const std::vector<TEpgVariable> list = MakeStandard();
    return list;
}

std::vector<TEpgVariable> AllEpgVariables(const TEpgProfile& profile) {
    std::vector<TEpgVariable> v = StandardEpgVariables();
    for (qsizetype x = 0; x < profile.extraRoles.size(); ++x) {
        const QString& r = profile.extraRoles[x];
        const int role = erFirstExtra + int(x);
        const QString lng = QString::number(profile.thresholds.lngExtra[size_t(x)], 'g', 12);
        v.push_back({"Num" + r, kN, "number of " + r + " events", role});
        v.push_back({"Ttl" + r, kS, "total " + r + " time", role});
        v.push_back({"Mn" + r, kS, "mean " + r + " duration", role});
        v.push_back({"Max" + r, kS, "longest " + r, role});
        v.push_back(
            {"NumLng" + r, kN, r + " events of at least Lng" + r + " (" + lng + " s)", role});
        v.push_back({"PrcntPrb" + r, kPct, r + " time as % of probing time", role});
        v.push_back({"TmFrstPrbFrst" + r, kS,
                     "time from the start of the first probe to the first " + r, role});
        v.push_back({"DurNpBfrFrst" + r, kS, "np time before the first " + r, role});
    }
    return v;
}

QStringList AllEpgVariableCodes(const TEpgProfile& profile) {
    QStringList l;
    for (const TEpgVariable& v : AllEpgVariables(profile))
        l << v.code;
    return l;
}

TEpgCalculator::TEpgCalculator(const TEpgProfile& profile, const TEpgOptions& options)
    : profile_(profile), options_(options), all_(AllEpgVariables(profile)) {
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

TEpgResult TEpgCalculator::Compute(const TEpgMarks& marks) const {
    TEpgResult r;
    TEpgPrepared p = PrepareEpgMarks(marks, profile_, options_);
    r.values.assign(selected_.size(), kEpgNA);
    if (!p.rejected.isEmpty()) {
        r.status = p.rejected;
        r.notes = std::move(p.notes);
        return r;
    }
    std::vector<double> all(all_.size(), kEpgNA);
    Fill(p, all);
    for (size_t i = 0; i < selectedIndex_.size(); ++i)
        r.values[i] = all[selectedIndex_[i]];
    r.status = TEpgResult::OkStatus();
    r.notes = std::move(p.notes);
    return r;
}

void TEpgCalculator::Fill(TEpgPrepared& p, std::vector<double>& all) const {
    TEpgEvents& ev = p.events;
    const TEpgOptions& o = options_;
    const TEpgThresholds& th = profile_.thresholds;
    const TEpgAggregate agg = o.aggregate;

    // Dropping the event cut off by the window's end moves the end to its start; onsets of E,
    // E1, E2 and G still see it (the "keep" view of all n events), nothing else does (the first m).
    const size_t n = ev.size();
    const bool drop = o.cut == TEpgCut::Drop && n > 0 && ev.back().truncated;
    const size_t m = drop ? n - 1 : n;
    const double w0 = p.w0, w1 = drop ? ev.back().start : p.w1;
    const std::vector<TEpgProbe> probesKeep = p.probes; // set each event's probe for all n
    std::vector<TEpgProbe> probes = drop ? FindEpgProbes(ev, m, p.recordingStart) : probesKeep;
    if (drop) FindEpgProbes(ev, n, p.recordingStart); // the dropped event's probe, for onsets

    auto d = [&](size_t i) { return ev[i].Duration(); };
    auto isSus = [&](size_t i) {
        if (i >= m || ev[i].role != erIng) return false;
        return o.susE2 == TEpgSusE2::AtLeast ? d(i) >= th.susE2 : d(i) > th.susE2;
    };
    auto first = [&](size_t count, auto pred) -> int {
        for (size_t i = 0; i < count; ++i)
            if (pred(i)) return int(i);
        return -1;
    };
    auto phloem = [&](size_t i) { return IsPhloemRole(ev[i].role); };
    // The events of each role, found in one pass; every family below looks only at its own.
    std::vector<std::vector<int>> byRole(size_t(erFirstExtra + profile_.extraRoles.size()));
    for (size_t i = 0; i < m; ++i)
        if (ev[i].role >= 0 && size_t(ev[i].role) < byRole.size())
            byRole[size_t(ev[i].role)].push_back(int(i));
    auto items = [&](int role, auto pred) {
        TItems l;
        l.reserve(byRole[size_t(role)].size());
        for (int i : byRole[size_t(role)])
            if (pred(size_t(i))) l.emplace_back(ev[size_t(i)].probe, d(size_t(i)));
        return l;
    };
    auto anyEvent = [](size_t) { return true; };
    // The first event of a role in the first m events, or among all n (the keep view).
    auto firstOf = [&](int role, size_t count) -> int {
        if (!byRole[size_t(role)].empty()) return byRole[size_t(role)].front();
        return count > m && ev[m].role == role ? int(m) : -1;
    };
    auto absent = [&](double censored) {
        return o.absent == TEpgAbsent::Censor ? censored : kEpgNA;
    };
    auto npBefore = [&](int until) {
        double s = 0;
        for (int i = 0; i < until; ++i)
            if (ev[size_t(i)].role == erNP) s += d(size_t(i));
        return s;
    };

    // --- Probes and np ---
    const size_t K = probes.size();
    double SP = 0, maxPrb = 0, shortPrb = 0;
    for (const TEpgProbe& pr : probes) {
        SP += pr.Duration();
        maxPrb = std::max(maxPrb, pr.Duration());
        if (pr.Duration() < th.shrtPrb) shortPrb += 1;
    }
    all[vNumPrb] = double(K);
    all[vTtlPrb] = SP;
    all[vMnPrb] = K ? SP / double(K) : kEpgNA;
    all[vMaxPrb] = K ? maxPrb : kEpgNA;
    all[vDurFrstPrb] = K > 0 ? probes[0].Duration() : kEpgNA;
    all[vDurScndPrb] = K > 1 ? probes[1].Duration() : kEpgNA;
    all[vNumShrtPrb] = shortPrb;
    const TItems np = items(erNP, anyEvent);
    PutFamily(all, np, TEpgAggregate::Insect, vNumNp, vTtlNp, vMnNp, -1);
    all[vDurScndNp] = np.size() > 1 ? np[1].second : kEpgNA;
    all[vTmFrstPrb] = K ? probes[0].start - w0 : absent(w1 - w0);
    double excluded = 0;
    for (size_t i = 0; i < m; ++i)
        if (ev[i].role == erExcluded) excluded += d(i);
    all[vPctPrbW] = Ratio(SP, w1 - w0 - excluded);

    const int iE1 = firstOf(erSal, m);
    const int iE2 = firstOf(erIng, m);
    const int iE = first(m, phloem);
    int iSus = -1;
    for (int i : byRole[erIng])
        if (isSus(size_t(i))) {
            iSus = i;
            break;
        }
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
    const bool pdIsC = o.pd == TEpgPd::Pathway;
    auto isC = [&](size_t i) { return ev[i].role == erPath || (pdIsC && ev[i].role == erPd); };
    TItems cPeriods;
    if (o.cCount == TEpgCCount::Merged) {
        for (size_t i = 0; i < m;) {
            if (!isC(i)) {
                ++i;
                continue;
            }
            double c = d(i);
            size_t last = i;
            for (size_t j = i + 1; j < m && (isC(j) || ev[j].role == erPd || ev[j].role == erE1e);
                 ++j)
                if (isC(j)) {
                    c += d(j);
                    last = j;
                }
            cPeriods.emplace_back(ev[i].probe, c);
            i = last + 1;
        }
    } else {
        for (size_t i = 0; i < m; ++i) {
            if (ev[i].role == erPath)
                cPeriods.emplace_back(ev[i].probe, d(i));
            else if (pdIsC && ev[i].role == erPd) {
                // Counted literally, a pd is part of the C mark it follows.
                if (i > 0 && ev[i - 1].role == erPath)
                    cPeriods.back().second += d(i);
                else
                    cPeriods.emplace_back(ev[i].probe, d(i));
            }
        }
    }
    const double SC = Sum(cPeriods);
    PutFamily(all, cPeriods, agg, vNumC, vTtlC, vMnC, vMaxC);
    {
        double probesWithC = 0, sum = 0;
        for (size_t i = 0; i < cPeriods.size();) {
            size_t j = i;
            double s = 0;
            while (j < cPeriods.size() && cPeriods[j].first == cPeriods[i].first)
                s += cPeriods[j++].second;
            sum += s / double(j - i);
            probesWithC += 1;
            i = j;
        }
        all[vMnCPrb] = probesWithC > 0 ? sum / probesWithC : kEpgNA;
    }
    all[vPrcntPrbC] = K ? Ratio(SC, SP) : kEpgNA;
    PutFamily(all, items(erPd, anyEvent), agg, vNumPd, vTtlPd, vMnPd, -1);
    for (const auto& [role, num, ttl] :
         {std::tuple{erII2, vNumII2, vTtlII2}, std::tuple{erII3, vNumII3, vTtlII3}}) {
        TItems sub;
        for (int i : byRole[erPd]) {
            double s = 0;
            for (const TEpgSubPhase& sp : ev[size_t(i)].subs)
                if (sp.role == role) s += sp.end - sp.start;
            if (s > 0) sub.emplace_back(ev[size_t(i)].probe, s);
        }
        PutFamily(all, sub, agg, num, ttl, -1, -1);
    }
    const int iPd = firstOf(erPd, m);
    all[vTmFrstPd] = iPd >= 0 ? ev[size_t(iPd)].start - w0 : absent(w1 - w0);
    PutFamily(all, items(erE1e, anyEvent), agg, vNumE1e, vTtlE1e, -1, -1);
    all[vDurPrbBfrFrstE] =
        iE >= 0 ? ev[size_t(iE)].start - probes[size_t(ev[size_t(iE)].probe)].start : kEpgNA;

    // --- Phloem ---
    const TItems e1 = items(erSal, anyEvent), e2 = items(erIng, anyEvent),
                 sus = items(erIng, isSus);
    const double SE1 = Sum(e1), SE2 = Sum(e2);
    PutFamily(all, e1, agg, vNumE1, vTtlE1, vMnE1, vMaxE1);
    PutFamily(all, e2, agg, vNumE2, vTtlE2, vMnE2, vMaxE2);
    PutFamily(all, sus, agg, vNumSusE2, vTtlSusE2, -1, -1);
    all[vPrcntE2SusE2] = Ratio(Sum(sus), SE2);
    // What follows an E1 is read in the keep view: an E1 before a dropped E2 still led to E2.
    // An E1 cut off by the window's end, or whose successor lies outside it, is not classified.
    auto classified = [&](size_t i) { return !ev[i].truncated && i + 1 < n; };
    PutFamily(all, items(erSal, [&](size_t i) { return classified(i) && ev[i + 1].role != erIng; }),
              agg, vNumSnglE1, vTtlSnglE1, -1, -1);
    double toE2 = 0, toSus = 0;
    for (int e : byRole[erSal]) {
        const size_t i = size_t(e);
        if (!classified(i)) continue;
        if (ev[i + 1].role == erIng) toE2 += 1;
        if (isSus(i + 1)) toSus += 1;
    }
    all[vPctE1toE2] = e1.empty() ? kEpgNA : 100 * toE2 / double(e1.size());
    all[vPctE1toSusE2] = e1.empty() ? kEpgNA : 100 * toSus / double(e1.size());
    const auto periods = EpgPhloemPeriods(ev, m, o.sequence);
    all[vNumEPer] = double(periods.size());
    if (iE >= 0) {
        double dur = 0;
        if (o.firstE == TEpgFirstE::E1E2) {
            dur = d(size_t(iE));
            if (ev[size_t(iE)].role == erSal && size_t(iE) + 1 < m &&
                ev[size_t(iE) + 1].role == erIng)
                dur += d(size_t(iE) + 1);
        } else {
            for (int i = periods.front().first; i <= periods.front().second; ++i)
                if (phloem(size_t(i))) dur += d(size_t(i));
        }
        all[vDurFrstE] = dur;
    }
    all[vDurE1BfrFrstSusE2] =
        iSus > 0 && ev[size_t(iSus) - 1].role == erSal ? d(size_t(iSus) - 1) : kEpgNA;
    all[vPrcntPrbE1] = K ? Ratio(SE1, SP) : kEpgNA;
    all[vPrcntPrbE2] = K ? Ratio(SE2, SP) : kEpgNA;
    all[vE1Share] = Ratio(SE1, SE1 + SE2);
    all[vPotE2Idx] = iE2 >= 0 ? Ratio(SE2, w1 - ev[size_t(iE2)].start) : kEpgNA;

    // --- Xylem and derailed ---
    const TItems g = items(erXyl, anyEvent), f = items(erDer, anyEvent);
    PutFamily(all, g, agg, vNumG, vTtlG, vMnG, vMaxG);
    PutFamily(all, items(erXyl, [&](size_t i) { return d(i) > th.lngG; }), agg, vNumLngG, -1, -1,
              -1);
    all[vPrcntPrbG] = K ? Ratio(Sum(g), SP) : kEpgNA;
    PutFamily(all, f, agg, vNumF, vTtlF, vMnF, -1);
    all[vPrcntPrbF] = K ? Ratio(Sum(f), SP) : kEpgNA;

    // --- Time to first, and sequence ---
    const int oE = first(n, phloem), oE1 = firstOf(erSal, n), oE2 = firstOf(erIng, n),
              oG = firstOf(erXyl, n);
    const bool anyProbe = !probesKeep.empty();
    const double sP1 = anyProbe ? probesKeep.front().start : 0;
    auto tmFrst = [&](int i) { return i >= 0 ? ev[size_t(i)].start - w0 : absent(w1 - w0); };
    auto tmFrstPrb = [&](int i) {
        if (i >= 0) return ev[size_t(i)].start - sP1;
        return anyProbe ? absent(w1 - sP1) : kEpgNA;
    };
    auto nPrbTo = [&](int i) {
        if (i < 0) return kEpgNA;
        const double k = ev[size_t(i)].probe + 1;
        return o.nPrb == TEpgNPrb::Including ? k : k - 1;
    };
    auto npBfr = [&](int i) { return i >= 0 ? npBefore(i) : kEpgNA; };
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
    all[vDurNpBfrFrstE1] = npBfr(oE1);
    all[vDurNpBfrFrstG] = npBfr(oG);

    // --- Extra roles ---
    for (qsizetype x = 0; x < profile_.extraRoles.size(); ++x) {
        const int role = erFirstExtra + int(x);
        const size_t base = kStandardCount + size_t(x) * kExtraCount;
        const TItems it = items(role, anyEvent);
        PutFamily(all, it, agg, int(base + xNum), int(base + xTtl), int(base + xMn),
                  int(base + xMax));
        const double lng = th.lngExtra[size_t(x)];
        PutFamily(all, items(role, [&](size_t i) { return d(i) >= lng; }), agg, int(base + xNumLng),
                  -1, -1, -1);
        all[base + xPrcntPrb] = K ? Ratio(Sum(it), SP) : kEpgNA;
        const int oX = firstOf(role, m);
        all[base + xTmFrstPrbFrst] = tmFrstPrb(oX);
        all[base + xDurNpBfrFrst] = npBfr(oX);
    }
}
