// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanLoop.h"

#include "Clock.h"
#include "Numbers.h"
#include "OrvanLink.h"
#include "OrvanStatus.h"
#include "acqclasses.h"

#include <algorithm>

namespace recorder {

void TOrvanLoop::Begin(TSampler& sampler) {
    sampler.Running = true;
    sampler.ClearData();
    sampler.ClearBlockTimes();
    // The stop tick is refreshed on every data frame, so start and stop span the data taken.
    sampler.SetStartTick(uint32_t(Clock().tickCount()));
    t_ = 0;
    counter_ = 0;
    dataFrames_ = 0;
    lostFrames_ = 0;
    ownLines_.clear();
    if (Selection) Selection->ClearStatusLines();
}

void TOrvanLoop::Take(TSampler& sampler, const orvan::Frame& f) {
    if (!sampler.Running) return;
    if (!f.IsData()) {
        if (Selection) {
            std::lock_guard<std::mutex> lock(Selection->mutex);
            // The status lines are shared with the main window, hence the lock.
            Selection->statusLines << f.text;
        } else {
            ownLines_ << f.text;
        }
        return;
    }
    sampler.SetStopTick(uint32_t(Clock().tickCount()));
    ++dataFrames_;
    // At most 8 values per frame are used, and a negative count uses none.
    const int channels = std::clamp(sampler.ChannelCount, 0, 8);
    // The time stamp goes in before the values, and t_ advances only at the end. Frame k is
    // therefore stamped k × 0.01 s, lost frames included.
    sampler.AddBlockTime(t_);
    if (f.lost) {
        ++lostFrames_;
        for (int i = 0; i < channels; ++i)
            sampler.AddLost(i);
        if (LogLine) LogLine(Format("Amplifier data frame lost at %.2f s; stored as a gap", t_));
    } else {
        // Through single precision, as the frame values always went, so files stay bit-exact.
        for (int i = 0; i < channels; ++i)
            sampler.AddVolts(i, float(orvan::FrameVolts(f.values[size_t(i)])));
    }
    if (++counter_ == 10) {
        int select = 0;
        if (Selection) {
            std::lock_guard<std::mutex> lock(Selection->mutex);
            // pending counts from 0 but the command counts from 1: pending 2 selects channel 3. A
            // settings change only sets pending here, so the selection is sent at the next
            // 10-frame mark.
            if (Selection->pending >= 0)
                select = Selection->pending + 1;
            else if (Selection->statusLines.size() > 3 && StatusChanged(Selection->statusLines))
                Selection->pending = Selection->displayed - 1;
        }
        if (select > 0 && SelectChannel) SelectChannel(select);
        // With 8 channels the handler gets 80 samples. The stores are emptied only after it runs,
        // so it sees exactly these 10 frames.
        if (DataHandler) DataHandler(channels * 10);
        sampler.ClearBlockTimes();
        sampler.ClearData();
        counter_ = 0;
    }
    t_ += 0.01;
}

} // namespace recorder
