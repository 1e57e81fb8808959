#include "TestSupport.h"

#include "Paths.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

TempFolder::TempFolder() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}
void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    WriteAll(file(name), bytes);
}
QByteArray TempFolder::read(const QString& name) const { return ReadAll(file(name)); }

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

ScopedLocale::ScopedLocale(QLocale::Language lang, QLocale::Territory t) : previous_(QLocale()) {
    QLocale::setDefault(QLocale(lang, t));
}
ScopedLocale::~ScopedLocale() { QLocale::setDefault(previous_); }

ScopedProgramFolder::ScopedProgramFolder() { SetProgramFolderOverride(dir_.path()); }
ScopedProgramFolder::~ScopedProgramFolder() { SetProgramFolderOverride(QString()); }

QByteArray FloatBytes(std::initializer_list<float> values) {
    QByteArray b;
    for (float v : values) {
        quint32 u;
        std::memcpy(&u, &v, 4);
        u = qToLittleEndian(u);
        b.append(reinterpret_cast<const char*>(&u), 4);
    }
    return b;
}
