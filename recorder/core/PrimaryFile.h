// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The primary acquisition file: every sample of every channel, frame after frame, behind the
// three-line header. Written block by block during a recording, so that a crash of the program
// loses at most the block being written and a power cut at most the last minute; read back in
// whole frames for the display and for the conversion into hour files.

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace recorder {

// 8 for ".aq8", 2 for ".aq2" (any case), 4 for anything else.
int ChannelCountFromName(const QString& path);
// True for the older ".acq" files, whose channel count the user gives.
bool IsOldStyleFile(const QString& path);
// Data directory, trimmed name, ".aq" and the channel count.
QString PrimaryFilePath(const QString& folder, const QString& name, int channels);
// Bytes of samples needed for a recording: Round(hours * 3600 * channels * 4 * rate).
int64_t SpaceNeeded(double hours, int channels, double rate);

// Samples in one block buffer, and the size of the pieces files are read back in.
constexpr int kBlockSamples = 12800;
constexpr int kPieceBytes = kBlockSamples * 4;

class TPrimaryFile {
public:
    enum class Stage { None, Header, Data };

    TPrimaryFile() = default;
    ~TPrimaryFile();
    TPrimaryFile(const TPrimaryFile&) = delete;
    TPrimaryFile& operator=(const TPrimaryFile&) = delete;

    // Writes the header (replacing any file) and reopens it for appending. On failure the file
    // is closed, stage says which step failed and errorText the system's text.
    bool Create(const QString& path, const QStringList& lines);
    // Appends count samples with one write. A short write or a failed sync is a failure: the
    // disk may have taken part of a frame, so nothing more is written to this file.
    bool Append(const float* samples, int64_t count);
    // Rewrites the header in place (same length in bytes: line 1 is padded or cut to fit) and
    // closes the file. The samples are never touched.
    bool RewriteHeaderAndClose(const QStringList& lines);
    // Closes without touching the header (program closed during a run); errors are ignored.
    void CloseWithoutRewrite();

    bool IsOpen() const { return file_.isOpen(); }
    QString Path() const { return file_.fileName(); }
    int64_t HeaderBytes() const { return headerBytes_; }
    int64_t BytesWritten() const { return bytesWritten_; }
    Stage FailedStage() const { return stage_; }
    QString ErrorText() const { return error_; }
    // The most time allowed between two syncs to disk, in milliseconds.
    static constexpr int64_t kSyncIntervalMs = 60000;

private:
    bool sync();
    bool fail(Stage stage, const QString& text);

    QFile file_;
    int64_t headerBytes_ = 0;
    int64_t bytesWritten_ = 0;
    int64_t lastSync_ = 0;
    bool failed_ = false;
    Stage stage_ = Stage::None;
    QString error_;
};

// Reads a primary file back in whole frames.
class TPrimaryReader {
public:
    // Opens the file and reads its header. false with ErrorText when it cannot be opened.
    bool Open(const QString& path, int channels);
    void Close() { file_.close(); }

    int Channels() const { return channels_; }
    int64_t FileSize() const { return size_; }
    int64_t HeaderBytes() const { return headerBytes_; }
    const QStringList& HeaderLines() const { return lines_; }
    // Bytes past the last whole sample: 0 to 3. They are taken to lie at the start of the data:
    // reading then begins 4 - rest bytes early and the first value read is replaced by 0.
    int Rest() const { return rest_; }
    // Frames per channel by the file size: ((size - H) div 4) div C.
    int64_t Frames() const { return frames_; }

    // Reads the next piece of whole frames (at most kPieceBytes) into values (channel-interleaved);
    // returns the number of frames, 0 at the end, -1 on a read error (ErrorText says why).
    int64_t ReadPiece(std::vector<float>& values);
    int64_t FramesRead() const { return framesRead_; }
    QString ErrorText() const { return error_; }

private:
    QFile file_;
    int channels_ = 4;
    int64_t size_ = 0, headerBytes_ = 0, frames_ = 0, framesRead_ = 0;
    int rest_ = 0;
    bool first_ = true;
    QStringList lines_;
    QString error_;
    QByteArray buf_; // one piece, kept between reads
};

} // namespace recorder
