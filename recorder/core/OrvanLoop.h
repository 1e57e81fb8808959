#pragma once
// Recording from the amplifier: frames stream over the serial link, the engine gets volts and
// time stamps (0.01 s apart, whatever the wall clock says), and every 10 data frames the
// recording's data handler runs as it would for a data event of a DATAQ device.

#include <QString>
#include <QStringList>
#include <functional>

class OrvanLink;
class TSampler;

// Which channel the detail chart shows, and a choice waiting to be applied. The main window
// owns it; the loop and the data handler share it.
struct TChannelSelection {
    int pending = -1;   // channel index, -1 when nothing waits
    int displayed = 0;  // channel index
    QStringList statusLines;
};

// The step at the end of every run of the data handler: a pending choice becomes the displayed
// channel and the status lines are emptied. True when the displayed channel was set.
bool ApplyPendingSelection(TChannelSelection& sel);

class TOrvanLoop {
public:
    // The recording's data handler, with the sample count (frame values x 10).
    std::function<void(int sampleCount)> DataHandler;
    // Runs when no data handler ran for a while, so STOP stays reachable while the amplifier
    // sends nothing.
    std::function<void()> KeepAlive;
    // Called once when the amplifier's port goes away during the stream.
    std::function<void(const QString& error)> DeviceLost;

    // Opens the link on the engine's port, streams until the engine's Running is false, then
    // stops the stream and closes the link (also when something throws).
    void Run(TSampler& sampler, TChannelSelection& sel);

    // Time without a data handler run after which KeepAlive is called.
    static constexpr int kKeepAliveMs = 100;
};
