// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarkSignal.h"

#include "AnalysisFile.h"
#include "HourFile.h"
#include "Paths.h"
#include "RecordingOverview.h"
#include "ZorErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

// The rates of two hours agree when they round to the same thousandth, as the header writes them.
bool SameRate(double a, double b) {
    // Half a thousandth apart at most: 250.0004 and 250.0 Hz agree, 250.0 and 250.001 Hz do not.
    return std::abs(a - b) < 0.0005;
}

// Matches names ending in a dot, D or d and two digits, such as rec.D07.
bool IsHourFileName(const QString& name) {
    static const QRegularExpression hour(QStringLiteral("\\.[dD]\\d\\d$"));
    return hour.match(name).hasMatch();
}

} // namespace

// A first pass reads only each header's rate, so an unreadable file or a rate that differs is
// reported before any samples are read; empty paths are missing hours and are skipped.
bool ReadEpgMarkSignal(const std::vector<QString>& hours, TEpgMarkSignal& signal, QString& error) {
    signal = {};
    for (const QString& path : hours) {
        if (path.isEmpty()) continue;
        THourRate rate;
        try {
            rate = HourFileRate(path);
        } catch (const EFileError& e) {
            error = QStringLiteral("%1: cannot read it: %2").arg(path, e.text());
            return false;
        }
        if (!rate.fromHeader) {
            error = QStringLiteral("%1: its header names no sample rate (not an hour file the "
                                   "recorder wrote, or a damaged one)")
                        .arg(path);
            return false;
        }
        if (signal.rate == 0) {
            signal.rate = rate.rate;
        } else if (!SameRate(signal.rate, rate.rate)) {
            error = QStringLiteral("%1: recorded at %2 Hz, the hours before it at %3 Hz")
                        .arg(path)
                        .arg(rate.rate, 0, 'f', 3)
                        .arg(signal.rate, 0, 'f', 3);
            return false;
        }
    }
    // A rate still zero means every path was empty.
    if (signal.rate == 0) {
        error = QStringLiteral("no hour files");
        return false;
    }
    // Every hour but the last holds the samples before 3600 s, as the converter cuts them.
    const auto perHour = int64_t(std::ceil(kSecondsPerHour * signal.rate - 1e-9));
    constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
    for (size_t h = 0; h < hours.size(); ++h) {
        // An hour's start comes from its index, so a missing hour keeps its place and the next
        // file's resize fills that stretch with NaN.
        const int64_t start = int64_t(h) * perHour;
        if (hours[h].isEmpty()) continue;
        try {
            THourFileBlocks blocks(hours[h], nullptr);
            // Samples past perHour in a file are dropped, so they never shift the next hour.
            const int64_t n = std::min(blocks.Count(), perHour);
            // Filling with NaN first, then trimming to what was read, leaves a short hour's
            // shortfall as a gap before the next hour.
            signal.samples.resize(size_t(start + n), kGap);
            float* to = signal.samples.data() + start;
            int64_t done = 0;
            const char* from = nullptr;
            for (int64_t got; done < n && (got = blocks.Next(from)) > 0;) {
                got = std::min(got, n - done);
                for (int64_t i = 0; i < got; ++i) {
                    const float v = qFromLittleEndian<float>(from + 4 * i);
                    // A value IsBadValue rejects is stored as NaN, so its time stays in the array.
                    to[done + i] = IsBadValue(v) ? kGap : v;
                }
                done += got;
            }
            signal.samples.resize(size_t(start + done));
        } catch (const EFileError& e) {
            error = QStringLiteral("%1: cannot read it: %2").arg(hours[h], e.text());
            return false;
        }
        // Set only for hours whose file was read, so missing hours after the last file add neither
        // samples nor to this count.
        signal.hours = int(h) + 1;
    }
    return true;
}

std::vector<QString> EpgMarkHoursOf(const QString& file) {
    if (IsHourFileName(file)) return FindRecordingHourFiles(file);
    return HourFilesBesideAnalysisFile(file);
}

std::vector<TEpgMarkRecordingFiles> FindEpgMarkRecordings(const QString& folder) {
    // Keyed by the path without extension, so each recording is listed once, from the first of its
    // hour files met, and the sorted map gives name order.
    std::map<QString, TEpgMarkRecordingFiles> found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!IsHourFileName(path)) continue;
        const QString name = PathWithoutExtension(QFileInfo(path).absoluteFilePath());
        if (found.count(name)) continue;
        TEpgMarkRecordingFiles r;
        r.name = name;
        r.hours = FindRecordingHourFiles(path);
        // A recording whose hour files cannot be found again is left out.
        if (r.hours.empty()) continue;
        found.emplace(name, std::move(r));
    }
    std::vector<TEpgMarkRecordingFiles> list;
    for (auto& [name, r] : found)
        list.push_back(std::move(r));
    return list;
}
