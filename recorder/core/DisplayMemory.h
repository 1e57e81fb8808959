// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display memory of a recording: every point of every channel since the start and their
// times, kept for the live display and the detail chart to draw from. It holds no widget, so a
// recording without a window keeps it just the same.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace recorder {

// One channel's points, or the shared times, for a whole recording. Taken in one piece and left
// uninitialised, so the system hands out pages only as the recording fills them.
template <typename T> class TDataVecOf {
public:
    // Throws std::bad_alloc when the room cannot be had.
    void Allocate(int64_t n) {
        data_.reset();
        cap_ = 0;
        data_.reset(new T[size_t(std::max<int64_t>(n, 0))]);
        cap_ = std::max<int64_t>(n, 0);
    }
    void Release() {
        data_.reset();
        cap_ = 0;
    }
    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    int64_t Capacity() const { return cap_; }

private:
    std::unique_ptr<T[]> data_;
    int64_t cap_ = 0;
};
using TDataVec = TDataVecOf<float>;

// The points are written by whichever thread stores the recording's blocks, and read by the
// window that draws them: a point and its time are written before the count that takes them in
// is published, so a reader that reads no further than Count() sees only whole points.
class TDisplayMemory {
public:
    // Room for `points` points on each of `channels` channels and as many times; the other
    // channels get none. Throws std::bad_alloc; the old memory is gone either way.
    void Allocate(int channels, int64_t points);
    void Release();
    int Channels() const { return channels_; }
    int64_t Capacity() const { return times_.Capacity(); }
    bool HasMemory(int channel) const {
        return channel >= 1 && channel <= channels_ && values_[channel - 1].Capacity() > 0;
    }
    // Points held, the same for every channel.
    int64_t Count() const { return n_.load(std::memory_order_acquire); }
    void SetCount(int64_t n) { n_.store(n, std::memory_order_release); }
    float* Values(int channel) { return values_[channel - 1].Data(); }
    const float* Values(int channel) const { return values_[channel - 1].Data(); }
    // Times in seconds from the start, in double precision: in single precision the 24th hour
    // at 300 Hz would have points a step apart share one time.
    double* Times() { return times_.Data(); }
    const double* Times() const { return times_.Data(); }
    // Bytes of display memory taken.
    int64_t MemoryBytes() const;

private:
    TDataVec values_[8];
    TDataVecOf<double> times_;
    int channels_ = 0;
    std::atomic<int64_t> n_{0};
};

} // namespace recorder
