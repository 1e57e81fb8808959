// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisDocument.h"
#include "FrameNavigation.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Waves.h"

#include <algorithm>

namespace analyser {

// Inserting at the front before the stable sort is what puts the new row above older rows with the
// same start, because equal starts keep their existing order.
void TGridModel::AddMark(const TGridRow& row) {
    rows_.insert(rows_.begin(), row);
    SortGridRows(rows_, true);
}

bool TGridModel::RemoveRow(int row) {
    if (row < 0 || row >= Count()) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

// Columns 0 to 2 are the only ones accepted. The edited row is copied before sorting so it can be
// found again by value. If another row has identical texts, that row's index comes back instead.
// Example: starts 30, 20, 10, and row 2's start is set to 25; the rows sort to 30, 25, 20 and 1 is
// returned.
int TGridModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= Count() || column < 0 || column > 2) return -1;
    rows_[size_t(row)][size_t(column)] = text;
    const TGridRow edited = rows_[size_t(row)];
    SortGridRows(rows_, true);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == edited) return int(i);
    return -1;
}

// Sorting a copy leaves the shown latest-first order of rows_ untouched.
QByteArray TGridModel::FileBytes() const {
    TGridRows rows = rows_;
    SortGridRows(rows, false);
    return AnalysisFileBytes(rows);
}

void TGridModel::SetFromFileBytes(const QByteArray& bytes, QChar decimalSeparator) {
    rows_ = ParseAnalysisFile(bytes);
    // An empty parse leaves rows_ empty and skips the repair and the sort.
    if (!rows_.empty()) {
        RepairDecimalSeparators(rows_, decimalSeparator);
        SortGridRows(rows_, true);
    }
}

int64_t TAnalysisDocument::NearestSample(double x) const {
    return NearestSampleBy(SampleCount(), x, [this](int64_t i) { return SampleTime(i); });
}

// The first search finds the first index whose time is not below lower. The second starts there
// and finds the first index whose time is above upper; last is one before it. Example: times 0,
// 0.01, 0.02, 0.03 with lower 0.005 and upper 0.02 give first 1 and last 2. When no time lies in
// range, or upper < lower, last ends at first - 1 and the span is empty.
TSampleSpan TAnalysisDocument::SamplesWithin(double lower, double upper) const {
    // The times ascend: two binary searches.
    int64_t lo = 0, hi = SampleCount();
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (SampleTime(mid) < lower)
            lo = mid + 1;
        else
            hi = mid;
    }
    TSampleSpan span;
    span.first = lo;
    hi = SampleCount();
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (upper < SampleTime(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    span.last = lo - 1;
    return span;
}

// A negative count is clamped to zero. Sample first + k is read at values[(first + k) * stride],
// so span must lie within the samples.
TPlotVector TAnalysisDocument::SampleValues(const TSampleSpan& span) const {
    const int64_t n = std::max<int64_t>(span.Count(), 0);
    TPlotVector values(std::size_t(n), 0.0);
    const double* v = samples_.values + span.first * samples_.stride;
    const std::ptrdiff_t stride = samples_.stride;
    for (int64_t k = 0; k < n; ++k)
        values[std::size_t(k)] = v[k * stride];
    return values;
}

// Every failure falls back and the error text is dropped. A profile that will not load becomes the
// built-in default, and a sequence that SetEpgChoice rejects becomes the aphid sequence.
TCheckSettings LoadCheckSettings(const QString& settingsFile) {
    TStRegIni ini(settingsFile);
    ini.SetCurrentSection(QStringLiteral("EpgVariables"));
    TCheckSettings s;
    QString error;
    if (!LoadEpgProfile(ini.ReadString(QStringLiteral("Profile"), DefaultEpgProfileName()),
                        s.profile, error))
        s.profile = BuiltInEpgProfile(DefaultEpgProfileName());
    TEpgOptions o;
    if (!SetEpgChoice(o, u"sequence",
                      ini.ReadString(QStringLiteral("sequence"), QStringLiteral("aphid")), error))
        o.sequence = TEpgSequence::Aphid;
    s.sequence = o.sequence;
    return s;
}

// The checks use the built-in default profile until SetCheckSettings replaces it.
TAnalysisDocument::TAnalysisDocument(QObject* parent)
    : QObject(parent), labels_(TWaves::DefaultWaveNames()) {
    checks_.profile = BuiltInEpgProfile(DefaultEpgProfileName());
}

void TAnalysisDocument::SetRows(TGridRows rows) {
    grid_.SetRows(std::move(rows));
    RowsEdited();
}

void TAnalysisDocument::SortRows(bool latestFirst) {
    grid_.Sort(latestFirst);
    RowsEdited();
}

void TAnalysisDocument::AddMark(const TGridRow& row) {
    grid_.AddMark(row);
    RowsEdited();
}

bool TAnalysisDocument::RemoveRow(int row) {
    if (!grid_.RemoveRow(row)) return false;
    RowsEdited();
    return true;
}

// The recheck and announcement happen only when a cell was actually set.
int TAnalysisDocument::SetCell(int row, int column, const QString& text) {
    const int moved = grid_.SetCell(row, column, text);
    if (moved >= 0) RowsEdited();
    return moved;
}

void TAnalysisDocument::SetRowsFromFileBytes(const QByteArray& bytes, QChar decimalSeparator) {
    grid_.SetFromFileBytes(bytes, decimalSeparator);
    RowsEdited();
}

// Recheck emits findingsChanged before rowsChanged, so a listener to the rows already finds the
// findings matching them.
void TAnalysisDocument::RowsEdited() {
    Recheck();
    emit rowsChanged();
}

namespace {

// The stable sort keeps drafts with equal starts in their current order.
void SortDrafts(TDraftMarks& drafts) {
    std::stable_sort(drafts.begin(), drafts.end(), [](const TDraftMark& a, const TDraftMark& b) {
        return a.Start() < b.Start();
    });
}

// A new mark goes in on top and the rows are sorted latest first, as marking does.
void AddRow(TGridRows& rows, const TGridRow& row) {
    rows.insert(rows.begin(), row);
    SortGridRows(rows, true);
}

} // namespace

// Both differences are taken against the current members before anything is replaced, so the step
// holds exactly what this call changes. The drafts are always replaced, but each signal fires only
// when its part differs. When nothing differs, the step is empty and nothing is announced.
TMarksStep TAnalysisDocument::ChangeMarks(TGridRows rows, TDraftMarks drafts) {
    TMarksStep step;
    step.rows = DiffGridRows(grid_.Rows(), rows);
    step.drafts = DiffDrafts(drafts_, drafts);
    const bool rowsChange = !step.rows.removed.empty() || !step.rows.inserted.empty();
    const bool draftsChange = !step.drafts.removed.empty() || !step.drafts.inserted.empty();
    drafts_ = std::move(drafts);
    if (rowsChange) {
        grid_.SetRows(std::move(rows));
        // The checks, the table and the charts' labels follow the rows; the drafts are announced
        // after them, so whoever shows both finds the rows already in place.
        RowsEdited();
    }
    if (draftsChange) emit draftsChanged();
    return step;
}

// Passing the current rows makes the rows' part of the step empty; only the drafts can change.
TMarksStep TAnalysisDocument::SetDrafts(TDraftMarks drafts) {
    SortDrafts(drafts);
    return ChangeMarks(grid_.Rows(), std::move(drafts));
}

// An index outside the drafts gives an empty step and changes nothing. The draft becomes a row on
// top of the sorted rows and leaves the draft list in one step.
TMarksStep TAnalysisDocument::AcceptDraft(int i) {
    if (i < 0 || i >= int(drafts_.size())) return {};
    TGridRows rows = grid_.Rows();
    TDraftMarks drafts = drafts_;
    AddRow(rows, drafts[size_t(i)].row);
    drafts.erase(drafts.begin() + i);
    return ChangeMarks(std::move(rows), std::move(drafts));
}

// The new code is written into the wave cell of a copy, so the draft's own row is not altered
// before the step is taken.
TMarksStep TAnalysisDocument::RelabelDraft(int i, int code) {
    if (i < 0 || i >= int(drafts_.size())) return {};
    TGridRows rows = grid_.Rows();
    TDraftMarks drafts = drafts_;
    TGridRow row = drafts[size_t(i)].row;
    row[gcWave] = QString::number(code);
    AddRow(rows, row);
    drafts.erase(drafts.begin() + i);
    return ChangeMarks(std::move(rows), std::move(drafts));
}

// A wave cell that does not parse as an integer leaves code at 0, which goes through MarkRow. The
// drafts are sorted again because the start has moved.
TMarksStep TAnalysisDocument::MoveDraft(int i, double x, double y) {
    if (i < 0 || i >= int(drafts_.size())) return {};
    TDraftMarks drafts = drafts_;
    TDraftMark& d = drafts[size_t(i)];
    int64_t code = 0;
    ParseInt(d.row[gcWave].trimmed(), code);
    // The end mark only moves; every other mark takes the level at its new start.
    d.row = code == kEndMarkCode ? EndMarkRow(x) : MarkRow(int(code), x, y);
    SortDrafts(drafts);
    return ChangeMarks(grid_.Rows(), std::move(drafts));
}

TMarksStep TAnalysisDocument::DeleteDraft(int i) {
    if (i < 0 || i >= int(drafts_.size())) return {};
    TDraftMarks drafts = drafts_;
    drafts.erase(drafts.begin() + i);
    return ChangeMarks(grid_.Rows(), std::move(drafts));
}

// All drafts join the rows and the draft list empties in one step.
TMarksStep TAnalysisDocument::AcceptAllDrafts() {
    return ChangeMarks(RowsWithDrafts(), {});
}

TMarksStep TAnalysisDocument::DiscardAllDrafts() {
    return ChangeMarks(grid_.Rows(), {});
}

// The step is applied to copies and then passed through ChangeMarks, so the same announcements
// follow as for the original change; ChangeMarks' returned step is not needed here. The rows and
// drafts must be as the step left them, or as they were before it when forward is true.
void TAnalysisDocument::ApplyMarksStep(const TMarksStep& step, bool forward) {
    TGridRows rows = grid_.Rows();
    TDraftMarks drafts = drafts_;
    ApplyGridRowsChange(rows, step.rows, forward);
    ApplyDraftsChange(drafts, step.drafts, forward);
    ChangeMarks(std::move(rows), std::move(drafts));
}

// The drafts are appended after the rows, so the stable sort places rows above drafts that have
// equal starts.
TGridRows TAnalysisDocument::RowsWithDrafts() const {
    TGridRows rows = grid_.Rows();
    for (const TDraftMark& d : drafts_)
        rows.push_back(d.row);
    SortGridRows(rows, true);
    return rows;
}

void TAnalysisDocument::SetHourFile(const QString& file, int number) {
    hour_.file = file;
    hour_.number = number;
    emit hourChanged();
}

// If ReadHour throws, TakeSamples is never reached and the document keeps its previous samples.
THourInfo TAnalysisDocument::LoadHour(const QString& name, int hour, const ReadProgress& progress,
                                      const std::function<void()>& afterRead,
                                      const std::function<void(const QString&)>& note) {
    auto series = std::make_shared<THourSeries>();
    const THourInfo info = ReadHour(name, hour, *series, progress, afterRead, note);
    TakeSamples(std::move(series));
    return info;
}

// A null series leaves an empty view. The processed stretch is cleared because its indices refer
// to the old samples.
void TAnalysisDocument::TakeSamples(std::shared_ptr<const THourSeries> series) {
    series_ = std::move(series);
    samples_ = series_ ? series_->View() : TSeriesView();
    ClearProcessed();
    emit hourChanged();
}

// series_ is reset so Series() reports that the document owns none.
void TAnalysisDocument::LendSamples(const TSeriesView& samples) {
    series_.reset();
    samples_ = samples;
    ClearProcessed(); // a stretch of other samples means nothing now
    emit hourChanged();
}

// Slot code maps to labels_[code - 1]; value() gives an empty name past the end of the list.
// Outside the slots, 0 becomes "0?".
QString TAnalysisDocument::LabelName(int code) const {
    if (code >= 1 && code <= TWaves::kSlots) return labels_.value(code - 1);
    return QString::number(code) + '?';
}

// A cell that is not an integer is shown unchanged. Example: "5" becomes slot 5's name followed by
// " (5)".
QString TAnalysisDocument::WaveWithCode(const QString& codeCell) const {
    int64_t code = 0;
    if (!ParseInt(codeCell.trimmed(), code)) return codeCell;
    const QString label = code == kEndMarkCode ? EndMarkLabel() : LabelName(int(code));
    return label + QStringLiteral(" (") + codeCell.trimmed() + ')';
}

// Short lists are padded with empty names up to the slot count. The recheck is needed because the
// checks read the labels.
void TAnalysisDocument::SetLabelNames(const QStringList& names) {
    labels_ = names;
    while (labels_.size() < TWaves::kSlots)
        labels_ << QString();
    Recheck();
    emit labelsChanged();
}

void TAnalysisDocument::SetCheckSettings(const TCheckSettings& settings) {
    checks_ = settings;
    Recheck();
}

// Marks and findings are reset first. A conversion failure yields a single finding with empty
// marks, and the checks then do not run. Empty rows yield no findings, but findingsChanged is
// still emitted.
void TAnalysisDocument::Recheck() {
    const TGridRows& rows = grid_.Rows();
    findings_.clear();
    marks_ = TEpgMarks();
    QString error;
    if (!rows.empty() && !EpgMarksFromGrid(rows, labels_, marks_, error)) {
        // A row that is no mark (a code typed that is no slot): that is the finding.
        findings_.push_back(EpgNotAMarkFinding(error));
        marks_ = TEpgMarks();
    }
    if (!rows.empty() && findings_.empty())
        findings_ = CheckEpgMarks(marks_, checks_.profile, checks_.sequence);
    emit findingsChanged();
}

// The hour's sample rate is used. If the transform throws, SetProcessed is not reached and the old
// stretch stays.
void TAnalysisDocument::Smooth(const TSampleSpan& span) {
    TPlotVector values = SampleValues(span);
    SmoothSignal(values, hour_.sampleRate);
    SetProcessed(TProcessing::Smooth, span.first, std::move(values));
}

void TAnalysisDocument::Filter(const TSampleSpan& span, const TFilterParams& params) {
    TPlotVector values = SampleValues(span);
    ApplyBandFilter(values, params, hour_.sampleRate);
    SetProcessed(TProcessing::Filter, span.first, std::move(values));
}

void TAnalysisDocument::ClearProcessed() {
    // The early return emits nothing when the stretch is already clear.
    if (processed_.kind == TProcessing::None && processed_.values.empty()) return;
    processed_ = TProcessedStretch();
    emit processedChanged();
}

void TAnalysisDocument::SetProcessed(TProcessing kind, int64_t first, TPlotVector values) {
    processed_.kind = kind;
    processed_.first = first;
    processed_.values = std::move(values);
    emit processedChanged();
}

} // namespace analyser
