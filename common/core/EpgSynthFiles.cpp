// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgSynthFiles.h"

#include "FileReplace.h"
#include "HourFile.h"
#include "Numbers.h"
#include "RecordingOverview.h"
#include "ZorErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

namespace {

// Insects are split into recordings of `channels` each, rounded up: 7 insects on 3 channels give
// (7 + 3 - 1) / 3 = 3 recordings, the last with one channel.
int Recordings(const TEpgSynthSet& set) {
    return (set.insects + set.channels - 1) / set.channels;
}

// "synth01", "synth02", ...: two digits, more when there are more recordings.
QString RecordingName(int recording, int recordings) {
    // The digit count of the number of recordings, at least two: 9 recordings give "synth01", 150
    // give "synth001".
    const int width = std::max(2, int(QString::number(recordings).size()));
    return QStringLiteral("synth%1").arg(recording, width, 10, QLatin1Char('0'));
}

// The lines depend on the set and the insect only, not on the hour, so every hour file of one
// insect carries the same header.
QStringList HeaderLines(const TEpgSynthSet& set, const TEpgSynthInsectFiles& f) {
    // A fixed start, a day apart per recording: the same set gives the same bytes.
    const QDateTime start(QDate(2024, 1, 1).addDays(f.recording - 1), QTime(9, 0));
    return {CommentLine1(start, set.hours, set.options.rate),
            QStringLiteral("epgsynth seed %1, recording %2").arg(set.seed).arg(f.recording),
            QStringLiteral("insect %1, true marks in %2")
                .arg(f.insect)
                .arg(QFileInfo(f.analysisFile).fileName())};
}

// The samples follow the header as 4-byte little-endian floats, whatever the host's byte order;
// commit ends the write of the file.
void WriteHourFile(const QString& path, const QStringList& lines, const std::vector<float>& v) {
    QByteArray samples(qsizetype(v.size() * 4), Qt::Uninitialized);
    qToLittleEndian<float>(v.data(), qsizetype(v.size()), samples.data());
    TReplacementFile file(path);
    file.write(HeaderBytes(lines));
    file.write(samples);
    file.commit();
}

} // namespace

// Whole seconds, at least one: an hours value so small that it rounds to 0 seconds still gives a
// one-second recording.
double EpgSynthSeconds(const TEpgSynthSet& set) {
    return std::max(1.0, std::round(set.hours * kSecondsPerHour));
}

int64_t EpgSynthSamples(const TEpgSynthSet& set) {
    return std::llround(EpgSynthSeconds(set) * set.options.rate);
}

// The smallest n whose n / rate reaches an hour; ceil alone may miss by one through floating
// rounding. The first loop lowers n while n - 1 still reaches the hour, and the second raises it
// while n falls short.
int64_t EpgSynthSamplesPerHour(double rate) {
    int64_t n = int64_t(std::ceil(kSecondsPerHour * rate));
    while (n > 1 && double(n - 1) / rate >= kSecondsPerHour)
        --n;
    while (double(n) / rate < kSecondsPerHour)
        ++n;
    return n;
}

// Empty when the set can be written. The comparisons are negated so that a NaN hours or rate fails
// them too.
QString EpgSynthSetProblem(const TEpgSynthSet& set) {
    if (set.insects < 1 || set.insects > kEpgSynthMaxInsects)
        return QStringLiteral("the number of insects must be 1 to %1").arg(kEpgSynthMaxInsects);
    if (set.channels < 1 || set.channels > kEpgSynthMaxChannels)
        return QStringLiteral("the number of channels must be 1 to %1").arg(kEpgSynthMaxChannels);
    if (!(set.hours > 0) || set.hours > kMaxRecordingHours)
        return QStringLiteral("the hours must be more than 0 and at most %1")
            .arg(kMaxRecordingHours);
    if (!(set.options.rate >= kEpgSynthMinRate && set.options.rate <= kEpgSynthMaxRate))
        return QStringLiteral("the rate must be %1 to %2 Hz")
            .arg(kEpgSynthMinRate)
            .arg(kEpgSynthMaxRate);
    return {};
}

std::vector<TEpgSynthInsectFiles> EpgSynthFiles(const QString& dir, const TEpgSynthSet& set) {
    std::vector<TEpgSynthInsectFiles> files;
    // A set with a problem names no files.
    if (!EpgSynthSetProblem(set).isEmpty()) return files;
    const int recordings = Recordings(set);
    const int64_t perHour = EpgSynthSamplesPerHour(set.options.rate);
    // Total samples over samples per hour, rounded up, so the last hour file may be shorter than
    // the rest.
    const int hours = int((EpgSynthSamples(set) + perHour - 1) / perHour);
    const QDir folder(dir);
    for (int i = 0; i < set.insects; ++i) {
        TEpgSynthInsectFiles f;
        f.insect = i;
        // With 3 channels, insect 4 lands in recording 2 on channel 2.
        f.recording = i / set.channels + 1;
        f.channel = i % set.channels + 1;
        const QString base = folder.filePath(
            QStringLiteral("%1-ch%2").arg(RecordingName(f.recording, recordings)).arg(f.channel));
        for (int h = 1; h <= hours; ++h)
            f.hourFiles.push_back(base + Format(".D%.2d", h));
        // The default label set has no tag: nothing between "_" and the extension.
        f.analysisFile = base + QStringLiteral("_.ANA");
        files.push_back(std::move(f));
    }
    return files;
}

// Refused for a bad set or a file in the folder's place, Exists when not overwriting and any
// target is there, Failed on a folder or write error with the path in error. Written lists each
// insect whose files were all written.
TEpgSynthWrite WriteEpgSynthSet(const QString& dir, const TEpgSynthSet& set,
                                std::vector<TEpgSynthInsectFiles>& written, QString& error,
                                const std::function<void(int, int)>& progress) {
    // Cleared first, so that after a failure it holds only the insects finished before it.
    written.clear();
    error = EpgSynthSetProblem(set);
    if (!error.isEmpty()) return TEpgSynthWrite::Refused;
    std::vector<TEpgSynthInsectFiles> files = EpgSynthFiles(dir, set);
    // Every path is checked before anything is written, so a refusal leaves the folder untouched.
    if (!set.overwrite)
        for (const TEpgSynthInsectFiles& f : files) {
            QStringList paths(f.hourFiles.begin(), f.hourFiles.end());
            paths << f.analysisFile;
            for (const QString& path : paths)
                if (QFileInfo::exists(path)) {
                    error = QStringLiteral("%1 exists already; nothing was written")
                                .arg(QDir::toNativeSeparators(path));
                    return TEpgSynthWrite::Exists;
                }
        }
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir()) {
        error = QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(dir));
        return TEpgSynthWrite::Refused;
    }
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(dir));
        return TEpgSynthWrite::Failed;
    }

    TEpgSynthOptions options = set.options;
    // A known length, so that no waveform starts in the recording's last second and the end mark
    // never crowds a mark.
    options.seconds = EpgSynthSeconds(set);
    const int64_t total = EpgSynthSamples(set);
    const int64_t perHour = EpgSynthSamplesPerHour(options.rate);
    QString path;
    try {
        // A recording at a time, its channels side by side hour by hour, as the recorder's
        // conversion leaves them.
        for (size_t first = 0; first < files.size(); first += size_t(set.channels)) {
            // The last recording may have fewer channels than the set.
            const size_t last = std::min(files.size(), first + size_t(set.channels));
            // Each generator keeps its position from hour to hour, so hour h goes on where hour h
            // - 1 stopped.
            std::vector<TEpgSynth> insects;
            for (size_t i = first; i < last; ++i)
                insects.emplace_back(set.seed, files[i].insect, options);
            std::vector<float> samples;
            for (size_t h = 0; h < files[first].hourFiles.size(); ++h) {
                // The last hour takes what is left: total - h * perHour samples.
                samples.resize(size_t(std::min(perHour, total - int64_t(h) * perHour)));
                for (size_t i = first; i < last; ++i) {
                    TEpgSynth& insect = insects[i - first];
                    // One buffer serves every channel; each channel's hour is written before the
                    // next channel overwrites it.
                    insect.Generate(samples.data(), int64_t(samples.size()));
                    // Kept so that the error can name the file being written when it failed.
                    path = files[i].hourFiles[h];
                    WriteHourFile(path, HeaderLines(set, files[i]), samples);
                }
            }
            for (size_t i = first; i < last; ++i) {
                // Taken after every hour is made, so the end mark falls at the recording's last
                // sample count.
                const TGridRows rows = insects[i - first].Rows();
                path = files[i].analysisFile;
                ReplaceFile(path, AnalysisFileBytes(rows));
                // The rows less the end mark.
                files[i].marks = int(rows.size()) - 1;
                written.push_back(files[i]);
            }
            // Insects done so far and the total.
            if (progress) progress(int(last), int(files.size()));
        }
    } catch (const EZorError& e) {
        error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.text();
        return TEpgSynthWrite::Failed;
    }
    return TEpgSynthWrite::Written;
}
