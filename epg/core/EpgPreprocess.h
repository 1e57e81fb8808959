// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From marks to events: the rules every EPG variable and every mark check stands on. In order:
// reject what cannot be computed; fold pd sub-phases into their pd; drop zero-length events and
// merge repeats; clip to the analysis window; find the probes. Each step is a function of its
// own so the checks can run the ones they need.

#include "EpgMarks.h"
#include "EpgProfile.h"

#include <vector>

struct TEpgSubPhase {
    int role = erII1;
    double start = 0, end = 0;
};

// Plain data, so that thousands of them are copied and moved as bytes.
struct TEpgEvent {
    int role = erNP;
    int label = 0; // index into the marks' labels
    double start = 0, end = 0;
    int row = 0;            // of the mark that starts it
    bool truncated = false; // cut off by the end of the window or of the recording
    bool leftCut = false;   // cut off by the start of the window (an hour's, say)
    int probe = -1;         // index into the probes; -1 outside probes
    // A pd's sub-phases, in time order: subCount of them from firstSub on in the list that goes
    // with the events. Every event's sub-phases follow those of the events before it.
    int firstSub = 0, subCount = 0;

    double Duration() const { return end - start; }
};
using TEpgEvents = std::vector<TEpgEvent>;
using TEpgSubPhases = std::vector<TEpgSubPhase>;

struct TEpgProbe {
    double start = 0, end = 0;
    int first = 0, last = 0;    // indices of its first and last event
    bool leftTruncated = false; // the recording, or the window, opens inside it

    double Duration() const { return end - start; }
};

enum class TEpgNoteKind {
    Labels,         // which label set named the slots
    Rejected,       // the insect is not computed
    Dropped,        // a zero-length event was left out
    Merged,         // a repeated waveform was counted as one
    LeftTruncated,  // the recording opens inside a probe
    Truncated,      // the last event is cut off by the window's end
    ShortRecording, // the recording ends before the window's length
    Sequence,       // a departure from the expected (aphid) sequence
};
QString EpgNoteKindName(TEpgNoteKind kind);

struct TEpgNote {
    TEpgNoteKind kind = TEpgNoteKind::Labels;
    int row = 0;  // 0: about the whole insect
    double t = 0; // where it happened, in seconds; meaningful with a row
    QString text;
};
using TEpgNotes = std::vector<TEpgNote>;

struct TEpgPrepared {
    QString rejected;   // why the insect cannot be computed; empty when it can
    QStringList labels; // the names the events' labels index
    TEpgEvents events;  // merged and clipped to the window, in time order
    TEpgSubPhases subs; // the events' sub-phases
    std::vector<TEpgProbe> probes;
    double firstMark = 0, recordingEnd = 0; // the times of the first mark and of T
    double w0 = 0, w1 = 0;                  // the analysis window
    double excluded = 0;                    // EXCLUDED time inside it
    double unmarked = 0;                    // time inside it before the first mark: no event at all
    TEpgNotes notes;
};

// The role of each of the marks' labels (T gets -1; a label in no role too).
std::vector<int> EpgLabelRoles(const QStringList& labels, const TEpgProfile& profile);
// Step 1: why the marks cannot be computed (times that decrease, T missing or not last, a label
// in no role), or empty. roles receives the role of each of the marks' labels, as
// EpgLabelRoles gives them.
QString EpgRejectReason(const TEpgMarks& marks, const TEpgProfile& profile,
                        std::vector<int>& roles);
// Steps 2 and 3 on marks that passed step 1: the events of the whole recording, unclipped, and
// their sub-phases. Empty reason when they could be built; else why (a sub-phase outside a pd).
QString BuildEpgEvents(const TEpgMarks& marks, const std::vector<int>& roles, TEpgEvents& events,
                       TEpgSubPhases& subs, TEpgNotes& notes);
// The probes among the first count events, each a run of probing events; sets each event's probe.
// A probe is left-truncated when it opens at the first mark (firstMark) or with an event the
// window's start cut.
void FindEpgProbes(TEpgEvents& events, size_t count, double firstMark,
                   std::vector<TEpgProbe>& probes);
std::vector<TEpgProbe> FindEpgProbes(TEpgEvents& events, size_t count, double firstMark);
// Phloem periods among the first count events, as index ranges [first, last]. The
// non-conventional sequence keeps G between phloem events inside the period.
std::vector<std::pair<int, int>> EpgPhloemPeriods(const TEpgEvents& events, size_t count,
                                                  TEpgSequence sequence);
// Step 4 again for part of the window, [a, b] inside [p.w0, p.w1] (an hour, or the window up
// to the end of an hour): the events and sub-phases of the prepared window p into part, cut at
// a and b and flagged where cut, with its probes, its EXCLUDED and unmarked time and a note for
// each cut, as if [a, b] were the analysis window. hour numbers the part in the notes ("hour 3:
// ..."); without notes (a batch that keeps none) none is written.
void ClipEpgWindow(const TEpgPrepared& p, double a, double b, int hour, bool notes,
                   const TEpgOptions& options, TEpgPrepared& part);

// Every step.
TEpgPrepared PrepareEpgMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                             const TEpgOptions& options);
// The same for a batch: roles as EpgLabelRoles gives them for the marks' labels, and the
// result goes into p, whose lists keep their room from one insect to the next. Without notes, the
// notes of cut events and sequence departures are not written (a batch that keeps none).
void PrepareEpgMarks(const TEpgMarks& marks, const std::vector<int>& roles,
                     const TEpgProfile& profile, const TEpgOptions& options, TEpgPrepared& p,
                     bool notes = true);
