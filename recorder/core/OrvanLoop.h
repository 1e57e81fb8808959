// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recording from the amplifier: the frames the reader hands over, taken in the order they came.
// The engine gets volts and time stamps (0.01 s apart, whatever the wall clock says), the status
// frames go to the status lines, and every 10 data frames the pending channel selection is sent
// and the recording's data handler runs, as it would for a data event of a DATAQ device. It runs
// on the thread of the recording and never waits: the port is the reader's.

#include "ChannelSelection.h"
#include "OrvanFrames.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace recorder {

class TSampler;

class TOrvanLoop {
public:
    // The recording's data handler, with the sample count (frame values x 10).
    std::function<void(int sampleCount)> DataHandler;
    // Sends the channel selection (1 ... 8) to the amplifier.
    std::function<void(int channel)> SelectChannel;
    // The channel selection the main window keeps: the pending choice, which the loop sends at
    // the next 10-frame mark and sets to the displayed channel when the amplifier's settings
    // change; the status frames received since last emptied. Null: the loop keeps the status
    // frames to itself and selects nothing.
    TChannelSelection* Selection = nullptr;
    // A line for the measurement log: each data frame lost, with its time.
    std::function<void(const QString& line)> LogLine;

    // A new stream: the engine runs with empty stores, the time and the frame counter start at 0,
    // the status lines are emptied.
    void Begin(TSampler& sampler);
    // One frame. A lost data frame (Frame::lost) takes its 10 ms like any other, as a lost
    // sample on every channel (TSampler::AddLost), so that the frames after it keep their time.
    // Frames that come after the engine stopped are dropped.
    void Take(TSampler& sampler, const orvan::Frame& frame);
    // Data frames taken since Begin, the lost ones among them, and the lost ones alone.
    int64_t DataFrames() const { return dataFrames_; }
    int64_t LostFrames() const { return lostFrames_; }

private:
    double t_ = 0;
    int counter_ = 0;
    int64_t dataFrames_ = 0;
    int64_t lostFrames_ = 0;
    QStringList ownLines_;
};

} // namespace recorder
