// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkData.h"

#include "EpgChecks.h"
#include "EpgProfile.h"
#include "EpgVarsCommand.h"
#include "Paths.h"
#include "Platform.h"
#include "RecordingOverview.h"
#include "Waves.h"

#include <QFileInfo>
#include <set>

// The slot names are loaded for the default set (the empty name) and then for each named set.
// labelSlots is built from the same list just stored in names, so the two maps always hold the
// same keys.
TEpgMarkLabelSets::TEpgMarkLabelSets() {
    TWaves waves;
    waves.GetWaveSetNames(setNames);
    for (const QString& set : QStringList{QString()} + setNames) {
        names[set] = waves.LoadWaveNames(set);
        labelSlots.emplace(set, TEpgLabelSlots(names[set]));
    }
}

const QString& EpgMarkDraftSuffix() {
    // Built once on first use and shared by reference after that.
    static const QString suffix = QStringLiteral("_draft.ANA");
    return suffix;
}

bool FindEpgMarkExamples(const QStringList& paths, TEpgMarkSearch& search, QString& error) {
    QStringList files;
    // Folders are searched for analysis files and files are taken as given. The first path that
    // does not exist fails the search before any file is looked at, and search is left unchanged.
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        if (fi.isDir()) {
            files << FindAnalysisFiles(p);
        } else if (fi.exists()) {
            files << p;
        } else {
            error = QStringLiteral("%1: no such file or folder").arg(p);
            return false;
        }
    }
    std::set<QString> recordings;
    for (const QString& file : files) {
        // The suffix is compared without regard to case, so a name ending "_DRAFT.ana" is skipped
        // too.
        if (file.endsWith(EpgMarkDraftSuffix(), Qt::CaseInsensitive)) {
            search.skipped << QStringLiteral("%1: a draft, not marks a person made").arg(file);
            continue;
        }
        TEpgMarkExample e;
        e.analysisFile = file;
        e.hours = HourFilesBesideAnalysisFile(file);
        if (e.hours.empty()) {
            search.skipped << QStringLiteral("%1: no hour files beside it").arg(file);
            continue;
        }
        // The hours of one recording are found from any of its analysis files.
        QString hour;
        for (const QString& h : e.hours)
            if (!h.isEmpty()) {
                hour = h;
                break;
            }
        // The recording is keyed by the absolute path of its first existing hour file, without the
        // extension. Of several analysis files beside one recording, the first in file order is
        // taken.
        const QString recording = PathWithoutExtension(QFileInfo(hour).absoluteFilePath());
        if (!recordings.insert(recording).second) {
            search.skipped << QStringLiteral(
                                  "%1: another analysis file of the same recording was taken")
                                  .arg(file);
            continue;
        }
        search.found.push_back(std::move(e));
    }
    return true;
}

bool ReadEpgMarkSpans(const QString& analysisFile, const TEpgMarkLabelSets& sets,
                      TEpgMarkSpans& spans, QString& error) {
    spans.clear();
    // std::map::at below throws std::out_of_range if the chosen set name is not among those read
    // into sets.
    const TEpgLabelChoice choice = ChooseEpgLabelSet(analysisFile, QString(), sets.setNames);
    QByteArray bytes;
    if (!ReadWholeFile(analysisFile, bytes, error)) {
        error = QStringLiteral("cannot read it: ") + error;
        return false;
    }
    TEpgMarks marks;
    if (!EpgMarksFromFile(bytes, sets.labelSlots.at(choice.setName), marks, error)) return false;
    // The profile is built once and kept for every later call.
    static const TEpgProfile profile = BuiltInEpgProfile(DefaultEpgProfileName());
    // Faults that leave the times or the waveforms in doubt; the others (a repeated waveform, a
    // probe that opens oddly) still make good examples.
    for (const TEpgFinding& f : CheckEpgMarks(marks, profile, TEpgSequence::NonConventional)) {
        // Repeat and ZeroLength findings are let through. Any other finding stops the read with
        // its reason, prefixed by its row when the row is above 0.
        if (f.rule == TEpgRule::Repeat || f.rule == TEpgRule::ZeroLength) continue;
        error = f.row > 0 ? QStringLiteral("row %1: %2").arg(f.row).arg(f.reason) : f.reason;
        return false;
    }
    const QStringList& slotNames = sets.names.at(choice.setName);
    // The last mark is used only as the end of the one before it. With fewer than two marks, no
    // span is made.
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        const TEpgMark& m = marks.marks[i];
        const double end = marks.marks[i + 1].t;
        // A mark whose next mark is at the same time or earlier spans nothing and is skipped.
        if (end <= m.t) continue;
        TEpgMarkSpan s;
        s.label = marks.Label(m);
        s.role = profile.RoleOf(s.label);
        // The code is the slot index plus 1, so a label missing from the slot names gets code 0.
        s.code = int(slotNames.indexOf(s.label)) + 1;
        s.start = m.t;
        s.end = end;
        // A sub-phase is the rest of its pd (the checks made sure there is one before it).
        if (IsSubPhaseRole(s.role) && !spans.empty()) {
            spans.back().end = end;
            continue;
        }
        // Touching spans of one label are joined. For example, np 0-10 followed by np 10-25
        // becomes np 0-25.
        if (!spans.empty() && spans.back().label == s.label && spans.back().end == s.start) {
            spans.back().end = end;
            continue;
        }
        spans.push_back(s);
    }
    return true;
}
