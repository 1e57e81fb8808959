#include "MyStRegIni.h"

#include "FileReplace.h"
#include "Numbers.h"
#include "ZorErrors.h"

#include <QFile>
#include <QFileInfo>
// Bytes are stored as they are; the text is UTF-8 on both sides.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// Loads the file as it is on disk now; a missing or unreadable file reads as empty. False when
// the file exists but could not be read: writing then would replace it with one key.
bool Load(const QString& path, CSimpleIniA& ini) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return !f.exists();
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    return ini.LoadData(data.constData(), size_t(data.size())) >= 0;
}

// The system's reason, when there is one, follows on a line of its own.
[[noreturn]] void WriteFailed(const QString& path, const QString& why = QString()) {
    QString text = Format("Unable to write to %s", path);
    if (!why.isEmpty()) text += "\r" + why;
    throw EStoreWriteError(text);
}

void Save(const QString& path, CSimpleIniA& ini) {
    const QFileInfo fi(path);
    if (fi.exists() && !fi.isWritable()) WriteFailed(path);
    std::string out;
    if (ini.Save(out) < 0) WriteFailed(path);
    // Whole-file replace: a crash or a full disk never leaves half a settings file.
    try {
        ReplaceFile(path, QByteArray::fromRawData(out.data(), qsizetype(out.size())));
    } catch (const EFileError& e) {
        WriteFailed(path, e.text());
    }
}

} // namespace

TStRegIni::TStRegIni(const QString& fileName) : fileName_(fileName) {}
TStRegIni::~TStRegIni() = default;

bool TStRegIni::readRaw(const QString& key, QString& value) const {
    CSimpleIniA ini;
    Load(fileName_, ini);
    const QByteArray s = section_.toUtf8(), k = key.toUtf8();
    const char* v = ini.GetValue(s.constData(), k.constData(), nullptr);
    if (!v) return false;
    value = QString::fromUtf8(v).left(2047).trimmed();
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
    CSimpleIniA ini;
    if (!Load(fileName_, ini)) WriteFailed(fileName_);
    const QByteArray s = section_.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
    if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0) WriteFailed(fileName_);
    Save(fileName_, ini);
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
    CSimpleIniA ini;
    Load(fileName_, ini);
    return ini.GetSectionSize(section.toUtf8().constData()) >= 0;
}

QStringList TStRegIni::ReadSections() const {
    CSimpleIniA ini;
    Load(fileName_, ini);
    CSimpleIniA::TNamesDepend names;
    ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names)
        if (n.pItem && *n.pItem) out << QString::fromUtf8(n.pItem);
    return out;
}
