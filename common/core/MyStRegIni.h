// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings store: one INI file with a current section. It keeps no copy of the file: every
// read looks at the file and every write reaches the disk before it returns, so two stores opened
// on the same file never undo each other's keys. Section and key names match without regard to
// case; a write that does not reach the disk throws EStoreWriteError ("Unable to write to %s").

#include <QString>
#include <QStringList>
#include <memory>

class TStRegIni {
public:
    explicit TStRegIni(const QString& fileName);
    ~TStRegIni();

    const QString& FileName() const { return fileName_; }
    const QString& CurrentSection() const { return section_; }
    void SetCurrentSection(const QString& section) { section_ = section; }

    QString ReadString(const QString& key, const QString& dflt) const;
    void WriteString(const QString& key, const QString& value);
    // Decimal, or hexadecimal after "0x"/"0X" when longer than two characters.
    int ReadInteger(const QString& key, int dflt) const;
    void WriteInteger(const QString& key, int value);
    bool ReadBool(const QString& key, bool dflt) const;
    void WriteBool(const QString& key, bool value);
    // Read and written with the user's decimal separator, up to 15 significant digits.
    double ReadFloat(const QString& key, double dflt) const;
    void WriteFloat(const QString& key, double value);

    bool SectionExists(const QString& section) const;
    // All section names in file order.
    QStringList ReadSections() const;
    bool ValueExists(const QString& key) const;

private:
    bool readRaw(const QString& key, QString& value) const;

    QString fileName_;
    QString section_;
};
