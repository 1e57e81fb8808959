// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanFrames.h"

#include "OrvanLink.h"

#include <QByteArray>

namespace recorder {

namespace orvan {

int FrameBodyLength(char type) {
    // The whole frame is one byte longer than its body: 19 bytes for S, 50 for G and P, 16 for R.
    switch (type) {
    case 'S':
        return 18;
    case 'G':
    case 'P':
        return 49;
    case 'R':
        return 15;
    default:
        return 0;
    }
}

bool PrintableStatusText(const QByteArray& text) {
    if (text.isEmpty()) return false;
    // Where char is signed, bytes of 0x80 and above are negative and fail the first test. Where it
    // is unsigned, they fail the second.
    for (const char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

void TFrameParser::Feed(const char* bytes, int64_t n, std::vector<Frame>& out) {
    // A call with no bytes still re-parses what is held. This is how DropIncomplete continues
    // after removing a byte.
    if (n > 0) {
        held_.insert(held_.end(), bytes, bytes + n);
        fed_ += n;
    }
    parse(out);
}

void TFrameParser::DropIncomplete(std::vector<Frame>& out) {
    if (held_.empty()) return;
    ++refused_;
    refused(HeldFrom(), held_.front(), out);
    synced_ = false;
    // Only the type byte is removed, so a frame starting anywhere inside the refused candidate can
    // still be found by the parse.
    held_.erase(held_.begin());
    parse(out);
}

void TFrameParser::DoubtIncomplete() {
    if (held_.empty()) return;
    synced_ = false;
    // Clearing synced_ makes the held frame need a following type byte. doubtedAt_ lets refused()
    // mark it as stalled if it is refused later.
    doubtedAt_ = HeldFrom();
}

void TFrameParser::parse(std::vector<Frame>& out) {
    const char* b = held_.data();
    const size_t size = held_.size();
    // base plus i is a byte's absolute position in the stream, which dueAt_ and lostAt_ are
    // compared against.
    const int64_t base = HeldFrom();
    size_t i = 0;
    while (i < size) {
        const char type = b[i];
        const int length = FrameBodyLength(type);
        if (length == 0) {
            ++skipped_;
            skipped(base + int64_t(i));
            synced_ = false;
            ++i;
            continue;
        }
        const size_t whole = size_t(length) + 1;
        // Breaking here keeps the bytes from i onward held for the next feed.
        if (size - i < whole) break; // the rest is still on its way
        const auto* body = reinterpret_cast<const uint8_t*>(b + i + 1);
        // body[16] is the high byte of the ninth value. If it is a type byte, the frame may be
        // read two bytes late, so even an in-step frame must prove itself.
        const bool mustProve = !synced_ || (type == 'S' && FrameBodyLength(char(body[16])) != 0);
        if (mustProve && size - i < whole + 1) break; // so is the byte that proves it
        Frame f;
        f.type = type;
        bool plausible = !mustProve || FrameBodyLength(b[i + whole]) != 0;
        if (type == 'S') {
            // Values are big-endian: the body bytes 0x12 0x34 give 0x1234 = 4660.
            for (int k = 0; k < 9; ++k)
                f.values[size_t(k)] = uint16_t(body[2 * k] << 8 | body[2 * k + 1]);
            // The ninth value's meaning is the amplifier's own; only the channels are judged.
            for (int k = 0; k < 8; ++k)
                if (f.values[size_t(k)] > kMaxFrameValue) plausible = false;
        } else if (plausible) {
            const QString text =
                StatusText(QByteArray(reinterpret_cast<const char*>(body), length));
            plausible = PrintableStatusText(text.toLatin1());
            if (plausible) f.text = QChar(type) + text;
        }
        if (!plausible) {
            ++refused_;
            refused(base + int64_t(i), type, out);
            synced_ = false;
            // Only one byte is passed over, because the next real frame may begin inside the
            // refused candidate.
            ++i;
            continue;
        }
        taken(base + int64_t(i), int64_t(whole), out);
        out.push_back(std::move(f));
        synced_ = true;
        i += whole;
    }
    // Everything before i was decided, whether taken, refused or skipped. Only the undecided tail
    // stays held.
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(i));
}

void TFrameParser::skipped(int64_t at) {
    // A non-type byte exactly where a frame was due breaks the chain. Any pending lost frame is
    // dropped and nothing more is counted until a frame is taken.
    if (at != dueAt_) return; // inside a frame's place, or the chain is already broken
    lostAt_ = -1;
    dueAt_ = -1;
}

void TFrameParser::refused(int64_t at, char type, std::vector<Frame>& out) {
    if (at != dueAt_) return;
    // A type byte where the frame after a refused data frame was due: that one was a whole frame.
    if (lostAt_ >= 0) emitLost(out);
    // Only a refused data frame becomes a lost candidate. A refused status frame just moves the
    // due point past itself.
    lostAt_ = type == 'S' ? at : -1;
    lostStalled_ = at == doubtedAt_;
    // For example, an S refused at 100 puts the next frame due at 119.
    dueAt_ = at + 1 + FrameBodyLength(type);
}

void TFrameParser::taken(int64_t at, int64_t length, std::vector<Frame>& out) {
    // With lostAt_ at 100 and the next frame due at 119, a frame taken at 119 or at 112 (12 bytes
    // in) emits a lost frame. One taken at 103 emits nothing, unless that candidate had been
    // doubted.
    if (lostAt_ >= 0 &&
        (at == dueAt_ || (at < dueAt_ && (at - lostAt_ >= kHalfDataFrame || lostStalled_))))
        emitLost(out);
    lostAt_ = -1;
    dueAt_ = at + length;
}

void TFrameParser::emitLost(std::vector<Frame>& out) {
    Frame f;
    // A lost frame carries only its type and flag. Its values stay zero.
    f.type = 'S';
    f.lost = true;
    out.push_back(std::move(f));
    ++lost_;
}

bool TIncompleteWatch::Expired(const TFrameParser& parser, int64_t nowMs) {
    // Nothing held resets the watch, so the next held frame is timed from its first sighting.
    if (!parser.HasIncomplete()) {
        heldFrom_ = -1;
        return false;
    }
    // A new held position means a different frame, so its time starts now and it cannot expire on
    // this call.
    if (parser.HeldFrom() != heldFrom_) {
        heldFrom_ = parser.HeldFrom();
        since_ = nowMs;
        return false;
    }
    if (nowMs - since_ < limitMs_) return false;
    // The watch is reset, so the frame held after the parser acts on the expiry is timed afresh.
    heldFrom_ = -1;
    return true;
}

void TIncompleteWatch::Paused(int64_t nowMs) {
    // Moving the start time forward leaves the pause uncounted. When nothing is held, nothing is
    // timed.
    if (heldFrom_ >= 0) since_ = nowMs;
}

} // namespace orvan

} // namespace recorder
