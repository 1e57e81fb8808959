// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgMarks.h"

#include <QFileInfo>

namespace {

QString RowError(int row, const QString& text) {
    return QStringLiteral("row %1: ").arg(row) + text;
}

// One row as a mark; false and why for anything the calculations cannot take.
bool ReadRow(QStringView wave, QStringView start, int row, const std::vector<int>& slotLabels,
             TEpgMark& mark, QString& error) {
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
    mark = {label, t, row};
    return true;
}

// An hour file given where marks were expected: it opens with three text lines ended by CR LF
// (the first one the recording's "rec.time=... smpl.frq=..." descriptor) and the samples follow as
// binary numbers. An analysis file is text from its first byte to its last.
bool LooksLikeHourFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return false;
    qsizetype at = 0;
    for (int line = 0; line < 3; ++line) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0 || end - at > 512) return false;
        at = end + 2;
    }
    if (bytes.left(at).contains("smpl.frq=")) return true;
    for (qsizetype i = at; i < bytes.size() && i < at + 64; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b > 0x7E) return true;
    }
    return false;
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
    // Marks are gathered in room kept by the thread from file to file and copied over in one go:
    // appended one by one, each paid for the list's checks.
    thread_local std::vector<TEpgMark> room(1024);
    size_t n = 0;
    const std::vector<int>& slotLabels = labelSlots.slotLabels;
    const int64_t slotCount = int64_t(slotLabels.size()) - 1;
    TAnalysisFileRows rows(bytes);
    std::array<QStringView, 3> f;
    int count = 0;
    int64_t code = 0;
    double t = 0;
    bool ok = true;
    for (bool more = true;;) {
        if (n == room.size()) room.resize(2 * n);
        if (rows.NextMark(code, t, f, count, more)) {
            // A mark as the analyser writes it: only its slot can be wrong.
            const int label = code == kEndMarkCode             ? slotLabels.back()
                              : code >= 1 && code <= slotCount ? slotLabels[size_t(code - 1)]
                                                               : -1;
            if (label >= 0) {
                room[n++] = {label, t, rows.Line()};
                continue;
            }
        } else if (!more) {
            break;
        }
        if (!ReadRow(f[gcWave], f[gcStart], rows.Line(), slotLabels, room[n], error)) {
            ok = false; // the marks before the faulty line are kept
            break;
        }
        ++n;
    }
    if (!ok && LooksLikeHourFile(bytes))
        error = QStringLiteral("this is an hour file (the samples of one channel), not an "
                               "analysis file (the marks of one insect); give the analysis file "
                               "the analyser saved for this hour (name-ch1_.ANA)");
    marks.labels = labelSlots.labels;
    marks.marks.assign(room.begin(), room.begin() + qsizetype(n));
    return ok;
}

bool EpgMarksFromGrid(const TGridRows& rowsLatestFirst, const QStringList& labelNames,
                      TEpgMarks& marks, QString& error) {
    const TEpgLabelSlots labelSlots(labelNames);
    marks.labels = labelSlots.labels;
    marks.marks.clear();
    marks.marks.reserve(rowsLatestFirst.size());
    for (size_t i = rowsLatestFirst.size(); i-- > 0;) {
        const TGridRow& r = rowsLatestFirst[i];
        TEpgMark m;
        const int number = int(rowsLatestFirst.size() - i);
        if (!ReadRow(r[gcWave], r[gcStart], number, labelSlots.slotLabels, m, error)) return false;
        marks.marks.push_back(m);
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
    // Hour files are named name-ch<N>.Dhh, and analysis files keep that stem. The channel is the
    // number after the last "ch" (in any case) that a digit follows, unless a letter comes right
    // before that "ch": "plant3-ch2_" is 2, "rec-CH12" 12, "branch1" none.
    const QString base = QFileInfo(fileName).completeBaseName();
    auto isDigit = [](QChar c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (qsizetype at = base.size() - 3; at >= 0; --at) {
        if ((base[at] != 'c' && base[at] != 'C') || (base[at + 1] != 'h' && base[at + 1] != 'H') ||
            !isDigit(base[at + 2]))
            continue;
        if (at > 0 && isLetter(base[at - 1])) return QString();
        qsizetype end = at + 2;
        while (end < base.size() && isDigit(base[end]))
            ++end;
        return QString::number(QStringView(base).sliced(at + 2, end - at - 2).toLongLong());
    }
    return QString();
}
