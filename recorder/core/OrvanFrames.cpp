// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanFrames.h"

#include "OrvanLink.h"

#include <QByteArray>

namespace recorder {

namespace orvan {

int FrameBodyLength(char type) {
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
    for (const char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

void TFrameParser::Feed(const char* bytes, int64_t n, std::vector<Frame>& out) {
    if (n > 0) {
        held_.insert(held_.end(), bytes, bytes + n);
        fed_ += n;
    }
    parse(out);
}

void TFrameParser::DropIncomplete(std::vector<Frame>& out) {
    doubted_ = false;
    if (held_.empty()) return;
    ++refused_;
    held_.erase(held_.begin());
    parse(out);
}

void TFrameParser::parse(std::vector<Frame>& out) {
    const char* b = held_.data();
    const size_t size = held_.size();
    size_t i = 0;
    while (i < size) {
        const char type = b[i];
        const int length = FrameBodyLength(type);
        if (length == 0) {
            ++skipped_;
            ++i;
            continue;
        }
        if (size - i - 1 < size_t(length)) break; // the rest is still on its way
        // A doubted frame is judged by the byte after it too.
        const bool doubted = doubted_ && i == 0;
        if (doubted && size - i - 1 < size_t(length) + 1) break;
        doubted_ = false;
        const auto* body = reinterpret_cast<const uint8_t*>(b + i + 1);
        Frame f;
        f.type = type;
        bool plausible = !doubted || FrameBodyLength(b[i + 1 + size_t(length)]) != 0;
        if (type == 'S') {
            for (int k = 0; k < 9; ++k)
                f.values[size_t(k)] = uint16_t(body[2 * k] << 8 | body[2 * k + 1]);
            // The ninth value's meaning is the amplifier's own; only the channels are judged.
            for (int k = 0; k < 8; ++k)
                if (f.values[size_t(k)] > kMaxFrameValue) plausible = false;
        } else {
            const QString text =
                StatusText(QByteArray(reinterpret_cast<const char*>(body), length));
            plausible = PrintableStatusText(text.toLatin1());
            if (plausible) f.text = QChar(type) + text;
        }
        if (!plausible) {
            ++refused_;
            ++i;
            continue;
        }
        out.push_back(std::move(f));
        i += size_t(length) + 1;
    }
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(i));
}

bool TIncompleteWatch::Expired(const TFrameParser& parser, int64_t nowMs) {
    if (!parser.HasIncomplete()) {
        heldFrom_ = -1;
        return false;
    }
    if (parser.HeldFrom() != heldFrom_) {
        heldFrom_ = parser.HeldFrom();
        since_ = nowMs;
        return false;
    }
    if (nowMs - since_ < limitMs_) return false;
    heldFrom_ = -1;
    return true;
}

void TIncompleteWatch::Paused(int64_t nowMs) {
    if (heldFrom_ >= 0) since_ = nowMs;
}

} // namespace orvan

} // namespace recorder
