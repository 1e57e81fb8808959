// SPDX-License-Identifier: GPL-3.0-or-later
#include "Conversion.h"

#include "FileReplace.h"
#include "HourFile.h"
#include "Numbers.h"
#include "PrimaryFile.h"
#include "ZorErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace recorder {

namespace {

// Samples gathered per channel before they go to the hour file in one write: a day of eight
// channels then takes about a thousand writes instead of a quarter of a million.
constexpr int kBufferSamples = 65536;

class HourWriter {
public:
    HourWriter(int channels, const QStringList& lines, const ConversionHooks& hooks)
        : channels_(channels), lines_(lines), hooks_(hooks),
          headerBytes_(HeaderBytes(lines).size()), files_(channels),
          buffers_(size_t(channels) * kBufferSamples),
          bytes_(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : kBufferSamples * 4, Qt::Uninitialized) {}

    void startHour(const QString& primary, int hour) {
        say(Format("-- Hour %d", hour));
        for (int c = 0; c < channels_; ++c) {
            const QString name = HourFileName(primary, c, hour);
            files_[c] = std::make_unique<QFile>(name);
            created_.push_back({name, false});
            bool headerWritten = true;
            try {
                WriteHeader(name, lines_);
            } catch (const std::exception& e) {
                msg("Error creating file (writing header): " + ExceptionText(e));
                headerWritten = false;
            }
            say(name);
            // Without its header a file would be read with its samples shifted: it stays closed,
            // and the next append to it ends the conversion.
            // Unbuffered: the gathered samples go to the system in the write that hands them over.
            if (headerWritten &&
                !files_[c]->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                msg("Error opening file (writing data):" + files_[c]->errorString());
        }
    }

    // Adds count frames of interleaved values, all of them within the hour.
    void add(const float* frames, int64_t count) {
        while (count > 0) {
            const int take = int(std::min<int64_t>(count, kBufferSamples - fill_));
            // Channel c's buffer is the c-th run of kBufferSamples values.
            float* const b = buffers_.data() + fill_;
            for (int k = 0; k < take; ++k)
                for (int c = 0; c < channels_; ++c)
                    b[size_t(c) * kBufferSamples + size_t(k)] = frames[k * channels_ + c];
            fill_ += take;
            frames += int64_t(take) * channels_;
            count -= take;
            if (fill_ == kBufferSamples) flush();
        }
    }

    void flush() {
        if (fill_ == 0) return;
        const qint64 n = qint64(fill_) * 4;
        for (int c = 0; c < channels_; ++c) {
            const float* values = buffers_.data() + size_t(c) * kBufferSamples;
            const char* out = reinterpret_cast<const char*>(values);
            if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
                for (int i = 0; i < fill_; ++i)
                    qToLittleEndian(values[i], bytes_.data() + 4 * i);
                out = bytes_.constData();
            }
            QFile& f = *files_[c];
            if (!f.isOpen()) throw EFileError(f.fileName() + ": file not open");
            if (!WriteFully(f, out, n)) throw EFileError(f.fileName() + ": " + f.errorString());
        }
        fill_ = 0;
    }

    void closeHour() {
        flush();
        for (int c = 0; c < channels_; ++c) {
            QFile& f = *files_[c];
            if (f.isOpen()) {
                if (!f.flush()) throw EFileError(f.fileName() + ": " + f.errorString());
                f.close();
                if (f.error() != QFileDevice::NoError)
                    throw EFileError(f.fileName() + ": " + f.errorString());
                MarkComplete(f.fileName());
            }
            say(HourFileReportLine(c + 1, QFile(f.fileName()).size(), headerBytes_));
        }
    }

    // After a failure: the files of this run that hold no sample and were not complete go (a
    // user would later open them as empty hours), and the report says which files are whole.
    void abandon() {
        for (auto& f : files_)
            if (f) f->close();
        QStringList complete;
        for (const CreatedFile& c : created_) {
            if (c.complete) {
                complete << c.name;
                continue;
            }
            const QFileInfo fi(c.name);
            if (fi.exists() && fi.size() <= headerBytes_ && QFile::remove(c.name))
                say("Removed (no samples): " + c.name);
        }
        say(Format("Complete hour files: %d", int(complete.size())));
        for (const QString& name : complete)
            say("  " + name);
    }

private:
    void say(const QString& s) {
        if (hooks_.report) hooks_.report(s);
    }
    void msg(const QString& s) {
        if (hooks_.message) hooks_.message(s);
    }

    struct CreatedFile {
        QString name;
        bool complete;
    };
    void MarkComplete(const QString& name) {
        for (CreatedFile& c : created_)
            if (c.name == name) c.complete = true;
    }

    int channels_;
    QStringList lines_;
    const ConversionHooks& hooks_;
    int64_t headerBytes_;
    std::vector<std::unique_ptr<QFile>> files_;
    std::vector<CreatedFile> created_; // in the order they were created
    std::vector<float> buffers_;
    QByteArray bytes_;
    int fill_ = 0;
};

} // namespace

QString HourFileReportLine(int channel, int64_t fileSize, int64_t headerBytes) {
    const int64_t data = fileSize - headerBytes;
    return Format("  Chan %d: Samples in file = %.0f (data=%d-%d=%d bytes)", channel, data / 4.0,
                  fileSize, headerBytes, data);
}

bool ConvertPrimaryFile(const QString& primaryPath, int channels, double sampleRate,
                        const QStringList& headerLines, const ConversionHooks& hooks) {
    QStringList lines = headerLines;
    while (lines.size() < 3)
        lines << QString();
    lines = lines.mid(0, 3);
    TPrimaryReader reader;
    std::unique_ptr<HourWriter> out;
    try {
        if (channels < 1) throw EZorError(Format("Bad number of channels: %d", channels));
        if (!(sampleRate > 0)) throw EZorError(Format("Bad sample rate: %f", sampleRate));
        if (!reader.Open(primaryPath, channels)) throw EFileError(reader.ErrorText());
        if (hooks.started) hooks.started(reader.Frames());
        out = std::make_unique<HourWriter>(channels, lines, hooks);
        // The hour ends at the first frame whose time in the hour, k / fs, is 3600 s or more.
        int64_t perHour = std::max<int64_t>(0, int64_t(std::ceil(3600.0 * sampleRate)) - 2);
        while (double(perHour) / sampleRate < 3600.0)
            ++perHour;
        int hour = 1;
        int64_t inHour = 0, total = 0;
        out->startHour(primaryPath, hour);
        std::vector<float> values;
        for (;;) {
            const int64_t frames = reader.ReadPiece(values);
            if (frames < 0) throw EFileError(reader.ErrorText());
            if (frames == 0) break;
            for (int64_t k = 0; k < frames;) {
                if (inHour >= perHour) {
                    out->closeHour();
                    inHour = 0;
                    ++hour;
                    out->startHour(primaryPath, hour);
                }
                const int64_t take = std::min(frames - k, perHour - inHour);
                out->add(values.data() + k * channels, take);
                k += take;
                inHour += take;
                total += take;
            }
            if (hooks.progress) hooks.progress(total);
        }
        out->closeHour();
        if (hooks.report) hooks.report("Conversion done");
        reader.Close();
        return true;
    } catch (const std::exception& e) {
        reader.Close();
        const QString why = ExceptionText(e);
        if (out) out->abandon();
        if (hooks.message) hooks.message(Format("Error during conversion: %s", why));
        return false;
    }
}

} // namespace recorder
