// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-insect EPG variables: the catalogue (code, unit, one-line definition) and the
// calculator. A value is a number or NA (NaN here): a mean, maximum, time or ratio of a waveform
// the insect never showed has no value, while its count and total are 0.

#include "EpgPreprocess.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <limits>
#include <vector>

// The groups a person looks for variables by, in the catalogue's order.
enum TEpgGroup : int { egProbes, egPathway, egPhloem, egXylem, egFurther, kEpgGroupCount };
// "probes", "pathway", "phloem", "xylem", "further".
QString EpgGroupName(int group);

struct TEpgVariable {
    QString code;       // as the literature spells it: NumPrb, TmFrstSusE2, ...
    QString unit;       // n, s, %, n/min or ratio
    QString definition; // in words, naming no option
    int role = -1;      // the role it is about; -1 when every profile has it
    int group = egFurther;
    // The convention that changes it, as the command line spells it ("--c-count literal"); empty
    // when none does.
    QString option = QString();
};

// The 119 standard variables in their order.
const std::vector<TEpgVariable>& StandardEpgVariables();
// The standard ones and the family of each extra role of the profile (NumD, TtlD, ...).
std::vector<TEpgVariable> AllEpgVariables(const TEpgProfile& profile);
QStringList AllEpgVariableCodes(const TEpgProfile& profile);

constexpr double kEpgNA = std::numeric_limits<double>::quiet_NaN();
inline bool IsEpgNA(double v) {
    return std::isnan(v);
}

struct TEpgResult {
    QString status;             // "ok", or why the insect was rejected
    std::vector<double> values; // one per variable of the calculator, NaN for NA
    TEpgNotes notes;
    int hour = 0; // hour by hour: its number, 1 for the first; 0 for the whole window
    bool Ok() const { return status == OkStatus(); }
    static const QString& OkStatus();
};

// A profile and conventions, fixed once for any number of insects.
class TEpgCalculator {
public:
    TEpgCalculator(const TEpgProfile& profile, const TEpgOptions& options);

    const TEpgProfile& Profile() const { return profile_; }
    const TEpgOptions& Options() const { return options_; }
    // The variables the profile outputs, in output order.
    const std::vector<TEpgVariable>& Variables() const { return selected_; }

    // The whole window.
    TEpgResult Compute(const TEpgMarks& marks) const;
    // As the conventions ask: the whole window, or hour by hour a result for each hour of it. An
    // insect that cannot be computed has one result, with hour 0.
    std::vector<TEpgResult> ComputeHours(const TEpgMarks& marks) const;
    // Whether results note where events were cut and where the sequence departs from the
    // expected one (yes unless told): a batch that keeps no notes saves the writing of them.
    void SetNotes(bool wanted) { notes_ = wanted; }

private:
    // The marks prepared in this thread's workspace, with the roles of their labels found once
    // for a run of files named by one label set.
    TEpgPrepared& Prepare(const TEpgMarks& marks) const;
    void Fill(TEpgPrepared& p, std::vector<double>& all) const;

    TEpgProfile profile_;
    TEpgOptions options_;
    std::vector<TEpgVariable> all_;
    std::vector<TEpgVariable> selected_;
    std::vector<size_t> selectedIndex_; // into all_
    quint64 id_;                        // tells calculators apart in the per-thread workspace
    bool notes_ = true;
};
