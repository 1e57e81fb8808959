// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgProfile.h"

#include "EpgChecks.h"
#include "EpgVariables.h"
#include "MyStRegIni.h"
#include "Paths.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The position of each name here is its role number: EpgRoleName reads the name at index role and
// EpgFixedRole returns the index of the matching name, so moving an entry changes which role every
// label set and profile file refers to.
const std::array<const char*, erFirstExtra> kRoleNames = {
    "NP", "PATH", "PD", "II1", "II2", "II3", "E1E", "SAL", "ING", "DER", "XYL", "EXCLUDED"};

// A built-in profile: label and role-name pairs that BuiltInEpgProfile feeds through AddLabel in
// this order, so a role not in kRoleNames becomes an extra role.
struct TBuiltIn {
    const char* name;
    std::vector<std::pair<const char*, const char*>> labels;
};

// The label names are those of the default label set, so an aphid recording marked with it
// needs no profile of its own; II-1 is there for sets that mark it.
const std::vector<TBuiltIn>& BuiltIns() {
    // Built once, on the first call, and shared afterwards. For psyllid, "D" is not among
    // kRoleNames, so AddLabel makes it the first extra role, numbered erFirstExtra, with its own
    // LngD threshold.
    static const std::vector<TBuiltIn> list = {
        {"aphid",
         {{"np", "NP"},
          {"C", "PATH"},
          {"pd", "PD"},
          {"II-1", "II1"},
          {"II-2", "II2"},
          {"II-3", "II3"},
          {"E1e", "E1E"},
          {"E1", "SAL"},
          {"E2", "ING"},
          {"F", "DER"},
          {"G", "XYL"}}},
        {"whitefly",
         {{"np", "NP"},
          {"C", "PATH"},
          {"pd", "PD"},
          {"E1", "SAL"},
          {"E2", "ING"},
          {"F", "DER"},
          {"G", "XYL"}}},
        {"psyllid",
         {{"np", "NP"}, {"C", "PATH"}, {"D", "D"}, {"E1", "SAL"}, {"E2", "ING"}, {"G", "XYL"}}},
    };
    return list;
}

// A role name must be non-empty and made only of letters, digits or '_', because ThresholdNames
// turns each extra role into the key "Lng" + role, which the profile file then reads.
bool ValidRoleName(QStringView name) {
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == '_')) return false;
    return true;
}

// For a pointer to a member of type M, type is M, so Choice can turn a stored index back into the
// field's own type, such as an enum, rather than assigning a bare int.
template <class T> struct TMemberType;
template <class C, class M> struct TMemberType<M C::*> { using type = M; };

// Field is the pointer to a TEpgOptions member, given as a template argument so that the get and
// set lambdas capture nothing. The field holds the index into values: value i is stored as i and
// read back as i, so the order of values must follow the field's numbering, and valueCaptions must
// follow the order of values.
template <auto Field>
TEpgChoice Choice(const char* name, QStringList values, const char* help, const char* caption,
                  QStringList valueCaptions) {
    return {
        QString::fromLatin1(name),
        std::move(values),
        QString::fromUtf8(help),
        [](const TEpgOptions& o) { return int(o.*Field); },
        [](TEpgOptions& o, int v) { o.*Field = typename TMemberType<decltype(Field)>::type(v); },
        QString::fromUtf8(caption),
        std::move(valueCaptions)};
}

} // namespace

QString EpgRoleName(int role) {
    if (role >= 0 && role < erFirstExtra) return QString::fromLatin1(kRoleNames[size_t(role)]);
    return QString();
}

// A case-insensitive linear search over the fixed names, so "pd" gives the index of "PD" and "xyl"
// that of "XYL". Extra roles are never found here, and an unknown name gives -1.
int EpgFixedRole(QStringView name) {
    for (int r = 0; r < erFirstExtra; ++r)
        if (name.compare(QLatin1String(kRoleNames[size_t(r)]), Qt::CaseInsensitive) == 0) return r;
    return -1;
}

// labels and roles are parallel lists, and the first label that matches regardless of case decides
// the role. A label the profile does not know gives -1, the same value EpgLabelRoles gives T.
int TEpgProfile::RoleOf(QStringView label) const {
    for (qsizetype i = 0; i < labels.size(); ++i)
        if (label.compare(labels[i], Qt::CaseInsensitive) == 0) return roles[size_t(i)];
    return -1;
}

bool TEpgProfile::UsesRole(int role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Extra roles are numbered from erFirstExtra in the order of extraRoles, so the first extra role,
// erFirstExtra, is named extraRoles[0]. Any other number goes to the fixed names, and one in
// neither range gives an empty string.
QString TEpgProfile::RoleName(int role) const {
    if (role >= erFirstExtra && role - erFirstExtra < extraRoles.size())
        return extraRoles[role - erFirstExtra];
    return EpgRoleName(role);
}

// Fails, changing nothing, on a blank label, a label the profile already has (compared regardless
// of case), or a role name that ValidRoleName refuses. Several labels may share one role: a second
// label for an existing extra role reuses its number and does not add a threshold.
bool TEpgProfile::AddLabel(const QString& label, const QString& roleName) {
    if (label.trimmed().isEmpty() || RoleOf(label) >= 0 || !ValidRoleName(roleName)) return false;
    int role = EpgFixedRole(roleName);
    if (role < 0) {
        qsizetype i = 0;
        while (i < extraRoles.size() && extraRoles[i].compare(roleName, Qt::CaseInsensitive) != 0)
            ++i;
        if (i == extraRoles.size()) {
            extraRoles << roleName;
            // lngExtra stays parallel to extraRoles, and SetThreshold and Threshold index it with
            // the same i, so each new extra role must get its threshold slot at the moment it is
            // appended.
            thresholds.lngExtra.push_back(kDefaultExtraLongThreshold);
        }
        role = erFirstExtra + int(i);
    }
    labels << label.trimmed();
    roles.push_back(role);
    return true;
}

// The four fixed thresholds come first, then one "Lng" name per extra role in role order; the
// psyllid profile, for instance, ends with "LngD".
QStringList TEpgProfile::ThresholdNames() const {
    QStringList l = {QStringLiteral("SusE2"), QStringLiteral("LngG"), QStringLiteral("ShrtPrb"),
                     QStringLiteral("VShrtPrb")};
    for (const QString& r : extraRoles)
        l << QStringLiteral("Lng") + r;
    return l;
}

// !(seconds >= 0) refuses both negative values and NaN. A name that matches nothing, not even an
// extra role's Lng name, returns false and leaves every threshold as it was.
bool TEpgProfile::SetThreshold(QStringView name, double seconds) {
    if (!(seconds >= 0)) return false;
    if (name.compare(u"SusE2", Qt::CaseInsensitive) == 0) {
        thresholds.susE2 = seconds;
    } else if (name.compare(u"LngG", Qt::CaseInsensitive) == 0) {
        thresholds.lngG = seconds;
    } else if (name.compare(u"ShrtPrb", Qt::CaseInsensitive) == 0) {
        thresholds.shrtPrb = seconds;
    } else if (name.compare(u"VShrtPrb", Qt::CaseInsensitive) == 0) {
        thresholds.vShrtPrb = seconds;
    } else {
        for (qsizetype i = 0; i < extraRoles.size(); ++i)
            if (name.compare(QString(QStringLiteral("Lng") + extraRoles[i]), Qt::CaseInsensitive) ==
                0) {
                thresholds.lngExtra[size_t(i)] = seconds;
                return true;
            }
        return false;
    }
    return true;
}

// An unknown name gives -1. SetThreshold never stores a negative value, so LoadEpgProfile takes a
// negative result to mean that this profile has no such threshold.
double TEpgProfile::Threshold(QStringView name) const {
    if (name.compare(u"SusE2", Qt::CaseInsensitive) == 0) return thresholds.susE2;
    if (name.compare(u"LngG", Qt::CaseInsensitive) == 0) return thresholds.lngG;
    if (name.compare(u"ShrtPrb", Qt::CaseInsensitive) == 0) return thresholds.shrtPrb;
    if (name.compare(u"VShrtPrb", Qt::CaseInsensitive) == 0) return thresholds.vShrtPrb;
    for (qsizetype i = 0; i < extraRoles.size(); ++i)
        if (name.compare(QString(QStringLiteral("Lng") + extraRoles[i]), Qt::CaseInsensitive) == 0)
            return thresholds.lngExtra[size_t(i)];
    return -1;
}

QStringList BuiltInEpgProfiles() {
    QStringList l;
    for (const TBuiltIn& b : BuiltIns())
        l << QString::fromLatin1(b.name);
    return l;
}

const QString& DefaultEpgProfileName() {
    static const QString name = QStringLiteral("aphid");
    return name;
}

// An unknown name yields a profile whose name is empty, which is how LoadEpgProfile tells a
// built-in from a file-only section. On a match, the name takes the built-in's own spelling,
// whatever the case of the request.
TEpgProfile BuiltInEpgProfile(const QString& name) {
    TEpgProfile p;
    for (const TBuiltIn& b : BuiltIns()) {
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) != 0) continue;
        p.name = QString::fromLatin1(b.name);
        for (const auto& [label, role] : b.labels)
            p.AddLabel(QString::fromUtf8(label), QString::fromLatin1(role));
    }
    return p;
}

// --- Conventions -------------------------------------------------------------------------------

const std::vector<TEpgChoice>& EpgChoices() {
    // Built once. Each entry pairs a command-line name and its accepted values with the
    // TEpgOptions field that stores the value's index, plus the help text and the captions used by
    // EpgChoiceValueCaption.
    static const std::vector<TEpgChoice> list = {
        Choice<&TEpgOptions::aggregate>(
            "aggregate", {"insect", "probe"},
            "insect: counts, totals, means and maxima of waveform events over the whole insect; "
            "probe: computed within each probe, then averaged over the probes that show the "
            "waveform",
            "Events summed over", {"the whole insect", "each probe, then averaged"}),
        Choice<&TEpgOptions::windowStart>(
            "window-start", {"recording", "first-mark", "first-probe"},
            "where the analysis window opens: at 0 s, the start of the recording (the time "
            "before the first mark is then unmarked: no event, and left out of the window's "
            "length), at the first mark, or at the start of the first probe",
            "Window opens at", {"the start of the recording", "the first mark", "the first probe"}),
        Choice<&TEpgOptions::cut>(
            "cut", {"keep", "drop"},
            "the event cut off by the end of the window: kept with its clipped duration, or "
            "dropped (the window then ends where it starts; onsets of E, E1, E2 and G still see "
            "it)",
            "Event cut by the window end", {"keep", "drop"}),
        Choice<&TEpgOptions::absent>(
            "absent", {"na", "censor"},
            "time-to-first values of a waveform that never occurs: NA, or censored at the end of "
            "the window (for survival analysis)",
            "Time to a waveform never seen", {"NA", "the window's length"}),
        Choice<&TEpgOptions::susE2>("sus-e2", {"gt", "ge"},
                                    "sustained E2 is longer than (gt) or at least (ge) the "
                                    "SusE2 threshold",
                                    "Sustained E2", {"longer than %1 s", "at least %1 s"}),
        Choice<&TEpgOptions::cCount>(
            "c-count", {"merged", "literal"},
            "C periods: C marks joined across the pd and E1e between them, or every C mark",
            "C periods", {"joined across pd and E1e", "one per C mark"}),
        Choice<&TEpgOptions::pd>(
            "pd", {"separate", "pathway"},
            "pd time kept apart from C, or counted as C (a pd then joins the C beside it)",
            "pd time", {"apart from C", "counted as C"}),
        Choice<&TEpgOptions::nPrb>(
            "nprb", {"including", "before"},
            "NPrbToFrst*: the number of the probe that holds the waveform, or of the probes "
            "before it",
            "Probes to the first E1, E2, G", {"with the probe holding it", "only those before it"}),
        Choice<&TEpgOptions::firstE>(
            "first-e", {"e1e2", "period"},
            "DurFrstE: the first E1 plus the E2 right after it, or the whole first phloem period",
            "Duration of the first E", {"E1 and the E2 after it", "the first phloem period"}),
        Choice<&TEpgOptions::sequence>(
            "sequence", {"aphid", "non-conventional"},
            "aphid: the expected sequence, with a note for each departure (E2 without E1 before "
            "it in its phloem period, a probe that does not open with pathway); "
            "non-conventional: no such notes, and G between phloem events stays inside the "
            "phloem period",
            "Waveform sequence", {"aphid (expected order)", "non-conventional"}),
        Choice<&TEpgOptions::shortRecording>(
            "short", {"keep", "exclude"},
            "an insect whose recording ends before the window's length is reached: kept with a "
            "note, or rejected",
            "Recording shorter than the window", {"keep, with a note", "reject"}),
        Choice<&TEpgOptions::hourly>(
            "hourly", {"off", "discrete", "cumulative"},
            "variables hour by hour: off (the whole window), discrete (each hour of the window "
            "on its own, events cut at the hour's ends) or cumulative (from the window's start "
            "up to the end of each hour); one row per insect and hour",
            "Hour by hour",
            {"no, the whole window", "each hour on its own", "from the start to each hour"}),
    };
    return list;
}

// The pointer refers into the static list, so it stays valid for the rest of the program. Names
// match regardless of case, and an unknown name gives nullptr.
const TEpgChoice* FindEpgChoice(QStringView name) {
    for (const TEpgChoice& c : EpgChoices())
        if (name.compare(c.name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The value is matched regardless of case, and its index is stored through set. A wrong value
// reports every allowed one, for example: cut must be keep or drop, not "x".
bool SetEpgChoice(TEpgOptions& options, QStringView name, QStringView value, QString& error) {
    const TEpgChoice* c = FindEpgChoice(name);
    if (!c) {
        error = QStringLiteral("unknown convention ") + name.toString();
        return false;
    }
    for (qsizetype i = 0; i < c->values.size(); ++i)
        if (value.compare(c->values[i], Qt::CaseInsensitive) == 0) {
            c->set(options, int(i));
            return true;
        }
    error = QStringLiteral("%1 must be %2, not \"%3\"")
                .arg(c->name, c->values.join(QStringLiteral(" or ")), value.toString());
    return false;
}

// Takes the caption at value, falling back to the value's own name when there are fewer captions,
// and to an empty string past both lists. "%1" is filled with the SusE2 threshold, so with 600 s
// the caption reads "longer than 600 s".
QString EpgChoiceValueCaption(const TEpgChoice& choice, int value,
                              const TEpgThresholds& thresholds) {
    QString text = choice.valueCaptions.value(value, choice.values.value(value));
    if (text.contains(QLatin1String("%1")))
        text = text.arg(QString::number(thresholds.susE2, 'g', 12));
    return text;
}

// Gives the usage form of the option, for example "--cut keep|drop".
QString EpgChoiceOption(const TEpgChoice& choice) {
    return QStringLiteral("--") + choice.name + QLatin1Char(' ') +
           choice.values.join(QLatin1Char('|'));
}

// Gives an empty string when the field holds an index outside values, rather than reading past the
// list.
QString EpgChoiceValue(const TEpgOptions& options, const TEpgChoice& choice) {
    const int v = choice.get(options);
    return v >= 0 && v < choice.values.size() ? choice.values[v] : QString();
}

// Accepts a comma as the decimal mark and only digits, '.', 'e', 'E' and '-'. The 40-character cap
// keeps every copied character inside buf. from_chars must consume all of it, and the result must
// lie between 0 and 1e9: "1,5" gives 1.5 and "1e3" gives 1000, while "+3", "12 s" and "-2" all
// fail.
bool ParseEpgSeconds(QStringView text, double& seconds) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 40) return false;
    char buf[48];
    int n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ',') {
            buf[n++] = '.';
        } else if ((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E' || u == '-') {
            buf[n++] = char(u);
        } else {
            return false;
        }
    }
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n || !(v >= 0) || v > 1e9) return false;
    seconds = v;
    return true;
}

// "whole" is stored as 0, and EpgWindowLengthText writes any value that is not positive back as
// "whole", so 0 and "whole" round-trip into each other.
bool ParseEpgWindowLength(QStringView text, double& seconds) {
    if (text.trimmed().compare(u"whole", Qt::CaseInsensitive) == 0) {
        seconds = 0;
        return true;
    }
    return ParseEpgSeconds(text, seconds);
}

// Up to 12 significant digits in the shortest form, so 3600 is written "3600" and 0.5 is written
// "0.5".
QString EpgWindowLengthText(double seconds) {
    return seconds > 0 ? QString::number(seconds, 'g', 12) : QStringLiteral("whole");
}

// --- Profiles in the settings store --------------------------------------------------------------

QString EpgProfilesFileName() {
    return ConfigFolder() + QStringLiteral("epgprofiles.ini");
}

// Built-ins come first, then the file's sections whose names are not already listed regardless of
// case; a section named "Aphid" therefore adjusts the built-in rather than adding a second entry.
QStringList EpgProfileNames() {
    QStringList names = BuiltInEpgProfiles();
    for (const QString& s : TStRegIni(EpgProfilesFileName()).ReadSections())
        if (!names.contains(s, Qt::CaseInsensitive)) names << s;
    return names;
}

// Order of work: start from the built-in of that name, or for a file-only section from its Base
// (aphid by default); Roles replaces the whole label set; threshold keys follow, read only after
// Roles so that the new extra roles' Lng keys are known; then Variables and ChecksOff. On any
// error, profile is left untouched.
bool LoadEpgProfile(const QString& name, TEpgProfile& profile, QString& error) {
    TStRegIni ini(EpgProfilesFileName());
    const bool inFile = ini.SectionExists(name);
    TEpgProfile p = BuiltInEpgProfile(name);
    if (p.name.isEmpty() && !inFile) {
        error = QStringLiteral("no profile \"%1\" (profiles: %2)")
                    .arg(name, EpgProfileNames().join(QStringLiteral(", ")));
        return false;
    }
    if (inFile) {
        ini.SetCurrentSection(name);
        const QString where = QStringLiteral("profile %1 in %2").arg(name, ini.FileName());
        if (p.name.isEmpty()) {
            // Base is read only when the name is not itself a built-in, so a section named after a
            // built-in always starts from that built-in.
            const QString base = ini.ReadString(QStringLiteral("Base"), DefaultEpgProfileName());
            p = BuiltInEpgProfile(base);
            if (p.name.isEmpty()) {
                error = QStringLiteral("%1: Base=%2 is not a built-in profile (%3)")
                            .arg(where, base, BuiltInEpgProfiles().join(QStringLiteral(", ")));
                return false;
            }
        }
        p.name = name;
        const QString roles = ini.ReadString(QStringLiteral("Roles"), QString());
        // A non-empty Roles replaces the base's labels and roles instead of adding to them.
        if (!roles.isEmpty()) {
            TEpgProfile withRoles;
            withRoles.name = name;
            for (const QString& pair : roles.split(',', Qt::SkipEmptyParts)) {
                // The last colon divides label from role, so a label may itself contain ':'.
                // Without any colon, colon is -1 and the pair is reported as an error.
                const qsizetype colon = pair.lastIndexOf(':');
                const QString label = pair.left(colon).trimmed();
                const QString role = pair.mid(colon + 1).trimmed();
                if (colon < 0 || !withRoles.AddLabel(label, role)) {
                    error = QStringLiteral("%1: Roles has \"%2\"; write label:ROLE, each label "
                                           "once, the role in letters, digits or _")
                                .arg(where, pair.trimmed());
                    return false;
                }
            }
            // Thresholds of the base stay unless the section gives its own below.
            withRoles.thresholds.susE2 = p.thresholds.susE2;
            withRoles.thresholds.lngG = p.thresholds.lngG;
            withRoles.thresholds.shrtPrb = p.thresholds.shrtPrb;
            withRoles.thresholds.vShrtPrb = p.thresholds.vShrtPrb;
            for (const QString& t : p.ThresholdNames())
                if (withRoles.Threshold(t) >= 0) withRoles.SetThreshold(t, p.Threshold(t));
            p = withRoles;
        }
        // A missing or empty key keeps the value already held; a key that is present must parse as
        // seconds, or the whole load fails.
        for (const QString& t : p.ThresholdNames()) {
            const QString text = ini.ReadString(t, QString());
            if (text.isEmpty()) continue;
            double s = 0;
            if (!ParseEpgSeconds(text, s)) {
                error = QStringLiteral("%1: %2=%3 is not a number of seconds").arg(where, t, text);
                return false;
            }
            p.SetThreshold(t, s);
        }
        // Variables are checked against the codes available to the profile as built so far, roles
        // included, and stored with the known code's spelling, so "durnp" would be kept under its
        // canonical code. The list replaces the base's, but only when the key is present.
        const QString vars = ini.ReadString(QStringLiteral("Variables"), QString());
        if (!vars.isEmpty()) {
            const QStringList known = AllEpgVariableCodes(p);
            p.variables.clear();
            for (const QString& v : vars.split(',', Qt::SkipEmptyParts)) {
                const QString code = v.trimmed();
                qsizetype i = 0;
                while (i < known.size() && known[i].compare(code, Qt::CaseInsensitive) != 0)
                    ++i;
                if (i == known.size()) {
                    error = QStringLiteral("%1: Variables has %2, which is not a variable")
                                .arg(where, code);
                    return false;
                }
                p.variables << known[i];
            }
        }
        const QString off = ini.ReadString(QStringLiteral("ChecksOff"), QString());
        // ChecksOff is cleared even when the key is absent, so disabled checks never come from the
        // base. Each entry is kept under the rule's canonical name, whatever case it was written
        // in.
        p.checksOff.clear();
        for (const QString& name : off.split(',', Qt::SkipEmptyParts)) {
            TEpgRule rule;
            if (!EpgRuleFromName(name, rule)) {
                QStringList rules;
                for (TEpgRule r : EpgRules())
                    rules << EpgRuleName(r);
                error = QStringLiteral("%1: ChecksOff has %2, which is not a check (%3)")
                            .arg(where, name.trimmed(), rules.join(QStringLiteral(", ")));
                return false;
            }
            p.checksOff << EpgRuleName(rule);
        }
    }
    // Assigned only here, after every key has passed, which is why each failure above can return
    // without touching profile.
    profile = p;
    return true;
}

// Writes one section in the form LoadEpgProfile reads: Roles lists every label as label:ROLE and
// every threshold is written, so reading it back rebuilds the same label set and thresholds
// whatever the Base. Variables and ChecksOff are left out when empty.
QString EpgProfileIniText(const TEpgProfile& profile) {
    QStringList roles;
    for (qsizetype i = 0; i < profile.labels.size(); ++i)
        roles << profile.labels[i] + ':' + profile.RoleName(profile.roles[size_t(i)]);
    QString text = '[' + profile.name + "]\n";
    text += QStringLiteral("Roles=") + roles.join(QStringLiteral(", ")) + '\n';
    for (const QString& t : profile.ThresholdNames())
        text += t + '=' + QString::number(profile.Threshold(t), 'g', 12) + '\n';
    if (!profile.variables.isEmpty())
        text += QStringLiteral("Variables=") + profile.variables.join(QStringLiteral(", ")) + '\n';
    if (!profile.checksOff.isEmpty())
        text += QStringLiteral("ChecksOff=") + profile.checksOff.join(QStringLiteral(", ")) + '\n';
    return text;
}
