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
    sampler.SetStartTick(uint32_t(Clock().tickCount()));
    t_ = 0;
    counter_ = 0;
    dataFrames_ = 0;
    lostFrames_ = 0;
    (StatusLines ? *StatusLines : ownLines_).clear();
}

void TOrvanLoop::Take(TSampler& sampler, const orvan::Frame& f) {
    if (!sampler.Running) return;
    QStringList& lines = StatusLines ? *StatusLines : ownLines_;
    if (!f.IsData()) {
        lines << f.text;
        return;
    }
    int& pending = Pending ? *Pending : noPending_;
    sampler.SetStopTick(uint32_t(Clock().tickCount()));
    ++dataFrames_;
    const int channels = std::clamp(sampler.ChannelCount, 0, 8);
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
        if (pending >= 0) {
            if (SelectChannel) SelectChannel(pending + 1);
        } else if (lines.size() > 3 && StatusChanged(lines)) {
            pending = Displayed ? Displayed() : 0;
        }
        if (DataHandler) DataHandler(channels * 10);
        sampler.ClearBlockTimes();
        sampler.ClearData();
        counter_ = 0;
    }
    t_ += 0.01;
}

} // namespace recorder
