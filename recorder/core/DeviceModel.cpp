// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceModel.h"

#include "DataqModels.h"

namespace recorder {

int ModelMaxChannels(DeviceModel m) {
    switch (m) {
    case DeviceModel::Demo:
        return 4;
    case DeviceModel::Orvan8d:
        return 8;
    default:
        break;
    }
    const dataq::TDataqModel* d = dataq::ModelOf(m);
    return d ? d->maxChannels : 0;
}

int ModelDefaultGainCode(DeviceModel m, bool pgl) {
    // The demo draws at +-5 V; the amplifier's counts are its own and ignore the code.
    if (m == DeviceModel::Demo) return 1;
    const dataq::TDataqModel* d = dataq::ModelOf(m);
    return d ? d->RangeVariant(QStringLiteral("Undefined"), pgl).defaultGainCode : 0;
}

} // namespace recorder
