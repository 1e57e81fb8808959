// SPDX-License-Identifier: GPL-3.0-or-later
#include "MyStRegIni.h"

#include "FileReplace.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace {

// The file as lines, each kept byte for byte with its own line end, so that a write changes the
// one line it is about and every other line (comments, junk, odd bytes, a byte order mark) goes
// back to the disk exactly as it came. The rules:
// - a line whose text starts with "[" and holds a "]" opens a section named by what lies between
//   (blanks trimmed); a "[" with no "]" is an ordinary line, never a section;
// - a line that holds "=" after a non-empty name is a key; the value is the rest, trimmed;
// - ";" or "#" first makes a comment; anything else is kept and ignored;
// - blanks and a UTF-8 byte order mark before a line's text are not part of it (an editor may
//   leave a mark at the start of any line when files are joined);
// - names are UTF-8 and compared without regard to case, as decoded texts, so a name holding a
//   byte that is not UTF-8 is found under the name it is listed by;
// - lines before the first section form the section with the empty name;
// - where a section or key occurs twice, the first one counts, for reading and for writing.
class IniLines {
public:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray text; // without the line end
        QByteArray end;  // "\r\n", "\n" or nothing (the last line)
        Kind kind = Kind::Other;
        QString name;          // section or key name
        qsizetype valueAt = 0; // key lines: where the value starts in text
    };

    explicit IniLines(const QByteArray& data) {
        qsizetype at = 0;
        while (at < data.size()) {
            qsizetype nl = data.indexOf('\n', at);
            Line l;
            if (nl < 0) {
                l.text = data.mid(at);
                at = data.size();
            } else {
                l.text = data.mid(at, nl - at);
                l.end = "\n";
                if (l.text.endsWith('\r')) {
                    l.text.chop(1);
                    l.end = "\r\n";
                }
                at = nl + 1;
            }
            Classify(l);
            lines_.push_back(std::move(l));
        }
    }

    QByteArray bytes() const {
        QByteArray out;
        for (const Line& l : lines_)
            out += l.text + l.end;
        return out;
    }

    // Index of the key line, or -1.
    qsizetype findKey(const QString& section, const QString& key) const {
        bool inSection = section.isEmpty();
        for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
            const Line& l = lines_[size_t(i)];
            if (l.kind == Kind::Section)
                inSection = Same(l.name, section);
            else if (inSection && l.kind == Kind::Key && Same(l.name, key))
                return i;
        }
        return -1;
    }

    QString value(qsizetype i) const {
        const Line& l = lines_[size_t(i)];
        return QString::fromUtf8(l.text.mid(l.valueAt)).left(2047).trimmed();
    }

    bool hasSection(const QString& section) const {
        for (const Line& l : lines_)
            if (l.kind == Kind::Section && Same(l.name, section)) return true;
        return false;
    }

    QStringList sections() const {
        QStringList out;
        for (const Line& l : lines_)
            if (l.kind == Kind::Section && !l.name.isEmpty() &&
                !out.contains(l.name, Qt::CaseInsensitive))
                out << l.name;
        return out;
    }

    void set(const QString& section, const QString& key, const QString& value) {
        const QByteArray v = OneLine(value).toUtf8();
        const qsizetype found = findKey(section, key);
        if (found >= 0) {
            Line& l = lines_[size_t(found)];
            l.text = l.text.left(l.valueAt) + v;
            return;
        }
        const Line added = Made(OneLine(key).toUtf8() + "=" + v);
        const qsizetype after = lastLineOf(section);
        if (after >= 0 || section.isEmpty()) {
            insert(after + 1, added);
            return;
        }
        // A new section goes at the end, after a blank line when the file has text.
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            insert(qsizetype(lines_.size()), Made(""));
        insert(qsizetype(lines_.size()), Made("[" + OneLine(section).toUtf8() + "]"));
        insert(qsizetype(lines_.size()), added);
    }

private:
    static bool Same(const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }

    // Names and values live on one line: a line break inside one would start another line.
    static QString OneLine(QString s) {
        for (QChar& c : s)
            if (c == '\r' || c == '\n' || c == QChar(0)) c = ' ';
        return s;
    }

    static void Classify(Line& l) {
        qsizetype p = 0;
        for (;;) {
            if (p < l.text.size() && (l.text[p] == ' ' || l.text[p] == '\t'))
                ++p;
            else if (l.text.mid(p, 3) == "\xEF\xBB\xBF")
                p += 3;
            else
                break;
        }
        if (p >= l.text.size() || l.text[p] == ';' || l.text[p] == '#') return;
        if (l.text[p] == '[') {
            const qsizetype close = l.text.indexOf(']', p + 1);
            if (close < 0) return;
            l.kind = Kind::Section;
            l.name = QString::fromUtf8(l.text.mid(p + 1, close - p - 1)).trimmed();
            return;
        }
        const qsizetype eq = l.text.indexOf('=', p);
        if (eq < 0) return;
        const QString name = QString::fromUtf8(l.text.mid(p, eq - p)).trimmed();
        if (name.isEmpty()) return;
        l.kind = Kind::Key;
        l.name = name;
        l.valueAt = eq + 1;
        while (l.valueAt < l.text.size() && (l.text[l.valueAt] == ' ' || l.text[l.valueAt] == '\t'))
            ++l.valueAt;
    }

    // A new line with the line end the file already uses (CR LF in a new file).
    Line Made(const QByteArray& text) const {
        Line l;
        l.text = text;
        l.end = "\r\n";
        for (const Line& o : lines_)
            if (!o.end.isEmpty()) {
                l.end = o.end;
                break;
            }
        Classify(l);
        return l;
    }

    // The last key line of the first section of that name, else its header; -1 when the file
    // has no such section (for the empty name: -1 puts keys before everything).
    qsizetype lastLineOf(const QString& section) const {
        qsizetype last = -1;
        bool inSection = section.isEmpty();
        for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
            const Line& l = lines_[size_t(i)];
            if (l.kind == Kind::Section) {
                if (inSection && last >= 0) return last;
                inSection = Same(l.name, section);
                if (inSection) last = i;
            } else if (inSection && l.kind == Kind::Key) {
                last = i;
            }
        }
        return last;
    }

    void insert(qsizetype at, const Line& l) {
        // The line before gets a line end if it was the last one without.
        if (at > 0 && lines_[size_t(at - 1)].end.isEmpty()) lines_[size_t(at - 1)].end = l.end;
        lines_.insert(lines_.begin() + at, l);
        if (size_t(at) + 1 == lines_.size() && lines_.back().end.isEmpty())
            lines_.back().end = l.end;
    }

    std::vector<Line> lines_;
};

// The file as it is on disk now; a missing file reads as empty. False when the file exists but
// could not be read: writing then would replace it with one key.
bool Load(const QString& path, QByteArray& data) {
    data.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return !f.exists();
    data = f.readAll();
    return f.error() == QFileDevice::NoError;
}

IniLines Read(const QString& path) {
    QByteArray data;
    Load(path, data);
    return IniLines(data);
}

// The system's reason, when there is one, follows on a line of its own.
[[noreturn]] void WriteFailed(const QString& path, const QString& why = QString()) {
    QString text = Format("Unable to write to %s", path);
    if (!why.isEmpty()) text += "\r" + why;
    throw EStoreWriteError(text);
}

} // namespace

TStRegIni::TStRegIni(const QString& fileName) : fileName_(fileName) {}
TStRegIni::~TStRegIni() = default;

bool TStRegIni::readRaw(const QString& key, QString& value) const {
    const IniLines ini = Read(fileName_);
    const qsizetype at = ini.findKey(section_, key);
    if (at < 0) return false;
    value = ini.value(at);
    return true;
}

bool TStRegIni::ValueExists(const QString& key) const {
    QString v;
    return readRaw(key, v);
}

QString TStRegIni::ReadString(const QString& key, const QString& dflt) const {
    QString v;
    return readRaw(key, v) ? v : dflt;
}

void TStRegIni::WriteString(const QString& key, const QString& value) {
    QByteArray data;
    if (!Load(fileName_, data)) WriteFailed(fileName_);
    const QFileInfo fi(fileName_);
    if (fi.exists() && !fi.isWritable()) WriteFailed(fileName_);
    IniLines ini(data);
    ini.set(section_, key, value);
    // Whole-file replace: a crash or a full disk never leaves half a settings file.
    try {
        ReplaceFile(fileName_, ini.bytes());
    } catch (const EFileError& e) {
        WriteFailed(fileName_, e.text());
    }
}

int TStRegIni::ReadInteger(const QString& key, int dflt) const {
    QString v;
    if (!readRaw(key, v)) return dflt;
    if (v.size() > 2 && (v.startsWith("0x") || v.startsWith("0X"))) {
        bool ok = false;
        const uint x = v.mid(2).toUInt(&ok, 16);
        return ok ? int(x) : dflt;
    }
    int64_t x = 0;
    if (!ParseInt(v, x) || x < INT32_MIN || x > INT32_MAX) return dflt;
    return int(x);
}

void TStRegIni::WriteInteger(const QString& key, int value) {
    WriteString(key, QString::number(value));
}

bool TStRegIni::ReadBool(const QString& key, bool dflt) const {
    return ReadInteger(key, dflt ? 1 : 0) != 0;
}

void TStRegIni::WriteBool(const QString& key, bool value) {
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TStRegIni::ReadFloat(const QString& key, double dflt) const {
    QString v;
    double x = 0;
    if (!readRaw(key, v) || !ParseLocaleFloat(v, x)) return dflt;
    return x;
}

void TStRegIni::WriteFloat(const QString& key, double value) {
    WriteString(key, FormatGeneral(value));
}

bool TStRegIni::SectionExists(const QString& section) const {
    return Read(fileName_).hasSection(section);
}

QStringList TStRegIni::ReadSections() const {
    return Read(fileName_).sections();
}
