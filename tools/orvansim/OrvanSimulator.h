// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An eight-channel amplifier on a pseudo-terminal: it answers the recorder's commands and, once
// started, streams data frames at 100 Hz with gain, plant and resistance status frames between
// them. It can be told to fall silent, to send garbage, to spoil data frames, or to hang up in
// mid-stream, so that the recorder's handling of a misbehaving device can be tried without
// hardware. Its channels carry a known test signal, or made-up insects' EPG signals.

#include "EpgSynth.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

class QSocketNotifier;
class QTimer;

class OrvanSimulator : public QObject {
    Q_OBJECT
public:
    enum class Mode { Normal, Silent, Garbage };
    // What the channels carry: the known test signal (ChannelValue), or on channel c the EPG
    // signal of insect c of a seed (the generator of marked recordings), starting anew with every
    // Start.
    enum class SignalKind { Test, Epg };

    explicit OrvanSimulator(QObject* parent = nullptr);
    ~OrvanSimulator() override;

    // Creates the pseudo-terminal; false with errorText() when the system refuses.
    bool open();
    // The device path the recorder opens (/dev/pts/N).
    QString devicePath() const { return path_; }
    QString errorText() const { return error_; }

    void setMode(Mode m) { mode_ = m; }
    void setSignal(SignalKind signal, uint64_t seed = 1);
    // Streams `pace` times faster than the amplifier (1, the default, is its 100 frames a
    // second). The frames are the same, in the same order with the same status frames between
    // them: only the time between them shrinks. For tests, together with the recorder's
    // ScopedOrvanPace.
    void setPace(int pace) { pace_ = std::max(1, pace); }
    // Waits for room when the recorder's side is behind instead of losing the frames, so that a
    // run at a pace far beyond the amplifier's still gets every frame (a real amplifier never
    // comes near filling the port's queue).
    void setLossless(bool on) { lossless_ = on; }
    // Answer the DATAQ serial number query (bytes 0, "N", "0" or "Z") with this text, as a DATAQ
    // device's port would; empty: do not answer it.
    void setDataqSerial(const QString& serial) { dataqSerial_ = serial.toLatin1(); }
    // Spoils every n-th data frame from now on (0: none), counted from the first one sent: its
    // channel 1 value goes beyond 14 bits, so the recorder refuses the frame while every byte of
    // it keeps its place in the stream, as a frame hit by noise on the line would.
    void setCorruptEvery(int n) { corruptEvery_ = std::max(0, n); }
    Mode mode() const { return mode_; }
    // Hangs up: the recorder's side sees the device vanish.
    void hangUp();
    bool isOpen() const { return master_ >= 0; }

    bool streaming() const { return streaming_; }
    int selectedChannel() const { return selectedChannel_; }
    // Every command line received, in order.
    const QStringList& commands() const { return commands_; }
    int framesSent() const { return framesSent_; }

    std::array<int, 8> gains{};
    std::array<int, 8> plants{};
    std::array<int, 8> resistances{};

    // The raw frame value the simulator sends for channel (0..7) at time t seconds.
    static int ChannelValue(int channel, double t);
    // The raw frame value of a voltage (the amplifier's 14 bits over +-6.144 V).
    static int ValueOfVolts(double volts);

signals:
    void commandReceived(const QString& command);

private:
    void onReadable();
    void onTick();
    void handleCommand(const QString& cmd);
    void send(const QByteArray& bytes);
    QByteArray statusFrame(char type, int length) const;
    QByteArray dataFrame(int64_t frame);

    int master_ = -1;
    int slaveKeep_ = -1;
    QString path_, error_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    QByteArray input_;
    Mode mode_ = Mode::Normal;
    bool streaming_ = false;
    QElapsedTimer clock_;
    qint64 framesDue_ = 0;
    int pace_ = 1;
    bool lossless_ = false;
    int framesSent_ = 0;
    int corruptEvery_ = 0;
    int selectedChannel_ = 0;
    int statusTurn_ = 0;
    QStringList commands_;
    QByteArray dataqSerial_;
    SignalKind signal_ = SignalKind::Test;
    uint64_t seed_ = 1;
    std::vector<TEpgSynth> insects_;
};
