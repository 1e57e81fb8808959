// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A growable, append-only list of signed 64-bit values, each with a 32-bit tag. The acquisition
// engine keeps its samples in these.

#include <cstdint>
#include <memory>

namespace recorder {

class TIntList {
public:
    struct Item {
        int64_t value;
        int32_t tag;
    };

    TIntList() = default;
    TIntList(const TIntList&) = delete;
    TIntList& operator=(const TIntList&) = delete;

    // Appends the value with tag 0; returns its index.
    int64_t Add(int64_t value) {
        if (count_ == capacity_) Grow();
        items_[count_] = Item{value, 0};
        return count_++;
    }
    // Throws EZorError "List index Error" outside 0 .. Count - 1.
    int64_t Get(int64_t index) const;
    int64_t Count() const { return count_; }
    int64_t Capacity() const { return capacity_; }
    // Removes all items and releases the storage.
    void Clear();
    // Removes the n oldest items (all of them when n >= Count), keeping the storage.
    void DropFirst(int64_t n);
    // Direct access for the hot loops of the engine; valid for indexes 0 .. Count - 1.
    const Item* Data() const { return items_.get(); }

private:
    void Grow();

    std::unique_ptr<Item[]> items_;
    int64_t count_ = 0;
    int64_t capacity_ = 0;
};

// The growth step of both numeric lists: a quarter above 64 items, 16 above 8, else 4.
inline int64_t ListGrowthDelta(int64_t capacity) {
    return capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
}

} // namespace recorder
