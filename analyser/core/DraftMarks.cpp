// SPDX-License-Identifier: GPL-3.0-or-later
#include "DraftMarks.h"
#include "EpgMarkDrafting.h"
#include "EpgMarkRules.h"
#include "Numbers.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace analyser {

namespace {

// ParseDraftsFile checks the whole first line against this. It uses the words before the version
// to tell another version from another kind of file.
const char kDraftsFileHeading[] = "Drafted marks to review, version 1";
const char kDraftsFileColumns[] = "wave\tstart\tmV\tconfidence";

// The wave cell as an integer code; 0 when it is no integer.
int RowCode(const TGridRow& row) {
    int64_t code = 0;
    return ParseInt(row[gcWave].trimmed(), code) ? int(code) : 0;
}

} // namespace

TDraftMarks DraftMarksOf(const TEpgMarkDraft& draft, const std::vector<TEpgMarkWave>& waves) {
    const TGridRows rows = EpgMarkDraftRows(draft, waves);
    TDraftMarks drafts;
    drafts.reserve(rows.size());
    // Rows and marks pair up by index; a row past the last mark (the end mark) gets confidence 1.
    // Worked: 0.83456 becomes round(834.56) / 1000 = 0.835.
    for (size_t i = 0; i < rows.size(); ++i)
        // Three decimals, as the drafts file keeps them: a review goes on with the same order.
        drafts.push_back({rows[i], i < draft.marks.size()
                                       ? std::round(draft.marks[i].confidence * 1000) / 1000
                                       : 1.0});
    return drafts;
}

bool DraftRecordingMarks(const QString& hourFile, const TEpgMarkModel* model,
                         const TDraftHooks& hooks, TDraftMarks& drafts, QString& error) {
    constexpr int kStages = 3;
    // Reports a stage before it runs and tells whether to go on: 0, 1 and 2 of 3, then 3 of 3 once
    // drafted.
    auto stage = [&](const QString& what, int done) {
        if (hooks.progress) hooks.progress(what, done, kStages);
        return !(hooks.cancelled && hooks.cancelled());
    };
    // Cleared first so that a cancelled run returns false with no reason, which tells cancelling
    // from failing.
    error.clear();
    if (!stage(QStringLiteral("Reading the hours"), 0)) return false;
    const std::vector<QString> hours = EpgMarkHoursOf(hourFile);
    if (hours.empty()) {
        error = QStringLiteral("no hour files of its recording beside it");
        return false;
    }
    TEpgMarkSignal signal;
    if (!ReadEpgMarkSignal(hours, signal, error) ||
        !CheckEpgMarkRecording(signal, model ? model->rate : 0, error))
        return false;
    if (!stage(QStringLiteral("Describing the signal"), 1)) return false;
    const TEpgMarkFraming framing(signal.rate);
    const TEpgMarkFrames frames = DescribeEpgMarkFrames(signal.samples, framing);
    // Swapping with an empty vector frees the samples' memory, which clear would keep; only the
    // frames are used from here on.
    std::vector<float>().swap(signal.samples);
    if (!stage(QStringLiteral("Drafting the marks"), 2)) return false;
    TEpgMarkDraft draft;
    if (model) {
        if (!DraftEpgMarkFrames(*model, frames, draft, error)) return false;
    } else {
        draft = DraftEpgMarksByRules(frames, framing);
    }
    if (!stage(QStringLiteral("Drafted"), kStages)) return false;
    drafts = DraftMarksOf(draft, model ? model->waves : EpgMarkRuleWaves());
    return true;
}

TDraftFill FitDraftsBesideMarks(const TDraftMarks& drafts, const TGridRows& rows) {
    TDraftFill fill;
    int lastCode = 0;
    // Finds the earliest and latest mark starts, the code of the latest (a later row wins a tie,
    // through >=), and whether any row is an end mark.
    for (const TGridRow& r : rows) {
        const double t = GridStart(r);
        const int code = RowCode(r);
        if (!fill.marked || t < fill.from) fill.from = t;
        if (!fill.marked || t >= fill.until) {
            fill.until = t;
            lastCode = code;
        }
        fill.marked = true;
        fill.untilEnd = fill.untilEnd || code == kEndMarkCode;
    }
    bool afterLast = true; // the next draft after the marks is the first one there
    for (const TDraftMark& d : drafts) {
        const double t = d.Start();
        const int code = RowCode(d.row);
        // A draft at exactly the first or last start is left out. Worked, with marks at 100 and
        // 500 s, the last of code 2: a draft at 50 s is kept and one at 300 s left out. One at 520
        // s of code 2 is left out as a repeat, but one at 600 s of code 2 is kept, since only the
        // first draft past the marks is compared.
        bool keep = !fill.marked || t < fill.from || (t > fill.until && !fill.untilEnd);
        if (keep && fill.marked && t > fill.until) {
            // The waveform the last mark opened goes on: no second mark of it.
            if (afterLast && code == lastCode) keep = false;
            afterLast = false;
        }
        if (keep)
            fill.drafts.push_back(d);
        else
            ++fill.leftOut;
    }
    return fill;
}

QString DraftFillText(const TDraftFill& fill, int rowsKept) {
    QString text = QStringLiteral("Draft: %1 marks to review").arg(fill.drafts.size());
    if (!fill.marked) return text + '.';
    text += QStringLiteral("; the %1 marks in the grid were kept, ").arg(rowsKept);
    // from is floored and until ceiled so the times named cover the marks: 100.7 s and 499.2 s
    // become 100 and 500.
    const QString from = FormatDuration(int64_t(std::floor(fill.from)));
    if (fill.untilEnd)
        return text + QStringLiteral("the draft fills only the time before %1.").arg(from);
    return text + QStringLiteral("the draft fills only the time before %1 and after %2.")
                      .arg(from, FormatDuration(int64_t(std::ceil(fill.until))));
}

int NextDraft(const TDraftMarks& drafts, TDraftOrder order, const std::optional<TDraftPlace>& place,
              bool forward) {
    // Tuples compare member by member: least certain orders by confidence, then start; time order
    // the other way round.
    auto key = [order](double confidence, double start) {
        return order == TDraftOrder::LeastCertain ? std::make_tuple(confidence, start)
                                                  : std::make_tuple(start, confidence);
    };
    int best = -1;
    std::tuple<double, double> bestKey;
    for (size_t i = 0; i < drafts.size(); ++i) {
        const auto k = key(drafts[i].confidence, drafts[i].Start());
        if (place) {
            const auto from = key(place->confidence, place->start);
            if (forward ? !(from < k) : !(k < from)) continue;
        }
        // Forward takes the smallest key past place, backward the largest before it; on equal keys
        // the lower index stays. Worked, least certain, forward from (0.5, 10 s) over (0.5, 10 s),
        // (0.5, 20 s), (0.9, 5 s): index 1.
        if (best < 0 || (forward ? k < bestKey : bestKey < k)) {
            best = int(i);
            bestKey = k;
        }
    }
    return best;
}

TDraftsChange DiffDrafts(const TDraftMarks& before, const TDraftMarks& after) {
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    size_t tail = 0;
    // The tail stops where the head ends, so no draft counts twice. Worked: A B C D before and A X
    // D after give at 1, B C removed, X inserted.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    TDraftsChange change;
    change.at = int(head);
    change.removed.assign(before.begin() + std::ptrdiff_t(head),
                          before.end() - std::ptrdiff_t(tail));
    change.inserted.assign(after.begin() + std::ptrdiff_t(head),
                           after.end() - std::ptrdiff_t(tail));
    return change;
}

void ApplyDraftsChange(TDraftMarks& drafts, const TDraftsChange& change, bool forward) {
    // Forward puts inserted in place of removed at at, backward the reverse; drafts must hold the
    // list as it stood on the side being replaced.
    const TDraftMarks& out = forward ? change.removed : change.inserted;
    const TDraftMarks& in = forward ? change.inserted : change.removed;
    const auto at = drafts.begin() + change.at;
    drafts.erase(at, at + std::ptrdiff_t(out.size()));
    drafts.insert(drafts.begin() + change.at, in.begin(), in.end());
}

QString DraftsFileName(const QString& analysisFile) {
    return analysisFile + QStringLiteral(".drafts");
}

QByteArray DraftsFileBytes(const TDraftMarks& drafts) {
    QByteArray out = QByteArray(kDraftsFileHeading) + '\n' + kDraftsFileColumns + '\n';
    // QByteArray::number writes the confidence with a point whatever the locale.
    for (const TDraftMark& d : drafts)
        out += d.row[0].toUtf8() + '\t' + d.row[1].toUtf8() + '\t' + d.row[2].toUtf8() + '\t' +
               QByteArray::number(d.confidence, 'f', 3) + '\n';
    return out;
}

bool ParseDraftsFile(const QByteArray& bytes, QChar decimalSeparator, TDraftMarks& drafts,
                     QString& error) {
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    if (lines.size() < 2 || lines[0].trimmed() != QLatin1String(kDraftsFileHeading)) {
        error = lines.value(0).startsWith(QLatin1String("Drafted marks to review"))
                    ? QStringLiteral("a drafts file of another version")
                    : QStringLiteral("not a drafts file");
        return false;
    }
    TDraftMarks read;
    TGridRows rows;
    // Lines are trimmed, so CR LF endings read too; the column line goes unchecked, and errors
    // count lines from 1.
    for (int i = 2; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const QStringList f = line.split('\t');
        bool ok = f.size() == 4;
        const double confidence = ok ? f[3].toDouble(&ok) : 0.0;
        int64_t code = 0;
        // The confidence must lie in 0 to 1, which NaN fails, and the wave cell must be an
        // integer; start and mV are not checked here.
        if (!ok || !ParseInt(f[0], code) || !(confidence >= 0 && confidence <= 1)) {
            error = QStringLiteral("line %1 is no drafted mark").arg(i + 1);
            return false;
        }
        rows.push_back({f[0], f[1], f[2]});
        read.push_back({{}, confidence});
    }
    // Separators are repaired over all rows at once, then paired back by index; drafts changes
    // only once every line has passed.
    RepairDecimalSeparators(rows, decimalSeparator);
    for (size_t i = 0; i < rows.size(); ++i)
        read[i].row = rows[i];
    drafts = std::move(read);
    return true;
}

} // namespace analyser
