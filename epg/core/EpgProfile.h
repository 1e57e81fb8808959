// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Species profiles and the conventions of the EPG variables. A profile gives every waveform label
// a role (what the insect is doing), the thresholds and the variables to output; the conventions
// are the choices the literature argues about, each with the default a reader of the definitions
// expects. Mark checks use the same roles, so the role rules live here and nowhere else.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// What a waveform means. Extra roles of a profile (psyllid D, OTHER ...) are numbered from
// erFirstExtra on and count as probing.
enum TEpgRole : int {
    erNP,
    erPath, // C
    erPd,   // potential drop
    erII1,  // sub-phases of a pd
    erII2,
    erII3,
    erE1e,      // extracellular salivation: pathway, never phloem
    erSal,      // E1
    erIng,      // E2
    erDer,      // F
    erXyl,      // G
    erExcluded, // unreadable signal: neither probing nor np, and not part of the window
    erFirstExtra,
};

// The role names a profile is written with: NP, PATH, PD, II1 ... EXCLUDED.
QString EpgRoleName(int role);
// The role of a name (case ignored), or -1 when it is none of the fixed roles.
int EpgFixedRole(QStringView name);
inline bool IsSubPhaseRole(int role) {
    return role == erII1 || role == erII2 || role == erII3;
}
inline bool IsProbingRole(int role) {
    return role != erNP && role != erExcluded && !IsSubPhaseRole(role);
}
inline bool IsPhloemRole(int role) {
    return role == erSal || role == erIng;
}

struct TEpgThresholds {
    double susE2 = 600;           // sustained E2
    double lngG = 600;            // long G
    double shrtPrb = 180;         // short probe
    double vShrtPrb = 60;         // very short probe
    std::vector<double> lngExtra; // long event of each extra role
};
constexpr double kDefaultExtraLongThreshold = 100;

struct TEpgProfile {
    QString name;
    QStringList labels; // waveform labels, each with the role beside it
    std::vector<int> roles;
    QStringList extraRoles; // names of the roles erFirstExtra, erFirstExtra + 1, ...
    TEpgThresholds thresholds;
    QStringList variables; // the codes to output; empty: those of the roles it uses
    QStringList checksOff; // mark checks switched off, by rule name ("zero-length")

    // The role of a label (case ignored), or -1 when the label is in no role.
    int RoleOf(QStringView label) const;
    bool UsesRole(int role) const;
    QString RoleName(int role) const;
    // Adds a label; an extra role is created on first use. False for an empty label or one that
    // is already there.
    bool AddLabel(const QString& label, const QString& roleName);

    // Thresholds by name: SusE2, LngG, ShrtPrb, VShrtPrb and Lng<extra role> (LngD).
    QStringList ThresholdNames() const;
    bool SetThreshold(QStringView name, double seconds);
    double Threshold(QStringView name) const;
};

// The built-in profiles: aphid (the default), whitefly, psyllid.
QStringList BuiltInEpgProfiles();
const QString& DefaultEpgProfileName();
// An empty profile when the name is none of them.
TEpgProfile BuiltInEpgProfile(const QString& name);

// --- Conventions -------------------------------------------------------------------------------

enum class TEpgAggregate { Insect, Probe };
enum class TEpgWindowStart { Recording, FirstMark, FirstProbe };
enum class TEpgCut { Keep, Drop };
enum class TEpgAbsent { NA, Censor };
enum class TEpgSusE2 { Greater, AtLeast };
enum class TEpgCCount { Merged, Literal };
enum class TEpgPd { Separate, Pathway };
enum class TEpgNPrb { Including, Before };
enum class TEpgFirstE { E1E2, Period };
enum class TEpgSequence { Aphid, NonConventional };
enum class TEpgShort { Keep, Exclude };
enum class TEpgHourly { Off, Discrete, Cumulative };

struct TEpgOptions {
    TEpgAggregate aggregate = TEpgAggregate::Insect;
    TEpgWindowStart windowStart = TEpgWindowStart::Recording;
    double windowLength = 0; // seconds; 0 is the whole recording
    TEpgCut cut = TEpgCut::Keep;
    TEpgAbsent absent = TEpgAbsent::NA;
    TEpgSusE2 susE2 = TEpgSusE2::Greater;
    TEpgCCount cCount = TEpgCCount::Merged;
    TEpgPd pd = TEpgPd::Separate;
    TEpgNPrb nPrb = TEpgNPrb::Including;
    TEpgFirstE firstE = TEpgFirstE::E1E2;
    TEpgSequence sequence = TEpgSequence::Aphid;
    TEpgShort shortRecording = TEpgShort::Keep;
    TEpgHourly hourly = TEpgHourly::Off;
};

// One convention with a fixed list of values, spelt as the command line spells them
// ("--cut keep|drop"); the first value is the default. The window, the settings and the command
// line all go through this table.
// A person reads a convention by what it decides: the caption ("Sustained E2") and one caption
// per value ("longer than %1 s", %1 standing for the SusE2 threshold of the profile).
struct TEpgChoice {
    QString name;
    QStringList values;
    QString help;
    int (*get)(const TEpgOptions&);
    void (*set)(TEpgOptions&, int);
    QString caption;
    QStringList valueCaptions;
};
const std::vector<TEpgChoice>& EpgChoices();
const TEpgChoice* FindEpgChoice(QStringView name);
// Sets a convention from its texts; false (and why) for an unknown name or value.
bool SetEpgChoice(TEpgOptions& options, QStringView name, QStringView value, QString& error);
QString EpgChoiceValue(const TEpgOptions& options, const TEpgChoice& choice);
// The caption of one of its values, the profile's threshold put in.
QString EpgChoiceValueCaption(const TEpgChoice& choice, int value,
                              const TEpgThresholds& thresholds);
// How the command line spells it: "--cut keep|drop".
QString EpgChoiceOption(const TEpgChoice& choice);

// Seconds as typed by a person or in a profile: "." or "," as decimal point, nothing else.
bool ParseEpgSeconds(QStringView text, double& seconds);
// "whole" (or 0) for the whole recording, else a positive number of seconds.
bool ParseEpgWindowLength(QStringView text, double& seconds);
QString EpgWindowLengthText(double seconds);

// --- Profiles in the settings store --------------------------------------------------------------
// One section per profile in "epgprofiles.ini" beside the label sets:
//   Base=aphid                          the profile it starts from (default: aphid)
//   Roles=np:NP, C:PATH, D:D, ...       label:ROLE pairs; given, they replace the base's roles
//   SusE2=600, LngG=..., ShrtPrb=..., VShrtPrb=..., LngD=...   thresholds in seconds
//   Variables=NumPrb, TtlPrb, ...       the variables to output, in any order
//   ChecksOff=zero-length, probe-start  mark checks this profile does not want
// A section with a built-in name changes that profile.

QString EpgProfilesFileName();
// The built-in names and the sections of the file, each name once, built-ins first.
QStringList EpgProfileNames();
// False (and why, naming the section, the key and the text) for an unknown name or a profile
// the file gets wrong.
bool LoadEpgProfile(const QString& name, TEpgProfile& profile, QString& error);
// The text of a profile as a section of the file (for people who want to start their own).
QString EpgProfileIniText(const TEpgProfile& profile);
