// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgSynthCommand.h"

#include "EpgSynthFiles.h"

#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <cmath>

namespace {

// The program name begins every message and also stands in for argv[0] when the arguments are
// parsed.
const QString kProgram = QStringLiteral("epgsynth");

// A number as typed, with "." or "," as the decimal point whatever the locale.
bool ParseNumber(QString text, double& value) {
    text = text.trimmed().replace(',', '.');
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

// The value is read as 64 bits, so an oversized count like 99999999999 still parses and is then
// refused by the range checks rather than wrapping round in an int.
bool ParseWhole(const QString& text, int64_t& value) {
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QString EpgSynthHelpText() {
    return QStringLiteral(
        R"(Usage: epgsynth [--insects N] [--hours H] [--seed S] [--channels K] [options] OUTDIR

Writes made-up EPG recordings of aphids with their true marks into OUTDIR: for each
insect its hour files (100 samples a second, the recorder's format and names) and, beside
them, its analysis file in the analyser's format, named for the default label set, so that
the analyser, epgvars and every tool that pairs hour files with analysis files find them.
The same seed and options give the same files again.

The signal follows the published descriptions of DC recordings: np at the open-circuit
level; C, E1e, F and G at the extracellular level; pd, E1 and E2 at the intracellular
level; each with its rhythm and usual durations, in the usual sequence. Every insect has
its own gain, levels, noise, rhythms and habits, a slowly drifting level, spikes,
stretches of mains hum, and now and then a saturated stretch or a flat one in the middle
of a probe (a loose wire); the marks stay those of the waveform underneath.

Marks (wave codes of the default label set): 1 np, 2 C, 3 E1e, 4 E1, 5 E2, 6 F, 7 G,
8 pd, 9 II-2, 10 II-3, and the end mark 99 (T) at the end of the recording. A pd's
plateau is marked pd, II-2 and II-3 unless --no-sub-phases is given.

Options:
  --insects N        insects to make, 1 to 9999 (default 1)
  --hours H          length of every recording in hours, more than 0 and at most 24,
                     rounded to whole seconds (default 1); "." or "," as decimal point
  --seed S           a whole number from 0 up (default 1); insect i of a seed is always
                     the same insect
  --channels K       insects per recording, 1 to 8 (default 1): insect i is recorded on
                     channel i % K + 1 of recording i / K + 1 (counting insects from 0),
                     with an analysis file of its own; the last recording holds the
                     insects left over. The insects are the same for every K: only their
                     file names change.
  --rate HZ          samples a second, 40 to 1000 (default 100)
  --no-sub-phases    mark each pd as a whole, without II-2 and II-3
  --no-artefacts     no spikes, hum, saturated or flat stretches
  --overwrite        replace files of the same names (otherwise nothing is written when
                     one of them exists)
  -h, --help         show this text
  -v, --version      show the version and the licence

Files: recording r, channel c, hour h is synthRR-chC.DHH (synth01-ch1.D01, ...); the
channel's marks are in synthRR-chC_.ANA beside its hours. Line 1 of each hour file's
header names the rate, line 2 the seed and the recording, line 3 the insect.

Example: epgsynth --insects 4 --hours 2 --seed 1 ~/ZOR_data/synth
then open synth01-ch1.D01 there in analyta and load synth01-ch1_.ANA beside it, or
compute the EPG variables of all four: epgvars ~/ZOR_data/synth

Exit status: 0 when every file was written; 1 when writing failed (the files finished
before it stay); 2 for a wrong option or files that exist already (nothing written).
)");
}

// The return value is the exit status (esxOk, esxWriteFailed or esxUsage); every option is checked
// before anything is written, and all output goes through io, so the caller decides where it ends
// up.
int RunEpgSynth(const QStringList& args, const TEpgSynthIo& io) {
    // Each refusal prints its reason and a pointer to --help on standard error, and always gives
    // esxUsage (2).
    auto usage = [&](const QString& text) {
        io.err(kProgram + QStringLiteral(": ") + text);
        io.err(QStringLiteral("Try '%1 --help' for the options.").arg(kProgram));
        return int(esxUsage);
    };
    QCommandLineParser cl;
    // With this mode a single dash also takes a long option, so "-insects 4" is read the same as
    // "--insects 4".
    cl.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    cl.addOption({{"h", "help"}, ""});
    cl.addOption({"insects", "", "n", "1"});
    cl.addOption({"hours", "", "h", "1"});
    cl.addOption({"seed", "", "s", "1"});
    cl.addOption({"channels", "", "k", "1"});
    cl.addOption({"rate", "", "hz", "100"});
    cl.addOption({"no-sub-phases", ""});
    cl.addOption({"no-artefacts", ""});
    cl.addOption({"overwrite", ""});
    // QCommandLineParser treats the first element as the program name, so kProgram is put in front
    // of args, which come without it.
    if (!cl.parse(QStringList{kProgram} + args)) return usage(cl.errorText());
    if (cl.isSet("help")) {
        io.out(EpgSynthHelpText().toUtf8());
        return esxOk;
    }

    TEpgSynthSet set;
    int64_t whole = 0;
    if (!ParseWhole(cl.value("insects"), whole) || whole < 1 || whole > kEpgSynthMaxInsects)
        return usage(QStringLiteral("--insects must be a whole number from 1 to %1, not \"%2\"")
                         .arg(kEpgSynthMaxInsects)
                         .arg(cl.value("insects")));
    // The range check above keeps the value within int, so this narrowing loses nothing.
    set.insects = int(whole);
    if (!ParseWhole(cl.value("channels"), whole) || whole < 1 || whole > kEpgSynthMaxChannels)
        return usage(QStringLiteral("--channels must be a whole number from 1 to %1, not \"%2\"")
                         .arg(kEpgSynthMaxChannels)
                         .arg(cl.value("channels")));
    set.channels = int(whole);
    bool seedOk = false;
    // The seed is unsigned 64-bit, so a negative seed fails to parse and 0 is allowed.
    set.seed = cl.value("seed").trimmed().toULongLong(&seedOk);
    if (!seedOk)
        return usage(QStringLiteral("--seed must be a whole number from 0 up, not \"%1\"")
                         .arg(cl.value("seed")));
    // Writing !(hours > 0) rejects 0 and negative hours alike; hours only has to fall in (0, 24]
    // here, and the rounding to whole seconds happens later.
    if (!ParseNumber(cl.value("hours"), set.hours) || !(set.hours > 0) || set.hours > 24)
        return usage(QStringLiteral("--hours must be a number more than 0 and at most 24, not "
                                    "\"%1\"")
                         .arg(cl.value("hours")));
    // Only the form of --rate is checked here; its range is checked by EpgSynthSetProblem below.
    if (!ParseNumber(cl.value("rate"), set.options.rate))
        return usage(
            QStringLiteral("--rate must be a number of Hz, not \"%1\"").arg(cl.value("rate")));
    set.options.subPhases = !cl.isSet("no-sub-phases");
    set.options.artefacts = !cl.isSet("no-artefacts");
    set.overwrite = cl.isSet("overwrite");
    // Insects, channels, seed and hours have each been checked above with their own message, so
    // whatever text EpgSynthSetProblem returns, the message given here names the allowed rate
    // range.
    if (const QString problem = EpgSynthSetProblem(set); !problem.isEmpty())
        return usage(QStringLiteral("--rate must be %1 to %2 Hz, not \"%3\"")
                         .arg(kEpgSynthMinRate)
                         .arg(kEpgSynthMaxRate)
                         .arg(cl.value("rate")));

    const QStringList positional = cl.positionalArguments();
    // Exactly one OUTDIR is required; if more than one is given, the message lists them all.
    if (positional.isEmpty()) return usage(QStringLiteral("no OUTDIR given"));
    if (positional.size() > 1)
        return usage(QStringLiteral("one OUTDIR only, not %1 (%2)")
                         .arg(positional.size())
                         .arg(positional.join(QStringLiteral(", "))));
    const QString dir = positional.front();

    // shown records whether any progress text went out, so that it is cleared once when writing
    // ends, on failure as well as on success.
    bool shown = false;
    auto progress = [&](int done, int total) {
        // Progress is dropped when the caller's standard error is not a terminal or no progress
        // callback was given.
        if (!io.progressWanted || !io.progress) return;
        io.progress(QStringLiteral("%1: %2 of %3 insects").arg(kProgram).arg(done).arg(total));
        shown = true;
    };
    std::vector<TEpgSynthInsectFiles> written;
    QString error;
    const TEpgSynthWrite result = WriteEpgSynthSet(dir, set, written, error, progress);
    if (shown) io.progress(QString());
    // Exists and every other refusal map to esxUsage, since nothing was written; only Failed gives
    // esxWriteFailed, when files already finished stay on disk.
    if (result != TEpgSynthWrite::Written) {
        io.err(kProgram + QStringLiteral(": ") + error);
        if (result == TEpgSynthWrite::Exists)
            io.err(QStringLiteral("Give another folder, or --overwrite to replace them."));
        return result == TEpgSynthWrite::Failed ? int(esxWriteFailed) : int(esxUsage);
    }
    // The summary is built only after every file has been written: one line per insect, naming its
    // analysis file in the platform's separators.
    QByteArray out;
    for (const TEpgSynthInsectFiles& f : written)
        out += QStringLiteral("%1  insect %2, %3 hour files, %4 marks\n")
                   .arg(QDir::toNativeSeparators(f.analysisFile))
                   .arg(f.insect)
                   .arg(f.hourFiles.size())
                   .arg(f.marks)
                   .toUtf8();
    io.out(out);
    return esxOk;
}
