// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of the variables: code, unit, one-line definition, role and group of each.
#include "EpgVariableIndex.h"
#include "EpgVariables.h"

using namespace epgindex;

namespace {

const QString kN = QStringLiteral("n"), kS = QStringLiteral("s"), kPct = QStringLiteral("%"),
              kPerMin = QStringLiteral("n/min"), kRatio = QStringLiteral("ratio");

// Builds the 119 standard entries. Their order must match the epgindex enum, because Fill writes
// each value at its enum index and the calculator copies the selected values out by catalogue
// position; a line moved here without its enum name would put every later definition on the wrong
// value. Entries past vDurNpBfrFrstG carry their group as a fifth field.
std::vector<TEpgVariable> MakeStandard() {
    // The role of a variable that hangs on no single waveform role; when a profile names no
    // variables, the calculator's constructor keeps every variable whose role is below zero.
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

        {"NumC", kN, "number of C periods (C joined across pd and E1e, unless C periods are counted one per C mark)", erPath, egPathway, "--c-count literal"},
        {"TtlC", kS, "total C time (without pd and E1e time, unless pd time is counted as C)", erPath, egPathway, "--pd pathway"},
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

        {"MdnPrb", kS, "median probe duration", any, egProbes},
        {"MdnNp", kS, "median np duration", erNP, egProbes},
        {"MaxNp", kS, "longest np event", erNP, egProbes},
        {"MdnC", kS, "median C period duration, C time only (the median C event when C periods are counted one per C mark)", erPath, egPathway, "--c-count literal"},
        {"MdnPd", kS, "median pd duration (sub-phases included)", erPd, egPathway},
        {"MnE1e", kS, "mean E1e duration", erE1e, egPathway},
        {"MdnE1e", kS, "median E1e duration", erE1e, egPathway},
        {"MdnE1", kS, "median E1 duration", erSal, egPhloem},
        {"MdnE2", kS, "median E2 duration", erIng, egPhloem},
        {"MnSusE2", kS, "mean sustained E2 duration", erIng, egPhloem},
        {"MdnSusE2", kS, "median sustained E2 duration", erIng, egPhloem},
        {"MnSnglE1", kS, "mean single E1 duration", erSal, egPhloem},
        {"MdnSnglE1", kS, "median single E1 duration", erSal, egPhloem},
        {"MaxSnglE1", kS, "longest single E1", erSal, egPhloem},
        {"MdnG", kS, "median G duration", erXyl, egXylem},
        {"MdnF", kS, "median F duration", erDer, egXylem},

        {"NumVShrtPrb", kN, "very short probes: shorter than the VShrtPrb threshold (60 s)", any, egProbes},
        {"NumShrtPrbBfrFrstE1", kN, "short probes (below ShrtPrb) that end before the first E1", erSal, egProbes},
        {"NumShrtPrbAftFrstE1", kN, "short probes (below ShrtPrb) that start after the first E1", erSal, egProbes},
        {"NumPdPerMinC", kPerMin, "pds per minute of C time (C time as in TtlC)", erPd, egPathway},
        {"TmFrstPrbFrstPd", kS, "time from the start of the first probe to the first pd", erPd, egPathway},
        {"DurFrstE2", kS, "duration of the first E2", erIng, egPhloem},
        {"DurPrbBfrFrstE2", kS, "from the start of the probe that holds the first E2 to that E2", erIng, egPhloem},
        {"DurPrbBfrFrstSusE2", kS, "from the start of the probe that holds the first sustained E2 to that E2", erIng, egPhloem},
        {"NPrbToFrstSusE2", kN, "number of the probe that holds the first sustained E2", erIng, egFurther},
        {"NumE2BfrFrstSusE2", kN, "E2 events that start before the first sustained E2", erIng, egPhloem},

        {"NumFrE1", kN, "fraction E1: E1 events followed by E2 (an E1 between two E2 too)", erSal, egPhloem},
        {"TtlFrE1", kS, "total fraction E1 time", erSal, egPhloem},
        {"MnFrE1", kS, "mean fraction E1 duration (the mean E1 followed by E2)", erSal, egPhloem},
        {"MdnFrE1", kS, "median fraction E1 duration", erSal, egPhloem},
        {"MaxFrE1", kS, "longest fraction E1", erSal, egPhloem},
        {"MnE1BfrSusE2", kS, "mean duration of the E1s followed by a sustained E2", erSal, egPhloem},
        {"NumE12", kN, "E12 phases: phloem periods that reach E2, each taken whole", erIng, egPhloem},
        {"TtlE12", kS, "total E12 phase time (E1 and E2 together)", erIng, egPhloem},
        {"MnE12", kS, "mean E12 phase duration", erIng, egPhloem},
        {"MdnE12", kS, "median E12 phase duration", erIng, egPhloem},
        {"MaxE12", kS, "longest E12 phase", erIng, egPhloem},
        {"TmFrstPrbFrstE12", kS, "time from the start of the first probe to the start of the E12 phase that holds the first E2", erIng, egPhloem},
        {"MnE2PerEPer", kS, "E2 time per phloem period", erIng, egPhloem},
        {"FrE1PerE12", kRatio, "fraction E1s per E12 phase (above 1 when E1 interrupts E2)", erSal, egPhloem},
        {"PctEPerFail", kPct, "failed phloem phases (no E2, another event after them) as % of the classified phloem periods", erIng, egPhloem},
        {"E2CRatio", kRatio, "E2 time per unit of C time", erIng, egPhloem},
    };
    // clang-format on
    for (size_t i = 0; i <= vDurNpBfrFrstG; ++i)
        v[i].group = i < vNumC      ? egProbes
                     : i < vNumE1   ? egPathway
                     : i < vNumG    ? egPhloem
                     : i < vTmFrstE ? egXylem
                                    : egFurther;
    // The loop above sets the group of entries 0 through vDurNpBfrFrstG (76) by index range: below
    // vNumC (15) probes, below vNumE1 (32) pathway, below vNumG (54) phloem, below vTmFrstE (64)
    // xylem, the rest further. For example, PrcntPrbC at 20 is not below 15 but is below 32, so it
    // goes to pathway, and TmFrstE at 64 goes to further.
    return v;
}

} // namespace

// Turns a group number into its name, indexed in the order probes, pathway, phloem, xylem,
// further; any number outside 0 to kEpgGroupCount - 1 gives a null string.
QString EpgGroupName(int group) {
    static const char* const names[kEpgGroupCount] = {"probes", "pathway", "phloem", "xylem",
                                                      "further"};
    return group >= 0 && group < kEpgGroupCount ? QString::fromLatin1(names[group]) : QString();
}

// One status text shared by every successful result: Compute and ComputeHours set it on each
// result they fill, while a rejected recording's result carries the rejection text instead.
const QString& TEpgResult::OkStatus() {
    static const QString ok = QStringLiteral("ok");
    return ok;
}

// The standard list is built on the first call only; the function-local static is initialised once
// even when several threads call it, and every later call returns the same vector by reference.
const std::vector<TEpgVariable>& StandardEpgVariables() {
    static const std::vector<TEpgVariable> list = MakeStandard();
    return list;
}

// Copies the standard list, then appends kExtraCount (8) entries for each extra role, in profile
// order and in the order xNum to xDurNpBfrFrst. This layout is what Fill relies on when it writes
// an extra role's values at kStandardCount + x * kExtraCount + family. For example, the mean of
// the second extra role (x = 1, xMn = 2) lands at 119 + 8 + 2 = 129.
std::vector<TEpgVariable> AllEpgVariables(const TEpgProfile& profile) {
    std::vector<TEpgVariable> v = StandardEpgVariables();
    for (qsizetype x = 0; x < profile.extraRoles.size(); ++x) {
        const QString& r = profile.extraRoles[x];
        // Extra roles are numbered from erFirstExtra in the order of the profile's list, the same
        // numbering Fill uses to find their families.
        const int role = erFirstExtra + int(x);
        // The LngX threshold goes into the definition text with up to 12 significant digits, so
        // 600 prints as "600" and 0.5 as "0.5". lngExtra must hold one threshold for each extra
        // role, since it is indexed by the same x here and in Fill.
        const QString lng = QString::number(profile.thresholds.lngExtra[size_t(x)], 'g', 12);
        // Each code is a fixed prefix joined to the role's name as the profile gives it, so a role
        // named X yields NumX, TtlX and so on. The calculator matches these codes against the
        // profile's variable list without regard to case.
        v.push_back({"Num" + r, kN, "number of " + r + " events", role});
        v.push_back({"Ttl" + r, kS, "total " + r + " time", role});
        v.push_back({"Mn" + r, kS, "mean " + r + " duration", role});
        v.push_back({"Max" + r, kS, "longest " + r, role});
        // The text says "at least" because Fill counts an extra role's long events with
        // MarkedAtLeast. G's long events use MarkedAbove instead, which counts only those strictly
        // longer than the threshold.
        v.push_back(
            {"NumLng" + r, kN, r + " events of at least Lng" + r + " (" + lng + " s)", role});
        // The percentage of probing time is NA when the window holds no probes, as Fill computes
        // it.
        v.push_back({"PrcntPrb" + r, kPct, r + " time as % of probing time", role});
        // Measured from the start of the first probe in the keep view, which still includes an
        // event dropped at the window's end. When the role never occurs, the value follows the
        // absent option.
        v.push_back({"TmFrstPrbFrst" + r, kS,
                     "time from the start of the first probe to the first " + r, role});
        // The np time that runs before the role's first event among the kept events, taken before
        // that event is added.
        v.push_back({"DurNpBfrFrst" + r, kS, "np time before the first " + r, role});
    }
    return v;
}

// Lists the codes in catalogue order, which is the order of the values in a full result. Each call
// rebuilds the whole list through AllEpgVariables.
QStringList AllEpgVariableCodes(const TEpgProfile& profile) {
    QStringList l;
    for (const TEpgVariable& v : AllEpgVariables(profile))
        l << v.code;
    return l;
}
