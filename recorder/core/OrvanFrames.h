// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The amplifier's stream cut into frames. Each frame starts with a type byte: "S" and 18 bytes of
// nine values (high byte first), "G" or "P" and 49 bytes of text, "R" and 15 bytes of text.
// Nothing else marks where a frame begins, so after a lost byte or a burst of noise the reader is
// somewhere inside a frame. What tells a frame from noise is its content: the amplifier's values
// are 14-bit and its status texts are printable. A candidate that fails is refused, and the
// search for the next type byte starts again at the byte after its own type byte, because a real
// frame may begin inside the bytes that were taken for one.
//
// Content alone is not enough once the reader is out of step. A channel's low byte can be any
// byte, a type byte too, and the frame read from the low byte of channel 1 holds channels 2 to 8
// and the ninth value in the places of channels 1 to 8, all 14-bit when the ninth is (read from
// any later low byte, the next frame's type byte lands in a channel's high byte and refuses it).
// About one re-synchronisation in 256 would store channel k + 1 as channel k. So a frame found by
// searching (at the start, after a refused candidate or a skipped byte, after a doubt) is taken
// only when the next frame's type byte follows it at once; two bytes late, that place holds the
// next frame's channel 1 low byte. A frame right after one taken is in step and is taken on its
// content alone, unless the high byte of its ninth value is a type byte: that is the frame two
// bytes late again, when the bytes lost lay exactly at a frame's start and nothing told the
// reader it lost its step. Only a channel 1 whose low byte is a type byte frame after frame can
// still mislead it, and only until the first frame where it is not. (Read from the ninth value's
// high byte, a frame would hold channel k - 1 as channel k; that takes a ninth value, which the
// recorder does not use, whose high byte is a type byte in one frame, or in two in a row when
// the reader knows it is out of step.)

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
    // A data frame the stream lost where it should stand (TFrameParser): no values, only its
    // place in time.
    bool lost = false;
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

// Lost data frames. The amplifier sends a data frame every 10 ms and the recording stamps each
// one 10 ms after the one before, so a data frame that is refused must leave a lost frame in its
// place, or every later sample is stamped a frame early. Noise between frames must leave nothing.
// Which is which the stream's layout tells: frames lie end to end, so after a frame taken the
// next one is due at the byte after it. A lost data frame is counted once, for a refused candidate
// whose "S" stands where a frame was due, when its place in the stream shows a data frame's worth:
// - the next type byte (taken or refused) stands where that frame would have ended, 19 bytes on;
//   a frame counted so (or a refused status frame where one was due) puts the next one due after
//   it, so a run of refused frames is counted frame by frame; or
// - the next frame taken begins inside it (bytes lost within the frame) after at least half a
//   data frame, or after its rest was long in coming (the line or the amplifier stalled inside
//   it). A byte or two of noise that happens to be an "S" is neither.
// A byte where a frame was due that is no type byte breaks the chain: what follows until the next
// frame taken cannot be told from noise and counts nothing. Bytes lost in bulk (whole frames at
// once, or a frame's first bytes) leave no trace of where frames were and are not counted either.
class TFrameParser {
public:
    // Appends to `out` the frames that `bytes` completes, in the order they came, with a lost
    // frame (Frame::lost) where a data frame was lost; a frame not yet decided waits for the next
    // call.
    void Feed(const char* bytes, int64_t n, std::vector<Frame>& out);
    // Whether the bytes held start a frame not yet decided: its rest has not come yet, or the
    // type byte that must follow it.
    bool HasIncomplete() const { return !held_.empty(); }
    // Gives up on that frame (its rest never came): refused, and the search goes on after its
    // type byte.
    void DropIncomplete(std::vector<Frame>& out);
    // Doubts that frame (its rest is long in coming): it is still taken when its rest comes, if
    // its content is plausible and another frame's type byte follows it at once; otherwise it is
    // refused. A device that pauses inside a frame (a busy machine at the other end, an adapter
    // that holds bytes back) loses nothing, and the start of a frame whose rest was lost is not
    // spliced onto what comes after it.
    void DoubtIncomplete();

    // Where in the stream (bytes fed since the parser was made) the bytes held begin; it moves
    // whenever a frame completes or a candidate is refused.
    int64_t HeldFrom() const { return fed_ - int64_t(held_.size()); }

    // Candidates refused for their content, for want of a type byte after them or for never
    // coming whole.
    int64_t Refused() const { return refused_; }
    // Bytes outside any frame (neither a type byte nor part of a frame).
    int64_t Skipped() const { return skipped_; }
    // Lost data frames handed out.
    int64_t LostFrames() const { return lost_; }

    // A frame cut short counts as lost when at least this much of it came.
    static constexpr int64_t kHalfDataFrame = 10;

private:
    void parse(std::vector<Frame>& out);
    // What the byte at stream position `at` tells of the frames due there.
    void skipped(int64_t at);
    void refused(int64_t at, char type, std::vector<Frame>& out);
    void taken(int64_t at, int64_t length, std::vector<Frame>& out);
    void emitLost(std::vector<Frame>& out);

    std::vector<char> held_;
    // The bytes held begin right after a frame taken (in step): the frame there is judged on its
    // content. Otherwise it must be followed by a type byte.
    bool synced_ = false;
    // Where the next frame is due, frames laid end to end from the last one taken; -1 before the
    // first frame and once a byte there was no type byte.
    int64_t dueAt_ = -1;
    // A refused data frame where one was due, waiting for its place to show it (-1: none), and
    // whether its rest was long in coming.
    int64_t lostAt_ = -1;
    bool lostStalled_ = false;
    int64_t doubtedAt_ = -1; // the frame DoubtIncomplete was told of
    int64_t fed_ = 0;
    int64_t refused_ = 0;
    int64_t skipped_ = 0;
    int64_t lost_ = 0;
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
