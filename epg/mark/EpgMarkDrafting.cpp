// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkDrafting.h"

#include "EpgMarkRules.h"
#include "EpgProfile.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace {

// A frame whose marks change within this distance of its middle is learned from with less
// weight: which side it belongs to is a matter of the analyst's hand.
constexpr double kBlurredWeight = 0.4;
// Waveforms are weighted by the inverse of their share of the frames to this power, within
// these bounds: rare ones (pd) count for more, but one pd frame never outweighs a hundred others.
constexpr double kBalancePower = 0.5;
// Worked example, with 1000 usable frames and 5 waveforms: one with 10 frames gets sqrt(1000 / 50)
// ≈ 4.47, and one with 500 frames gets sqrt(0.4) ≈ 0.63. The ceiling of 10 is reached only when a
// waveform has under a hundredth of its even share of frames.
constexpr double kMinClassWeight = 0.3, kMaxClassWeight = 10;
// The shortest stretch of a waveform, as the model keeps it: this share of its stretches is
// shorter (a few slips of the analyst's hand should not decide it).
constexpr double kShortestQuantile = 0.02;

// work(i, worker) for i in [0, count) on up to threads workers (numbered from 0); the calling
// thread reports progress through tick when it is given, and works otherwise.
void ForEachOnCores(size_t count, int threads, const std::function<void(size_t, int)>& work,
                    const std::function<void(size_t done)>& tick) {
    // next hands out work indices, and done counts finished items; the progress loop reads done
    // while the workers run.
    std::atomic<size_t> next{0}, done{0};
    auto worker = [&](int w) {
        // Each worker claims indices with one atomic increment, so every i in [0, count) runs
        // exactly once, in no fixed order across workers; next keeps climbing past count as each
        // worker takes its last, failed claim.
        for (size_t i; (i = next++) < count;) {
            work(i, w);
            ++done;
        }
    };
    // The worker count is clamped to [1, count], and to 1 when count is 0. Example: 8 threads for
    // 3 items gives 3 workers, and threads of 0 or less gives 1.
    const int workers =
        int(std::clamp<size_t>(size_t(std::max(threads, 1)), 1, std::max<size_t>(count, 1)));
    std::vector<std::thread> pool;
    // With a tick, worker 0 also runs on a new thread, because the calling thread is busy polling;
    // without one, numbering starts at 1 and the caller takes 0.
    for (int w = tick ? 0 : 1; w < workers; ++w)
        pool.emplace_back(worker, w);
    if (!tick) {
        worker(0);
    } else {
        // told starts at a value done can never hold, so the first poll always reports, even when
        // nothing is done yet.
        size_t told = size_t(-1);
        while (done < count) {
            // The caller polls every 50 ms and calls tick only when the count has moved since the
            // last report.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done != told) tick(told = done);
        }
    }
    // The workers capture this function's locals and the caller's work by reference, so every
    // thread must be joined before returning.
    for (std::thread& t : pool)
        t.join();
    // The loop can exit as soon as done reaches count without reporting it, so a final report of
    // count always follows; it may repeat the last one.
    if (tick) tick(count);
}

// Maps a role to the level class that EpgMarkWaveLevels reads. Pathway has its own class, pd, sal
// and ing count as inside, and every other role, NP included, counts as other.
int LevelClassOf(int role) {
    if (role == erPath) return elcPathway;
    if (role == erPd || role == erSal || role == erIng) return elcInside;
    return elcOther;
}

// idealThreadCount is clamped to at least 1, so callers can size pools and clamps from it
// directly.
int Cores() {
    return std::max(1, QThread::idealThreadCount());
}

// The marked waveform of each frame (by label, empty where nothing is marked or the mark is
// EXCLUDED) and whether the frame lies wholly inside its stretch.
void FrameTruth(const TEpgMarkSpans& spans, int64_t frames, const TEpgMarkFraming& framing,
                std::vector<int>& span, std::vector<char>& whole) {
    // span holds the index of the covering span within spans, not a waveform, and -1 for frames
    // with no usable span; callers read the label through that index.
    span.assign(size_t(frames), -1);
    whole.assign(size_t(frames), 0);
    // j only moves forward as the frames advance, so the spans must come in time order for each
    // frame to find its own.
    size_t j = 0;
    for (int64_t k = 0; k < frames; ++k) {
        const double a = framing.FrameStart(k), b = framing.FrameStart(k + 1);
        const double mid = 0.5 * (a + b);
        // A frame belongs to the span that covers its middle, so spans ending at or before the
        // middle are passed for good.
        while (j < spans.size() && spans[j].end <= mid)
            ++j;
        // Once the spans run out, every later frame keeps -1.
        if (j == spans.size()) break;
        // The frame stays unmarked when it falls in a gap before the next span or inside an
        // EXCLUDED one. j is not advanced here, because that span may still cover later frames.
        if (spans[j].start > mid || spans[j].role == erExcluded) continue;
        span[size_t(k)] = int(j);
        // Example: a frame from 10 s to 12 s under a span from 9 s to 11.5 s is assigned to it
        // (its middle, 11 s, lies inside) but is not whole, so training weighs it by
        // kBlurredWeight.
        whole[size_t(k)] = spans[j].start <= a && spans[j].end >= b;
    }
}

} // namespace

bool PrepareEpgMarkExample(const TEpgMarkExample& example, const TEpgMarkLabelSets& sets,
                           bool keepSignal, TEpgMarkPrepared& prepared, QString& error) {
    // The output is reset first, so a reused object never carries an earlier example's fields into
    // this one.
    prepared = TEpgMarkPrepared();
    prepared.file = example.analysisFile;
    if (!ReadEpgMarkSpans(example.analysisFile, sets, prepared.marks, error)) return false;
    if (prepared.marks.empty()) {
        error = QStringLiteral("no marks before the end mark");
        return false;
    }
    TEpgMarkSignal signal;
    // A model rate of 0 skips the rate test in CheckEpgMarkRecording, leaving only the check that
    // the recording is long enough for one window.
    if (!ReadEpgMarkSignal(example.hours, signal, error) ||
        !CheckEpgMarkRecording(signal, 0, error))
        return false;
    prepared.rate = signal.rate;
    // Frames are cut at the recording's own rate; PrepareEpgMarkExamples later drops recordings
    // whose rate differs from the first kept one.
    const TEpgMarkFraming framing(signal.rate);
    prepared.frames = DescribeEpgMarkFrames(signal.samples, framing);
    if (!keepSignal) {
        // Swapping with an empty vector releases the memory, which clear would keep. Callers that
        // will draft from these frames must keep the signal, since PlaceEpgMarks reads its
        // samples.
        std::vector<float>().swap(prepared.frames.signal.x);
    }
    return true;
}

std::vector<TEpgMarkPrepared> PrepareEpgMarkExamples(const std::vector<TEpgMarkExample>& examples,
                                                     const TEpgMarkLabelSets& sets, bool keepSignal,
                                                     const TEpgMarkHooks& hooks) {
    // Each recording has its own result, error and success slot, so workers never write to a
    // shared entry.
    std::vector<TEpgMarkPrepared> all(examples.size());
    std::vector<QString> errors(examples.size());
    std::vector<char> ok(examples.size(), 0);
    // At most four recordings are read at once, even on machines with more cores.
    ForEachOnCores(
        examples.size(), std::min(Cores(), 4),
        [&](size_t i, int) {
            ok[i] = PrepareEpgMarkExample(examples[i], sets, keepSignal, all[i], errors[i]);
        },
        hooks.progress ? std::function<void(size_t)>([&](size_t done) {
            hooks.progress(QStringLiteral("reading recordings"), int64_t(done),
                           int64_t(examples.size()));
        })
                       : std::function<void(size_t)>());
    std::vector<TEpgMarkPrepared> kept;
    double rate = 0;
    // Results are merged in input order, so the first recording that read well sets the rate the
    // others must match.
    for (size_t i = 0; i < all.size(); ++i) {
        const QString& file = examples[i].analysisFile;
        if (!ok[i]) {
            if (hooks.note) hooks.note(QStringLiteral("skipped %1: %2").arg(file, errors[i]));
            continue;
        }
        if (rate == 0) rate = all[i].rate;
        // Rates differing by 0.0005 Hz or more count as different; the same tolerance is used in
        // CheckEpgMarkRecording and EvaluateEpgMarkModel.
        if (std::abs(all[i].rate - rate) >= 0.0005) {
            if (hooks.note)
                hooks.note(QStringLiteral("skipped %1: recorded at %2 Hz, the recordings before "
                                          "it at %3 Hz")
                               .arg(file)
                               .arg(all[i].rate, 0, 'f', 3)
                               .arg(rate, 0, 'f', 3));
            continue;
        }
        if (hooks.note)
            hooks.note(QStringLiteral("using %1 (%2 h)")
                           .arg(file)
                           .arg(all[i].marks.back().end / 3600, 0, 'f', 2));
        kept.push_back(std::move(all[i]));
    }
    return kept;
}

bool TrainEpgMarkModel(const std::vector<const TEpgMarkPrepared*>& examples,
                       const TEpgMarkTrainSettings& settings, TEpgMarkModel& model,
                       const TEpgMarkHooks& hooks, QString& error) {
    // The model is reset first, so each early failure returns an empty model.
    model = TEpgMarkModel();
    if (examples.empty()) {
        error = QStringLiteral("no marked recordings to learn from");
        return false;
    }
    // The first example's rate frames every example, so all of them must share it, as
    // PrepareEpgMarkExamples ensures.
    const double rate = examples.front()->rate;
    const TEpgMarkFraming framing(rate);

    // The waveforms, in the order of their codes.
    std::map<QString, TEpgMarkWave> seen;
    // The first span met with a label fixes that waveform's code and role; later spans with the
    // same label add nothing.
    for (const TEpgMarkPrepared* e : examples)
        for (const TEpgMarkSpan& s : e->marks)
            if (s.role != erExcluded && !seen.count(s.label))
                seen[s.label] = {s.label, s.code, s.role};
    TEpgMarkWaves waves;
    for (const auto& [label, w] : seen)
        waves.push_back(w);
    // The classifiers learn the waveforms by their index in this order, so model.waves must keep
    // it: by code, with the label breaking ties.
    std::sort(waves.begin(), waves.end(), [](const TEpgMarkWave& a, const TEpgMarkWave& b) {
        return a.code != b.code ? a.code < b.code : a.label < b.label;
    });
    const size_t n = waves.size();
    if (n < 2) {
        error = QStringLiteral("the marks hold fewer than two waveforms: nothing to tell apart");
        return false;
    }
    // A linear search that returns -1 for any label missing from waves, which covers labels seen
    // only on EXCLUDED spans.
    auto waveOf = [&](const QString& label) {
        for (size_t i = 0; i < n; ++i)
            if (waves[i].label == label) return int(i);
        return -1;
    };

    // What the marks say beyond single frames: time shares, changes, durations.
    std::vector<double> seconds(n, 0), transitions(n * n, 0);
    std::vector<std::vector<double>> durations(n);
    for (const TEpgMarkPrepared* e : examples) {
        const TEpgMarkSpans& spans = e->marks;
        for (size_t i = 0; i < spans.size(); ++i) {
            const int w = waveOf(spans[i].label);
            if (w < 0) continue;
            // Every span adds to its waveform's time share, including the first and last ones,
            // which are left out of durations.
            seconds[size_t(w)] += spans[i].end - spans[i].start;
            // Stretches cut by the recording's start or end say nothing of how long they last.
            if (i > 0 && i + 1 < spans.size())
                durations[size_t(w)].push_back(spans[i].end - spans[i].start);
            // A change is counted only where the next span starts exactly at this one's end; two
            // spans with a gap between them add no change.
            if (i + 1 < spans.size() && spans[i + 1].start == spans[i].end) {
                const int next = waveOf(spans[i + 1].label);
                if (next >= 0) transitions[size_t(w) * n + size_t(next)] += 1;
            }
        }
    }

    // The frames to learn from.
    std::vector<float> labels, weights;
    // This first pass uses the same filter as the second (a usable span and gap at most 0.5), so
    // the counts size the weights and the reservations exactly.
    std::vector<int64_t> count(n, 0);
    int64_t rows = 0;
    const int cols = EpgMarkFeatureCount();
    for (const TEpgMarkPrepared* e : examples) {
        std::vector<int> span;
        std::vector<char> whole;
        FrameTruth(e->marks, e->frames.count, framing, span, whole);
        for (int64_t k = 0; k < e->frames.count; ++k)
            if (span[size_t(k)] >= 0 && e->frames.signal.gap[size_t(k)] <= 0.5f) {
                ++count[size_t(waveOf(e->marks[size_t(span[size_t(k)])].label))];
                ++rows;
            }
    }
    if (rows == 0) {
        error = QStringLiteral("no marked frames to learn from");
        return false;
    }
    // Waveforms with no usable frames keep a weight of 0.
    std::vector<double> classWeight(n, 0);
    for (size_t c = 0; c < n; ++c)
        if (count[c] > 0)
            classWeight[c] =
                std::clamp(std::pow(double(rows) / (double(n) * double(count[c])), kBalancePower),
                           kMinClassWeight, kMaxClassWeight);
    // A waveform with more frames than settings.framesPerWave is learned from every so many.
    const int64_t cap = std::max<int64_t>(1, settings.framesPerWave);
    std::vector<double> keepEvery(n, 1.0);
    int64_t kept = 0;
    for (size_t c = 0; c < n; ++c) {
        // Example: 25000 frames against a cap of 10000 gives keepEvery 2.5, so about 10000 of them
        // are kept; kept adds min(count, cap) for each waveform.
        if (count[c] > cap) keepEvery[c] = double(count[c]) / double(cap);
        kept += std::min<int64_t>(count[c], cap);
    }
    // Both looks learn from the same frames. The second look sees the levels of the marks, as
    // it will see those of the first look's draft.
    const int cols2 = EpgMarkSecondRowLength();
    std::vector<float> features, features2;
    features.reserve(size_t(kept) * size_t(cols));
    features2.reserve(size_t(kept) * size_t(cols2));
    labels.reserve(size_t(kept));
    weights.reserve(size_t(kept));
    // due rises by keepEvery after each kept frame, and a frame is kept once its running index
    // reaches due. With 2.5, frames 0, 3, 5, 8 and 10 are kept. Both counters run across all
    // recordings, so the thinning spreads over them.
    std::vector<double> due(n, 0.0); // the next frame of each waveform to keep, counted
    std::vector<int64_t> seenOf(n, 0);
    for (const TEpgMarkPrepared* e : examples) {
        std::vector<int> span;
        std::vector<char> whole;
        FrameTruth(e->marks, e->frames.count, framing, span, whole);
        // The level classes come from the analyst's marks, not from a draft; frames without a span
        // count as other.
        std::vector<int> levelClass(size_t(e->frames.count), elcOther);
        for (int64_t k = 0; k < e->frames.count; ++k)
            if (span[size_t(k)] >= 0)
                levelClass[size_t(k)] = LevelClassOf(e->marks[size_t(span[size_t(k)])].role);
        // Second-look rows are built for every frame of the recording, and only the rows of kept
        // frames are copied out below.
        const std::vector<float> second =
            EpgMarkSecondRows(e->frames, EpgMarkWaveLevels(levelClass, e->frames));
        for (int64_t k = 0; k < e->frames.count; ++k) {
            if (span[size_t(k)] < 0 || e->frames.signal.gap[size_t(k)] > 0.5f) continue;
            const int c = waveOf(e->marks[size_t(span[size_t(k)])].label);
            // The post-increment counts this frame whether or not it is kept.
            if (double(seenOf[size_t(c)]++) < due[size_t(c)]) continue;
            due[size_t(c)] += keepEvery[size_t(c)];
            const float* row = e->frames.features.data() + size_t(k) * size_t(cols);
            features.insert(features.end(), row, row + cols);
            const float* row2 = second.data() + size_t(k) * size_t(cols2);
            features2.insert(features2.end(), row2, row2 + cols2);
            labels.push_back(float(c));
            // Multiplying by keepEvery lets a thinned waveform keep the total weight of all its
            // frames. Example: class weight 2, keepEvery 2.5, a frame that is not whole: 2 × 2.5 ×
            // 0.4 = 2.0.
            weights.push_back(float(classWeight[size_t(c)] * keepEvery[size_t(c)] *
                                    (whole[size_t(k)] ? 1.0 : kBlurredWeight)));
        }
    }

    // The first look need only be good enough to show the levels: it learns in fewer rounds.
    TEpgMarkTrainSettings firstSettings = settings;
    // Example: 300 rounds gives the first look 150 and a progress total of 450; a single round
    // still gives the first look 1.
    firstSettings.rounds = std::max(1, settings.rounds / 2);
    const int allRounds = firstSettings.rounds + settings.rounds;
    TEpgMarkClassifier first, second;
    if (!first.Train(
            features, cols, labels, weights, int(n), firstSettings,
            [&](int done, int) {
                if (hooks.progress) hooks.progress(QStringLiteral("learning"), done, allRounds);
                // Each progress callback answers false once the cancelled hook reports true.
                return !(hooks.cancelled && hooks.cancelled());
            },
            error))
        return false;
    // The first look's rows are released before the second look trains, so both feature sets are
    // never held together after this point.
    std::vector<float>().swap(features);
    if (!second.Train(
            features2, cols2, labels, weights, int(n), settings,
            [&](int done, int) {
                // The second look's rounds are counted on from where the first look stopped, so
                // one progress bar covers both looks.
                if (hooks.progress)
                    hooks.progress(QStringLiteral("learning"), firstSettings.rounds + done,
                                   allRounds);
                return !(hooks.cancelled && hooks.cancelled());
            },
            error))
        return false;

    model.waves = waves;
    model.rate = rate;
    model.featureVersion = kEpgMarkFeatureVersion;
    double total = 0;
    for (double s : seconds)
        total += s;
    model.prior.resize(n);
    model.shortest.resize(n);
    for (size_t c = 0; c < n; ++c) {
        model.prior[c] = seconds[c] / total;
        std::vector<double>& d = durations[c];
        // A waveform that only ever opened or closed a recording has no full stretch, so its
        // shortest stretch is taken as one frame's length.
        if (d.empty()) {
            model.shortest[c] = kEpgMarkFrameSeconds;
        } else {
            // Example: with 200 stretches, at = size_t(0.02 × 199) = 3, the fourth shortest; with
            // 50 or fewer, at is 0, the very shortest.
            const size_t at = size_t(kShortestQuantile * double(d.size() - 1));
            // nth_element only partly reorders d, which is enough to put the right value at
            // position at; d is not used after this.
            std::nth_element(d.begin(), d.begin() + ptrdiff_t(at), d.end());
            model.shortest[c] = d[at];
        }
    }
    model.transitions = transitions;
    model.trainedOn =
        QStringLiteral("%1 recordings, %2 hours").arg(examples.size()).arg(total / 3600, 0, 'f', 1);
    model.first = std::move(first);
    model.second = std::move(second);
    return true;
}

bool CheckEpgMarkRecording(const TEpgMarkSignal& signal, double modelRate, QString& error) {
    // A model rate of 0 or less skips this test, which lets callers with no model check only the
    // length.
    if (modelRate > 0 && std::abs(signal.rate - modelRate) >= 0.0005) {
        error = QStringLiteral("recorded at %1 Hz; the model learned from recordings at %2 Hz")
                    .arg(signal.rate, 0, 'f', 3)
                    .arg(modelRate, 0, 'f', 3);
        return false;
    }
    const TEpgMarkFraming framing(signal.rate);
    // A recording with fewer samples than one transform window cannot yield a single frame.
    if (int64_t(signal.samples.size()) < framing.fftLength) {
        error = QStringLiteral("the recording lasts %1 s, shorter than one window (%2 s): nothing "
                               "to draft")
                    .arg(signal.Seconds(), 0, 'f', 2)
                    .arg(framing.fftLength / signal.rate, 0, 'f', 2);
        return false;
    }
    return true;
}

namespace {

// What one worker drafts with: copies of the model's classifiers (the library's boosters are
// not shared between threads).
struct TWorkerClassifiers {
    // Both looks are copied for each worker, because DraftWith needs the first to find the levels
    // and the second to draft.
    TEpgMarkClassifier first, second;
};

bool CopyClassifiers(const TEpgMarkModel& model, int workers,
                     std::vector<TWorkerClassifiers>& copies, QString& error) {
    QByteArray first, second;
    // Each classifier is saved once and loaded into every copy; on a failure, copies may be left
    // partly filled.
    if (!model.first.Save(first, error) || !model.second.Save(second, error)) return false;
    copies.clear();
    copies.resize(size_t(workers));
    for (TWorkerClassifiers& c : copies) {
        if (!c.first.Load(first, error) || !c.second.Load(second, error)) return false;
        // Several workers: one thread each; one worker: every core for its predictions.
        c.first.SetThreads(workers > 1 ? 1 : 0);
        c.second.SetThreads(workers > 1 ? 1 : 0);
    }
    return true;
}

// Both looks: the first draft shows the levels, the second look drafts with them.
bool DraftWith(const TEpgMarkModel& model, const TEpgMarkClassifier& first,
               const TEpgMarkClassifier& second, const TEpgMarkFrames& frames, TEpgMarkDraft& draft,
               QString& error) {
    // The grammar is rebuilt on each call from the model's rate, its minimum stretch lengths and
    // its change counts.
    const TEpgMarkFraming framing(model.rate);
    const TEpgMarkGrammar grammar = EpgMarkGrammarOf(model, framing);
    std::vector<float> probabilities;
    if (!first.Predict(frames.features.data(), frames.count, EpgMarkFeatureCount(), probabilities,
                       error))
        return false;
    // A classifier whose class count differs from the model's waveforms would misalign every row,
    // so its output is refused.
    if (probabilities.size() != size_t(frames.count) * model.waves.size()) {
        error = QStringLiteral("the model's classifier does not know its waveforms");
        return false;
    }
    // The first decode serves only to give each frame a level class for the second look's rows.
    std::vector<int> waves = DecodeEpgMarkFrames(probabilities, frames.signal.gap, grammar);
    std::vector<int> levelClass(waves.size());
    for (size_t k = 0; k < waves.size(); ++k)
        levelClass[k] = LevelClassOf(model.waves[size_t(waves[k])].role);
    const std::vector<float> rows =
        EpgMarkSecondRows(frames, EpgMarkWaveLevels(levelClass, frames));
    if (!second.Predict(rows.data(), frames.count, EpgMarkSecondRowLength(), probabilities, error))
        return false;
    if (probabilities.size() != size_t(frames.count) * model.waves.size()) {
        error = QStringLiteral("the model's classifier does not know its waveforms");
        return false;
    }
    // The second look's probabilities are decoded again and also supply each mark's confidence in
    // PlaceEpgMarks.
    waves = DecodeEpgMarkFrames(probabilities, frames.signal.gap, grammar);
    draft = PlaceEpgMarks(waves, probabilities, frames, model.waves, framing);
    return true;
}

} // namespace

bool DraftEpgMarkFrames(const TEpgMarkModel& model, const TEpgMarkFrames& frames,
                        TEpgMarkDraft& draft, QString& error) {
    // Uses the model's own classifiers; parallel callers use per-worker copies from
    // CopyClassifiers instead.
    return DraftWith(model, model.first, model.second, frames, draft, error);
}

bool DraftEpgMarks(const TEpgMarkModel& model, const TEpgMarkSignal& signal, TEpgMarkDraft& draft,
                   QString& error) {
    if (!CheckEpgMarkRecording(signal, model.rate, error)) return false;
    const TEpgMarkFrames frames =
        DescribeEpgMarkFrames(signal.samples, TEpgMarkFraming(model.rate));
    return DraftEpgMarkFrames(model, frames, draft, error);
}

TGridRows EpgMarkDraftRows(const TEpgMarkDraft& draft, const TEpgMarkWaves& waves) {
    TGridRows rows;
    // One row per mark, using its waveform's code, then the end mark row.
    for (const TEpgMarkDraftMark& m : draft.marks)
        rows.push_back(MarkRow(waves[size_t(m.wave)].code, m.start, m.level));
    rows.push_back(EndMarkRow(draft.end));
    return rows;
}

TEpgMarkSpans EpgMarkDraftSpans(const TEpgMarkDraft& draft, const TEpgMarkWaves& waves) {
    TEpgMarkSpans spans;
    for (size_t i = 0; i < draft.marks.size(); ++i) {
        const TEpgMarkWave& w = waves[size_t(draft.marks[i].wave)];
        // Each span runs to the next mark's start, and the last one runs to the draft's end.
        const double end = i + 1 < draft.marks.size() ? draft.marks[i + 1].start : draft.end;
        spans.push_back({w.label, w.code, w.role, draft.marks[i].start, end});
    }
    return spans;
}

bool EvaluateEpgMarkModel(const TEpgMarkModel& model,
                          const std::vector<const TEpgMarkPrepared*>& examples,
                          TEpgMarkScore& score, const TEpgMarkHooks& hooks, QString& error) {
    std::vector<TEpgMarkScore> scores(examples.size());
    std::vector<QString> errors(examples.size());
    // One worker per example, up to the number of cores, and at least one.
    const int threads = std::clamp<int>(int(examples.size()), 1, Cores());
    std::vector<TWorkerClassifiers> copies;
    if (!CopyClassifiers(model, threads, copies, error)) return false;
    ForEachOnCores(
        examples.size(), threads,
        [&](size_t i, int worker) {
            const TEpgMarkPrepared& e = *examples[i];
            if (std::abs(e.rate - model.rate) >= 0.0005) {
                errors[i] = QStringLiteral("recorded at another rate than the model's");
                return;
            }
            TEpgMarkDraft draft;
            const TWorkerClassifiers& c = copies[size_t(worker)];
            if (!DraftWith(model, c.first, c.second, e.frames, draft, errors[i])) return;
            scores[i] = ScoreEpgMarkDraft(e.marks, EpgMarkDraftSpans(draft, model.waves));
        },
        hooks.progress ? std::function<void(size_t)>([&](size_t done) {
            hooks.progress(QStringLiteral("drafting"), int64_t(done), int64_t(examples.size()));
        })
                       : std::function<void(size_t)>());
    // Scores are combined in example order only after every draft has finished. At the first
    // failed example the function returns, with the scores before it already added to score.
    for (size_t i = 0; i < examples.size(); ++i) {
        if (!errors[i].isEmpty()) {
            error = QStringLiteral("%1: %2").arg(examples[i]->file, errors[i]);
            return false;
        }
        score.Add(scores[i]);
    }
    return true;
}

bool CrossValidateEpgMarks(const std::vector<TEpgMarkPrepared>& examples, int folds,
                           const TEpgMarkTrainSettings& settings, TEpgMarkScore& score,
                           const TEpgMarkHooks& hooks, QString& error) {
    if (folds < 2 || size_t(folds) > examples.size()) {
        error = QStringLiteral("%1 folds need at least %1 marked recordings; there are %2")
                    .arg(std::max(folds, 2))
                    .arg(examples.size());
        return false;
    }
    // Recording i goes to fold i mod K: the recordings are in name order, so the insects of one
    // day or plant spread over the folds.
    for (int f = 0; f < folds; ++f) {
        std::vector<const TEpgMarkPrepared*> learn, test;
        for (size_t i = 0; i < examples.size(); ++i)
            (int(i % size_t(folds)) == f ? test : learn).push_back(&examples[i]);
        // The inner hooks pass on cancellation and prefix progress with the fold, but do not pass
        // on notes.
        TEpgMarkHooks inner;
        inner.cancelled = hooks.cancelled;
        if (hooks.progress)
            inner.progress = [&](const QString& what, int64_t done, int64_t total) {
                hooks.progress(QStringLiteral("fold %1 of %2: %3").arg(f + 1).arg(folds).arg(what),
                               done, total);
            };
        TEpgMarkModel model;
        // Training errors are prefixed with the fold number; evaluation errors come back as
        // EvaluateEpgMarkModel wrote them.
        if (!TrainEpgMarkModel(learn, settings, model, inner, error)) {
            error = QStringLiteral("fold %1: %2").arg(f + 1).arg(error);
            return false;
        }
        TEpgMarkScore foldScore;
        if (!EvaluateEpgMarkModel(model, test, foldScore, inner, error)) return false;
        // Each fold's score is added into the caller's score, which is not reset here.
        score.Add(foldScore);
    }
    return true;
}

void DraftEpgMarkRecordings(const TEpgMarkModel* model, std::vector<TEpgMarkDraftJob>& jobs,
                            const TEpgMarkHooks& hooks) {
    // Without a model, no copies are made and every job is drafted by the rules.
    const int threads = std::clamp<int>(int(jobs.size()), 1, Cores());
    std::vector<TWorkerClassifiers> copies;
    QString error;
    // When copying fails, every job is given the same error and nothing is drafted.
    if (model && !CopyClassifiers(*model, threads, copies, error)) {
        for (TEpgMarkDraftJob& j : jobs)
            j.error = error;
        return;
    }
    ForEachOnCores(
        jobs.size(), threads,
        [&](size_t i, int worker) {
            TEpgMarkDraftJob& job = jobs[i];
            TEpgMarkSignal signal;
            if (!ReadEpgMarkSignal(job.hours, signal, job.error) ||
                !CheckEpgMarkRecording(signal, model ? model->rate : 0, job.error))
                return;
            const TEpgMarkFraming framing(signal.rate);
            const TEpgMarkFrames frames = DescribeEpgMarkFrames(signal.samples, framing);
            // The raw samples are released once the frames are described, before the slower
            // drafting step.
            std::vector<float>().swap(signal.samples);
            if (!model) {
                job.draft = DraftEpgMarksByRules(frames, framing);
                return;
            }
            const TWorkerClassifiers& c = copies[size_t(worker)];
            // A failure here is recorded in job.error by DraftWith, so its return value is not
            // needed.
            DraftWith(*model, c.first, c.second, frames, job.draft, job.error);
        },
        hooks.progress ? std::function<void(size_t)>([&](size_t done) {
            hooks.progress(QStringLiteral("drafting"), int64_t(done), int64_t(jobs.size()));
        })
                       : std::function<void(size_t)>());
}
