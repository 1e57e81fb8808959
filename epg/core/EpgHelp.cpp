// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgHelp.h"

#include "EpgProfile.h"
#include "EpgVariables.h"

namespace {

// Column of the descriptions in the plain help.
constexpr int kHelpColumn = 30;

// Formats one help entry: the lead indented by two spaces, then the words of text starting at
// column kHelpColumn and wrapped under it. The result always ends with a newline, so entries are
// simply appended one after another; an empty text leaves the padded lead alone on its line.
QString Item(const QString& lead, const QString& text) {
    QString out, row = QStringLiteral("  ") + lead;
    // A lead of 29 characters or more would leave fewer than two spaces before the description, so
    // it gets a line of its own and the description starts on the next. Example: "  -o FILE" is 9
    // characters and is padded to 30, while a row of 28 characters still keeps two spaces.
    if (row.size() >= kHelpColumn - 1) {
        out = row + '\n';
        row = QString(kHelpColumn, ' ');
    } else {
        row = row.leftJustified(kHelpColumn, ' ');
    }
    // Wrapped at 100 columns, under the description column.
    bool empty = true;
    // Splitting on single spaces with empty parts skipped collapses runs of spaces in the text; a
    // newline inside the text is no break point and stays within its word.
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // Worked case: a row of 95 characters and the word "window" give 95 + 1 + 6 = 102 > 100,
        // so the row is flushed and the word starts a fresh row.
        if (!empty && row.size() + 1 + word.size() > 100) {
            out += row + '\n';
            // The continuation row starts as 30 spaces, so later lines of an entry line up under
            // the first word of its description.
            row = QString(kHelpColumn, ' ');
            empty = true;
        }
        row += (empty ? QString() : QStringLiteral(" ")) + word;
        empty = false;
    }
    // The last row is flushed here; out already holds the lead's own line, when it had one, and
    // every full row.
    return out + row + '\n';
}

// The definition with the option that changes it, for readers of the command line's words:
// "... counted one per C mark: --c-count literal)".
QString DefinitionWithOption(const TEpgVariable& v) {
    if (v.option.isEmpty()) return v.definition;
    // A definition that closes with a parenthesis gets the option inside it, after a colon; any
    // other gets it in new parentheses: "total time" with option "--pd pathway" gives "total time
    // (--pd pathway)".
    if (v.definition.endsWith(')')) return v.definition.chopped(1) + ": " + v.option + ')';
    return v.definition + " (" + v.option + ')';
}

} // namespace

// Codes that both help texts flag with an asterisk. The list is built once, on the first call, and
// matched exactly and with case, so a code spelled differently is not flagged.
bool IsRecalledEpgVariable(const QString& code) {
    static const QStringList recalled = {"NumShrtPrb",
                                         "DurScndNp",
                                         "NumPrbAftFrstE1",
                                         "NumPrbAftFrstSusE2",
                                         "TmFrstPd",
                                         "DurPrbBfrFrstE",
                                         "NumSnglE1",
                                         "TtlSnglE1",
                                         "PctE1toE2",
                                         "PctE1toSusE2",
                                         "DurE1BfrFrstSusE2",
                                         "E1Share",
                                         "PotE2Idx",
                                         "NPrbToFrstE1",
                                         "NPrbToFrstE2",
                                         "MnSnglE1",
                                         "MdnSnglE1",
                                         "MaxSnglE1",
                                         "NumShrtPrbAftFrstE1",
                                         "NumPdPerMinC",
                                         "DurPrbBfrFrstE2",
                                         "DurPrbBfrFrstSusE2",
                                         "NumFrE1",
                                         "TtlFrE1",
                                         "MnFrE1",
                                         "MdnFrE1",
                                         "MaxFrE1",
                                         "MnE1BfrSusE2",
                                         "NumE12",
                                         "TtlE12",
                                         "MnE12",
                                         "MdnE12",
                                         "MaxE12",
                                         "FrE1PerE12",
                                         "PctEPerFail",
                                         "E2CRatio"};
    return recalled.contains(code);
}

// The conventions the definitions leave open, one paragraph each, as plain text: the plain help
// prints each as a "-" item wrapped by Item, and the HTML help escapes each into a list entry, so
// the texts may hold quotes and need no markup. A new list is made on every call.
QStringList EpgOpenChoices() {
    return {
        "Marks of one label that follow each other are counted as one event (with a note; the "
        "mark checks report them as \"same waveform as the mark before\"); an "
        "event of no length is left out (with a note) before that, so C, pd (0 s), C is one C.",
        "Labels are matched to roles without regard to case. A label of the file that is in no "
        "role of the profile rejects the insect, naming the label.",
        "A sub-phase mark (II-1, II-2, II-3) belongs to the pd before it; after anything else it "
        "rejects the insect. An unmarked II-1 is the time from the pd's start to the first marked "
        "sub-phase.",
        "EXCLUDED time (unreadable signal) belongs to no probe: it ends a probe, and it is taken "
        "out of the window only for PctPrbW.",
        "The window opens at 0 s, the start of the recording (--window-start recording, the "
        "default). The time before the first mark is unmarked: neither np nor probing, in no "
        "count, total or mean, and left out of the window's length like EXCLUDED time (PctPrbW); "
        "TmFrst* still count from 0 s. Earlier versions opened the window at the first mark: "
        "for a file whose first mark is later than 0 s, the TmFrst* values now include the "
        "unmarked time before it; --window-start first-mark gives the former values. A probe "
        "that opens at the first mark is left-truncated, as the recording started inside it.",
        "With --window-start first-probe and no probe at all, the window opens at the first mark.",
        "--hourly cuts the window into hours from its start, the last one as long as what is "
        "left, and gives one row per insect and hour, with the hour's number (1 for the first) in "
        "a column hour after channel; an insect that cannot be computed keeps one row, without "
        "an hour. discrete: every hour is a window of its own: an event running across its end "
        "is cut there (kept or dropped as --cut says), one running on from before its start "
        "counts with its part in the hour, is always kept and its probe is left-truncated (a "
        "probe or an E2 running at the hour's start is the hour's first, at 0 s). So an event "
        "across hours is an event of each hour it touches, thresholds tested on its part. With "
        "--cut keep the hours' TtlPrb, TtlNp and waveform totals add up to the whole window's; "
        "counts and classified events (sustained E2, single and fraction E1, E12 phases) need "
        "not. cumulative: from the window's start to the end of each hour, the values "
        "--window-length would give. --summary then summarises each hour.",
        "Single and fraction E1: an E1 whose next event is E2 (an E1 between two E2 too) is a "
        "fraction E1, one followed by anything else a single E1; an E1 with no next event in the "
        "window is neither. A phloem period that reaches E2 is an E12 phase, taken whole from "
        "its first E1 (E1 and E2 together); one without E2 is failed when another event follows "
        "it in the window, else (cut off by the window's end) neither.",
        "A recording that ends before --window-length keeps its own end, with a note; --short "
        "exclude rejects such insects instead.",
        "--aggregate probe changes the counts, totals, means and maxima of waveform events (C, "
        "pd, II-2, II-3, E1e, E1, E2, sustained E2, single E1, G, long G, F and extra roles): "
        "each is taken within every probe that shows the waveform and averaged over those "
        "probes. It also covers the medians (MdnC, MdnE2, ...) and the fraction E1 and E12 phase "
        "counts, totals, means, medians and maxima. np, probe, ratio and time-to-first variables "
        "are per insect by nature (MdnPrb, MdnNp, MaxNp, MnE1BfrSusE2 and NumPdPerMinC too), "
        "and the ratios always use the insect's totals.",
        "--absent censor applies to every TmFrst* variable (TmFrstPrb and TmFrstPd too): the "
        "window's length; TmFrstPrbFrst* are censored at the time from the first probe to the "
        "window's end, and stay NA without any probe. Counts of probes (NPrbToFrst*) and np "
        "times (DurNpBfrFrst*) stay NA.",
        "--cut drop: only TmFrst*, NPrbToFrst* and DurNpBfrFrst* of E, E1, E2 and G, "
        "TmFrstPrbFrstE12, DurPrbBfrFrstE2 and the first E1 that NumShrtPrbBfrFrstE1 and "
        "NumShrtPrbAftFrstE1 compare with see the dropped event. An E1 right before a dropped E2 "
        "still counts as followed by E2 (PctE1toE2), never by a sustained one, and is neither a "
        "single nor a fraction E1.",
        "An E1 whose next event lies outside the window is not classified (single or followed "
        "by E2), like one cut off by the window's end.",
        "--pd pathway counts pd time as C time; counted merged, a pd joins the C beside it into "
        "one period, counted literally its time goes to the C mark it follows.",
        "--sus-e2 applies to sustained E2 only: long G is longer than LngG, and a long event of "
        "an extra role (NumLngD) lasts at least its threshold, as the literature counts it.",
        "The sequence mode changes no value of the aphid sequence itself: aphid adds notes for "
        "an E2 with no E1 before it in its phloem period and for a probe that opens with neither "
        "C, pd nor E1e; non-conventional keeps G between phloem events inside the phloem period "
        "(NumEPer, DurFrstE with --first-e period).",
        "Extra roles of a profile get variables named after the role: NumD, TtlD, MnD, MaxD, "
        "NumLngD, PrcntPrbD, TmFrstPrbFrstD, DurNpBfrFrstD.",
        "A profile without a Variables list outputs the variables of the roles it has labels "
        "for: whitefly has no E1e, II-2 or II-3 columns, psyllid no pd, E1e or F columns.",
        "The label set of a file: --labels, else the named set whose name starts with the tag "
        "after the last \"_\" of the file name when exactly one does, else the default set; "
        "the choice is a note of the file. The channel is the number after \"ch\" in the name.",
        "A file that cannot be read or computed keeps its row, with the reason as status and "
        "NA values; epgvars then says why on standard error and exits with 1.",
    };
}

// Builds the plain help of epgvars top to bottom: usage, output options, where output may go,
// profile options, conventions, exit status, variables, open choices and sources. Text passed to
// Item is wrapped by it; the literal paragraphs between carry their own line breaks and are not
// rewrapped, so their lines must be kept short by hand.
QString EpgVarsHelpText() {
    QString h;
    // The usage line and the section titles are plain strings with their own blank lines; only the
    // entries between them go through Item.
    h += "Usage: epgvars [options] PATH... > out.csv\n\n"
         "EPG variables per insect from analysis files (*.ANA) saved by the analyser. A PATH is "
         "an\nanalysis file, or a folder searched (subfolders too) for *.ana files.\n\n"
         "Output\n";
    h += Item("-o FILE", "write the table to FILE (replaced whole, never left half written) "
                         "instead of standard output; - is standard output");
    h += Item("--format wide|long",
              "wide (default): one row per insect: file,status,channel, then one column per "
              "variable; status is ok or why the insect was rejected; channel is the number in "
              "the file name. long: one row per insect and variable: "
              "insect,status,channel,variable,value,unit. With --hourly both have a column "
              "hour after channel, and a row per hour");
    h += Item("--summary",
              "one row per variable over the insects computed: variable,unit,n,mean,"
              "se,pct_showing. NA values are left out of n, so non-performers enter "
              "counts and totals as 0 and leave means out; pct_showing is the % of "
              "insects with at least one event, for the waveform counts. With --hourly, "
              "a block per hour, each row starting with the hour");
    h += Item("--na TEXT", "the text of a missing value (default NA)");
    h += Item("--notes FILE", "what preprocessing found in each file, as file,kind,row,time,note: "
                              "the label set chosen, events left out or merged, the event cut off "
                              "at the end, a probe cut off at the start, sequence departures");
    // The rule names listed here are written out, not taken from EpgRuleName, so a new rule
    // appears in this text only when it is added here and to the HTML help by hand.
    h +=
        Item("--check", "instead of the variables, check the marks of every file: one line per "
                        "finding as file,row,rule,reason (row: the line in the file, the mark's "
                        "number counted from the earliest, as the analyser's grid numbers it); "
                        "exit code 1 when there is any. The rules: not-a-mark (a line that is no "
                        "mark; the file is not checked further), end-mark (T missing or not last), "
                        "same-waveform (the same waveform as the mark before; names both rows), "
                        "time-order, no-role (a label in no role of the profile), sub-phase (II-1, "
                        "II-2, II-3 outside a pd), zero-length, and in the aphid sequence "
                        "e2-without-e1 (in its phloem period) and probe-start (a probe that does "
                        "not open with C, pd or E1e). A profile switches rules off with "
                        "ChecksOff=rule, ...");
    h += Item("--timeline PICTURE", "instead of the variables, draw the waveform timeline of every "
                                    "file, one band per insect on a shared time axis, as PICTURE "
                                    "(.svg or .png); with --check, both");
    h += Item("--timeline-signal",
              "with --timeline, draw each insect's recorded signal (its smallest and largest value "
              "per pixel) under its band, from the hour files of its recording beside its "
              "analysis file (name-chN.D01 ... beside name-chN_Tag.ANA); missing hours show grey, "
              "and an insect without hour files keeps its band alone, with a note");
    h += "Where output may go: a regular file is replaced whole, only once every byte has reached "
         "the\ndisk (kept as it was when the output fails); a link to a file replaces the file it "
         "points at;\na device (/dev/null), a named pipe or a socket is written where it is, "
         "never replaced; a folder\nis refused. \"-\" is standard output for -o, --notes and "
         "--timeline (the timeline as SVG); at\nmost one output may go there.\n";
    h += "Numbers have \".\" decimals whatever the locale, and up to 15 significant digits.\n\n"
         "Profile and labels\n";
    h += Item("--profile NAME",
              "aphid (default), whitefly, psyllid, or a profile of your own in epgprofiles.ini "
              "beside the label sets. A profile gives every waveform label a role (NP, PATH, PD, "
              "II1, II2, II3, E1E, SAL, ING, DER, XYL, EXCLUDED, or a name of your own for an "
              "extra probing role such as D), thresholds and the variables to output");
    h +=
        Item("--list-profiles", "print every profile as a section of epgprofiles.ini, to copy "
                                "and change: Base=, Roles=label:ROLE, ..., thresholds, Variables=");
    h += Item("--labels NAME", "the label set (in wavesets.ini) that names the waveform codes 1 "
                               "to 12 of every file; else the set whose name starts with the tag "
                               "in the file name, else the default set");
    // The default seconds given here are part of the text, not read from the profile.
    h += Item("--threshold NAME=SECONDS",
              "SusE2 (sustained E2, 600), LngG (long G, 600), ShrtPrb (short probe, 180), "
              "VShrtPrb (very short probe, 60), Lng<role> (long event of an extra role, 100); "
              "may be repeated");
    // The section title starts with a newline, leaving an empty line after the previous entry,
    // which Item ended with its own newline.
    h += "\nConventions (the first value is the default)\n";
    // The convention entries come from EpgChoices, so a convention added there shows up here with
    // its name, values and help; the lead is "--" and the name, then the values joined by "|": a
    // choice named x with values a and b gives "--x a|b". Leads too long for the column go on
    // their own line in Item.
    for (const TEpgChoice& c : EpgChoices()) {
        h += Item("--" + c.name + ' ' + c.values.join('|'), c.help);
        // window-length is not among EpgChoices, so it is slotted in right after the window-start
        // entry; should no choice be named window-start, the option is left out of the plain help.
        if (c.name == QStringLiteral("window-start"))
            h += Item("--window-length SECONDS",
                      "the window's length from its start (default: whole, to the end mark T); "
                      "28800 is the usual 8 hours");
    }
    h += "\nExit status: 0 all files computed; 1 some files not computed (their rows say why);\n"
         "2 nothing computed (a wrong option, no files, an output that could not be written).\n\n"
         "Variables (code, unit, definition). When a waveform never occurs in the window its "
         "counts\nand totals are 0; means, medians, maxima, times, indices and ratios with no "
         "denominator are NA.\nA median of an even number of events is the mean of the two in "
         "the middle.\n";
    // One entry per standard variable, its lead being the code, an asterisk when
    // IsRecalledEpgVariable flags it, a space and the unit; the footnote after the list explains
    // the asterisk.
    for (const TEpgVariable& v : StandardEpgVariables())
        h += Item(v.code + (IsRecalledEpgVariable(v.code) ? "*" : "") + ' ' + v.unit,
                  DefinitionWithOption(v));
    // Extra-role variables are named after roles of the profile, so they get one generic entry
    // here rather than coming from StandardEpgVariables.
    h += Item("Num<R> ... <R> extra role",
              "NumD, TtlD, MnD, MaxD, NumLngD, PrcntPrbD, TmFrstPrbFrstD, DurNpBfrFrstD for an "
              "extra role D");
    // The second line of the footnote is indented by two spaces to sit under the text of the
    // first.
    h += "* recalled from the literature without its exact wording at hand: the names stay "
         "stable,\n  the formulas are the defaults to offer.\n\n"
         "Choices made where the definitions leave it open\n";
    // Each open choice is a "-" item, so its paragraph wraps under column 30 like the options.
    for (const QString& c : EpgOpenChoices())
        h += Item("-", c);
    h += "\nSources: Backus et al. 2007 (Ann Entomol Soc Am 100:296); Sarria et al. 2009 (Comput "
         "Electron\nAgric 67:35); Giordanengo 2014 (Arthropod-Plant Interact 8:163); Ebert et al. "
         "2015, 2018;\nthe variable table of Insects 10:407 (2019); Prado & Tjallingii 1994 (the "
         "potential E2 index).\n";
    return h;
}

// Builds the HTML help of the EPG variables window from the same sources as the plain help: the
// conventions of EpgChoices, the standard variables and the open choices. Parts are collected in a
// list and joined by single spaces, which HTML shows as plain spacing; each paragraph after the
// first opens with <br><br>. Captions, options, help texts, units and definitions are
// HTML-escaped, so they may hold "<" or "&".
QString EpgVariablesHelpHtml() {
    QStringList l;
    l << "<b>EPG variables</b> (menu item <b>EPG variables</b>, Ctrl+R) opens a window with the "
         "standard "
         "per-insect EPG variables of the marks in the grid. It follows every change of the grid."
      << "<br><br>The <b>profile</b> gives each waveform label a role (aphid, whitefly, psyllid, "
         "or your own in epgprofiles.ini); the <b>conventions</b> are the choices the literature "
         "argues about, each with its usual default. Both are remembered."
      << "<br><br>Under the table, the <b>notes</b> say what was left out, merged or cut off, "
         "and why an insect could not be computed (unsorted times, a missing end mark T, a "
         "label in no role). <b>Copy</b> puts the table on the clipboard as tab-separated text; "
         "<b>Save as CSV</b> writes the row the command line program epgvars writes for this "
         "grid and says where it saved it. Hold the mouse over a variable for its definition."
      << "<br><br>The conventions fold away under their button above the table; folded, the "
         "button names those that differ from their defaults. Hold the mouse over one for the "
         "option epgvars takes for it. <b>Show</b> and <b>Find</b> keep in the table one group "
         "of variables (probes, pathway, phloem, xylem, further) and the variables whose code or "
         "definition holds a word."
      << "<br><br><b>Hour by hour</b> (a convention): the table has a column of values for "
         "each hour of the window, each hour on its own or from the window's start up to its end; "
         "Save as CSV then writes a row per hour, with the hour after the channel, as epgvars "
         "--hourly does."
      << "<br><br>The window opens at 0 s, the start of the recording: the time before the first "
         "mark is unmarked (no event, and not part of the window's length), while the times to "
         "the first probe and the first waveforms count from 0 s. Earlier versions opened it at "
         "the first mark; choose <b>Window opens at: the first mark</b> for the values they "
         "gave."
      << "<br><br>Times and durations are given as the marks give them (to the hundredth of a "
         "second); means and ratios keep 15 significant digits in the CSV files."
      << "<br><br><b>Conventions</b> (the first value is the default):<ul>";
    // The <ul> opened at the end of the text above holds one entry per convention; the
    // window-length part that follows closes it, so a part placed between them would land inside
    // the list.
    for (const TEpgChoice& c : EpgChoices())
        l << "<li><b>" + c.caption.toHtmlEscaped() + "</b> (" + EpgChoiceOption(c).toHtmlEscaped() +
                 "): " + c.help.toHtmlEscaped() + "</li>";
    // window-length is written by hand here too, as it is not among EpgChoices; this part also
    // closes the conventions list and opens the variables table, whose header row fixes three
    // columns.
    l << "<li><b>window-length</b>: the window's length in seconds from its start, or whole "
         "(to the end mark)</li></ul>"
      << "When a waveform never occurs its counts and totals are 0; means, maxima, times and "
         "ratios are NA.<br><br>"
      << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"
         "<tr><th>Variable</th><th>Unit</th><th>Definition</th></tr>";
    // One row per standard variable, three cells matching the header; the asterisk of a recalled
    // code sits in the Variable cell, as in the plain help.
    for (const TEpgVariable& v : StandardEpgVariables())
        l << "<tr><td>" + v.code + (IsRecalledEpgVariable(v.code) ? "*" : "") + "</td><td>" +
                 v.unit.toHtmlEscaped() + "</td><td>" + DefinitionWithOption(v).toHtmlEscaped() +
                 "</td></tr>";
    // Closes the table before the footnote and opens the list of open choices, which the part
    // after the loop closes.
    l << "</table>"
      << "* recalled from the literature without its exact wording at hand: the names stay "
         "stable, the formulas are the defaults to offer.<br><br><b>Choices made where the "
         "definitions leave it open</b><ul>";
    for (const QString& c : EpgOpenChoices())
        l << "<li>" + c.toHtmlEscaped() + "</li>";
    // Closes the open-choices list; the join then gives one HTML string for the window.
    l << "</ul>";
    return l.join(' ');
}

// Returns the HTML help of the mark checks as four paragraphs joined by spaces: the findings list,
// the row numbers, the rules and the waveform timeline. The rule names here are written out as
// EpgRuleName spells them; nothing ties the two together, so they are kept in step by hand.
QString EpgChecksHelpHtml() {
    QStringList l;
    l << "Every change of the grid checks the marks, as a statistics program would later: the "
         "<b>Mark checks</b> list under the grid names each finding with its row, the mark's "
         "time and its label with the code (<tt>Row 18, 4800.30 s, E2 (5): ...</tt>), the rows "
         "concerned are tinted and the status bar gives the count. Drag the edge beside the grid "
         "to widen the list, or the one between grid and list to give it more rows. Click a "
         "finding to go to its mark; its hour is loaded when needed. The checks are warnings "
         "only: nothing is refused for them."
      << "<br><br><b>Row numbers</b> count the marks from the earliest (row 1), as the lines "
         "of the analysis file do; the grid shows each row's number at its left (latest on top), "
         "and the findings, the messages, the EPG variables' notes and <tt>epgvars --check</tt> "
         "all use it."
      << "<br><br>The rules: <b>not-a-mark</b> (a row whose code is no label slot), "
         "<b>same-waveform</b> (the same waveform as the mark before: both rows are painted red, "
         "a new mark warns and saving asks while one stands), "
         "<b>end-mark</b> (the end mark T missing, or not the last mark), <b>time-order</b>, "
         "<b>no-role</b> (a label in no role of the profile), <b>sub-phase</b> (II-1, II-2 or "
         "II-3 outside a pd), <b>zero-length</b> (the next mark starts at the same time), and in "
         "the aphid sequence <b>e2-without-e1</b> (an E2 with no E1 before it in its phloem "
         "period) and <b>probe-start</b> (a probe that does not open with C, pd or E1e; a "
         "recording that opens inside a probe is not blamed for it). The profile and the "
         "sequence are those chosen in the EPG variables window; a profile switches rules off "
         "with ChecksOff= in epgprofiles.ini."
      << "<br><br>The <b>waveform timeline</b> above the hour chart shows the whole recording, "
         "one colour per waveform (a set that colour-blind readers can tell apart), with its "
         "legend, hour ticks and the detail frame outlined. Click it to go to that time; "
         "right-click to save it as an SVG or PNG picture. <tt>epgvars --timeline out.svg "
         "FILES</tt> draws one band per insect of an experiment, and <tt>epgvars --check "
         "FILES</tt> checks many files at once.";
    return l.join(' ');
}
