// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial link to the eight-channel amplifier: text commands ended by CR LF, and while it
// streams, binary data frames of all channels with text status frames between them. Every call
// blocks its caller; the reads poll the port.

#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace recorder {

class TFloatList;

namespace orvan {
constexpr qint32 kBaud = 115200;
// Volts of a frame value: 0 ... 16383 spans -6.144 ... +6.14325 V in steps of 0.75 mV.
double FrameVolts(int value);
// The amplification factor of a gain setting.
int GainFactor(int g);
double PlantVolts(int p);
// "10T", "1G", the code itself, or "?" for a negative or missing code.
QString ResistanceText(int r);
QString ResistanceText(const QString& item);
// "SM00301,%.5d"
QString ChannelSelectCommand(int channel);
// Items of a status list, split at commas and blanks.
QStringList SplitStatusList(const QString& list);
// The data frame text ("h,l,h,l,...") as volts of the first channels, into list (emptied first).
void DataFrameToVolts(const QString& frame, int channels, TFloatList& list);
// A status frame's text: up to the first NUL, then up to the first CR LF.
QString StatusText(const QByteArray& raw);
} // namespace orvan

class OrvanLink {
public:
    OrvanLink();
    ~OrvanLink();

    // Opens COM<port> with the amplifier's settings, clears both directions, swallows leftovers
    // and stops a stream left running. A port that does not open is not reported: every read
    // then gives an empty reply.
    void Open(int portNumber);
    // The same on the device path the port table gave for it.
    void OpenAt(const QString& devicePath, int portNumber);
    void Close();
    bool IsOpen() const { return port_.isOpen(); }
    // Set when the device went away while open (a read or write error of the port).
    bool DeviceLost() const { return lost_; }
    QString ErrorText() const { return error_; }

    // Sends a command and pauses kCommandPauseMs of the amplifier's time (OrvanPace.h): it needs
    // that long to take a command in.
    static constexpr int kCommandPauseMs = 100;
    void SendCommand(const QString& text);
    // Reads up to a line end (one holding expected, when given). Gives up after idleMs without a
    // byte, or after limitMs in all: a port that keeps sending (an amplifier still streaming,
    // one that missed a Stop) would otherwise hold the caller for good.
    static constexpr int kLineLimitMs = 300;
    QString ReadLine(int idleMs, const QString& expected = QString(), int limitMs = kLineLimitMs);
    QString ReadCount(int n, int timeoutMs);
    QString ReadDataFrame();
    QString ReadFrame();
    void StartStream();
    // Stops the stream: "OK" when the amplifier says so, else the last line read, after at most
    // kStopLimitMs of waiting for it.
    static constexpr int kStopLimitMs = 700;
    QString StopStream();
    QString QueryAbout();
    QString QueryGain();
    QString QueryPlant();
    void SelectChannel(int n);

    // Opens, asks "About", closes in every case: the device probe.
    static QString AboutReply(int portNumber);

    // Bytes waiting to be read.
    qint64 BytesWaiting();
    // Everything that came, waiting up to waitMs for the first byte when nothing is there.
    QByteArray ReadAvailable(int waitMs);

private:
    bool waitFor(qint64 n, int timeoutMs);
    QByteArray take(qint64 n);
    void pump(int waitMs);
    void settleBeforeQuery();
    QString queryStatus(const char* command, char type);

    QSerialPort port_;
    QByteArray buffer_;
    bool lost_ = false;
    QString error_;
};

} // namespace recorder
