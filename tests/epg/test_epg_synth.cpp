// SPDX-License-Identifier: GPL-3.0-or-later
// The generator of marked recordings: a seed gives one recording and no other, its marks pass the
// mark checks and give EPG variables, its files pair up as the analyser pairs them, and every
// waveform lies at its level with its rhythm.
#include "EpgFixtures.h"

#include "EpgChecks.h"
#include "EpgSynth.h"
#include "EpgSynthFiles.h"
#include "EpgVarsCommand.h"
#include "FilePairs.h"
#include "RecordingOverview.h"
#include "Waves.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

std::map<QString, QByteArray> FilesOf(const QString& dir) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        files[name] = ReadAll(QDir(dir).filePath(name));
    return files;
}

std::vector<float> Samples(TEpgSynth& synth, int64_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    synth.Generate(v.data(), n);
    return v;
}

// The frequency from 0.5 to 25 Hz with the largest amplitude in v (under a Hann window, 0.05 Hz
// apart: a peak between two steps still shows in both).
double DominantHz(const std::vector<float>& v, double rate) {
    const size_t n = v.size();
    std::vector<double> w(n);
    double mean = 0;
    for (float x : v)
        mean += x;
    mean /= double(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = (v[i] - mean) * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
    double best = 0, bestHz = 0;
    for (int k = 10; k <= 500; ++k) {
        const double hz = 0.05 * k;
        // Goertzel's recurrence: the power at one frequency.
        const double c = 2 * std::cos(2 * M_PI * hz / rate);
        double s1 = 0, s2 = 0;
        for (double x : w) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > best) {
            best = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

double Median(std::vector<float> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

TEST(EpgSynth, ASeedGivesOneRecordingAndNoOther) {
    const int64_t n = 30 * 60 * 100;
    TEpgSynth a(11, 3), b(11, 3);
    const std::vector<float> first = Samples(a, n);
    // Made in pieces of any size, the recording is the same.
    std::vector<float> pieces;
    for (int64_t done = 0, piece = 1; done < n; piece = piece * 3 + 1) {
        const std::vector<float> more = Samples(b, std::min(piece, n - done));
        pieces.insert(pieces.end(), more.begin(), more.end());
        done += int64_t(more.size());
    }
    EXPECT_EQ(first, pieces);
    EXPECT_EQ(a.Rows(), b.Rows());
    EXPECT_GT(a.Marks().size(), 5u);

    TEpgSynth otherSeed(12, 3), otherInsect(11, 4);
    EXPECT_NE(Samples(otherSeed, n), first);
    EXPECT_NE(Samples(otherInsect, n), first);
    EXPECT_NE(otherSeed.Rows(), a.Rows());
    EXPECT_NE(otherInsect.Rows(), a.Rows());

    // Written twice, a set is the same bytes; another seed changes every file.
    TempFolder one, two, three;
    TEpgSynthSet set;
    set.insects = 3;
    set.channels = 2;
    set.hours = 0.05;
    set.seed = 5;
    std::vector<TEpgSynthInsectFiles> written;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(one.path(), set, written, error), TEpgSynthWrite::Written)
        << error.toStdString();
    ASSERT_EQ(WriteEpgSynthSet(two.path(), set, written, error), TEpgSynthWrite::Written)
        << error.toStdString();
    set.seed = 6;
    ASSERT_EQ(WriteEpgSynthSet(three.path(), set, written, error), TEpgSynthWrite::Written);
    const auto files = FilesOf(one.path()), again = FilesOf(two.path()),
               other = FilesOf(three.path());
    EXPECT_EQ(files.size(), 6u); // two recordings: 2 + 1 channels, an hour file and marks each
    EXPECT_EQ(files, again);
    for (const auto& [name, bytes] : files)
        EXPECT_NE(other.at(name), bytes) << name.toStdString();
}

// Eight insects of two hours, four to a recording: every waveform turns up, every file's marks
// pass every mark check, and epgvars computes every insect's variables and finds nothing to check.
TEST(EpgSynth, MarksPassTheChecksAndGiveTheVariables) {
    for (const bool subPhases : {true, false}) {
        SCOPED_TRACE(subPhases ? "with sub-phases" : "without sub-phases");
        TempFolder dir;
        TEpgSynthSet set;
        set.insects = subPhases ? 8 : 3;
        set.channels = 4;
        set.hours = 2;
        set.seed = 3;
        set.options.subPhases = subPhases;
        std::vector<TEpgSynthInsectFiles> written;
        QString error;
        ASSERT_EQ(WriteEpgSynthSet(dir.path(), set, written, error), TEpgSynthWrite::Written)
            << error.toStdString();
        ASSERT_EQ(written.size(), size_t(set.insects));

        std::set<QString> labels;
        for (const TEpgSynthInsectFiles& f : written) {
            TEpgMarks marks;
            ASSERT_TRUE(
                EpgMarksFromFile(ReadAll(f.analysisFile), TWaves::DefaultWaveNames(), marks, error))
                << error.toStdString();
            EXPECT_EQ(int(marks.size()), f.marks + 1);
            for (const TEpgFinding& finding :
                 CheckEpgMarks(marks, BuiltInEpgProfile("aphid"), TEpgSequence::Aphid))
                ADD_FAILURE() << f.analysisFile.toStdString() << " row " << finding.row << ": "
                              << finding.reason.toStdString();
            for (const TEpgMark& m : marks.marks)
                labels.insert(marks.Label(m));
            // The end mark closes the recording; nothing starts in its last second.
            EXPECT_TRUE(marks.IsEnd(marks.marks.back()));
            EXPECT_DOUBLE_EQ(marks.marks.back().t, 7200);
            EXPECT_LE(marks.marks[marks.size() - 2].t, 7199);
        }
        if (subPhases) {
            EXPECT_EQ(labels, (std::set<QString>{"np", "C", "E1e", "E1", "E2", "F", "G", "pd",
                                                 "II-2", "II-3", "T"}));
        } else {
            EXPECT_TRUE(labels.count("pd"));
            EXPECT_FALSE(labels.count("II-2") || labels.count("II-3"));
        }

        QByteArray out;
        QStringList err;
        TEpgVarsIo io;
        io.out = [&out](const QByteArray& b) {
            out += b;
            return true;
        };
        io.err = [&err](const QString& line) { err << line; };
        EXPECT_EQ(RunEpgVars({"--check", dir.path()}, io), evxOk) << err.join('\n').toStdString();
        EXPECT_EQ(out, "file,row,rule,reason\n");
        out.clear();
        ASSERT_EQ(RunEpgVars({"--format", "long", dir.path()}, io), evxOk)
            << err.join('\n').toStdString();
        // Every insect's variables, probes and pds counted from its marks.
        for (const TEpgSynthInsectFiles& f : written) {
            const QByteArray name = QDir::fromNativeSeparators(f.analysisFile).toUtf8();
            EXPECT_TRUE(out.contains(name + ",ok,")) << name.constData();
            EXPECT_TRUE(out.contains(name + ",ok," + QByteArray::number(f.channel) + ",NumPrb,"))
                << name.constData();
        }
        EXPECT_FALSE(out.contains(",NumPd,0,"));
    }
}

TEST(EpgSynth, FilesPairUpAsTheAnalyserPairsThem) {
    TempFolder dir;
    TEpgSynthSet set;
    set.insects = 3;
    set.channels = 2;
    set.hours = 1.25;
    set.seed = 9;
    set.options.artefacts = false;
    std::vector<TEpgSynthInsectFiles> written;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(dir.path(), set, written, error), TEpgSynthWrite::Written)
        << error.toStdString();
    const QStringList names = {"synth01-ch1", "synth01-ch2", "synth02-ch1"};
    ASSERT_EQ(written.size(), 3u);
    for (size_t i = 0; i < written.size(); ++i) {
        const TEpgSynthInsectFiles& f = written[i];
        SCOPED_TRACE(f.analysisFile.toStdString());
        EXPECT_EQ(f.analysisFile, dir.file(names[qsizetype(i)] + "_.ANA"));
        EXPECT_EQ(f.hourFiles, (std::vector<QString>{dir.file(names[qsizetype(i)] + ".D01"),
                                                     dir.file(names[qsizetype(i)] + ".D02")}));
        EXPECT_EQ(EpgChannelFromFileName(f.analysisFile), QString::number(f.channel));
        EXPECT_EQ(HourFilesBesideAnalysisFile(f.analysisFile), f.hourFiles);
        for (const QString& hour : f.hourFiles) {
            EXPECT_EQ(analyser::AnalysisFileBesideHour(hour, ""), f.analysisFile);
            const THourRate rate = HourFileRate(hour);
            EXPECT_TRUE(rate.fromHeader);
            EXPECT_EQ(rate.rate, 100);
        }
        QStringList comments;
        EXPECT_EQ(THourFileBlocks(f.hourFiles[0], &comments).Count(), 360000);
        EXPECT_EQ(THourFileBlocks(f.hourFiles[1], &comments).Count(), 90000);
        EXPECT_EQ(
            comments.value(2),
            QStringLiteral("insect %1, true marks in %2_.ANA").arg(i).arg(names[qsizetype(i)]));
        // The marks are those of the insect made on its own, whatever its channel.
        TEpgSynthOptions options = set.options;
        options.seconds = 4500;
        TEpgSynth alone(set.seed, int(i), options);
        Samples(alone, 450000);
        EXPECT_EQ(ReadAll(f.analysisFile), AnalysisFileBytes(alone.Rows()));
    }
}

// Without artefacts, every stretch long enough to judge lies at its insect's level for the
// waveform and, for the rhythmic ones, beats at a frequency of its range.
TEST(EpgSynth, EveryWaveformAtItsLevelWithItsRhythm) {
    struct Expect {
        int code;
        double loHz, hiHz; // 0: no rhythm to check
    };
    const Expect expects[] = {{ewNp, 0, 0},    {ewC, 0, 0},     {ewE1, 1.8, 4.3}, {ewE2, 3.7, 7.5},
                              {ewF, 10, 20.5}, {ewG, 3.7, 9.6}, {ewE1e, 1.8, 4.3}};
    std::set<int> seen;
    TEpgSynthOptions options;
    options.artefacts = false;
    for (int insect = 0; insect < 12 && seen.size() < std::size(expects); ++insect) {
        TEpgSynth synth(21, insect, options);
        const std::vector<float> v = Samples(synth, 3 * 3600 * 100);
        const TEpgSynthInsect& in = synth.Insect();
        const double extra = in.npLevel + in.step, intra = extra - in.membrane;
        const auto& marks = synth.Marks();
        for (size_t k = 0; k + 1 < marks.size(); ++k) {
            const int code = marks[k].code;
            const auto e = std::find_if(std::begin(expects), std::end(expects),
                                        [&](const Expect& x) { return x.code == code; });
            // 20 s from the middle of a stretch of at least 30 s.
            if (e == std::end(expects) || marks[k + 1].sample - marks[k].sample < 3000) continue;
            const int64_t mid = (marks[k].sample + marks[k + 1].sample) / 2;
            const std::vector<float> part(v.begin() + mid - 1000, v.begin() + mid + 1000);
            SCOPED_TRACE(QStringLiteral("insect %1, wave %2 at %3 s")
                             .arg(insect)
                             .arg(code)
                             .arg(double(marks[k].sample) / 100)
                             .toStdString());
            const double level = Median(part);
            const double drift = 0.25 * std::abs(in.step);
            switch (code) {
            case ewNp:
                EXPECT_NEAR(level, in.npLevel, 0.05 * std::abs(in.step));
                break;
            case ewC:
            case ewF:
            case ewE1e:
            case ewG:
                EXPECT_NEAR(level, extra + (code == ewG ? 0.08 * in.step : 0), drift);
                break;
            default: // E1, E2
                EXPECT_NEAR(level, intra, drift + 0.2 * std::abs(in.membrane));
            }
            if (e->loHz > 0) {
                const double hz = DominantHz(part, 100);
                EXPECT_GE(hz, e->loHz);
                EXPECT_LE(hz, e->hiHz);
            }
            seen.insert(code);
        }
    }
    EXPECT_EQ(seen.size(), std::size(expects));
}
