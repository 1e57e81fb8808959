// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A DATAQ acquisition device on a pseudo-terminal, speaking the bytes of one model: the NUL
// family (DI-148, DI-158, DI-710: NUL + letter + hexadecimal argument, every character echoed)
// or the ASCII family (DI-149, DI-155: lower-case commands ended by CR, answered by a line that
// repeats the command). Once started it streams scans of a known signal in the models' binary
// layout (two bytes per scan-list entry, bit 0 of each byte a sync bit, 14-bit offset-binary
// words), paced by the rate its clock and divisor give. It can fall silent, send garbage in place
// of scans, stop in the middle of a scan, or hang up, so the recorder's handling of a misbehaving
// device can be tried.
//
// The known signal: channel c (the device's channel number) at scan s (counted from 0 at every
// start) carries the value (331 x (2c + 1) x s + 2048 x c) mod 16384, resolved to the model's
// bits: a DI-148, DI-158 or DI-149 measures with 12 of the 14 bits (the two lowest are zero),
// a DI-710 or DI-155 with all 14. Volts are full scale x (value / 8192 - 1). The two lowest bits
// of each scan's first word of a 12-bit model carry its digital inputs D1 D0, as the devices
// send them: never both off, and changing every few scans.
//
// The device's facts here (clocks, bits, commands) are written down apart from the recorder's
// model table on purpose: a simulator that asked the recorder what a device does could not find
// the recorder's mistakes.
//
// Commands a model does not know get no echo and no answer, and change nothing (nothing
// documents what the devices do; silence is what a driver has to survive anyway).
//
// In place of the known signal it can send made-up insects' EPG signals: channel c carries
// insect c of a seed (the generator of marked recordings) at the rate the configuration gives,
// as volts of a +-10 V full scale, starting anew at every start.

#include "EpgSynth.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>

class QSocketNotifier;
class QTimer;

class DataqSimulator : public QObject {
    Q_OBJECT
public:
    enum class Model { DI158, DI148, DI710, DI149, DI155 };
    enum class Mode { Normal, Silent, Garbage };
    enum class SignalKind { Test, Epg };

    // "DI-158", "DI158" or "158"; false for a model the simulator does not speak.
    static bool ParseModel(const QString& text, Model* model);
    static QString ModelName(Model m);
    // The serial number reply a model gives unless told otherwise (the NUL family's ends in the
    // two gain option digits: "01", with the option, for the DI-158).
    static QString DefaultSerial(Model m);

    explicit DataqSimulator(Model model, QObject* parent = nullptr);
    ~DataqSimulator() override;

    bool open();
    QString devicePath() const { return path_; }
    QString errorText() const { return error_; }
    bool isOpen() const { return master_ >= 0; }

    void setSerial(const QString& serial) { serial_ = serial.toLatin1(); }
    void setFirmware(const QString& firmware) { firmware_ = firmware.toLatin1(); }
    void setMode(Mode m) { mode_ = m; }
    void setSignal(SignalKind signal, uint64_t seed = 1) {
        signal_ = signal;
        seed_ = seed;
    }
    Mode mode() const { return mode_; }
    // Streams `pace` times faster than the configured rate; the scans are the same.
    void setPace(int pace) { pace_ = pace < 1 ? 1 : pace; }
    // The next scan goes out only up to `bytes` of its bytes (at least one, never all; 0 or
    // less: all but its last), then the device sends nothing until resume. Its scan number is
    // taken.
    void pauseMidScan(int bytes = 0);
    // Goes on after pauseMidScan: with the rest of the held scan (a late scan, nothing lost), or
    // without it (a broken scan: its rest never comes) and with the scans that fell due meanwhile.
    void resume(bool dropRest);
    // Whether a scan is held in the middle.
    bool paused() const { return held_; }
    void hangUp();

    Model model() const { return model_; }
    bool streaming() const { return streaming_; }
    // Every command received, framed as it came (NUL + text, or text + CR), in order.
    const QList<QByteArray>& commands() const { return commands_; }
    // Scan numbers used since the last start (garbage and broken scans take theirs too).
    int64_t scansSent() const { return scansSent_; }
    // The scan list's channels and gain fields, and the samples a second over all channels the
    // configuration gives.
    QVector<int> channels() const { return channels_; }
    QVector<int> gainFields() const { return gains_; }
    double throughputHz() const;

    // The 14-bit signal of channel c at scan s, and its value as model m resolves it (what a
    // recorder must read back).
    static int Signal(int channel, int64_t scan);
    static int Value(Model m, int channel, int64_t scan);
    // The bits of the 14-bit word that measure (12 or 14).
    static int ValueBits(Model m);
    // The value model m sends for a voltage of the EPG signal (+-10 V full scale).
    static int ValueOfVolts(Model m, double volts);
    // The digital inputs D1 D0 a 12-bit model sends with scan s (1 .. 3).
    static int DigitalInputs(int64_t scan);
    // The bytes of scans [first, first + count) of the known signal on the current scan list, as
    // the device sends them; for a benchmark that writes them onto the line itself as fast as it
    // takes them.
    QByteArray scanStream(int64_t first, int64_t count) const;
    // The simulator's end of the line (the terminal's master), -1 when closed.
    int lineFd() const { return master_; }

signals:
    void commandReceived(const QByteArray& command);

private:
    bool nulFamily() const {
        return model_ == Model::DI158 || model_ == Model::DI148 || model_ == Model::DI710;
    }
    void onReadable();
    void onTick();
    void feedNul(char b);
    void finishNul();
    void executeNul(const QByteArray& cmd);
    void executeLine(const QByteArray& line);
    void send(const QByteArray& bytes);
    void startStream();
    // The scan's bytes of the given values, one per scan-list entry.
    QByteArray scanBytes(int64_t scan, const QVector<int>& values) const;
    // The values of the next scan, scan number `scan`, of the signal being sent.
    const QVector<int>& scanValues(int64_t scan);

    Model model_;
    int master_ = -1;
    int slaveKeep_ = -1;
    QString path_, error_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    Mode mode_ = Mode::Normal;
    int pace_ = 1;
    QByteArray serial_, firmware_;

    // NUL family: the command being received.
    bool inCommand_ = false;
    bool refusing_ = false;
    QByteArray command_;
    QElapsedTimer commandIdle_;
    // ASCII family: the line being received.
    QByteArray line_;

    int channelCount_ = 0;
    int divisor_ = 0, timerScaler_ = 1;
    QVector<int> listChannels_ = QVector<int>(16, 0), listGains_ = QVector<int>(16, 0);
    int listLength_ = 0;
    QVector<int> channels_, gains_;
    bool streaming_ = false;
    QElapsedTimer clock_;
    int64_t scansDue_ = 0;
    int64_t scansSent_ = 0;
    int pauseAt_ = -1; // bytes of the next scan before a pause; -1: none asked for
    bool held_ = false;
    QByteArray rest_; // the held scan's bytes not sent yet
    uint32_t garbageSeed_ = 12345;
    QList<QByteArray> commands_;
    SignalKind signal_ = SignalKind::Test;
    uint64_t seed_ = 1;
    std::vector<TEpgSynth> insects_; // one per scan-list entry while the EPG signal streams
    QVector<int> values_;
};
