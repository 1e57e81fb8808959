// SPDX-License-Identifier: GPL-3.0-or-later
#include "UFloatList.h"

#include "Numbers.h"
#include "UIntList.h"
#include "ZorErrors.h"

namespace recorder {

int64_t TFloatList::Add(float value) {
    // The same growth steps as the integer list, so both behave alike under load.
    if (items_.size() == items_.capacity())
        items_.reserve(items_.capacity() + size_t(ListGrowthDelta(int64_t(items_.capacity()))));
    items_.push_back(Item{value, 0});
    return int64_t(items_.size()) - 1;
}

float TFloatList::Get(int64_t index) const {
    if (index < 0 || index >= Count()) throw EZorError(QStringLiteral("List index Error"));
    return items_[size_t(index)].value;
}

void TFloatList::Clear() {
    items_.clear();
    items_.shrink_to_fit();
}

QString TFloatList::AsText() const {
    QString s;
    for (const auto& item : items_)
        s += Format("%.3f ", double(item.value));
    return s;
}

} // namespace recorder
