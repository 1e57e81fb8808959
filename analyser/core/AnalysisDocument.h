// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the analyser works on, without a window: the analysis grid's rows, the loaded hour, the
// waveform labels, the mark checks' findings and the processed stretch of the detail frame. The
// document announces every change; the windows and panels watch it and only show. The spectrum,
// the filter, the export and the grid's rules ask here, so they can be driven and checked with no
// chart and no table.

#include "AnalyserCore.h"
#include "AnalysisGrid.h"
#include "AsystFile.h"
#include "ColumnEnvelope.h"
#include "DraftMarks.h"
#include "EpgChecks.h"
#include "HourLoading.h"
#include "HourSeries.h"
#include "PlotVector.h"
#include "SignalOps.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace analyser {

// The grid's data rows, top (latest) first as the table shows them. The table is only a mirror:
// every change is made here first and then shown.
class TGridModel {
public:
    const TGridRows& Rows() const { return rows_; }
    int Count() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    void SetRows(TGridRows rows) { rows_ = std::move(rows); }
    void Sort(bool latestFirst) { SortGridRows(rows_, latestFirst); }
    bool IsValid() const { return GridRowsValid(rows_); }
    // A new mark goes in on top and the rows are sorted latest first, so of two marks at the
    // same time the newer one is shown above.
    void AddMark(const TGridRow& row);
    // False when there is no such row.
    bool RemoveRow(int row);
    // Puts text into one cell and sorts latest first; returns where the edited row went (the
    // first row equal to it), or -1 when there is no such cell.
    int SetCell(int row, int column, const QString& text);
    // Index (0-based) of the row whose mark is nearest to x within 100 s, or -1.
    int NearestRow(double x) const { return NearestGridRow(rows_, x); }
    // The analysis file's image: the rows earliest first, whatever order they are shown in.
    QByteArray FileBytes() const;
    // Replaces the rows with a file's: separators repaired for this computer, latest first.
    void SetFromFileBytes(const QByteArray& bytes, QChar decimalSeparator);

private:
    TGridRows rows_;
};

// The hour on show: its file, its number, the sample rate in use (the one its file names, see
// THourInfo) and the file's comment lines.
struct TLoadedHour {
    QString file;
    int number = 1;
    double sampleRate = kDefaultSampleRate;
    // The file named no rate: kFallbackSampleRate was taken (NoHeaderRateNote says so).
    bool rateGuessed = false;
    QStringList comments;
};

// Indices of a run of samples, both ends included; empty when last < first.
struct TSampleSpan {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last - first + 1; }
};

// What the detail frame shows instead of the raw samples.
enum class TProcessing { None, Smooth, Filter };

// The processed samples of a stretch of the hour: values[k] belongs to the sample first + k.
struct TProcessedStretch {
    TProcessing kind = TProcessing::None;
    int64_t first = 0;
    TPlotVector values;
    int64_t Count() const { return int64_t(values.size()); }
};

// What the mark checks go by: the profile and the sequence chosen in the EPG variables window.
struct TCheckSettings {
    TEpgProfile profile;
    TEpgSequence sequence = TEpgSequence::Aphid;
};
// The check settings the EPG variables window keeps in the settings file; the default profile and
// the aphid sequence where they cannot be had (the checks never stop the marking for it).
TCheckSettings LoadCheckSettings(const QString& settingsFile);

// The document: the grid's rows, the hour they belong to, the names their codes stand for, what
// the checks find in them and the processed stretch of the hour. Every change is announced.
class TAnalysisDocument : public QObject {
    Q_OBJECT
public:
    explicit TAnalysisDocument(QObject* parent = nullptr);

    // --- Rows: every change rechecks the marks, then announces the rows.
    const TGridModel& Grid() const { return grid_; }
    const TGridRows& Rows() const { return grid_.Rows(); }
    void SetRows(TGridRows rows);
    void SortRows(bool latestFirst);
    void AddMark(const TGridRow& row);
    bool RemoveRow(int row);
    int SetCell(int row, int column, const QString& text);
    void SetRowsFromFileBytes(const QByteArray& bytes, QChar decimalSeparator);
    // The row (0-based, as shown) of the mark numbered as the lines of the analysis file (1 =
    // the earliest); -1 for no such mark.
    int RowOfMarkNumber(int number) const {
        const int n = grid_.Count();
        return number >= 1 && number <= n ? n - number : -1;
    }

    // --- Drafts: proposed marks held apart from the rows until the analyst accepts them. The
    // checks and the analysis file see the rows alone. Each change is one step (empty when
    // nothing changed) that ApplyMarksStep takes back and makes again; i is a draft's index,
    // earliest first.
    const TDraftMarks& Drafts() const { return drafts_; }
    bool HasDrafts() const { return !drafts_.empty(); }
    // Replaces the drafts (sorted earliest first); the rows stay.
    TMarksStep SetDrafts(TDraftMarks drafts);
    // The draft becomes a mark of the grid, as it is, or with another waveform.
    TMarksStep AcceptDraft(int i);
    TMarksStep RelabelDraft(int i, int code);
    // The draft starts at x seconds, at y volts, and stays a draft.
    TMarksStep MoveDraft(int i, double x, double y);
    TMarksStep DeleteDraft(int i);
    TMarksStep AcceptAllDrafts();
    TMarksStep DiscardAllDrafts();
    // Takes a step back (forward false) or makes it again, on marks as it left them.
    void ApplyMarksStep(const TMarksStep& step, bool forward);
    // The rows with every draft among them, latest first: what is counted when drafts are
    // included.
    TGridRows RowsWithDrafts() const;

    // --- The hour on show.
    TLoadedHour& Hour() { return hour_; }
    const TLoadedHour& Hour() const { return hour_; }
    // The hour file and its number, announced.
    void SetHourFile(const QString& file, int number);
    // Reads the hour file name as hour number hour into a block of points of the document's own
    // (as ReadHour does, same messages, same exceptions) and takes it. The charts borrow it
    // (Series()); nobody holds a second copy.
    THourInfo LoadHour(const QString& name, int hour, const ReadProgress& progress,
                       const std::function<void()>& afterRead,
                       const std::function<void(const QString&)>& note);
    // The samples of the hour from now on, announced as a change of the hour; null: none.
    void TakeSamples(std::shared_ptr<const THourSeries> series);
    // The block the samples lie in when the document owns them, for the charts to borrow; null
    // when there is none (or the samples are only lent).
    const std::shared_ptr<const THourSeries>& Series() const { return series_; }
    // Samples owned elsewhere, read in place: they must stay where they are until they are lent
    // again (an empty view lends none). Announced as a change of the hour.
    void LendSamples(const TSeriesView& samples);
    const TSeriesView& Samples() const { return samples_; }
    int64_t SampleCount() const { return samples_.count; }
    bool HasSamples() const { return SampleCount() > 0; }
    double SampleTime(int64_t i) const { return samples_.key(i); }
    double SampleValue(int64_t i) const { return samples_.value(i); }
    // The values of the samples of span, in one plain array.
    TPlotVector SampleValues(const TSampleSpan& span) const;
    // The sample nearest to x, or -1 outside the hour or with fewer than two samples.
    int64_t NearestSample(double x) const;
    // The samples whose times lie within [lower, upper].
    TSampleSpan SamplesWithin(double lower, double upper) const;

    // Reads the hour file name (of either kind) as hour number hour into store, timed by the
    // file's own rate (info.rate), its comment lines into the loaded hour, then cuts an overlong
    // hour (more than 3601 s at that rate) and sets bad values (a lost scan's kLostSample among
    // them) to 0; every message those checks give goes to note, in that order, the cut's saying
    // also when the rate was not in the header. afterRead (when given) runs between the read and
    // the checks, so a window can show the comments before the first message. Throws
    // EFileError; the loaded hour's file, number and rate are the caller's to set.
    template <typename Store>
    THourInfo ReadHour(const QString& name, int hour, Store& store, const ReadProgress& progress,
                       const std::function<void()>& afterRead,
                       const std::function<void(const QString&)>& note);
    // Takes the rate the hour just read was timed by. Returns the rate the hour before was timed
    // by, or 0 when no hour was read before.
    double TakeSampleRate(const THourInfo& info) {
        const double before = rateTaken_ ? hour_.sampleRate : 0.0;
        hour_.sampleRate = info.rate;
        hour_.rateGuessed = info.rateGuessed;
        rateTaken_ = true;
        return before;
    }

    // --- Waveform labels: the names of slots 1 to 12, the one source of the buttons, the grid's
    // captions, the checks and the EPG variables.
    const QStringList& LabelNames() const { return labels_; }
    // The name of a slot; outside the slots the code with "?".
    QString LabelName(int code) const;
    void SetLabelNames(const QStringList& names);
    // A wave code as the grid and the findings show it: "E2 (5)", "T (99)".
    QString WaveWithCode(const QString& codeCell) const;

    // --- Mark checks: computed again after every change of the rows, the labels or the settings.
    const TCheckSettings& CheckSettings() const { return checks_; }
    void SetCheckSettings(const TCheckSettings& settings);
    const TEpgFindings& Findings() const { return findings_; }
    // The marks the checks read (empty when a row is no mark).
    const TEpgMarks& Marks() const { return marks_; }

    // --- The processed stretch.
    const TProcessedStretch& Processed() const { return processed_; }
    // Smooths or filters the samples of span; the stretch changes only when the transform takes
    // them (EMathError otherwise).
    void Smooth(const TSampleSpan& span);
    void Filter(const TSampleSpan& span, const TFilterParams& params);
    // Back to the raw samples.
    void ClearProcessed();

signals:
    void rowsChanged();
    void draftsChanged();
    void hourChanged();
    void labelsChanged();
    void findingsChanged();
    void processedChanged();

private:
    void RowsEdited();
    // Puts rows and drafts in place of the document's, announcing what changed.
    TMarksStep ChangeMarks(TGridRows rows, TDraftMarks drafts);
    void Recheck();
    void SetProcessed(TProcessing kind, int64_t first, TPlotVector values);

    TGridModel grid_;
    TDraftMarks drafts_;
    TLoadedHour hour_;
    bool rateTaken_ = false;
    std::shared_ptr<const THourSeries> series_;
    TSeriesView samples_;
    QStringList labels_;
    TCheckSettings checks_;
    TEpgFindings findings_;
    TEpgMarks marks_;
    TProcessedStretch processed_;
};

template <typename Store>
THourInfo TAnalysisDocument::ReadHour(const QString& name, int hour, Store& store,
                                      const ReadProgress& progress,
                                      const std::function<void()>& afterRead,
                                      const std::function<void(const QString&)>& note) {
    QStringList comments;
    THourInfo info = IsAsystFile(name) ? ReadAsystFileInto(name, hour, &comments, store)
                                       : ReadHourFileInto(name, hour, &comments, store, progress);
    hour_.comments = comments;
    if (afterRead) afterRead();
    const TLengthCheck length = CheckHourLength(info.n, info.rate);
    if (!length.message.isEmpty())
        note(info.rateGuessed ? length.message + '\r' + HourRateNote(info) : length.message);
    KeepSamples(store, info, length.keep);
    const QString bad =
        info.firstBad < 0 ? QString() : ReplaceBadValues(store, info.n, info.firstBad);
    if (!bad.isEmpty()) note(bad);
    return info;
}

} // namespace analyser
