// SPDX-License-Identifier: GPL-3.0-or-later
#include "UIntList.h"

#include "ZorErrors.h"

#include <algorithm>
#include <cstring>

namespace recorder {

int64_t TIntList::Get(int64_t index) const {
    if (index < 0 || index >= count_) throw EZorError(QStringLiteral("List index Error"));
    return items_[index].value;
}

void TIntList::Clear() {
    items_.reset();
    count_ = 0;
    capacity_ = 0;
}

void TIntList::DropFirst(int64_t n) {
    if (n <= 0) return;
    n = std::min(n, count_);
    // A list that never held an item has no storage: memmove must not see its null pointer.
    if (count_ > n) std::memmove(items_.get(), items_.get() + n, size_t(count_ - n) * sizeof(Item));
    count_ -= n;
}

void TIntList::Grow() {
    const int64_t capacity = capacity_ + ListGrowthDelta(capacity_);
    std::unique_ptr<Item[]> items(new Item[size_t(capacity)]);
    if (count_ > 0) std::memcpy(items.get(), items_.get(), size_t(count_) * sizeof(Item));
    items_ = std::move(items);
    capacity_ = capacity;
}

} // namespace recorder
