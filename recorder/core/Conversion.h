// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splits a primary acquisition file into hour files: one per channel and per hour of recording,
// beside the primary file. The window around it only shows the report and the progress.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace recorder {

struct ConversionHooks {
    std::function<void(const QString&)> report;  // a line for the conversion report
    std::function<void(int64_t)> started;        // frames per channel, before the first piece
    std::function<void(int64_t)> progress;       // frames converted so far, after each piece
    std::function<void(const QString&)> message; // a message box text
};

// Converts; true when the whole file was converted. Failures are reported through the hooks
// with the messages the user sees.
bool ConvertPrimaryFile(const QString& primaryPath, int channels, double sampleRate,
                        const QStringList& headerLines, const ConversionHooks& hooks);

// "  Chan %d: Samples in file = %.0f (data=%d-%d=%d bytes)" for a closed hour file.
QString HourFileReportLine(int channel, int64_t fileSize, int64_t headerBytes);

} // namespace recorder
