#include "EpgMarks.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// One row as a mark; false and why for anything the calculations cannot take.
bool RowToMark(QStringView wave, QStringView start, int row, const QStringList& labelNames, TEpgMark& mark, QString& error) {
    int64_t code = 0;
    if (!GridCellCode(wave, code) || !((code >= 1 && code <= labelNames.size()) ||
                                       code == kEndMarkCode)) {
        error = QStringLiteral("row %1: wave code \"%2\" is not a label slot (1 to %3) or the end "
                               "mark (%4)")
                    .arg(row)
                    .arg(wave.toString())
                    .arg(labelNames.size())
                    .arg(kEndMarkCode);
        return false;
    }
    double t = 0;
    if (!GridCellNumber(start, t)) {
        error = QStringLiteral("row %1: start \"%2\" is not a number of seconds")
                    .arg(row)
                    .arg(start.toString());
        return false;
    }
    if (code == kEndMarkCode) {
        mark.label = EndMarkLabel();
    } else {
        mark.label = labelNames[qsizetype(code - 1)];
        if (mark.label.trimmed().isEmpty()) {
            error = QStringLiteral("row %1: label slot %2 has no name in the label set")
                        .arg(row)
                        .arg(code);
            return false;
        }
    }
    mark.t = t;
    mark.row = row;
    return true;
}

} // namespace

bool EpgMarksFromFile(const QByteArray& bytes, const QStringList& labelNames, TEpgMarks& marks,
                      QString& error) {
    marks.clear();
    bool ok = true;
    ForEachAnalysisFileRow(bytes, [&](int line, const std::array<QStringView, 3>& f, int) {
        if (!ok) return;
        TEpgMark m;
        if (!RowToMark(f[gcWave], f[gcStart], line, labelNames, m, error)) {
            ok = false;
            return;
        }
        marks.push_back(std::move(m));
    });
    return ok;
}

bool EpgMarksFromGrid(const TGridRows& rowsLatestFirst, const QStringList& labelNames,
                      TEpgMarks& marks, QString& error) {
    marks.clear();
    marks.reserve(rowsLatestFirst.size());
    for (size_t i = rowsLatestFirst.size(); i-- > 0;) {
        const TGridRow& r = rowsLatestFirst[i];
        TEpgMark m;
        if (!RowToMark(r[gcWave], r[gcStart], int(i) + 1, labelNames, m, error))
            return false;
        marks.push_back(std::move(m));
    }
    return true;
}

TEpgLabelChoice ChooseEpgLabelSet(const QString& fileName, const QString& forcedSet,
                                  const QStringList& setNames) {
    if (!forcedSet.isEmpty())
        return {forcedSet, QStringLiteral("labels: set %1 (chosen for every file)").arg(forcedSet)};
    const QString base = QFileInfo(fileName).completeBaseName();
    const qsizetype underscore = base.lastIndexOf('_');
    const QString tag = underscore < 0 ? QString() : base.mid(underscore + 1);
    if (tag.isEmpty())
        return {QString(), QStringLiteral("labels: default set (no set tag in the file name)")};
    QStringList matches;
    for (const QString& s : setNames)
        if (s.startsWith(tag, Qt::CaseInsensitive)) matches << s;
    if (matches.size() == 1)
        return {matches[0],
                QStringLiteral("labels: set %1 (tag %2 in the file name)").arg(matches[0], tag)};
    if (matches.isEmpty())
        return {QString(),
                QStringLiteral("labels: default set (tag %1 matches no label set)").arg(tag)};
    return {QString(), QStringLiteral("labels: default set (tag %1 matches %2 label sets: %3)")
                           .arg(tag)
                           .arg(matches.size())
                           .arg(matches.join(QStringLiteral(", ")))};
}

QString EpgChannelFromFileName(const QString& fileName) {
    // Hour files are named name-ch<N>.Dhh, and analysis files keep that stem.
    static const QRegularExpression re(QStringLiteral("(?:^|[^A-Za-z])ch(\\d+)(?!.*ch\\d)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QFileInfo(fileName).completeBaseName());
    return m.hasMatch() ? QString::number(m.captured(1).toLongLong()) : QString();
}
