// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A growable, append-only list of single-precision values, each with a 32-bit tag. The amplifier
// link keeps the volts of one frame in it.

#include <QString>
#include <cstdint>
#include <vector>

namespace recorder {

class TFloatList {
public:
    struct Item {
        float value;
        int32_t tag;
    };

    // Appends the value with tag 0; returns its index.
    int64_t Add(float value);
    // Throws EZorError "List index Error" outside 0 .. Count - 1.
    float Get(int64_t index) const;
    int64_t Count() const { return int64_t(items_.size()); }
    int64_t Capacity() const { return int64_t(items_.capacity()); }
    // Removes all items and releases the storage.
    void Clear();
    // Every value as "%.3f " in order, with the user's decimal separator.
    QString AsText() const;

private:
    std::vector<Item> items_;
};

} // namespace recorder
