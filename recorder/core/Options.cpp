// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "DataqModels.h"
#include "MyStRegIni.h"
#include "acqclasses.h"

namespace recorder {

namespace {
const char* kSection = "Options";

int Interval(const TStRegIni& ini, const char* key) {
    // A missing key reads as 250, but a value outside 10..30000 becomes 500. For example, 5 is
    // read as 500.
    const int v = ini.ReadInteger(key, 250);
    return v < 10 || v > 30000 ? 500 : v;
}

int Channels(const TStRegIni& ini, const char* key, int dflt, bool eightAllowed, int fallback) {
    // Only 2 and 4 are accepted, plus 8 where eightAllowed is set. Any other value, including a
    // missing key's default when that is invalid, gives the fallback.
    const int v = ini.ReadInteger(key, dflt);
    return v == 2 || v == 4 || (eightAllowed && v == 8) ? v : fallback;
}

TDemoSignal DemoSignalOf(const TStRegIni& ini) {
    // Only the stored value 1 selects the EPG signal. Any other number, known or not, gives sine
    // and noise.
    return ini.ReadInteger("DemoSignal", 0) == int(TDemoSignal::Epg) ? TDemoSignal::Epg
                                                                     : TDemoSignal::SineAndNoise;
}

QString RangeKey(const QString& choiceKey) {
    return "Range_" + choiceKey;
}

// Every key a range choice can be kept under, one per variant with ranges of its own.
QStringList RangeChoiceKeys() {
    QStringList keys;
    for (const dataq::TDataqModel& m : dataq::Models())
        for (const dataq::TVariant& v : m.variants)
            for (bool pgl : {false, true}) {
                // Several variants, or the two pgl values of one variant, may yield the same key.
                // The contains test keeps each key once, in the order of Models().
                const QString k = dataq::RangeChoiceKey(m.model, v.name, pgl);
                if (!keys.contains(k)) keys << k;
            }
    return keys;
}
} // namespace

void TOptions::Load(const QString& iniFile) {
    // Each field is overwritten with the value read or that key's default, so values set before
    // Load do not survive it.
    TStRegIni ini(iniFile);
    ini.SetCurrentSection(kSection);
    DataReqTime_2chan_msec = Interval(ini, "DataReqTime_2chan_msec");
    DataReqTime_4chan_msec = Interval(ini, "DataReqTime_4chan_msec");
    DataReqTime_8chan_msec = Interval(ini, "DataReqTime_8chan_msec");
    NumChan_DI148 = Channels(ini, "NumChan_DI148", 8, true, 8);
    NumChan_DI155 = Channels(ini, "NumChan_DI155", 4, false, 4);
    NumChan_DI158 = Channels(ini, "NumChan_DI158", 4, false, 4);
    NumChan_DI710 = Channels(ini, "NumChan_DI710", 8, true, 8);
    // A bad demo count falls back to 8 although 4 is the default.
    NumChan_Demo = Channels(ini, "NumChan_Demo", 4, true, 8);
    NumChan_Orvan8d = Channels(ini, "NumChan_ORVAN8D", 8, true, 8);
    const int priority = ini.ReadInteger("ProcessPriority", 1);
    // Any priority outside 0..2 is read as 1 (high).
    ProcessPriority = priority < 0 || priority > 2 ? 1 : priority;
    AlwaysDI710UL = ini.ReadBool("AlwaysDI710UL", false);
    InvertSignal = ini.ReadBool("InvertSignal", false);
    DemoSignal = DemoSignalOf(ini);
    // A code that is no range of its variant stays out: the variant's default then applies.
    RangeChoices.clear();
    // Only keys that the model table can produce are read, so stored choices for unknown variants
    // are ignored. A negative code means no choice. Whether a code is a range of its variant is
    // checked later, in GainCodeFor.
    for (const QString& k : RangeChoiceKeys()) {
        const int code = ini.ReadInteger(RangeKey(k), -1);
        if (code >= 0) RangeChoices.insert(k, code);
    }
}

void TOptions::Save(const QString& iniFile) const {
    TStRegIni ini(iniFile);
    ini.SetCurrentSection(kSection);
    ini.WriteInteger("DataReqTime_2chan_msec", DataReqTime_2chan_msec);
    ini.WriteInteger("DataReqTime_4chan_msec", DataReqTime_4chan_msec);
    ini.WriteInteger("DataReqTime_8chan_msec", DataReqTime_8chan_msec);
    ini.WriteInteger("NumChan_DI148", NumChan_DI148);
    ini.WriteInteger("NumChan_DI155", NumChan_DI155);
    ini.WriteInteger("NumChan_DI158", NumChan_DI158);
    ini.WriteInteger("NumChan_DI710", NumChan_DI710);
    ini.WriteInteger("NumChan_Demo", NumChan_Demo);
    ini.WriteInteger("NumChan_Orvan8d", NumChan_Orvan8d);
    ini.WriteInteger("ProcessPriority", ProcessPriority);
    ini.WriteBool("AlwaysDI710UL", AlwaysDI710UL);
    ini.WriteBool("InvertSignal", InvertSignal);
    ini.WriteInteger("DemoSignal", int(DemoSignal));
    // Only the choices present in the map are written. Keys already in the file for other variants
    // are left as they are.
    for (auto it = RangeChoices.cbegin(); it != RangeChoices.cend(); ++it)
        ini.WriteInteger(RangeKey(it.key()), it.value());
}

TDemoSignal TOptions::StoredDemoSignal(const QString& iniFile) {
    // This reads the file afresh rather than using the in-memory DemoSignal, so only an accepted
    // and saved choice counts.
    TStRegIni ini(iniFile);
    ini.SetCurrentSection(kSection);
    return DemoSignalOf(ini);
}

void TOptions::SaveRangeChoice(const QString& iniFile, const QString& key) const {
    // A key without a choice writes nothing and opens no file.
    if (!RangeChoices.contains(key)) return;
    TStRegIni ini(iniFile);
    ini.SetCurrentSection(kSection);
    ini.WriteInteger(RangeKey(key), RangeChoices.value(key));
}

int TOptions::GainCodeFor(DeviceModel m, const QString& variant, bool pgl) const {
    const dataq::TDataqModel* d = dataq::ModelOf(m);
    // A model without a DATAQ table (the demo, the amplifier) uses its model default.
    if (!d) return ModelDefaultGainCode(m, pgl);
    const dataq::TVariant& v = d->RangeVariant(variant, pgl);
    const int chosen = RangeChoices.value(dataq::RangeChoiceKey(m, variant, pgl), -1);
    // A stored code that is not one of the variant's ranges falls back to the variant default, and
    // so does -1 for no choice. The stored entry itself is kept.
    return v.RangeOf(chosen) ? chosen : v.defaultGainCode;
}

int TOptions::ChannelsForModel(const QString& m) const {
    // The substring tests run first, so "158" and "DI-158" both match before ParseModel is asked.
    if (m.contains("148")) return NumChan_DI148;
    if (m.contains("155")) return NumChan_DI155;
    if (m.contains("158")) return NumChan_DI158;
    if (m.contains("710")) return NumChan_DI710;
    const DeviceModel model = ParseModel(m);
    if (model == DeviceModel::Demo) return NumChan_Demo;
    if (model == DeviceModel::Orvan8d) return NumChan_Orvan8d;
    // A model the options do not name records every channel its sampler supports.
    return TSampler::MaxChannels(m);
}

} // namespace recorder
