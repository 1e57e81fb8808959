// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's acquisition options, kept in the section "Options" of its settings file.

#include <QString>

namespace recorder {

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
    // Not stored: every program start begins at 100 Hz.
    double SampleRate = 100;

    // Reads the section from the file (missing keys keep the defaults above) and puts values
    // outside their ranges back to the fallbacks.
    void Load(const QString& iniFile);
    // Writes every key; throws EStoreWriteError when the file cannot be written.
    void Save(const QString& iniFile) const;

    // The channel count the options give a device model ("158", "Demo", ...); a model they do
    // not name (the DI-149) records all its channels.
    int ChannelsForModel(const QString& modelId) const;
};

} // namespace recorder
