// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device models the recorder knows, recognised once from the short text that names them in
// the device list ("158", "DI-710", "ORVAN8D", "Demo"), so no later decision reads the text again.

#include <QString>

namespace recorder {

enum class DeviceModel { Unknown, DI158, DI155, DI148, DI149, DI710, Orvan8d, Demo };

// The first model whose marker the text contains, in the order the device tables have always
// tried them, so a text that happened to hold two markers keeps the model it had.
inline DeviceModel ParseModel(const QString& modelId) {
    struct Marker {
        const char* text;
        DeviceModel model;
    };
    static const Marker kMarkers[] = {
        {"158", DeviceModel::DI158}, {"155", DeviceModel::DI155}, {"148", DeviceModel::DI148},
        {"149", DeviceModel::DI149}, {"710", DeviceModel::DI710}, {"ORVAN8D", DeviceModel::Orvan8d},
        {"Demo", DeviceModel::Demo},
    };
    for (const Marker& m : kMarkers)
        if (modelId.contains(QLatin1String(m.text))) return m.model;
    return DeviceModel::Unknown;
}

// The channels a model records at most, 0 for an unknown one (a DATAQ model's from its table,
// DataqModels.h).
int ModelMaxChannels(DeviceModel m);

// The gain code a new channel of the model gets when nothing is known of its variant; pgl picks
// the DI-710's low-gain column. A DATAQ device of a known variant takes its variant's default
// (DataqModels.h).
int ModelDefaultGainCode(DeviceModel m, bool pgl);

// What the windows that configure or pick a device need to know of its model.
struct TModelFeatures {
    // It records at a rate of its own, so the options offer none.
    bool fixedRate = false;
    // It answers the selection window's test exchange.
    bool answersTest = false;
};
inline TModelFeatures ModelFeatures(DeviceModel m) {
    TModelFeatures f;
    f.fixedRate = f.answersTest = m == DeviceModel::Orvan8d;
    return f;
}

// A DATAQ device is anything that is neither the demo source nor the amplifier.
inline bool IsDataqModel(DeviceModel m) {
    return m != DeviceModel::Demo && m != DeviceModel::Orvan8d;
}

} // namespace recorder
