// SPDX-License-Identifier: GPL-3.0-or-later
#include "Waves.h"

#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"

#include <Qt>

namespace {
// The section of the settings file; the sets themselves live in wavesets.ini.
const char* kSelSection = "SelectedWaveSet";
}

QString TWaves::GetWaveSetsFileName() const {
    return ConfigFolder() + "wavesets.ini";
}

QString TWaves::GetSelectedWaveSet() const {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSelSection);
    // An absent key reads as empty, which means the default names.
    return ini.ReadString("Name", QString());
}

QString TWaves::GetSelectedWaveSetTag() const {
    // left(3) returns a shorter name whole.
    return GetSelectedWaveSet().left(3);
}

bool TWaves::UsesDefaultWaveNames() const {
    return GetSelectedWaveSet().isEmpty();
}

void TWaves::SetSelectedWaveSet(const QString& name) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSelSection);
    ini.WriteString("Name", name);
}

void TWaves::GetWaveSetNames(QStringList& list) const {
    // Appends to the list and does not clear it first.
    list << TStRegIni(GetWaveSetsFileName()).ReadSections();
}

bool TWaves::WaveSetExists(const QString& name) const {
    return TStRegIni(GetWaveSetsFileName()).SectionExists(name);
}

QStringList TWaves::DefaultWaveNames() {
    // Twelve names, one per slot, in slot order.
    return {"np", "C", "E1e", "E1", "E2", "F", "G", "pd", "II-2", "II-3", "[11]", "[12]"};
}

QStringList TWaves::EmptyWaveNames() {
    QStringList l;
    for (int i = 0; i < kSlots; ++i)
        l << QString();
    return l;
}

QStringList TWaves::LoadWaveNames(const QString& setName) const {
    // An empty name never opens the file.
    if (setName.isEmpty()) return DefaultWaveNames();
    TStRegIni ini(GetWaveSetsFileName());
    ini.SetCurrentSection(setName);
    QStringList l;
    for (int i = 1; i <= kSlots; ++i)
        l << ini.ReadString(Format("Name_%d", i), Format("[%d]", i));
    return l;
}

void TWaves::SaveWaveNames(const QString& setName, const QStringList& names) {
    TStRegIni ini(GetWaveSetsFileName());
    ini.SetCurrentSection(setName);
    // A shorter list writes only its own slots. Keys past it stay in the file as they were.
    const int n = std::min<int>(kSlots, int(names.size()));
    for (int i = 0; i < n; ++i)
        ini.WriteString(Format("Name_%d", i + 1), names[i]);
}

int TWaves::WaveFromFunctionKey(int key) {
    // Qt numbers F1 to F12 one after another, so Key_F3 gives 3.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return key - Qt::Key_F1 + 1;
    return -1;
}
