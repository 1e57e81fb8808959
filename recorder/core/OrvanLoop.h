#pragma once
// Recording from the amplifier: frames stream over the serial link, the engine gets volts and
// time stamps (0.01 s apart, whatever the wall clock says), and every 10 data frames the
// recording's data handler runs as it would for a data event of a DATAQ device.

#include <QString>
#include <QStringList>
#include <functional>

class OrvanLink;
class TSampler;

class TOrvanLoop {
public:
    // The recording's data handler, with the sample count (frame values x 10).
    std::function<void(int sampleCount)> DataHandler;
    // Runs when no data handler ran for a while, so STOP stays reachable while the amplifier
    // sends nothing.
    std::function<void()> KeepAlive;
    // Called once when the amplifier's port goes away during the stream.
    std::function<void(const QString& error)> DeviceLost;
    // The channel selection the main window keeps: the pending choice (index, -1 for none),
    // which the loop sends at the next 10-frame mark and sets when the amplifier's settings
    // change; the displayed channel's index; the status frames received since last emptied.
    int* Pending = nullptr;
    std::function<int()> Displayed;
    QStringList* StatusLines = nullptr;

    // Opens the link on the engine's port, streams until the engine's Running is false, then
    // stops the stream and closes the link (also when something throws).
    void Run(TSampler& sampler);

    // Time without a data handler run after which KeepAlive is called.
    static constexpr int kKeepAliveMs = 100;
};
