// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts of the marks: learned from generated marked recordings and drafted on other insects, the
// figures the drafts must reach; the model file; the sequence the decoder keeps to; the edges it
// places; the figures of a comparison on hand-made marks; the command's bad input.

#include "EpgFixtures.h"

#include "EpgChecks.h"
#include "EpgMarkCommand.h"
#include "EpgMarkDrafting.h"
#include "EpgMarkRules.h"
#include "EpgProfile.h"
#include "EpgSynthFiles.h"
#include "EpgVariables.h"
#include "TestSupport.h"
#include "Waves.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <memory>

namespace {

// The acceptance figures every draft of other insects must reach.
constexpr double kMinAgreement = 0.95;
constexpr double kMinRecall = 0.85; // of every waveform filling 1 % of the time
constexpr double kMinPdsFound = 0.90;
constexpr double kMaxPdsInvented = 0.10;
constexpr double kMinProbesFound = 0.95;

// Learning as the tests do it: few rounds, few frames of each waveform, so that it takes a
// second; the figures must hold even so.
TEpgMarkTrainSettings QuickSettings() {
    TEpgMarkTrainSettings s;
    s.rounds = 30;
    s.depth = 4;
    s.framesPerWave = 3000;
    return s;
}

void WriteSet(const QString& dir, int insects, uint64_t seed) {
    TEpgSynthSet set;
    set.insects = insects;
    set.hours = 1;
    set.seed = seed;
    std::vector<TEpgSynthInsectFiles> written;
    QString error;
    ASSERT_EQ(WriteEpgSynthSet(dir, set, written, error), TEpgSynthWrite::Written)
        << error.toStdString();
}

std::vector<const TEpgMarkPrepared*> Pointers(const std::vector<TEpgMarkPrepared>& prepared) {
    std::vector<const TEpgMarkPrepared*> p;
    for (const TEpgMarkPrepared& e : prepared)
        p.push_back(&e);
    return p;
}

// Generated insects to learn from (12 of an hour, seed 11) and others to draft (4, seed 12),
// each made, read and learned from at most once in a test program, when a test first asks.
class EpgMarkLearned : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        model_.reset();
        quickModel_.reset();
        drafted_.reset();
        folder_.reset();
    }
    static TempFolder& Folder() {
        if (!folder_) folder_ = std::make_unique<TempFolder>();
        return *folder_;
    }
    static QString LearnFolder() {
        const QString dir = Folder().file("learn");
        if (!QFileInfo::exists(dir)) WriteSet(dir, 12, 11);
        return dir;
    }
    static QString DraftFolder() {
        const QString dir = Folder().file("draft");
        if (!QFileInfo::exists(dir)) WriteSet(dir, 4, 12);
        return dir;
    }
    static std::vector<TEpgMarkPrepared> Prepared(const QString& dir, bool keepSignal) {
        const TEpgMarkLabelSets sets;
        TEpgMarkSearch search;
        QString error;
        EXPECT_TRUE(FindEpgMarkExamples({dir}, search, error)) << error.toStdString();
        return PrepareEpgMarkExamples(search.found, sets, keepSignal, {});
    }
    static const std::vector<TEpgMarkPrepared>& Drafted() {
        if (!drafted_)
            drafted_ =
                std::make_unique<std::vector<TEpgMarkPrepared>>(Prepared(DraftFolder(), true));
        return *drafted_;
    }
    static const TEpgMarkModel& Model() {
        if (!model_) {
            model_ = std::make_unique<TEpgMarkModel>();
            const std::vector<TEpgMarkPrepared> learned = Prepared(LearnFolder(), false);
            EXPECT_EQ(learned.size(), 12u);
            QString error;
            EXPECT_TRUE(TrainEpgMarkModel(Pointers(learned), QuickSettings(), *model_, {}, error))
                << error.toStdString();
        }
        return *model_;
    }
    // A model of a few rounds, for what needs a model but not a good one.
    static const TEpgMarkModel& QuickModel() {
        if (!quickModel_) {
            quickModel_ = std::make_unique<TEpgMarkModel>();
            TEpgMarkTrainSettings settings = QuickSettings();
            settings.rounds = 2;
            QString error;
            EXPECT_TRUE(TrainEpgMarkModel(Pointers(Drafted()), settings, *quickModel_, {}, error))
                << error.toStdString();
        }
        return *quickModel_;
    }

    ScopedProgramFolder programFolder;
    static std::unique_ptr<TempFolder> folder_;
    static std::unique_ptr<std::vector<TEpgMarkPrepared>> drafted_;
    static std::unique_ptr<TEpgMarkModel> model_, quickModel_;
};
std::unique_ptr<TempFolder> EpgMarkLearned::folder_;
std::unique_ptr<std::vector<TEpgMarkPrepared>> EpgMarkLearned::drafted_;
std::unique_ptr<TEpgMarkModel> EpgMarkLearned::model_, EpgMarkLearned::quickModel_;

TEST_F(EpgMarkLearned, DraftsOfOtherInsectsReachTheFigures) {
    ASSERT_EQ(Drafted().size(), 4u);
    TEpgMarkScore score;
    QString error;
    ASSERT_TRUE(EvaluateEpgMarkModel(Model(), Pointers(Drafted()), score, {}, error))
        << error.toStdString();
    QString lowest;
    EXPECT_GE(score.Agreement(), kMinAgreement) << EpgMarkScoreText(score).toStdString();
    EXPECT_GE(score.LowestRecall(0.01, lowest), kMinRecall) << lowest.toStdString();
    EXPECT_GE(score.PdsFoundShare(), kMinPdsFound);
    EXPECT_LE(score.PdsInventedShare(), kMaxPdsInvented);
    EXPECT_GE(score.ProbesFoundShare(), kMinProbesFound);
    EXPECT_GT(score.pdsMarked, 30); // enough pds and probes for the shares to mean something
    EXPECT_GT(score.probesMarked, 8);
}

TEST_F(EpgMarkLearned, EveryDraftPassesTheMarkChecksAndGivesTheVariables) {
    const TEpgProfile aphid = BuiltInEpgProfile("aphid");
    const TEpgCalculator calculator(aphid, TEpgOptions());
    for (const TEpgMarkPrepared& e : Drafted()) {
        TEpgMarkDraft draft;
        QString error;
        ASSERT_TRUE(DraftEpgMarkFrames(Model(), e.frames, draft, error)) << error.toStdString();
        for (const bool rules : {false, true}) {
            const TEpgMarkDraft& d =
                rules ? DraftEpgMarksByRules(e.frames, TEpgMarkFraming(e.rate)) : draft;
            const TEpgMarkWaves& waves = rules ? EpgMarkRuleWaves() : Model().waves;
            // Through the file, as epgvars reads it.
            TEpgMarks marks;
            ASSERT_TRUE(EpgMarksFromFile(AnalysisFileBytes(EpgMarkDraftRows(d, waves)),
                                         TWaves::DefaultWaveNames(), marks, error))
                << error.toStdString();
            const TEpgFindings findings = CheckEpgMarks(marks, aphid, TEpgSequence::Aphid);
            EXPECT_TRUE(findings.empty())
                << e.file.toStdString() << (rules ? " (rules)" : "") << ": "
                << (findings.empty() ? std::string() : findings.front().reason.toStdString());
            EXPECT_EQ(marks.Label(marks.marks.back()), "T");
            EXPECT_DOUBLE_EQ(marks.marks.back().t, 3600.0);
            EXPECT_EQ(calculator.Compute(marks).status, TEpgResult::OkStatus());
        }
    }
}

TEST_F(EpgMarkLearned, TheLevelsAloneFindMostPdsAndProbes) {
    TEpgMarkScore score;
    for (const TEpgMarkPrepared& e : Drafted())
        score.Add(ScoreEpgMarkDraft(
            e.marks, EpgMarkDraftSpans(DraftEpgMarksByRules(e.frames, TEpgMarkFraming(e.rate)),
                                       EpgMarkRuleWaves())));
    EXPECT_GE(score.PdsFoundShare(), 0.85);
    EXPECT_GE(score.ProbesFoundShare(), 0.9);
}

TEST_F(EpgMarkLearned, ModelFileKeepsEverythingAndRefusesWhatDoesNotFit) {
    QByteArray bytes, again;
    QString error;
    ASSERT_TRUE(EpgMarkModelBytes(QuickModel(), bytes, error)) << error.toStdString();
    TEpgMarkModel read;
    ASSERT_TRUE(EpgMarkModelFromBytes(bytes, read, error)) << error.toStdString();
    ASSERT_TRUE(EpgMarkModelBytes(read, again, error));
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(read.rate, 100.0);
    EXPECT_EQ(read.Waves(), QuickModel().Waves());
    EXPECT_TRUE(bytes.startsWith("ZOR EPG mark model\nversion=1\nfeature-version="));

    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray b = bytes;
        return b.replace(from, to);
    };
    const struct {
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {replaced("\nversion=1\n", "\nversion=2\n"), "a model of format version 2"},
        {replaced("\nfeature-version=" + QByteArray::number(kEpgMarkFeatureVersion) + "\n",
                  "\nfeature-version=0\n"),
         "trained on features of version 0"},
        {bytes.left(bytes.size() - 10), "damaged or cut short"},
        {replaced("sample-rate=100.000", "sample-rate=none"), "names no sample rate"},
        {QByteArray("\xFF\xFE"
                    "2"),
         "not a model"},
    };
    for (const auto& c : cases) {
        TEpgMarkModel m;
        EXPECT_FALSE(EpgMarkModelFromBytes(c.bytes, m, error)) << c.why;
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        EXPECT_EQ(m.Waves(), 0);
    }
}

struct TRun {
    int code = -1;
    QByteArray out;
    QStringList err;
    bool Said(const QString& part) const {
        for (const QString& line : err)
            if (line.contains(part)) return true;
        return false;
    }
};

TRun EpgMark(const QStringList& args) {
    TRun r;
    TEpgMarkIo io;
    io.out = [&r](const QByteArray& b) {
        r.out += b;
        return true;
    };
    io.err = [&r](const QString& line) { r.err << line; };
    r.code = RunEpgMark(args, io);
    return r;
}

TEST_F(EpgMarkLearned, CommandLearnsDraftsAndSaysHowGoodTheDraftsAre) {
    ScopedLocale english(QLocale::English);
    TempFolder out;
    const QString model = out.file("lab.model");
    // Few rounds: how good the drafts are is not the matter here.
    TRun r = EpgMark({"train", "--rounds", "3", "--out", model, DraftFolder()});
    ASSERT_EQ(r.code, emxOk) << r.err.join('\n').toStdString();
    EXPECT_TRUE(r.Said("using " + DraftFolder() + "/synth01-ch1_.ANA"));
    EXPECT_TRUE(r.Said("learned from 4 recordings, 4.0 hours"));

    // One recording, named by its first hour file, into the file --out names.
    const QString hour = DraftFolder() + "/synth02-ch1.D01";
    r = EpgMark({"draft", "--model", model, "--out", out.file("one.ANA"), "--confidence",
                 out.file("one.csv"), hour});
    ASSERT_EQ(r.code, emxOk) << r.err.join('\n').toStdString();
    const QByteArray draft = ReadAll(out.file("one.ANA"));
    EXPECT_TRUE(draft.startsWith(Utf16Le("1\t0.00\t")));
    EXPECT_TRUE(draft.endsWith(Utf16Le("99\t3600.0\t0\r\n").mid(2)));
    const QList<QByteArray> confidence = ReadAll(out.file("one.csv")).trimmed().split('\n');
    EXPECT_EQ(confidence.front(), "file,mark,wave,label,start_s,end_s,confidence");
    // One row per mark: the draft's lines less the end mark.
    EXPECT_EQ(confidence.size() - 1, draft.count(QByteArray("\r\0\n\0", 4)) - 1);

    // A folder: every recording, each draft beside it; the drafts are never learned from.
    r = EpgMark({"draft", "--model", model, DraftFolder()});
    ASSERT_EQ(r.code, emxOk) << r.err.join('\n').toStdString();
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(QFileInfo::exists(DraftFolder() +
                                      QString("/synth%1-ch1_draft.ANA").arg(i, 2, 10, QChar('0'))));
    r = EpgMark({"evaluate", "--model", model, "--csv", out.file("score.csv"), DraftFolder()});
    ASSERT_EQ(r.code, emxOk) << r.err.join('\n').toStdString();
    EXPECT_TRUE(r.Said("skipped " + DraftFolder() + "/synth01-ch1_draft.ANA: a draft"));
    EXPECT_TRUE(r.out.contains("time agreeing with the marks:"));
    EXPECT_TRUE(ReadAll(out.file("score.csv")).startsWith("waveform,marked_s,drafted_s,"));

    r = EpgMark({"cross-validate", "--folds", "2", "--rounds", "3", DraftFolder()});
    ASSERT_EQ(r.code, emxOk) << r.err.join('\n').toStdString();
    for (const char* figure :
         {"time agreeing with the marks:", "lowest recall of a waveform over 1 % of time:",
          "pds found, start within 1 s:", "drafted pds that are not real:",
          "probe starts found within 1 s:", "confusion (hours; rows marked, columns drafted)"})
        EXPECT_TRUE(r.out.contains(figure)) << figure;
    EXPECT_TRUE(r.out.startsWith("Cross-validated by insect, 2 folds"));
}

TEST_F(EpgMarkLearned, BadInputGetsAMessageAndWritesNothing) {
    TempFolder in;
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(EpgMarkModelBytes(QuickModel(), bytes, error));
    in.write("good.model", bytes);
    in.write("old.model", bytes.replace("\nversion=1\n", "\nversion=7\n"));
    // An hour file whose header is three lines of something else.
    in.write("odd-ch1.D01", "not\r\nan hour\r\nfile\r\n" + QByteArray(4000, '\1'));
    // A recording of two seconds.
    WriteEpgHourFile(in.file("short-ch1.D01"), 200, [](int64_t) { return 0.1f; });
    QDir(in.path()).mkdir("unmarked");
    WriteEpgHourFile(in.file("unmarked/rec-ch1.D01"), 6000, [](int64_t) { return 0.1f; });
    const QString out = in.file("out.ANA");

    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"draft", "--model", in.file("old.model"), "--out", out,
          DraftFolder() + "/synth01-ch1.D01"},
         "a model of format version 7; this epgmark reads version 1"},
        {{"draft", "--model", in.file("good.model"), "--out", out, in.file("odd-ch1.D01")},
         "its header names no sample rate"},
        {{"draft", "--rules", "--out", out, in.file("short-ch1.D01")}, "shorter than one window"},
        {{"train", "--out", out, in.file("unmarked")}, "no marked recordings in"},
        {{"evaluate", "--model", in.file("good.model"), in.file("unmarked")},
         "no marked recordings in"},
        {{"draft", "--model", in.file("good.model"), "--out", out, in.file("missing.D01")},
         "no such file or folder"},
        {{}, "give a command"},
        {{"mark"}, "unknown command \"mark\""},
        {{"train", DraftFolder()}, "give the model file with --out"},
        {{"draft", in.file("short-ch1.D01")}, "give either --model MODEL or --rules"},
        {{"cross-validate", "--folds", "1", DraftFolder()}, "--folds must be a whole number"},
        {{"train", "--rounds", "0", "--out", out, DraftFolder()}, "--rounds must be"},
    };
    for (const auto& c : cases) {
        const TRun r = EpgMark(c.args);
        EXPECT_EQ(r.code, emxUsage) << c.said;
        EXPECT_TRUE(r.Said(c.said)) << c.said << "\n" << r.err.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << c.said;
        EXPECT_TRUE(r.out.isEmpty()) << c.said;
    }
}

// --- Without generated recordings ---------------------------------------------------------------

TEST(EpgMarkSequence, TheChecksDecideWhatMayFollow) {
    const struct {
        int from, to;
        bool may;
    } cases[] = {
        {erNP, erPath, true}, {erNP, erPd, true},   {erNP, erE1e, true},     {erNP, erSal, false},
        {erNP, erIng, false}, {erNP, erXyl, false}, {erPath, erIng, false},  {erSal, erIng, true},
        {erIng, erSal, true}, {erIng, erNP, true},  {erPath, erPath, false}, {erPd, erII2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EpgMarkMayFollow(c.from, c.to), c.may)
            << EpgRoleName(c.from).toStdString() << " -> " << EpgRoleName(c.to).toStdString();
    EXPECT_FALSE(EpgMarkMayOpen(erIng));
    EXPECT_TRUE(EpgMarkMayOpen(erSal));
}

// A grammar over np, C, pd, E1, E2 in which every change the checks allow was seen.
TEpgMarkGrammar Grammar(std::vector<int> minFrames) {
    TEpgMarkModel m;
    for (const auto& [label, role] : std::vector<std::pair<const char*, int>>{
             {"np", erNP}, {"C", erPath}, {"pd", erPd}, {"E1", erSal}, {"E2", erIng}})
        m.waves.push_back({label, 0, role});
    const size_t n = m.waves.size();
    m.prior.assign(n, 1.0 / double(n));
    m.transitions.assign(n * n, 1.0);
    m.shortest.assign(n, 0);
    TEpgMarkGrammar g = EpgMarkGrammarOf(m, TEpgMarkFraming(100));
    g.minFrames = std::move(minFrames);
    return g;
}

std::vector<float> Probabilities(const std::vector<int>& likely) {
    std::vector<float> p;
    for (int w : likely)
        for (int c = 0; c < 5; ++c)
            p.push_back(c == w ? 0.96f : 0.01f);
    return p;
}

// The waveforms of a decoded sequence, each stretch once.
std::vector<int> Stretches(const std::vector<int>& frames) {
    std::vector<int> s;
    for (int w : frames)
        if (s.empty() || s.back() != w) s.push_back(w);
    return s;
}

TEST(EpgMarkSequence, DecoderKeepsToTheRulesWhateverTheFramesSay) {
    enum { np, C, pd, E1, E2 };
    const struct {
        const char* what;
        std::vector<int> likely;
        std::vector<int> expected; // stretches
    } cases[] = {
        // A probe that seems to open in the phloem opens with pathway and E1.
        {"np then E2", {np, np, np, np, np, E2, E2, E2, E2, E2, E2}, {np, C, E1, E2}},
        // A recording cannot open in E2: there was no E1 before it.
        {"opens in E2", {E2, E2, E2, E2, E2, C, C, C}, {E1, E2, C}},
        // A pd of one frame is shorter than a pd can be (three here): it is no pd.
        {"a flicker", {C, C, C, C, pd, C, C, C, C}, {C}},
        {"a pd", {C, C, C, pd, pd, pd, C, C, C}, {C, pd, C}},
    };
    const TEpgMarkGrammar g = Grammar({1, 1, 3, 1, 1});
    for (const auto& c : cases) {
        const std::vector<float> gap(c.likely.size(), 0.0f);
        const std::vector<int> decoded = DecodeEpgMarkFrames(Probabilities(c.likely), gap, g);
        EXPECT_EQ(Stretches(decoded), c.expected) << c.what;
        EXPECT_EQ(decoded.size(), c.likely.size()) << c.what;
    }
    // Where the frames say what may be: the frames' own waveforms.
    const std::vector<int> pd3 = {C, C, C, pd, pd, pd, C, C, C};
    EXPECT_EQ(DecodeEpgMarkFrames(Probabilities(pd3), std::vector<float>(9, 0.0f), g), pd3);
}

TEST(EpgMarkPlace, ChangesOfLevelLieOnTheSampleWhereTheSignalFalls) {
    // Pathway at 1 V with its waves, a pd falling to 0.3 V at sample 523 (over 80 ms) and rising
    // back at sample 1187; the frames around are given a second off, as a first draft may be.
    const int64_t fall = 523, rise = 1187;
    std::vector<float> x(3000);
    for (int64_t i = 0; i < int64_t(x.size()); ++i) {
        double v = 1.0 + 0.05 * std::sin(i * 0.05);
        if (i >= fall && i < rise) v -= 0.7 * std::min(1.0, double(i - fall) / 8);
        if (i >= rise) v -= 0.7 * std::max(0.0, 1.0 - double(i - rise) / 8);
        x[size_t(i)] = float(v);
    }
    const TEpgMarkFraming framing(100);
    const TEpgMarkFrames frames = DescribeEpgMarkFrames(x, framing);
    std::vector<int> waves(size_t(frames.count), 0);
    for (int64_t k = 6; k < 12; ++k)
        waves[size_t(k)] = 1;
    const TEpgMarkWaves named = {{"C", 2, erPath}, {"pd", 8, erPd}};
    const std::vector<float> p(size_t(frames.count) * 2, 0.5f);
    const TEpgMarkDraft d = PlaceEpgMarks(waves, p, frames, named, framing);
    ASSERT_EQ(d.marks.size(), 3u);
    EXPECT_EQ(d.marks[0].start, 0.0);
    EXPECT_NEAR(d.marks[1].start, fall / 100.0, 0.03);
    EXPECT_NEAR(d.marks[2].start, rise / 100.0, 0.03);
    EXPECT_NEAR(d.marks[1].level, 1.0, 0.1); // the level where the pd sets off
    EXPECT_EQ(d.end, 30.0);
}

TEST(EpgMarkScore, FiguresOfHandMadeMarks) {
    auto spans = [](std::initializer_list<std::tuple<const char*, double, double>> list) {
        TEpgMarkSpans s;
        const TEpgProfile aphid = BuiltInEpgProfile("aphid");
        for (const auto& [label, a, b] : list)
            s.push_back({label, 0, aphid.RoleOf(QString(label)), a, b});
        return s;
    };
    const TEpgMarkSpans marked = spans(
        {{"np", 0, 100}, {"C", 100, 200}, {"pd", 200, 206}, {"C", 206, 300}, {"np", 300, 400}});
    // The probe starts a second late; the pd's start is found, a second pd is invented; the
    // probe ends 10 s early.
    const TEpgMarkSpans drafted = spans({{"np", 0, 101},
                                         {"C", 101, 200.5},
                                         {"pd", 200.5, 206},
                                         {"C", 206, 250},
                                         {"pd", 250, 255},
                                         {"C", 255, 290},
                                         {"np", 290, 400}});
    const TEpgMarkScore s = ScoreEpgMarkDraft(marked, drafted);
    EXPECT_EQ(s.labels, (QStringList{"np", "C", "pd"}));
    EXPECT_DOUBLE_EQ(s.TotalSeconds(), 400);
    // Disagreeing: 1 s np for C, 0.5 s C for pd, 5 s pd for C, 10 s np for C.
    EXPECT_DOUBLE_EQ(s.AgreeingSeconds(), 400 - 16.5);
    EXPECT_DOUBLE_EQ(s.Seconds(1, 0), 11); // marked C, drafted np
    EXPECT_DOUBLE_EQ(s.Recall(2), 5.5 / 6);
    EXPECT_DOUBLE_EQ(s.Precision(2), 5.5 / 10.5);
    EXPECT_EQ(s.pdsMarked, 1);
    EXPECT_EQ(s.pdsFound, 1);
    EXPECT_EQ(s.pdsDrafted, 2);
    EXPECT_EQ(s.pdsInvented, 1);
    EXPECT_EQ(s.probesMarked, 1);
    EXPECT_EQ(s.probesFound, 1);
    // Starts of C: 100 against 101, 206 against 206; of np: 300 against 290.
    EXPECT_EQ(s.startDistances[1], (std::vector<double>{1, 0}));
    EXPECT_EQ(s.startDistances[0], (std::vector<double>{10}));
    QString lowest;
    EXPECT_DOUBLE_EQ(s.LowestRecall(0.01, lowest), 5.5 / 6);
    EXPECT_EQ(lowest, "pd");

    TEpgMarkScore twice = s;
    twice.Add(s);
    EXPECT_DOUBLE_EQ(twice.Agreement(), s.Agreement());
    EXPECT_EQ(twice.pdsInvented, 2);
    EXPECT_EQ(twice.recordings, 2);
}

} // namespace
