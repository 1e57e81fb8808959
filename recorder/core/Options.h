// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's acquisition options, kept in the section "Options" of its settings file.

#include "DeviceModel.h"

#include <QMap>
#include <QString>

namespace recorder {

// What the demo source draws: the sine and noise it always drew, or the EPG signals of made-up
// insects, one a channel.
enum class TDemoSignal { SineAndNoise = 0, Epg = 1 };

class TOptions {
public:
    int DataReqTime_2chan_msec = 250;
    int DataReqTime_4chan_msec = 250;
    int DataReqTime_8chan_msec = 250;
    int NumChan_DI148 = 8;
    int NumChan_DI155 = 4;
    int NumChan_DI158 = 4;
    int NumChan_DI710 = 8;
    int NumChan_Demo = 4;
    int NumChan_Orvan8d = 8;
    // 0 normal, 1 high, 2 real time during a recording.
    int ProcessPriority = 1;
    bool AlwaysDI710UL = false;
    bool InvertSignal = false;
    TDemoSignal DemoSignal = TDemoSignal::SineAndNoise;
    // Not stored: every program start begins at 100 Hz.
    double SampleRate = 100;
    // The input range chosen in the device selection for a DATAQ model variant, as the gain code
    // of every channel, by dataq::RangeChoiceKey ("DI158_UP"); stored as "Range_DI158_UP". A
    // variant without a choice records at its default range.
    QMap<QString, int> RangeChoices;

    // Reads the section from the file (missing keys keep the defaults above) and puts values
    // outside their ranges back to the fallbacks.
    void Load(const QString& iniFile);
    // Writes every key; throws EStoreWriteError when the file cannot be written.
    void Save(const QString& iniFile) const;

    // The demo's signal as the file keeps it: what the demo source reads when a recording
    // starts, so that the choice made in the settings window (written to the file once it is
    // accepted) applies to the next recording.
    static TDemoSignal StoredDemoSignal(const QString& iniFile);

    // The channel count the options give a device model ("158", "Demo", ...); a model they do
    // not name (the DI-149) records all its channels.
    int ChannelsForModel(const QString& modelId) const;

    // The gain code a new engine gives every channel of a device of that model and variant: the
    // range chosen for the variant when the variant has it (a choice the device cannot make is
    // forgotten, not sent), else the variant's default; the model's own for the demo and the
    // amplifier. pgl: the DI-710 column the engine shows.
    int GainCodeFor(DeviceModel m, const QString& variant, bool pgl) const;
    // Writes the choice kept under `key` (nothing but that key); throws EStoreWriteError when
    // the file cannot be written.
    void SaveRangeChoice(const QString& iniFile, const QString& key) const;
};

} // namespace recorder
