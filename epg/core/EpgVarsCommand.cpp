// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgVarsCommand.h"

#include "CommandLine.h"
#include "EpgChecks.h"
#include "EpgHelp.h"
#include "EpgMarks.h"
#include "EpgTable.h"
#include "EpgTimeline.h"
#include "EpgVariables.h"
#include "FileReplace.h"
#include "HourFile.h"
#include "Platform.h"
#include "Waves.h"
#include "ZorErrors.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace {

const QString kProgram = QStringLiteral("epgvars");

// Everything one run needs that does not change from file to file.
struct TRun {
    TEpgCalculator* calculator = nullptr;
    QString forcedSet;
    QStringList setNames;
    std::map<QString, TEpgLabelSlots> sets; // every set a file may choose (empty: the default)
    const QByteArray* wideNA = nullptr;     // set: each row is written out by its worker
    bool keepNotes = false; // the notes of every file are wanted at the end (else none is kept)
    bool hourly = false;    // a row per hour
};

struct TFileJob {
    QString path;
    TEpgLabelChoice labels;
    TEpgInsectRow row;                // the insect's, or hour by hour its status only
    std::vector<TEpgInsectRow> hours; // hour by hour, its rows
    TEpgNotes notes;
    QByteArray wide; // the rows of the wide table, when the workers write them

    // The rows it gives the tables.
    const TEpgInsectRow* begin() const { return hours.empty() ? &row : hours.data(); }
    const TEpgInsectRow* end() const {
        return hours.empty() ? &row + 1 : hours.data() + hours.size();
    }
};

// What a worker reuses from file to file instead of asking for memory anew.
struct TWorkerBuffers {
    QByteArray bytes;
    TEpgMarks marks;
    QByteArray row; // a row of the wide table, written with room to spare
};

// The marks of the job's file, named by the label set it chooses; false with the row's status
// saying why not.
bool ReadMarks(const TRun& run, TFileJob& job, TWorkerBuffers& buffers) {
    job.labels = ChooseEpgLabelSet(job.path, run.forcedSet, run.setNames);
    if (run.keepNotes) job.notes.push_back({TEpgNoteKind::Labels, 0, 0, job.labels.reason});
    QString error;
    if (!ReadWholeFile(job.path, buffers.bytes, error)) {
        job.row.status = QStringLiteral("cannot read the file: ") + error;
        buffers.marks.labels.clear();
        buffers.marks.marks.clear();
        return false;
    }
    if (!EpgMarksFromFile(buffers.bytes, run.sets.at(job.labels.setName), buffers.marks, error)) {
        job.row.status = error;
        if (run.keepNotes) job.notes.push_back({TEpgNoteKind::Rejected, 0, 0, error});
        return false;
    }
    return true;
}

void ComputeFile(const TRun& run, TFileJob& job, TWorkerBuffers& buffers) {
    const TEpgCalculator& calc = *run.calculator;
    job.row.file = job.path;
    job.row.channel = EpgChannelFromFileName(job.path);
    if (!ReadMarks(run, job, buffers)) {
        job.row.values.assign(calc.Variables().size(), kEpgNA);
    } else if (run.hourly) {
        std::vector<TEpgResult> hours = calc.ComputeHours(buffers.marks);
        job.row.status = hours.front().status;
        job.hours.resize(hours.size());
        for (size_t h = 0; h < hours.size(); ++h) {
            TEpgInsectRow& row = job.hours[h];
            row.file = job.row.file;
            row.channel = job.row.channel;
            row.status = hours[h].status;
            row.hour = hours[h].hour;
            row.values = std::move(hours[h].values);
            if (run.keepNotes)
                job.notes.insert(job.notes.end(), hours[h].notes.begin(), hours[h].notes.end());
        }
    } else {
        TEpgResult r = calc.Compute(buffers.marks);
        job.row.status = r.status;
        job.row.values = std::move(r.values);
        if (run.keepNotes) job.notes.insert(job.notes.end(), r.notes.begin(), r.notes.end());
    }
    // Hour by hour, a file that cannot be read keeps a row of its own too.
    if (run.hourly && job.hours.empty()) job.hours.push_back(job.row);
    // Writing numbers as text costs as much as computing them: it is shared out too.
    if (run.wideNA) {
        // Written where there is room for the longest numbers, kept at its own length.
        buffers.row.resize(0);
        for (const TEpgInsectRow& row : job)
            AppendEpgWideRow(buffers.row, row, *run.wideNA, run.hourly);
        job.wide = QByteArray(buffers.row.constData(), buffers.row.size());
        std::vector<TEpgInsectRow>().swap(job.hours);
        // What is left to do with the row needs its status only (and the path of a file that
        // failed, or of every file for the notes): the rest is let go here, on the worker's
        // core, rather than all of it at the end on one.
        std::vector<double>().swap(job.row.values);
        job.row.file = job.row.channel = QString();
        if (!run.keepNotes) {
            job.labels = {};
            if (job.row.status == TEpgResult::OkStatus()) job.path = QString();
        }
    }
}

} // namespace

QStringList FindAnalysisFiles(const QString& folder) {
    // The names are put in order as the system's bytes, which is quicker than as text and gives
    // the same order whenever the bytes are UTF-8; the text order is checked, and made, after.
    std::vector<QByteArray> names;
    FindFilesBySuffix(QFile::encodeName(folder), ".ana", names);
    std::sort(names.begin(), names.end());
    QStringList found;
    found.reserve(qsizetype(names.size()));
    for (const QByteArray& name : names)
        found << QFile::decodeName(name);
    if (!std::is_sorted(found.begin(), found.end())) std::sort(found.begin(), found.end());
    return found;
}

namespace {

// Analysis files of the paths: files as given, folders searched through (subfolders too) for
// *.ana in any case, in name order. False with a message for a path that does not exist.
bool CollectFiles(const QStringList& paths, QStringList& files, QString& error) {
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        if (fi.isDir()) {
            const QStringList found = FindAnalysisFiles(p);
            if (found.isEmpty()) {
                error = QStringLiteral("no analysis files (*.ana) in %1").arg(p);
                return false;
            }
            files << found;
        } else {
            // A file that cannot be read becomes a row saying so, like a damaged one.
            files << p;
        }
    }
    return true;
}

// An output file or standard output ("-").
bool WriteOutput(const QString& path, const QByteArray& bytes, const TEpgVarsIo& io,
                 QString& error) {
    return WriteToolOutput(path, bytes, io.out, error);
}

// The wide table written to its file while the rows are computed: a row goes out as soon as every
// row before it is done (the workers take the files in order, so that is soon), and little is
// left to write at the end. Only one thread calls Take.
class TStreamedTable {
public:
    TStreamedTable(const QString& path, const QByteArray& header) : path_(path), buffer_(header) {
        buffer_.reserve(kPiece + (64 << 10)); // a piece and the row that completes it
        try {
            file_.emplace(path);
        } catch (const EFileError& e) {
            error_ = e.text();
        }
    }

    // Writes the rows of the jobs that are ready, in order, when enough have gathered (or all
    // of them with all set, after the work).
    void Take(std::vector<TFileJob>& jobs, const std::atomic<bool>* ready, bool all) {
        while (written_ < jobs.size() && (all || ready[written_].load(std::memory_order_acquire))) {
            buffer_ += jobs[written_].wide;
            QByteArray().swap(jobs[written_].wide);
            ++written_;
        }
        if (all || buffer_.size() >= kPiece) Flush();
    }

    // The file in place of the old one; false with the message when any write failed.
    bool Commit(QString& error) {
        Flush();
        if (error_.isEmpty()) {
            try {
                file_->commit();
            } catch (const EFileError& e) {
                error_ = e.text();
            }
        }
        if (error_.isEmpty()) return true;
        error = QStringLiteral("cannot write %1: %2").arg(path_, error_);
        return false;
    }

private:
    static constexpr qsizetype kPiece = 256 << 10;

    void Flush() {
        if (error_.isEmpty() && !buffer_.isEmpty()) {
            try {
                file_->write(buffer_);
            } catch (const EFileError& e) {
                error_ = e.text();
            }
        }
        buffer_.resize(0); // keeps its room (clear would let it go)
    }

    QString path_;
    QByteArray buffer_;
    std::optional<TReplacementFile> file_;
    size_t written_ = 0;
    QString error_; // the first failure; nothing more is written after it
};

// The recording's signal under an insect's band, from the hour files beside its analysis file,
// each hour at the rate its header names; an hour whose header names none is taken as
// kFallbackSampleRate, and that is said.
void AttachSignal(TEpgBand& band, const QString& path, const TEpgVarsIo& io) {
    const std::vector<QString> hours = HourFilesBesideAnalysisFile(path);
    if (hours.empty()) {
        io.err(QStringLiteral("%1: %2: no hour files beside it; its band is drawn without the "
                              "signal")
                   .arg(kProgram, path));
        return;
    }
    TOverviewBuildControl control;
    auto signal = std::make_shared<TRecordingOverview>(TRecordingOverview::Build(hours, control));
    for (int h = 1; h <= signal->HourCount(); ++h) {
        const TOverviewHour& hour = signal->Hour(h);
        if (hour.state == EOverviewHour::Unreadable)
            io.err(QStringLiteral("%1: %2: %3").arg(kProgram, hour.path, hour.reason));
        else if (hour.state == EOverviewHour::Present && hour.rateGuessed)
            io.err(QStringLiteral("%1: %2: %3").arg(kProgram, hour.path, NoHeaderRateNote()));
    }
    band.signal = std::move(signal);
}

// --check and --timeline: the marks of every file checked, one line per finding, and the
// timeline picture of them all. Files are few here (one experiment), so one thread does.
int CheckAndDraw(const TRun& run, std::vector<TFileJob>& jobs, const TEpgProfile& profile,
                 const TEpgOptions& options, bool check, const QString& picture, bool signal,
                 const QString& output, const TEpgVarsIo& io) {
    QByteArray out = "file,row,rule,reason\n";
    std::vector<TEpgBand> bands;
    int findings = 0, bad = 0;
    TWorkerBuffers buffers;
    const TEpgMarks& marks = buffers.marks;
    for (TFileJob& job : jobs) {
        const bool read = ReadMarks(run, job, buffers);
        TEpgFindings found;
        if (!read) {
            io.err(QStringLiteral("%1: %2: %3").arg(kProgram, job.path, job.row.status));
            ++bad;
            // A line that is no mark (or a file that cannot be read) is the file's one finding.
            found.push_back(EpgNotAMarkFinding(job.row.status));
        } else if (check) {
            found = CheckEpgMarks(marks, profile, options.sequence);
        }
        if (check) {
            for (const TEpgFinding& f : found) {
                AppendEpgCsvField(out, job.path);
                out += ',' + (f.row > 0 ? QByteArray::number(f.row) : QByteArray()) + ',' +
                       EpgRuleName(f.rule).toLatin1() + ',';
                AppendEpgCsvField(out, f.reason);
                out += '\n';
                ++findings;
            }
        }
        if (!picture.isEmpty()) {
            bands.push_back(
                EpgBandFromMarks(marks, profile,
                                 QFileInfo(job.path).fileName() +
                                     (read ? QString() : QStringLiteral(" (unreadable)"))));
            if (signal) AttachSignal(bands.back(), job.path, io);
        }
    }
    QString error;
    if (IsStandardOutput(picture)) {
        // Text is what standard output expects: the picture goes there as SVG.
        QByteArray svg;
        if (!EpgTimelinePictureBytes(QStringLiteral("svg"), bands, svg, error) ||
            !WriteOutput(picture, svg, io, error)) {
            io.err(kProgram + QStringLiteral(": ") + error);
            return evxUsage;
        }
    } else if (!picture.isEmpty() && !SaveEpgTimelinePicture(picture, bands, error)) {
        io.err(kProgram + QStringLiteral(": ") + error);
        return evxUsage;
    }
    if (check && !WriteOutput(output.isEmpty() ? QStringLiteral("-") : output, out, io, error)) {
        io.err(kProgram + QStringLiteral(": ") + error);
        return evxUsage;
    }
    if (check) {
        if (findings > 0)
            io.err(QStringLiteral("%1: %2 findings in %3 files")
                       .arg(kProgram)
                       .arg(findings)
                       .arg(jobs.size()));
    }
    return findings > 0 || bad > 0 ? evxBadFiles : evxOk;
}

QString NoteTime(const TEpgNote& n) {
    return n.row > 0 ? QString::number(n.t, 'f', 2) : QString();
}

} // namespace

int RunEpgVars(const QStringList& args, const TEpgVarsIo& io) {
    auto usage = [&](const QString& text) {
        io.err(kProgram + QStringLiteral(": ") + text);
        io.err(QStringLiteral("Try '%1 --help' for the options.").arg(kProgram));
        return int(evxUsage);
    };

    QCommandLineParser cl;
    cl.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    cl.addOption({{"h", "help"}, ""});
    cl.addOption({"list-profiles", ""});
    cl.addOption({"summary", ""});
    cl.addOption({"o", "", "file"});
    cl.addOption({"format", "", "form", "wide"});
    cl.addOption({"profile", "", "name", DefaultEpgProfileName()});
    cl.addOption({"labels", "", "name"});
    cl.addOption({"window-length", "", "seconds", "whole"});
    cl.addOption({"na", "", "text", "NA"});
    cl.addOption({"threshold", "", "name=seconds"});
    cl.addOption({"notes", "", "file"});
    cl.addOption({"check", ""});
    cl.addOption({"timeline", "", "picture"});
    cl.addOption({"timeline-signal", ""});
    for (const TEpgChoice& c : EpgChoices())
        cl.addOption({c.name, "", "value", c.values.front()});
    if (!cl.parse(QStringList{kProgram} + args)) return usage(cl.errorText());

    if (cl.isSet("help")) {
        io.out(EpgVarsHelpText().toUtf8());
        return evxOk;
    }
    if (cl.isSet("timeline-signal") && !cl.isSet("timeline"))
        return usage(QStringLiteral("--timeline-signal draws under the timeline: give --timeline "
                                    "PICTURE too"));

    TEpgProfile profile;
    QString error;
    if (cl.isSet("list-profiles")) {
        QByteArray text = QStringLiteral("# Profiles; your own go into %1\n")
                              .arg(QDir::toNativeSeparators(EpgProfilesFileName()))
                              .toUtf8();
        for (const QString& name : EpgProfileNames()) {
            if (!LoadEpgProfile(name, profile, error)) return usage(error);
            text += '\n' + EpgProfileIniText(profile).toUtf8();
        }
        io.out(text);
        return evxOk;
    }

    if (!LoadEpgProfile(cl.value("profile"), profile, error)) return usage(error);
    for (const QString& t : cl.values("threshold")) {
        const qsizetype eq = t.indexOf('=');
        double seconds = 0;
        if (eq < 0 || !ParseEpgSeconds(QStringView(t).mid(eq + 1), seconds) ||
            !profile.SetThreshold(QStringView(t).left(eq).trimmed(), seconds))
            return usage(QStringLiteral("--threshold %1: write NAME=SECONDS with NAME one of %2")
                             .arg(t, profile.ThresholdNames().join(QStringLiteral(", "))));
    }
    TEpgOptions options;
    for (const TEpgChoice& c : EpgChoices())
        if (!SetEpgChoice(options, c.name, cl.value(c.name), error)) return usage("--" + error);
    if (!ParseEpgWindowLength(cl.value("window-length"), options.windowLength))
        return usage(QStringLiteral("--window-length must be a number of seconds or \"whole\", "
                                    "not \"%1\"")
                         .arg(cl.value("window-length")));
    const QString format = cl.value("format").toLower();
    if (format != "wide" && format != "long")
        return usage(
            QStringLiteral("--format must be wide or long, not \"%1\"").arg(cl.value("format")));
    const QByteArray na = cl.value("na").toUtf8();
    if (na.contains(',') || na.contains('"') || na.contains('\n'))
        return usage(QStringLiteral("--na cannot hold a comma, a quote or a line break"));

    TRun run;
    TEpgCalculator calculator(profile, options);
    calculator.SetNotes(cl.isSet("notes"));
    run.calculator = &calculator;
    const bool wide = !cl.isSet("summary") && format == "wide";
    if (wide) run.wideNA = &na;
    run.keepNotes = cl.isSet("notes");
    run.hourly = options.hourly != TEpgHourly::Off;
    TWaves waves;
    waves.GetWaveSetNames(run.setNames);
    run.forcedSet = cl.value("labels");
    if (!run.forcedSet.isEmpty() && !waves.WaveSetExists(run.forcedSet))
        return usage(QStringLiteral("--labels %1: no such label set in %2 (sets: %3)")
                         .arg(run.forcedSet, QDir::toNativeSeparators(waves.GetWaveSetsFileName()),
                              run.setNames.isEmpty() ? QStringLiteral("none")
                                                     : run.setNames.join(QStringLiteral(", "))));

    // Two outputs on standard output would run into each other.
    const bool drawOnly = cl.isSet("timeline") && !cl.isSet("check");
    QStringList toStandardOutput;
    if (!drawOnly && (!cl.isSet("o") || IsStandardOutput(cl.value("o"))))
        toStandardOutput << (cl.isSet("check") ? QStringLiteral("the findings")
                                               : QStringLiteral("the table"));
    if (cl.isSet("notes") && IsStandardOutput(cl.value("notes")))
        toStandardOutput << QStringLiteral("--notes");
    if (cl.isSet("timeline") && IsStandardOutput(cl.value("timeline")))
        toStandardOutput << QStringLiteral("--timeline");
    if (toStandardOutput.size() > 1)
        return usage(QStringLiteral("%1 cannot share standard output: give a file to all but "
                                    "one")
                         .arg(toStandardOutput.join(QStringLiteral(" and "))));

    if (cl.positionalArguments().isEmpty())
        return usage(QStringLiteral("no analysis files or folders given"));
    QStringList files;
    if (!CollectFiles(cl.positionalArguments(), files, error)) return usage(error);

    // Every label set a file may choose is read before the work is shared out: the settings
    // store is not for threads.
    for (const QString& set : run.forcedSet.isEmpty() ? QStringList{QString()} + run.setNames
                                                      : QStringList{run.forcedSet})
        run.sets.emplace(set, TEpgLabelSlots(waves.LoadWaveNames(set)));
    std::vector<TFileJob> jobs(size_t(files.size()));
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].path = std::move(files[qsizetype(i)]);
    files = QStringList(); // the jobs hold the paths now

    if (cl.isSet("check") || cl.isSet("timeline"))
        return CheckAndDraw(run, jobs, profile, options, cl.isSet("check"), cl.value("timeline"),
                            cl.isSet("timeline-signal"), cl.value("o"), io);

    // The wide table into a file is written as it is computed.
    std::optional<TStreamedTable> streamed;
    if (wide && cl.isSet("o") && !IsStandardOutput(cl.value("o")))
        streamed.emplace(cl.value("o"), EpgWideHeader(calculator.Variables(), run.hourly));
    const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[jobs.size()]());
    std::atomic<size_t> next{0}, done{0};
    auto work = [&](bool writes) {
        TWorkerBuffers buffers;
        for (size_t i; (i = next++) < jobs.size();) {
            ComputeFile(run, jobs[i], buffers);
            ready[i].store(true, std::memory_order_release);
            ++done;
            if (writes && streamed) streamed->Take(jobs, ready.get(), false);
        }
    };
    // Each thread reads and computes whole files; with a second core one reads while the other
    // computes.
    const int threads = jobs.size() < 32 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    const bool report = io.progressWanted && io.progress;
    // With a table to write as it is computed and more than one core, the main thread writes
    // it, so that no worker waits on the file; with progress to report, it reports too.
    const bool watch = report || (streamed && threads > 1);
    std::vector<std::thread> pool;
    for (int t = watch ? 0 : 1; t < threads; ++t)
        pool.emplace_back(work, false);
    if (watch) {
        QElapsedTimer clock;
        clock.start();
        qint64 toldAt = 0;
        bool shown = false;
        while (done < jobs.size()) {
            // The rows of a few milliseconds are a piece of the file.
            std::this_thread::sleep_for(std::chrono::milliseconds(streamed ? 2 : 100));
            if (streamed) streamed->Take(jobs, ready.get(), false);
            if (!report || clock.elapsed() < 1000 || clock.elapsed() - toldAt < 100) continue;
            toldAt = clock.elapsed();
            io.progress(
                QStringLiteral("%1: %2 of %3 files").arg(kProgram).arg(done).arg(jobs.size()));
            shown = true;
        }
        if (shown) io.progress(QString());
    } else {
        work(true);
    }
    for (std::thread& t : pool)
        t.join();
    if (streamed) streamed->Take(jobs, ready.get(), true);

    QByteArray out;
    std::vector<TEpgInsectRow> rows;
    if (cl.isSet("summary")) {
        for (const TFileJob& j : jobs)
            rows.insert(rows.end(), j.begin(), j.end());
        out = EpgSummary(calculator.Variables(), rows, na, run.hourly);
    } else if (format == "long") {
        out = EpgLongHeader(run.hourly);
        for (const TFileJob& j : jobs)
            for (const TEpgInsectRow& row : j)
                AppendEpgLongRows(out, row, calculator.Variables(), na, run.hourly);
    } else if (!streamed) {
        out = EpgWideHeader(calculator.Variables(), run.hourly);
        qsizetype size = out.size();
        for (const TFileJob& j : jobs)
            size += j.wide.size();
        out.reserve(size);
        for (const TFileJob& j : jobs)
            out += j.wide;
    }

    int bad = 0;
    for (const TFileJob& j : jobs)
        if (j.row.status != TEpgResult::OkStatus()) {
            io.err(QStringLiteral("%1: %2: %3").arg(kProgram, j.path, j.row.status));
            ++bad;
        }

    if (cl.isSet("notes")) {
        QByteArray notes = "file,kind,row,time,note\n";
        for (const TFileJob& j : jobs)
            for (const TEpgNote& n : j.notes) {
                AppendEpgCsvField(notes, j.path);
                notes += ',' + EpgNoteKindName(n.kind).toLatin1() + ',';
                if (n.row > 0) notes += QByteArray::number(n.row);
                notes += ',' + NoteTime(n).toLatin1() + ',';
                AppendEpgCsvField(notes, n.text);
                notes += '\n';
            }
        if (!WriteOutput(cl.value("notes"), notes, io, error)) return usage(error);
    }
    if (streamed) {
        if (!streamed->Commit(error)) return usage(error);
    } else {
        const QString output = cl.isSet("o") ? cl.value("o") : QStringLiteral("-");
        if (!WriteOutput(output, out, io, error)) {
            if (!IsStandardOutput(output)) return usage(error);
            io.err(kProgram + QStringLiteral(": ") + error);
            return evxUsage;
        }
    }
    if (bad > 0)
        io.err(QStringLiteral("%1: %2 of %3 files not computed")
                   .arg(kProgram)
                   .arg(bad)
                   .arg(jobs.size()));
    return bad > 0 ? evxBadFiles : evxOk;
}
