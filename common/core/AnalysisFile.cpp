// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisFile.h"

#include "Numbers.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The mark has been taken off: a U+FEFF after it is text of the first cell, not a second mark.
QString DecodeText(const QByteArray& bytes) {
    constexpr auto keep = QStringConverter::Flag::ConvertInitialBom;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE, keep)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE, keep)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8, keep)(bytes.mid(3));
    return FromBytes8(bytes);
}

// Splits one line at tabs into at most three fields; what lies beyond the third is dropped. A
// field that begins with a double quote runs to the next lone double quote ("" inside stands for
// one), so it may hold a tab; what follows it up to the tab is dropped. Fields are views into the
// line, or into scratch when a doubled quote had to be undone. Kept out of the reader's loop:
// lines with quotes are rare, and the loop stays small without them.
Q_NEVER_INLINE int SplitFields(QStringView line, std::array<QStringView, 3>& fields,
                               std::array<QString, 3>& scratch) {
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        QStringView f;
        if (i < n && line[i] == '"') {
            const qsizetype first = ++i;
            bool doubled = false;
            qsizetype end = n;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    end = i++;
                    break;
                }
                ++i;
            }
            f = line.sliced(first, end - first);
            if (doubled && count < 3) {
                QString& s = scratch[size_t(count)];
                s = f.toString();
                s.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                f = s;
            }
            while (i < n && line[i] != '\t')
                ++i;
        } else {
            qsizetype tab = line.indexOf(u'\t', i);
            if (tab < 0) tab = n;
            f = line.sliced(i, tab - i);
            i = tab;
        }
        if (count < 3) fields[size_t(count)] = f;
        ++count;
        if (i >= n) break;
        ++i; // the tab
    }
    for (int c = count; c < 3; ++c)
        fields[size_t(c)] = QStringView();
    return std::min(count, 3);
}

QString FileField(const QString& cell) {
    if (cell.isEmpty()) return QStringLiteral("\"\"");
    // A cell that the reader would take apart goes in quotes, inner quotes doubled.
    if (cell.contains('\t') || cell.contains('"') || cell.contains('\r') || cell.contains('\n')) {
        QString q = cell;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return '"' + q + '"';
    }
    return cell;
}

} // namespace
TGridRow MarkRow(int code, double x, double y) {
    return {QString::number(code), Format("%.2f", x), Format("%.0f", y * 1000)};
}

TGridRow EndMarkRow(double recordingSeconds) {
    return {QString::number(kEndMarkCode), Format("%.1f", recordingSeconds), QStringLiteral("0")};
}

QByteArray AnalysisFileBytes(const TGridRows& rows) {
    QString text;
    for (const TGridRow& r : rows)
        text += FileField(r[0]) + '\t' + FileField(r[1]) + '\t' + FileField(r[2]) + "\r\n";
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    out[0] = '\xFF';
    out[1] = '\xFE';
    qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + 2);
    return out;
}

namespace {

// Characters that can end a line (CR, LF), split it (tab) or open a field in quotes; the other
// control characters below CR come along and are passed over.
bool MaySplit(char16_t c) {
    return c <= '\r' || c == '"';
}

constexpr qsizetype kBlock = 32; // characters per look, one bit each

// The characters of a block that may end or split a field (bit i: character i).
uint32_t Specials(const char16_t* p, qsizetype available) {
    uint32_t m = 0;
    const qsizetype n = std::min(kBlock, available);
    for (qsizetype i = 0; i < n; ++i)
        if (MaySplit(p[i])) m |= uint32_t(1) << i;
    return m;
}

} // namespace

TAnalysisFileRows::TAnalysisFileRows(const QByteArray& bytes) {
    // The analyser's own files are UTF-16 LE, the form the text already has in memory: they are
    // read in place instead of being copied first.
    const qsizetype payload = bytes.size() - 2;
    if (bytes.startsWith("\xFF\xFE") && payload % 2 == 0 &&
        quintptr(bytes.constData() + 2) % alignof(char16_t) == 0) {
        text_ = reinterpret_cast<const char16_t*>(bytes.constData() + 2);
        size_ = payload / 2;
    } else {
        decoded_ = DecodeText(bytes);
        text_ = reinterpret_cast<const char16_t*>(decoded_.utf16());
        size_ = decoded_.size();
    }
    for (lastBreak_ = size_ - 1; lastBreak_ >= 0; --lastBreak_)
        if (text_[lastBreak_] == '\n' || text_[lastBreak_] == '\r') break;
}

void TAnalysisFileRows::LoadWindow(qsizetype from) {
    window_ = from;
#ifdef __SSE2__
    // Characters are squeezed into bytes first: above 255 they become 255, which is nothing
    // special, and from 0x8000 on they become 0, which only sends the line to the careful
    // reading below.
    const char16_t* p = text_ + from;
    const __m128i tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  quote = _mm_set1_epi8('"'), zero = _mm_setzero_si128();
    uint64_t tabs = 0, breaks = 0, special = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 8));
        const __m128i v = _mm_packus_epi16(lo, hi);
        const int shift = 16 * k;
        tabs |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)))) << shift;
        breaks |= uint64_t(uint32_t(_mm_movemask_epi8(
                      _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))))
                  << shift;
        // c <= CR exactly when CR taken from c (stopping at 0) leaves 0.
        special |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(
                       _mm_cmpeq_epi8(_mm_subs_epu8(v, cr), zero), _mm_cmpeq_epi8(v, quote)))))
                   << shift;
    }
    tabs_ = tabs;
    breaks_ = breaks;
    odd_ = special & ~tabs & ~breaks;
#endif
}

bool TAnalysisFileRows::Next(std::array<QStringView, 3>& fields, int& count) {
    // Lines end with CR LF, a lone CR or a lone LF; only text after the last break is a line
    // without one.
    if (start_ >= size_) return false;
    const char16_t* const text = text_;
    const qsizetype start = start_, size = size_;
    const QStringView all(text, size);
    ++line_;
    qsizetype tab[3] = {0, 0, 0}, end = size, next = size;
    int tabs = 0;
#ifdef __SSE2__
    // A line as the analyser writes it ("2\t1800.25\t-50\r\n") is read from the masks of the
    // window of 64 characters it lies in, a window serving four or five lines.
    qsizetype rel = start - window_;
    uint64_t breaks = rel < kWindow ? breaks_ >> rel : 0;
    if (breaks == 0 && size - start >= kWindow) {
        LoadWindow(start);
        rel = 0;
        breaks = breaks_;
    }
    if (breaks != 0) {
        const int at = qCountTrailingZeroBits(breaks);
        const uint64_t before = (uint64_t(1) << at) - 1;
        if (((odd_ >> rel) & before) == 0) {
            uint64_t t = (tabs_ >> rel) & before;
            end = start + at;
            for (qsizetype& x : tab) {
                x = t ? start + qCountTrailingZeroBits(t) : end;
                tabs += t != 0;
                t &= t - 1;
            }
            start_ = end + 1 + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n');
            fields[0] = all.sliced(start, tab[0] - start);
            fields[1] = tabs > 0 ? all.sliced(tab[0] + 1, tab[1] - tab[0] - 1) : QStringView();
            fields[2] = tabs > 1 ? all.sliced(tab[1] + 1, tab[2] - tab[1] - 1) : QStringView();
            count = std::min(tabs + 1, 3);
            return true;
        }
    }
#endif
    // Anything else (a long line, the last few, quotes, control characters) is read looking at
    // every character that may end or split a field.
    bool quoted = false, broken = false;
    for (qsizetype block = start; block < size && !broken; block += kBlock) {
        for (uint32_t mask = Specials(text + block, size - block); mask != 0; mask &= mask - 1) {
            const qsizetype i = block + qCountTrailingZeroBits(mask);
            const char16_t c = text[i];
            if (c == '\t') {
                if (tabs < 3) tab[tabs] = i;
                ++tabs;
            } else if (c == '"') {
                if (i == start || text[i - 1] == '\t') quoted = true;
            } else if (c == '\r' || c == '\n') {
                end = i;
                next = i + 1 + (c == '\r' && i + 1 < size && text[i + 1] == '\n');
                broken = true;
                break;
            }
        }
    }
    start_ = next;
    if (quoted) {
        // A field in quotes may hold tabs: the line goes through the full splitting.
        count = SplitFields(all.sliced(start, end - start), fields, scratch_);
        return true;
    }
    fields[0] = all.sliced(start, (tabs > 0 ? tab[0] : end) - start);
    fields[1] =
        tabs > 0 ? all.sliced(tab[0] + 1, (tabs > 1 ? tab[1] : end) - tab[0] - 1) : QStringView();
    fields[2] =
        tabs > 1 ? all.sliced(tab[1] + 1, (tabs > 2 ? tab[2] : end) - tab[1] - 1) : QStringView();
    count = std::min(tabs + 1, 3);
    return true;
}

namespace {

struct TDecimalRun {
    const char16_t* end; // the first character after it
    uint64_t digits;     // every digit, the separator left out
    int figures;         // how many digits
    int decimals;        // of them, after the separator
};

// Digits, a decimal separator and decimals from p on, as GridCellNumber reads them quickly. Kept
// out of line: inside the line reader, short of registers, the compiler kept the running number
// in memory, a store and a load for every digit. Without kToTheEnd a character that is no digit
// is known to come before end, and end is not looked at.
template <bool kToTheEnd>
Q_NEVER_INLINE TDecimalRun ReadDecimalRun(const char16_t* p, const char16_t* end) {
    auto digitAt = [end](const char16_t* at) {
        return (!kToTheEnd || at < end) && unsigned(*at) - '0' < 10;
    };
    uint64_t digits = 0;
    const char16_t* const wholeFrom = p;
    for (; digitAt(p); ++p)
        digits = digits * 10 + unsigned(*p - '0');
    qsizetype figures = p - wholeFrom, decimals = 0;
    if ((!kToTheEnd || p < end) && (*p == '.' || *p == ',')) {
        const char16_t* const decimalsFrom = ++p;
        for (; digitAt(p); ++p)
            digits = digits * 10 + unsigned(*p - '0');
        decimals = p - decimalsFrom;
        figures += decimals;
    }
    // More than 15 figures are refused by the caller: the counts are kept from growing past an int.
    return {p, digits, int(std::min<qsizetype>(figures, 16)),
            int(std::min<qsizetype>(decimals, 16))};
}

} // namespace

bool TAnalysisFileRows::NextMark(int64_t& code, double& start, std::array<QStringView, 3>& fields,
                                 int& count, bool& more) {
    // Lines up to the last line break are read without looking for the text's end at every
    // character.
    return start_ <= lastBreak_ ? NextMarkFrom<false>(code, start, fields, count, more)
                                : NextMarkFrom<true>(code, start, fields, count, more);
}

// kToTheEnd: the line may run to the end of the text, which is then looked for at every step.
template <bool kToTheEnd>
bool TAnalysisFileRows::NextMarkFrom(int64_t& code, double& start,
                                     std::array<QStringView, 3>& fields, int& count, bool& more) {
    static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    more = start_ < size_;
    if (!more) return false;
    auto other = [&] {
        more = Next(fields, count);
        return false;
    };
    // The line is read character by character once, without looking for its end first; anything
    // unusual hands it over to Next, which reads it from the start again.
    const char16_t* const text = text_;
    const char16_t* const first = text + start_;
    const char16_t* const end = text + size_;
    const char16_t* p = first;
    // Without kToTheEnd a line break lies ahead: every loop below stops at it or before.
    auto more_ = [end](const char16_t* at) { return !kToTheEnd || at < end; };
    auto digitAt = [&](const char16_t* at) { return more_(at) && unsigned(*at) - '0' < 10; };
    if (!digitAt(p)) return other();
    int64_t c = *p++ - '0';
    if (digitAt(p)) c = c * 10 + (*p++ - '0');
    if (!more_(p) || *p != '\t') return other();
    const char16_t* const tab1 = p++;
    const bool negative = more_(p) && *p == '-';
    p += negative;
    // Whole digits, a decimal separator and decimals, as GridCellNumber reads them quickly.
    const TDecimalRun run = ReadDecimalRun<kToTheEnd>(p, end);
    const uint64_t digits = run.digits;
    const int decimals = run.decimals;
    p = run.end;
    if (run.figures == 0 || run.figures > 15) return other();
    const char16_t* const end1 = p;
    // The Start cell ends at the number: a tab, a line break or the end of the text follows.
    const char16_t *lineEnd = end, *tab2 = nullptr, *tab3 = nullptr;
    if (more_(p)) {
        if (*p == '\t') {
            tab2 = p++;
        } else if (*p != '\r' && *p != '\n') {
            return other();
        }
        // The rest of the line is passed over, other cells too; cells in quotes are left to the
        // careful reading.
        for (; more_(p); ++p) {
            const char16_t ch = *p;
            if (ch > '\r' && ch != '"') continue;
            if (ch == '\r' || ch == '\n') break;
            if (ch == '"') return other();
            if (ch == '\t' && !tab3) tab3 = p;
        }
        lineEnd = p;
    }
    const char16_t* next = lineEnd;
    if (next < end) next += 1 + (*next == '\r' && next + 1 < end && next[1] == '\n');
    ++line_;
    start_ = next - text;
    fields[0] = QStringView(first, tab1);
    fields[1] = QStringView(tab1 + 1, end1);
    fields[2] = tab2 ? QStringView(tab2 + 1, tab3 ? tab3 : lineEnd) : QStringView();
    count = tab2 ? 3 : 2;
    code = c;
    const double v = double(int64_t(digits)) / kPowers[decimals];
    start = negative ? -v : v;
    return true;
}

void ForEachAnalysisFileRow(const QByteArray& bytes, const TGridRowVisitor& visit) {
    TAnalysisFileRows rows(bytes);
    std::array<QStringView, 3> fields;
    int count = 0;
    while (rows.Next(fields, count))
        visit(rows.Line(), fields, count);
}

TGridRows ParseAnalysisFile(const QByteArray& bytes) {
    TGridRows rows;
    TAnalysisFileRows reader(bytes);
    std::array<QStringView, 3> f;
    int count = 0;
    while (reader.Next(f, count))
        rows.push_back({f[0].toString(), f[1].toString(), f[2].toString()});
    return rows;
}

void RepairDecimalSeparators(TGridRows& rows, QChar decimalSeparator) {
    QChar from;
    if (decimalSeparator == ',')
        from = '.';
    else if (decimalSeparator == '.')
        from = ',';
    else
        return;
    for (TGridRow& r : rows)
        for (int c : {gcStart, gcMilliVolts}) {
            QString& s = r[size_t(c)];
            const qsizetype at = s.indexOf(from);
            if (at >= 0) s[at] = decimalSeparator;
        }
}

namespace {

// The cell's text without blanks around it, as 8-bit characters; false when it is empty or too
// long to be a number.
bool CellChars(QStringView cell, char* buf, qsizetype size, qsizetype& length) {
    cell = cell.trimmed();
    if (cell.isEmpty() || cell.size() >= size) return false;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char16_t c = cell[i].unicode();
        if (c > 0x7F) return false;
        buf[i] = char(c);
    }
    length = cell.size();
    return true;
}

} // namespace

bool GridCellNumber(QStringView cell, double& value) {
    // What the analyser writes ("-12.35", "1800,0") is read digit by digit: the whole digits over a
    // power of ten is the correctly rounded value, as the general reading below gives it.
    static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // One loop over the cell's known length: a loop ending at the first non-digit and a second one
    // for the decimals cost more, the length of the whole part varying from row to row.
    if (const qsizetype n = cell.size(); n > 0 && n <= 17) {
        const char16_t* const p = cell.utf16();
        const bool negative = p[0] == '-';
        // Unsigned: a run of digits too long for the fast path may wrap around harmlessly.
        uint64_t digits = 0;
        qsizetype separator = -1, i = negative;
        for (; i < n; ++i) {
            const unsigned d = unsigned(p[i]) - '0';
            if (d < 10)
                digits = digits * 10 + d;
            else if ((p[i] == '.' || p[i] == ',') && separator < 0)
                separator = i;
            else
                break;
        }
        const qsizetype count = n - negative - (separator >= 0);
        if (i == n && count > 0 && count <= 15) {
            const double v =
                double(int64_t(digits)) / kPowers[separator >= 0 ? n - 1 - separator : 0];
            value = negative ? -v : v;
            return true;
        }
    }
    char buf[64] = {};
    qsizetype n = 0;
    if (!CellChars(cell, buf, sizeof buf, n)) return false;
    bool repaired = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == ',' && !repaired) {
            buf[i] = '.';
            repaired = true;
        } else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
                     c == 'E')) {
            return false;
        }
    }
    if (buf[0] == '+' && buf[1] == '-') return false; // one sign only
    const char* first = buf + (buf[0] == '+' ? 1 : 0);
    double v = 0;
    const auto r = std::from_chars(first, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
    value = v;
    return true;
}

bool GridCellCode(QStringView cell, int64_t& code) {
    if (cell.size() == 1 || cell.size() == 2) { // every code the analyser writes
        const char16_t a = cell[0].unicode(), b = cell.size() == 2 ? cell[1].unicode() : u'0';
        if (a >= '0' && a <= '9' && b >= '0' && b <= '9') {
            code = cell.size() == 2 ? (a - '0') * 10 + (b - '0') : a - '0';
            return true;
        }
    }
    char buf[32] = {};
    qsizetype n = 0;
    if (!CellChars(cell, buf, sizeof buf, n)) return false;
    if (buf[0] == '+' && buf[1] == '-') return false;
    const char* first = buf + (buf[0] == '+' ? 1 : 0);
    int64_t v = 0;
    const auto r = std::from_chars(first, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
    code = v;
    return true;
}
