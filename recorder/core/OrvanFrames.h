// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The amplifier's stream cut into frames. Each frame starts with a type byte: "S" and 18 bytes of
// nine values (high byte first), "G" or "P" and 49 bytes of text, "R" and 15 bytes of text.
// Nothing else marks where a frame begins, so after a lost byte or a burst of noise the reader is
// somewhere inside a frame. What tells a frame from noise is its content: the amplifier's values
// are 14-bit and its status texts are printable. A candidate that fails is refused, and the
// search for the next type byte starts again at the byte after its own type byte, because a real
// frame may begin inside the bytes that were taken for one.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace recorder {

namespace orvan {

// The largest value the amplifier's converter gives.
constexpr int kMaxFrameValue = 16383;

struct Frame {
    char type = 0; // 'S' for data, 'G', 'P' or 'R' for status
    // Data frames: the nine values; value k is channel k + 1, the ninth is not used.
    std::array<uint16_t, 9> values{};
    // Status frames: the type letter followed by the text, as the status lines keep it.
    QString text;
    bool IsData() const { return type == 'S'; }
};

// Bytes after the type byte, 0 for a byte that starts no frame.
int FrameBodyLength(char type);
// Whether a status frame's text can be the amplifier's: not empty, printable ASCII only.
bool PrintableStatusText(const QByteArray& text);

class TFrameParser {
public:
    // Appends to `out` the frames that `bytes` completes, in the order they came; the start of a
    // frame cut off at the end waits for the next call.
    void Feed(const char* bytes, int64_t n, std::vector<Frame>& out);
    // Whether the bytes held start a frame whose rest has not come yet.
    bool HasIncomplete() const { return !held_.empty(); }
    // Gives up on that frame (its rest never came): refused, and the search goes on after its
    // type byte.
    void DropIncomplete(std::vector<Frame>& out);
    // Doubts that frame (its rest is long in coming): it is still taken when its rest comes, if
    // its content is plausible and another frame's type byte follows it at once; otherwise it is
    // refused. A device that pauses inside a frame (a busy machine at the other end, an adapter
    // that holds bytes back) loses nothing, and the start of a frame whose rest was lost is not
    // spliced onto what comes after it.
    void DoubtIncomplete() { doubted_ = !held_.empty(); }

    // Where in the stream (bytes fed since the parser was made) the bytes held begin; it moves
    // whenever a frame completes or a candidate is refused.
    int64_t HeldFrom() const { return fed_ - int64_t(held_.size()); }

    // Candidates refused for their content or for never coming whole.
    int64_t Refused() const { return refused_; }
    // Bytes outside any frame (neither a type byte nor part of a frame).
    int64_t Skipped() const { return skipped_; }

private:
    void parse(std::vector<Frame>& out);

    std::vector<char> held_;
    bool doubted_ = false; // the held frame must prove itself (DoubtIncomplete)
    int64_t fed_ = 0;
    int64_t refused_ = 0;
    int64_t skipped_ = 0;
};

// Decides when the frame the parser holds has waited too long for its rest (and is to be doubted,
// TFrameParser::DoubtIncomplete). It times that frame
// from the read that brought its first byte, not from the first moment any frame was held: a
// reader that paused (a command's pause, a busy machine) finds the rest of one frame, several
// whole ones and the start of another in its next read, and that last frame has only just begun.
// Time the reader itself spent not reading does not count against a frame either.
class TIncompleteWatch {
public:
    explicit TIncompleteWatch(int limitMs) : limitMs_(limitMs) {}
    // After every feed: whether the frame held now should be given up.
    bool Expired(const TFrameParser& parser, int64_t nowMs);
    // The reader stops reading for a while of its own accord; the held frame's time starts anew
    // once it reads again.
    void Paused(int64_t nowMs);

private:
    int limitMs_;
    int64_t heldFrom_ = -1; // the held frame's place in the stream, -1 when none
    int64_t since_ = 0;
};

} // namespace orvan

} // namespace recorder
