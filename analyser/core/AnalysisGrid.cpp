#include "AnalysisGrid.h"

#include "Paths.h"

#include "Numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Marks further away than this from the cursor are not worth selecting.
constexpr double kNearestMarkLimit = 100.0;

int WaveCode(const TGridRow& row) {
    int64_t c = 0;
    return ParseInt(row[gcWave], c) ? int(c) : 0;
}

// The mark has been taken off: a U+FEFF after it is text of the first cell, not a second mark.
QString DecodeText(const QByteArray& bytes) {
    constexpr auto keep = QStringConverter::Flag::ConvertInitialBom;
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE, keep)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE, keep)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF")) return QStringDecoder(QStringDecoder::Utf8, keep)(bytes.mid(3));
    return FromBytes8(bytes);
}

// Splits one line at tabs into at most three fields; what lies beyond the third is dropped. A
// field that begins with a double quote runs to the next lone double quote ("" inside stands for
// one), so it may hold a tab; what follows it up to the tab is dropped. Fields are views into the
// line, or into scratch when a doubled quote had to be undone.
int SplitFields(QStringView line, std::array<QStringView, 3>& fields,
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

double GridStart(const TGridRow& row) {
    double t = 0;
    return ParseLocaleFloat(row[gcStart], t) ? t : 0.0;
}

void SortGridRows(TGridRows& rows, bool latestFirst) {
    std::vector<std::pair<double, TGridRow>> keyed;
    keyed.reserve(rows.size());
    for (const TGridRow& r : rows)
        keyed.emplace_back(GridStart(r), r);
    std::stable_sort(keyed.begin(), keyed.end(), [latestFirst](const auto& a, const auto& b) {
        return latestFirst ? a.first > b.first : a.first < b.first;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

bool GridRowsValid(const TGridRows& rows) {
    int previous = -1, errors = 0;
    for (const TGridRow& r : rows) {
        const int c = WaveCode(r);
        if (c != 0 && c == previous) ++errors;
        previous = c; // a row without a code separates two equal codes
    }
    return errors == 0;
}

int NearestGridRow(const TGridRows& rows, double x) {
    if (rows.size() < 2) return -1;
    double best = 1e10;
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double t = GridStart(rows[i]);
        if (t <= 0) continue;
        const double d = std::abs(t - x);
        if (d < best) {
            best = d;
            found = int(i);
        }
    }
    return best > kNearestMarkLimit ? -1 : found;
}

TGridRow MarkRow(int code, double x, double y) {
    return {QString::number(code), Format("%.2f", x), Format("%.0f", y * 1000)};
}

TGridRow EndMarkRow(double recordingSeconds) {
    return {QStringLiteral("99"), Format("%.1f", recordingSeconds), QStringLiteral("0")};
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

void ForEachAnalysisFileRow(const QByteArray& bytes, const TGridRowVisitor& visit) {
    QString decoded;
    QStringView all;
    // The analyser's own files are UTF-16 LE, the form the text already has in memory: they are
    // read in place instead of being copied first.
    const qsizetype payload = bytes.size() - 2;
    if (bytes.startsWith("\xFF\xFE") && payload % 2 == 0 &&
        quintptr(bytes.constData() + 2) % alignof(char16_t) == 0) {
        all = QStringView(reinterpret_cast<const char16_t*>(bytes.constData() + 2), payload / 2);
    } else {
        decoded = DecodeText(bytes);
        all = decoded;
    }
    std::array<QStringView, 3> fields;
    std::array<QString, 3> scratch;
    int line = 0;
    const char16_t* p = all.utf16();
    const qsizetype n = all.size();
    // One pass finds the line's end and its first two tabs; a line with a field in quotes goes
    // through the full splitting. Lines end with CR LF, a lone CR or a lone LF; only text after
    // the last break is a line without one.
    qsizetype start = 0, tab1 = -1, tab2 = -1, tabs = 0;
    bool quoted = n > 0 && p[0] == '"';
    auto endLine = [&](qsizetype end) {
        const QStringView text = all.sliced(start, end - start);
        int count;
        if (quoted) {
            count = SplitFields(text, fields, scratch);
        } else {
            const qsizetype e0 = tabs > 0 ? tab1 : end, e1 = tabs > 1 ? tab2 : end;
            fields[0] = all.sliced(start, e0 - start);
            fields[1] = tabs > 0 ? all.sliced(tab1 + 1, e1 - tab1 - 1) : QStringView();
            if (tabs > 1) {
                qsizetype e2 = tab2 + 1;
                while (e2 < end && p[e2] != '\t')
                    ++e2;
                fields[2] = all.sliced(tab2 + 1, e2 - tab2 - 1);
            } else {
                fields[2] = QStringView();
            }
            count = int(std::min<qsizetype>(tabs + 1, 3));
        }
        visit(++line, fields, count);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c > '\r') continue;
        if (c == '\t') {
            if (++tabs == 1) tab1 = i;
            else if (tabs == 2) tab2 = i;
            if (i + 1 < n && p[i + 1] == '"') quoted = true;
            continue;
        }
        if (c != '\r' && c != '\n') continue;
        endLine(i);
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
        start = i + 1;
        tabs = 0;
        quoted = start < n && p[start] == '"';
    }
    if (start < n) endLine(n);
}

TGridRows ParseAnalysisFile(const QByteArray& bytes) {
    TGridRows rows;
    ForEachAnalysisFileRow(bytes, [&rows](int, const std::array<QStringView, 3>& f, int) {
        rows.push_back({f[0].toString(), f[1].toString(), f[2].toString()});
    });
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
    static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    {
        const char16_t* p = cell.utf16();
        const qsizetype n = cell.size();
        qsizetype i = n > 0 && p[0] == '-' ? 1 : 0;
        int64_t digits = 0;
        int count = 0, decimals = -1;
        bool simple = i < n;
        for (; simple && i < n; ++i) {
            const char16_t c = p[i];
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + (c - '0');
                ++count;
                if (decimals >= 0) ++decimals;
            } else if ((c == '.' || c == ',') && decimals < 0) {
                decimals = 0;
            } else {
                simple = false;
            }
        }
        if (simple && count > 0 && count <= 15) {
            const double v = double(digits) / kPowers[decimals > 0 ? decimals : 0];
            value = p[0] == '-' ? -v : v;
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

QString DefaultAnalysisFileName(const QString& currentFile, const QString& dataFolder,
                                const QString& setTag) {
    QString base;
    if (currentFile.isEmpty()) {
        base = QDir(dataFolder).filePath(QStringLiteral("grid"));
    } else {
        base = PathWithoutExtension(currentFile);
    }
    return base + '_' + setTag + QStringLiteral(".ANA");
}
