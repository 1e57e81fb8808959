// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayMemory.h"

namespace recorder {

void TDisplayMemory::Release() {
    for (auto& v : values_)
        v.Release();
    times_.Release();
    channels_ = 0;
    SetCount(0);
}

void TDisplayMemory::Allocate(int channels, int64_t points) {
    // Releasing first means the old memory is gone even when the allocation below throws.
    Release();
    // The clamp keeps the loop within the eight entries of values_.
    channels = std::clamp(channels, 0, 8);
    try {
        times_.Allocate(points);
        for (int c = 0; c < channels; ++c)
            values_[c].Allocate(points);
    } catch (...) {
        // This drops what was already allocated, so no half-built set with channels_ left at 0
        // survives the exception.
        Release();
        throw;
    }
    channels_ = channels;
}

int64_t TDisplayMemory::MemoryBytes() const {
    // Every slot is counted, and channels given no memory add 0.
    int64_t b = times_.Capacity() * int64_t(sizeof(double));
    for (const auto& v : values_)
        b += v.Capacity() * int64_t(sizeof(float));
    return b;
}

} // namespace recorder
