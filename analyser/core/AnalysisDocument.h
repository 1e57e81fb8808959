// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the analyser works on, without a window: the analysis grid's rows and the loaded hour.
// The main window shows them; the spectrum, the filter, the export and the grid's rules ask here,
// so they can be driven and checked with no chart and no table.

#include "AnalyserCore.h"
#include "AnalysisGrid.h"
#include "AsystFile.h"
#include "HourLoading.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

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

// The samples of the loaded hour wherever they are kept. The charts keep them in the points they
// draw, so the document borrows them there rather than holding a second copy of a whole hour.
class THourSamples {
public:
    virtual ~THourSamples() = default;
    virtual int64_t Count() const = 0;
    virtual double Time(int64_t i) const = 0;
    virtual double Value(int64_t i) const = 0;
};

// The hour on show: its file, its number, the sample rate in use and the file's comment lines.
struct TLoadedHour {
    QString file;
    int number = 1;
    double sampleRate = kDefaultSampleRate;
    QStringList comments;
};

// Indices of a run of samples, both ends included; empty when last < first.
struct TSampleSpan {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last - first + 1; }
};

// The document: the grid's rows and the hour they belong to.
class TAnalysisDocument {
public:
    TGridModel& Grid() { return grid_; }
    const TGridModel& Grid() const { return grid_; }

    TLoadedHour& Hour() { return hour_; }
    const TLoadedHour& Hour() const { return hour_; }
    // samples must outlive the document or be replaced first; null borrows none.
    void BorrowSamples(const THourSamples* samples) { samples_ = samples; }
    int64_t SampleCount() const { return samples_ ? samples_->Count() : 0; }
    bool HasSamples() const { return SampleCount() > 0; }
    double SampleTime(int64_t i) const { return samples_->Time(i); }
    double SampleValue(int64_t i) const { return samples_->Value(i); }
    // The sample nearest to x, or -1 outside the hour or with fewer than two samples.
    int64_t NearestSample(double x) const;
    // The samples whose times lie within [lower, upper].
    TSampleSpan SamplesWithin(double lower, double upper) const;

    // Reads the hour file name (of either kind) as hour number hour into store, its comment lines
    // into the loaded hour, then cuts an overlong hour and sets bad values to 0; every message
    // those checks give goes to note, in that order. afterRead (when given) runs between the read
    // and the checks, so a window can show the comments before the first message. Throws
    // EFileError; the loaded hour's file and number are the caller's to set.
    template <typename Store>
    THourInfo ReadHour(const QString& name, int hour, Store& store, const ReadProgress& progress,
                       const std::function<void()>& afterRead,
                       const std::function<void(const QString&)>& note);
    // The rate the hour just read implies; an hour of fewer than two samples leaves it alone.
    void TakeSampleRate(const THourInfo& info) { DeriveSampleRate(info, hour_.sampleRate); }

private:
    TGridModel grid_;
    TLoadedHour hour_;
    const THourSamples* samples_ = nullptr;
};

template <typename Store>
THourInfo TAnalysisDocument::ReadHour(const QString& name, int hour, Store& store,
                                      const ReadProgress& progress,
                                      const std::function<void()>& afterRead,
                                      const std::function<void(const QString&)>& note) {
    QStringList comments;
    THourInfo info = IsAsystFile(name) ? ReadAsystFileInto(name, hour, &comments, store)
                                       : ReadHourFileInto(name, hour, hour_.sampleRate, &comments,
                                                          store, progress);
    hour_.comments = comments;
    if (afterRead) afterRead();
    const TLengthCheck length = CheckHourLength(info.n, hour_.sampleRate);
    if (!length.message.isEmpty()) note(length.message);
    KeepSamples(store, info, length.keep);
    const QString bad =
        info.firstBad < 0 ? QString() : ReplaceBadValues(store, info.n, info.firstBad);
    if (!bad.isEmpty()) note(bad);
    return info;
}
