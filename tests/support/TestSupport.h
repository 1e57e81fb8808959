#pragma once
// What every test shares: a temporary folder per test, byte helpers and a locale switch.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const auto& s : l) *os << '"' << s.toStdString() << "\", ";
    *os << '}';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

// A fresh folder for the files of one test; removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
};

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

// Switches the default locale (decimal separator) for the lifetime of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(QLocale::Language lang, QLocale::Territory t = QLocale::AnyTerritory);
    ~ScopedLocale();

private:
    QLocale previous_;
};

// Points the program folder (settings file, label sets) at a temporary folder for one test.
class ScopedProgramFolder {
public:
    ScopedProgramFolder();
    ~ScopedProgramFolder();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Little-endian single-precision samples as bytes.
QByteArray FloatBytes(std::initializer_list<float> values);
