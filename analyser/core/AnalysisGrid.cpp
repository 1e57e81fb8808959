#include "AnalysisGrid.h"

#include "Paths.h"

#include "Numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

// Marks further away than this from the cursor are not worth selecting.
constexpr double kNearestMarkLimit = 100.0;

int WaveCode(const TGridRow& row) {
    int64_t c = 0;
    return ParseInt(row[gcWave], c) ? int(c) : 0;
}

QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    return FromBytes8(bytes);
}

// Splits one line at tabs. A field that begins with a double quote runs to the next lone double
// quote ("" inside stands for one), so it may hold a tab; what follows it up to the tab is dropped.
QStringList SplitFields(const QString& line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        QString f;
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        f += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line[i++];
            }
            while (i < n && line[i] != '\t')
                ++i;
        } else {
            const qsizetype tab = line.indexOf('\t', i);
            f = line.mid(i, tab < 0 ? -1 : tab - i);
            i = tab < 0 ? n : tab;
        }
        fields << f;
        if (i >= n) break;
        ++i; // the tab
    }
    return fields;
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

TGridRows ParseAnalysisFile(const QByteArray& bytes) {
    QString text = DecodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    QStringList lines = text.split('\n');
    // The last line ends with a line break too; only what follows it is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    TGridRows rows;
    rows.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        const QStringList f = SplitFields(line);
        TGridRow r;
        for (int c = 0; c < 3 && c < f.size(); ++c)
            r[size_t(c)] = f[c];
        rows.push_back(r);
    }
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
