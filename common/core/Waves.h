// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waveform label sets: twelve names for label slots 1 to 12 (F1 to F12). Holds no state: every
// call opens the file concerned, reads or writes it, and closes it again.

#include <QString>
#include <QStringList>

class TWaves {
public:
    static constexpr int kSlots = 12;

    // Where the named sets live: the configuration folder followed by "wavesets.ini".
    QString GetWaveSetsFileName() const;
    // Selected set, from section "SelectedWaveSet", key "Name", of the program's settings file.
    QString GetSelectedWaveSet() const;
    // First three characters of the selected set name, or empty.
    QString GetSelectedWaveSetTag() const;
    bool UsesDefaultWaveNames() const;
    void SetSelectedWaveSet(const QString& name);

    // Appends every set name, in file order.
    void GetWaveSetNames(QStringList& list) const;
    bool WaveSetExists(const QString& name) const;

    static QStringList DefaultWaveNames();
    static QStringList EmptyWaveNames();
    // Always 12 names: the default set for an empty name, else the set's keys with "[%d]" for
    // missing ones.
    QStringList LoadWaveNames(const QString& setName) const;
    // Writes Name_1 ... from the list, at most 12 and no more than the list holds.
    void SaveWaveNames(const QString& setName, const QStringList& names);
    // The names of the selected set.
    QStringList LoadSelectedWaveNames() const { return LoadWaveNames(GetSelectedWaveSet()); }

    // 1 to 12 for the key codes of F1 to F12, -1 for any other key.
    static int WaveFromFunctionKey(int key);
};
