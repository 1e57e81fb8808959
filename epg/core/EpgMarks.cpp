#include "EpgMarks.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString RowError(int row, const QString& text) {
    return QStringLiteral("row %1: ").arg(row) + text;
}

// One row as a mark; false and why for anything the calculations cannot take.
bool AddRow(QStringView wave, QStringView start, int row, const std::vector<int>& slotLabels,
            TEpgMarks& marks, QString& error) {
    const qsizetype slotCount = qsizetype(slotLabels.size()) - 1;
    int64_t code = 0;
    if (!GridCellCode(wave, code) || !((code >= 1 && code <= slotCount) || code == kEndMarkCode)) {
        error =
            RowError(row, QStringLiteral("wave code \"%1\" is not a label slot (1 to %2) or the "
                                         "end mark (%3)")
                              .arg(wave.toString())
                              .arg(slotCount)
                              .arg(kEndMarkCode));
        return false;
    }
    double t = 0;
    if (!GridCellNumber(start, t)) {
        error = RowError(
            row, QStringLiteral("start \"%1\" is not a number of seconds").arg(start.toString()));
        return false;
    }
    const int label = code == kEndMarkCode ? slotLabels.back() : slotLabels[size_t(code - 1)];
    if (label < 0) {
        error =
            RowError(row, QStringLiteral("label slot %1 has no name in the label set").arg(code));
        return false;
    }
    marks.marks.push_back({label, t, row});
    return true;
}

} // namespace

int TEpgMarks::LabelIndex(const QString& name) {
    const qsizetype i = labels.indexOf(name);
    if (i >= 0) return int(i);
    labels << name;
    return int(labels.size()) - 1;
}

TEpgLabelSlots::TEpgLabelSlots(const QStringList& labelNames) {
    TEpgMarks names;
    slotLabels.reserve(size_t(labelNames.size()) + 1);
    for (const QString& name : labelNames)
        slotLabels.push_back(name.trimmed().isEmpty() ? -1 : names.LabelIndex(name));
    slotLabels.push_back(names.LabelIndex(EndMarkLabel()));
    labels = names.labels;
}

bool EpgMarksFromFile(const QByteArray& bytes, const QStringList& labelNames, TEpgMarks& marks,
                      QString& error) {
    return EpgMarksFromFile(bytes, TEpgLabelSlots(labelNames), marks, error);
}

bool EpgMarksFromFile(const QByteArray& bytes, const TEpgLabelSlots& labelSlots, TEpgMarks& marks,
                      QString& error) {
    // The list of marks keeps its room from file to file: a batch reuses one.
    marks.labels = labelSlots.labels;
    marks.marks.clear();
    marks.marks.reserve(size_t(bytes.size() / 24));
    const std::vector<int>& slotLabels = labelSlots.slotLabels;
    const int64_t slotCount = int64_t(slotLabels.size()) - 1;
    TAnalysisFileRows rows(bytes);
    std::array<QStringView, 3> f;
    int count = 0;
    int64_t code = 0;
    double t = 0;
    for (bool more = true;;) {
        if (rows.NextMark(code, t, f, count, more)) {
            // A mark as the analyser writes it: only its slot can be wrong.
            const int label = code == kEndMarkCode                 ? slotLabels.back()
                              : code >= 1 && code <= slotCount ? slotLabels[size_t(code - 1)]
                                                               : -1;
            if (label >= 0) {
                marks.marks.push_back({label, t, rows.Line()});
                continue;
            }
        } else if (!more) {
            return true;
        }
        if (!AddRow(f[gcWave], f[gcStart], rows.Line(), slotLabels, marks, error)) return false;
    }
}

bool EpgMarksFromGrid(const TGridRows& rowsLatestFirst, const QStringList& labelNames,
                      TEpgMarks& marks, QString& error) {
    const TEpgLabelSlots labelSlots(labelNames);
    marks.labels = labelSlots.labels;
    marks.marks.clear();
    marks.marks.reserve(rowsLatestFirst.size());
    for (size_t i = rowsLatestFirst.size(); i-- > 0;) {
        const TGridRow& r = rowsLatestFirst[i];
        if (!AddRow(r[gcWave], r[gcStart], int(i) + 1, labelSlots.slotLabels, marks, error))
            return false;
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
