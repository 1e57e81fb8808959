// SPDX-License-Identifier: GPL-3.0-or-later
// The EPG variables' reader, calculator, mark checks and timeline on any analysis file.
// Properties: the calculator rejects an insect exactly when the checks find one of the faults
// that make marks impossible to compute (end mark, time order, a label in no role, a sub-phase
// outside a pd); every value is a finite number or NA; the timeline's stretches follow each
// other in time inside the recording.

#include "EpgChecks.h"
#include "EpgTimeline.h"
#include "EpgVariables.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QStringList labels{"np", "C",  "E1e",  "E1",   "E2",   "F",
                                    "G",  "pd", "II-2", "II-3", "[11]", "[12]"};
    static const TEpgProfile profile = BuiltInEpgProfile(QStringLiteral("aphid"));
    static const TEpgCalculator calculator(profile, TEpgOptions());

    TEpgMarks marks;
    QString error;
    if (!EpgMarksFromFile(FuzzBytes(data, size), labels, marks, error)) {
        FUZZ_CHECK(EpgNotAMarkFinding(error).rule == TEpgRule::NotAMark);
        return 0;
    }
    const TEpgFindings findings = CheckEpgMarks(marks, profile, TEpgSequence::Aphid);
    bool fatal = false;
    for (const TEpgFinding& f : findings) {
        FUZZ_CHECK(!f.reason.isEmpty());
        FUZZ_CHECK(f.row >= 0 && f.row <= int(marks.size()));
        fatal = fatal || f.rule == TEpgRule::EndMark || f.rule == TEpgRule::TimeOrder ||
                f.rule == TEpgRule::NoRole || f.rule == TEpgRule::SubPhase;
    }
    const TEpgResult r = calculator.Compute(marks);
    FUZZ_CHECK(r.Ok() == !fatal);
    for (double v : r.values)
        FUZZ_CHECK(IsEpgNA(v) || std::isfinite(v));

    const TEpgBand band = EpgBandFromMarks(marks, profile);
    double reached = band.start;
    for (const TEpgSpan& s : band.spans) {
        FUZZ_CHECK(s.start >= reached && s.end > s.start && s.end <= band.end);
        reached = s.end;
    }
    return 0;
}
