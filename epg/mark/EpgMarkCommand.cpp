// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkCommand.h"

#include "AnalysisFile.h"
#include "CommandLine.h"
#include "EpgMarkDrafting.h"
#include "EpgMarkRules.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <memory>
#include <set>

namespace {

// Every message on standard error starts with this name. It is also put before the arguments given
// to QCommandLineParser::parse, which takes its first element as the program name and does not
// read it as an option.
const QString kProgram = QStringLiteral("epgmark");

// Progress on standard error once the work has taken a second, at most ten times a second.
class TProgress {
public:
    // The clock starts when the object is made, so each command's one-second quiet period counts
    // from its own TProgress.
    explicit TProgress(const TEpgMarkIo& io) : io_(io) { clock_.start(); }
    // Clears a progress text that is still shown when the command ends, including when it ends by
    // an early return.
    ~TProgress() { Clear(); }
    // Nothing is shown in the first second. After that, a call that is not final is dropped if the
    // last text went out less than 100 ms ago. For example, if a text went out at 1050 ms, a call
    // at 1120 ms is dropped and one at 1150 ms is shown. A call with done >= total skips the rate
    // check, so the final count is always shown. The first call after one second always passes,
    // because toldAt_ starts at 0.
    void Show(const QString& what, int64_t done, int64_t total) {
        if (!io_.progressWanted || !io_.progress || clock_.elapsed() < 1000) return;
        if (done < total && clock_.elapsed() - toldAt_ < 100) return;
        toldAt_ = clock_.elapsed();
        // For example, "epgmark: frames 300 of 1200".
        io_.progress(QStringLiteral("%1: %2 %3 of %4").arg(kProgram, what).arg(done).arg(total));
        shown_ = true;
    }
    void Clear() {
        // TEpgMarkIo takes an empty text as "clear the progress line". It is sent only if
        // something was shown, so a quick command never touches the terminal.
        if (shown_) io_.progress(QString());
        shown_ = false;
    }
    // Both hooks capture this, so they must not be called after the TProgress is gone. Each
    // command keeps its TProgress alive through every call that is given these hooks.
    TEpgMarkHooks Hooks() {
        TEpgMarkHooks h;
        h.progress = [this](const QString& what, int64_t done, int64_t total) {
            Show(what, done, total);
        };
        h.note = [this](const QString& line) {
            // The progress text is cleared first, so the note gets a line of its own on standard
            // error and not one mixed into the progress text.
            Clear();
            io_.err(kProgram + QStringLiteral(": ") + line);
        };
        return h;
    }

private:
    const TEpgMarkIo& io_;
    QElapsedTimer clock_;
    qint64 toldAt_ = 0;
    bool shown_ = false;
};

bool WriteFileOrOut(const QString& path, const QByteArray& bytes, const TEpgMarkIo& io,
                    QString& error) {
    // The path, the bytes and io.out are handed straight to WriteToolOutput, which decides where
    // the bytes go.
    return WriteToolOutput(path, bytes, io.out, error);
}

// The caller owns the parser (each command wraps it in a unique_ptr). Single-dash words are read
// as long options, so -out works the same as --out. Each command adds its own options after this.
QCommandLineParser* NewParser() {
    auto* cl = new QCommandLineParser;
    cl->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    cl->addOption({{"h", "help"}, ""});
    return cl;
}

// The marked recordings under the paths, made ready; false with a message when there are none.
bool PrepareExamples(const QStringList& paths, bool keepSignal, TProgress& progress,
                     std::vector<TEpgMarkPrepared>& prepared, QString& error) {
    TEpgMarkSearch search;
    // If the search fails, its message is returned unchanged.
    if (!FindEpgMarkExamples(paths, search, error)) return false;
    TEpgMarkHooks hooks = progress.Hooks();
    // Each analysis file that was passed over is reported as a note, with the reason the search
    // gave.
    for (const QString& line : search.skipped)
        hooks.note(QStringLiteral("skipped ") + line);
    if (search.found.empty()) {
        error = QStringLiteral("no marked recordings in %1: no analysis file with its hour files "
                               "beside it")
                    .arg(paths.join(QStringLiteral(", ")));
        return false;
    }
    // The label sets are read once here, on this thread, before the recordings are prepared.
    const TEpgMarkLabelSets sets;
    // keepSignal is false for train and true for evaluate and cross-validate.
    prepared = PrepareEpgMarkExamples(search.found, sets, keepSignal, hooks);
    progress.Clear();
    // Recordings were found but none could be prepared. Each recording's reason has already been
    // given through hooks.note.
    if (prepared.empty()) {
        error = QStringLiteral("none of the %1 marked recordings could be used (see above)")
                    .arg(search.found.size());
        return false;
    }
    return true;
}

// The pointers point into prepared. They stay valid only while that vector is neither resized nor
// destroyed.
std::vector<const TEpgMarkPrepared*> Pointers(const std::vector<TEpgMarkPrepared>& prepared) {
    std::vector<const TEpgMarkPrepared*> p;
    for (const TEpgMarkPrepared& e : prepared)
        p.push_back(&e);
    return p;
}

// value is written even when the text is rejected. toInt gives 0 on failure, so "abc" leaves 0,
// and "0" with lo = 1 leaves 0 but returns false. Callers must go by the return value.
bool ParseCount(const QString& text, int lo, int hi, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= lo && value <= hi;
}

// Rounds of learning from --rounds.
bool TrainSettings(const QCommandLineParser& cl, TEpgMarkTrainSettings& settings, QString& error) {
    // Only --rounds can be set from the command line, in the range 1 to 10000. Every other setting
    // keeps its default from TEpgMarkTrainSettings.
    if (cl.isSet("rounds") && !ParseCount(cl.value("rounds"), 1, 10000, settings.rounds)) {
        error = QStringLiteral("--rounds must be a whole number from 1 to 10000, not \"%1\"")
                    .arg(cl.value("rounds"));
        return false;
    }
    return true;
}

// The order is: parse, require --out and at least one path, read the settings, prepare the
// examples without their signal, train, save, then a one-line summary on standard error. Any
// failure ends the command through usage, so it exits with 2.
int Train(const QStringList& args, const TEpgMarkIo& io,
          const std::function<int(const QString&)>& usage) {
    std::unique_ptr<QCommandLineParser> cl(NewParser());
    cl->addOption({"out", "", "model"});
    cl->addOption({"rounds", "", "n"});
    if (!cl->parse(QStringList{kProgram} + args)) return usage(cl->errorText());
    // Help goes to standard output. The exit is 2 only if standard output refused the text.
    if (cl->isSet("help")) return io.out(EpgMarkHelpText().toUtf8()) ? emxOk : emxUsage;
    if (!cl->isSet("out")) return usage(QStringLiteral("train: give the model file with --out"));
    if (cl->positionalArguments().isEmpty())
        return usage(QStringLiteral("train: give the folders of marked recordings"));
    TEpgMarkTrainSettings settings;
    QString error;
    if (!TrainSettings(*cl, settings, error)) return usage(error);
    TProgress progress(io);
    std::vector<TEpgMarkPrepared> prepared;
    if (!PrepareExamples(cl->positionalArguments(), false, progress, prepared, error))
        return usage(error);
    TEpgMarkModel model;
    if (!TrainEpgMarkModel(Pointers(prepared), settings, model, progress.Hooks(), error))
        return usage(error);
    // Progress is cleared before the save and the summary, so neither line is mixed with a
    // progress text.
    progress.Clear();
    if (!SaveEpgMarkModel(cl->value("out"), model, error)) return usage(error);
    // The waveform labels are listed in the order the model keeps them.
    QStringList waves;
    for (const TEpgMarkWave& w : model.waves)
        waves << w.label;
    io.err(QStringLiteral("%1: learned from %2 (waveforms %3); model written to %4")
               .arg(kProgram, model.trainedOn, waves.join(QStringLiteral(", ")), cl->value("out")));
    return emxOk;
}

// A recording to draft and where its draft goes.
struct TDraftTarget {
    QString name; // the recording (hours' path without extension)
    std::vector<QString> hours;
    QString out;
};

// Exactly one of --model and --rules must be given. The equality check rejects both together and
// neither.
int Draft(const QStringList& args, const TEpgMarkIo& io,
          const std::function<int(const QString&)>& usage) {
    std::unique_ptr<QCommandLineParser> cl(NewParser());
    cl->addOption({"model", "", "model"});
    cl->addOption({"rules", ""});
    cl->addOption({"out", "", "file"});
    cl->addOption({"confidence", "", "csv"});
    if (!cl->parse(QStringList{kProgram} + args)) return usage(cl->errorText());
    if (cl->isSet("help")) return io.out(EpgMarkHelpText().toUtf8()) ? emxOk : emxUsage;
    if (cl->isSet("model") == cl->isSet("rules"))
        return usage(QStringLiteral("draft: give either --model MODEL or --rules"));
    const QStringList inputs = cl->positionalArguments();
    if (inputs.isEmpty())
        return usage(QStringLiteral("draft: give an hour file, an analysis file or a folder"));

    QString error;
    TEpgMarkModel model;
    // The model is loaded only with --model. With --rules it stays empty, and nullptr is passed to
    // the drafting.
    if (cl->isSet("model") && !LoadEpgMarkModel(cl->value("model"), model, error))
        return usage(error);

    // The recordings: a file names its own, a folder every one in it.
    std::vector<TDraftTarget> targets;
    // names drops a recording reached twice, for example through a folder and through a file in
    // it, or through an hour file and its analysis file. The first input to reach it keeps its
    // place in targets.
    std::set<QString> names;
    bool folder = false;
    for (const QString& input : inputs) {
        const QFileInfo fi(input);
        if (fi.isDir()) {
            // Any folder among the inputs makes the output plural, even if the folder holds a
            // single recording.
            folder = true;
            const std::vector<TEpgMarkRecordingFiles> found = FindEpgMarkRecordings(input);
            // A folder with no hour files stops the whole command before anything is drafted.
            if (found.empty()) return usage(QStringLiteral("%1: no hour files in it").arg(input));
            for (const TEpgMarkRecordingFiles& r : found)
                if (names.insert(r.name).second) targets.push_back({r.name, r.hours, QString()});
        } else if (fi.exists()) {
            // hours is indexed by hour number and may have empty entries. The first entry that is
            // not empty names the recording.
            const std::vector<QString> hours = EpgMarkHoursOf(input);
            if (hours.empty())
                return usage(
                    QStringLiteral("%1: no hour files of its recording beside it").arg(input));
            QString first;
            for (const QString& h : hours)
                if (!h.isEmpty()) {
                    first = h;
                    break;
                }
            // The name is the absolute path of that hour file without its extension. This way the
            // same recording gets the same name from every input that leads to it, and the set
            // above can catch duplicates.
            const QString name = PathWithoutExtension(QFileInfo(first).absoluteFilePath());
            if (names.insert(name).second) targets.push_back({name, hours, QString()});
        } else {
            return usage(QStringLiteral("%1: no such file or folder").arg(input));
        }
    }
    // Where each draft goes: --out names the file for one recording given as a file, else a
    // folder; without it each draft lies beside its recording.
    const bool one = targets.size() == 1 && !folder;
    const QString out = cl->value("out");
    // --out is a folder when there are several recordings or a folder input, or when it names an
    // existing directory. With one recording and --out not an existing folder, --out is the
    // draft's own file name.
    const bool outIsFolder = cl->isSet("out") && (!one || QFileInfo(out).isDir());
    // Several drafts cannot all go into one existing regular file, so this case is refused before
    // anything is drafted.
    if (cl->isSet("out") && !one && QFileInfo(out).exists() && !QFileInfo(out).isDir())
        return usage(
            QStringLiteral("--out %1: drafts of several recordings go into a folder").arg(out));
    // mkpath also makes missing parent folders, and it succeeds if the folder already exists.
    if (outIsFolder && !QDir().mkpath(out))
        return usage(QStringLiteral("--out %1: cannot make the folder").arg(out));
    for (TDraftTarget& t : targets) {
        // The file name inside an --out folder. For the recording ".../rec7-ch2" it is "rec7-ch2"
        // + "_draft.ANA" = "rec7-ch2_draft.ANA".
        const QString file = QFileInfo(t.name).fileName() + EpgMarkDraftSuffix();
        // Without --out the draft lies beside its recording. With a folder it goes into the
        // folder. Otherwise it goes to the one file --out names.
        t.out = !cl->isSet("out") ? t.name + EpgMarkDraftSuffix()
                : outIsFolder     ? QDir(out).filePath(file)
                                  : out;
    }

    // jobs[i] belongs to targets[i]. That index is the only link between each result and its name
    // and output path below.
    std::vector<TEpgMarkDraftJob> jobs(targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        jobs[i].hours = targets[i].hours;
    TProgress progress(io);
    // Every recording is drafted in this one call. A recording that fails leaves its message in
    // its job's error and does not stop the others.
    DraftEpgMarkRecordings(cl->isSet("model") ? &model : nullptr, jobs, progress.Hooks());
    progress.Clear();
    // This table turns a mark's wave index into its code and label. It comes from the model when
    // there is one, else from the rules' waveforms.
    const TEpgMarkWaves& waves = cl->isSet("model") ? model.waves : EpgMarkRuleWaves();

    // When a single file was given and it failed, its error goes through usage (exit 2) and
    // nothing is written. When there are several recordings, each failure is only reported, and
    // the other drafts are still written.
    if (one && !jobs.front().error.isEmpty())
        return usage(QStringLiteral("%1: %2").arg(targets.front().name, jobs.front().error));
    // The confidence CSV is built as drafts are written. It gets rows only for drafts that were
    // actually written.
    QByteArray confidence = "file,mark,wave,label,start_s,end_s,confidence\n";
    int failed = 0, written = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].error.isEmpty()) {
            io.err(QStringLiteral("%1: %2: %3").arg(kProgram, targets[i].name, jobs[i].error));
            ++failed;
            continue;
        }
        const TEpgMarkDraft& d = jobs[i].draft;
        // The draft is turned into analysis-file rows, serialised, and written. A failed write
        // counts as a failed recording, and its confidence rows are left out.
        if (!WriteFileOrOut(targets[i].out, AnalysisFileBytes(EpgMarkDraftRows(d, waves)), io,
                            error)) {
            io.err(kProgram + QStringLiteral(": ") + error);
            ++failed;
            continue;
        }
        ++written;
        // One CSV row for each drafted mark, numbered from 1.
        for (size_t m = 0; m < d.marks.size(); ++m) {
            const TEpgMarkWave& w = waves[size_t(d.marks[m].wave)];
            // A mark ends where the next one starts, and the last ends at the draft's end. For
            // example, marks at 0, 12.5 and 40 with d.end 100 give 0-12.5, 12.5-40 and 40-100.
            const double end = m + 1 < d.marks.size() ? d.marks[m + 1].start : d.end;
            QByteArray path = targets[i].out.toUtf8();
            // CSV quoting of the path: a path holding a comma or a quote is wrapped in quotes, and
            // each inner quote is doubled. For example, a"b,c becomes "a""b,c".
            if (path.contains(',') || path.contains('"'))
                path = '"' + path.replace("\"", "\"\"") + '"';
            // Times are written with 2 decimals and the confidence with 3.
            confidence += path + ',' + QByteArray::number(qulonglong(m + 1)) + ',' +
                          QByteArray::number(w.code) + ',' + w.label.toUtf8() + ',' +
                          QByteArray::number(d.marks[m].start, 'f', 2) + ',' +
                          QByteArray::number(end, 'f', 2) + ',' +
                          QByteArray::number(d.marks[m].confidence, 'f', 3) + '\n';
        }
        io.err(QStringLiteral("%1: %2: %3 marks drafted into %4")
                   .arg(kProgram, targets[i].name)
                   .arg(d.marks.size())
                   .arg(targets[i].out));
    }
    // The confidence file is written once, after every recording, and only if some draft was
    // written. If that write fails, the exit is 2 even though drafts were written.
    if (cl->isSet("confidence") && written > 0 &&
        !WriteFileOrOut(cl->value("confidence"), confidence, io, error)) {
        io.err(kProgram + QStringLiteral(": ") + error);
        return emxUsage;
    }
    // The exit is 2 when no draft was written, 1 when some recordings failed but at least one
    // draft was written, and 0 otherwise.
    if (written == 0) return emxUsage;
    return failed > 0 ? emxSomeFailed : emxOk;
}

// Report writes the heading and then the score text to standard output. If --csv was given, the
// same score also goes there as CSV. A refused write gives 2.
int Report(const TEpgMarkScore& score, const QCommandLineParser& cl, const TEpgMarkIo& io,
           const QString& heading) {
    QString error;
    if (!io.out((heading + EpgMarkScoreText(score)).toUtf8())) return emxUsage;
    if (cl.isSet("csv") && !WriteFileOrOut(cl.value("csv"), EpgMarkScoreCsv(score), io, error)) {
        io.err(kProgram + QStringLiteral(": ") + error);
        return emxUsage;
    }
    return emxOk;
}

// Same shape as train, but it loads a model in place of training one, prepares the examples with
// keepSignal true, and reports the score.
int Evaluate(const QStringList& args, const TEpgMarkIo& io,
             const std::function<int(const QString&)>& usage) {
    std::unique_ptr<QCommandLineParser> cl(NewParser());
    cl->addOption({"model", "", "model"});
    cl->addOption({"csv", "", "file"});
    if (!cl->parse(QStringList{kProgram} + args)) return usage(cl->errorText());
    if (cl->isSet("help")) return io.out(EpgMarkHelpText().toUtf8()) ? emxOk : emxUsage;
    if (!cl->isSet("model")) return usage(QStringLiteral("evaluate: give the model with --model"));
    if (cl->positionalArguments().isEmpty())
        return usage(QStringLiteral("evaluate: give the folders of marked recordings"));
    QString error;
    TEpgMarkModel model;
    if (!LoadEpgMarkModel(cl->value("model"), model, error)) return usage(error);
    TProgress progress(io);
    std::vector<TEpgMarkPrepared> prepared;
    if (!PrepareExamples(cl->positionalArguments(), true, progress, prepared, error))
        return usage(error);
    TEpgMarkScore score;
    if (!EvaluateEpgMarkModel(model, Pointers(prepared), score, progress.Hooks(), error))
        return usage(error);
    progress.Clear();
    return Report(score, *cl, io,
                  QStringLiteral("Drafts of the model %1 (learned from %2) against the marks\n")
                      .arg(cl->value("model"), model.trainedOn));
}

int CrossValidate(const QStringList& args, const TEpgMarkIo& io,
                  const std::function<int(const QString&)>& usage) {
    std::unique_ptr<QCommandLineParser> cl(NewParser());
    // --folds defaults to "5", so ParseCount below always has text to read.
    cl->addOption({"folds", "", "k", "5"});
    cl->addOption({"rounds", "", "n"});
    cl->addOption({"csv", "", "file"});
    if (!cl->parse(QStringList{kProgram} + args)) return usage(cl->errorText());
    if (cl->isSet("help")) return io.out(EpgMarkHelpText().toUtf8()) ? emxOk : emxUsage;
    int folds = 0;
    // The number of folds is accepted from 2 to 1000.
    if (!ParseCount(cl->value("folds"), 2, 1000, folds))
        return usage(QStringLiteral("--folds must be a whole number of at least 2, not \"%1\"")
                         .arg(cl->value("folds")));
    if (cl->positionalArguments().isEmpty())
        return usage(QStringLiteral("cross-validate: give the folders of marked recordings"));
    TEpgMarkTrainSettings settings;
    QString error;
    if (!TrainSettings(*cl, settings, error)) return usage(error);
    TProgress progress(io);
    std::vector<TEpgMarkPrepared> prepared;
    if (!PrepareExamples(cl->positionalArguments(), true, progress, prepared, error))
        return usage(error);
    TEpgMarkScore score;
    // The prepared recordings themselves are passed here, not pointers to them as evaluate and
    // train do.
    if (!CrossValidateEpgMarks(prepared, folds, settings, score, progress.Hooks(), error))
        return usage(error);
    progress.Clear();
    return Report(score, *cl, io,
                  QStringLiteral("Cross-validated by insect, %1 folds: each recording drafted by "
                                 "a model that never saw it\n")
                      .arg(folds));
}

} // namespace

// The same text is shown by "help", "-h" or "--help" before a command, and by -h or --help after
// any command.
QString EpgMarkHelpText() {
    return QStringLiteral(
        "Usage: epgmark COMMAND [options] PATH...\n"
        "Drafts of the marks of EPG recordings, learned from the marks your lab has made.\n"
        "\n"
        "Commands:\n"
        "  train --out MODEL [--rounds N] PATH...\n"
        "      Learn from every analysis file under the folders (or given) that has its hour\n"
        "      files beside it. Says which files it used and why it passed over the others.\n"
        "      The model keeps the waveforms, the sample rate and the version of the features.\n"
        "  draft --model MODEL [--out OUT] [--confidence CSV] PATH...\n"
        "      Draft the whole recording of each PATH (an hour file or an analysis file: every\n"
        "      hour of its channel; a folder: every recording in it) into an analysis file, each\n"
        "      mark with its start, code and level, earliest first, ended by the end mark T.\n"
        "      --out is the file for one recording, else a folder; without it each draft lies\n"
        "      beside its recording as NAME_draft.ANA. --confidence writes each mark's\n"
        "      confidence (the mean probability of its waveform over its frames).\n"
        "  draft --rules [--out OUT] PATH...\n"
        "      Without a model: np, probes (marked C) and pds from the levels alone, for a lab\n"
        "      that has no marked recordings yet.\n"
        "  evaluate --model MODEL [--csv FILE] PATH...\n"
        "      Draft every marked recording under the folders and compare with its marks.\n"
        "  cross-validate [--folds K] [--rounds N] [--csv FILE] PATH...\n"
        "      Split the marked recordings into K folds by insect (default 5); draft each fold\n"
        "      with a model learned from the others, and compare with the marks.\n"
        "\n"
        "The comparison gives, per waveform and overall, the share of time the draft agrees\n"
        "with the marks, precision and recall by time, the confusion table, how far drafted\n"
        "starts lie from the marked ones (median, 90th percentile), the pds found (a drafted\n"
        "start within 1 s) and the pds invented (overlapping no marked pd), and the probe\n"
        "starts found within 1 s; --csv writes the same as CSV.\n"
        "\n"
        "How far to trust a draft:\n"
        "  A draft is a proposal for an analyst to review, mark by mark, never a result. The\n"
        "  method was validated on generated recordings only (tools/epgsynth: synthetic insects\n"
        "  with their own gain, levels, noise, drift and spikes, marked by the generator): there,\n"
        "  trained on 20 insects and drafted on 10 others, drafts agree with the marks over more\n"
        "  than 95 % of the time and find more than 90 % of the pds. Real recordings are harder.\n"
        "  Before your lab trusts drafts, run cross-validate on your own marked recordings and\n"
        "  read its report: it says how well drafts of your insects, your amplifier and your\n"
        "  analysts' habits agree with the marks a person made.\n"
        "\n"
        "The method: each second of signal is described relative to the insect's own levels\n"
        "(its np level and its pathway level, found in the recording), by amplitude,\n"
        "steepness and the rhythm in its spectrum; gradient-boosted trees (XGBoost) give each\n"
        "waveform's probability; a Viterbi pass turns them into marks that the mark checks\n"
        "accept (a probe opens with C, E2 follows E1); pd starts and ends, probe starts and the\n"
        "other changes of level are placed on the sample where the signal falls or rises.\n"
        "\n"
        "Exit status: 0 done; 1 some recordings could not be drafted (the others were);\n"
        "2 nothing written (a wrong option, a model of another version, an hour file without a\n"
        "readable header, a folder without marked recordings, a recording shorter than one\n"
        "window).\n");
}

int RunEpgMark(const QStringList& args, const TEpgMarkIo& io) {
    // usage writes the message and a hint on two lines of standard error and returns 2. Every
    // command reports its failures through it.
    auto usage = [&](const QString& text) {
        io.err(kProgram + QStringLiteral(": ") + text);
        io.err(QStringLiteral("Try '%1 --help' for the commands.").arg(kProgram));
        return int(emxUsage);
    };
    if (args.isEmpty())
        return usage(QStringLiteral("give a command: train, draft, evaluate or "
                                    "cross-validate"));
    // The first argument picks the command. The rest goes to that command's own parser, which sees
    // kProgram put back in front.
    const QString command = args.front();
    const QStringList rest = args.mid(1);
    // Help is recognised as a command name only in first place. After a command, each command's
    // parser handles it.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help"))
        return io.out(EpgMarkHelpText().toUtf8()) ? emxOk : emxUsage;
    if (command == QLatin1String("train")) return Train(rest, io, usage);
    if (command == QLatin1String("draft")) return Draft(rest, io, usage);
    if (command == QLatin1String("evaluate")) return Evaluate(rest, io, usage);
    if (command == QLatin1String("cross-validate")) return CrossValidate(rest, io, usage);
    return usage(QStringLiteral("unknown command \"%1\": train, draft, evaluate or "
                                "cross-validate")
                     .arg(command));
}
