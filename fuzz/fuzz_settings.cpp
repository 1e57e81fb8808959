// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on a hand-edited file: read, then write one key. The first byte picks the
// section (a listed one, or a new one) and the key. Properties: every line of the file but the
// one key's comes back unchanged and in order, at most three lines are added in one place, the
// key reads back as written, and every section stays listed and every other key reads as before.

#include "FuzzSupport.h"
#include "MyStRegIni.h"

#include <QFile>

namespace {

// The lines without their line ends.
QList<QByteArray> Lines(QByteArray b) {
    b.replace("\r\n", "\n");
    QList<QByteArray> l = b.split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

QByteArray ReadBack(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray before = FuzzBytes(data + 1, size - 1);
    const QString path = WriteFuzzFile(QStringLiteral("s.ini"), before);
    TStRegIni ini(path);
    const QStringList sections = ini.ReadSections();
    const int pick = data[0];
    const QString section =
        !sections.isEmpty() && pick % 4 ? sections[pick % sections.size()] : QStringLiteral("Fuzz");
    static const char* const keys[] = {"WinLeft", "Rate", "k", "Name_1", "x"};
    const QString key = QString::fromLatin1(keys[(pick / 4) % 5]);
    const char* const others[] = {"WinTop", "Name_2", "j", "a"};

    ini.SetCurrentSection(section);
    QStringList otherValues;
    for (const char* o : others)
        otherValues << ini.ReadString(QString::fromLatin1(o), "\x01");
    ini.WriteString(key, "fuzz value");

    FUZZ_CHECK(ini.ReadString(key, QString()) == "fuzz value");
    FUZZ_CHECK(ini.SectionExists(section));
    for (const QString& s : sections)
        FUZZ_CHECK(ini.ReadSections().contains(s));
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(ini.ReadString(QString::fromLatin1(others[i]), "\x01") == otherValues[i]);

    // The new file is the old one with one line changed, or with lines added in one place:
    // what precedes and what follows that place is the same, line for line.
    const QList<QByteArray> old = Lines(before), now = Lines(ReadBack(path));
    FUZZ_CHECK(now.size() >= old.size() && now.size() <= old.size() + 3);
    qsizetype head = 0;
    while (head < old.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    FUZZ_CHECK(head + tail >= old.size() - 1);
    return 0;
}
