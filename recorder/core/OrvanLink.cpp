// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanLink.h"

#include "ComPorts.h"
#include "Numbers.h"
#include "OrvanPace.h"
#include "UFloatList.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

namespace recorder {

namespace orvan {

// A frame value of 8192 gives 8192 × 0.00075 − 6.144 = 0 V.
double FrameVolts(int value) {
    return value * 0.00075 - 6.144;
}

int GainFactor(int g) {
    static const int table[33] = {50, 52, 53, 55, 56, 58, 60, 61, 63, 65,  66,
                                  68, 69, 71, 73, 74, 76, 77, 79, 81, 82,  84,
                                  85, 87, 89, 90, 92, 94, 95, 97, 98, 100, 100};
    // The table covers 0 … 1055 in steps of 32, so g = 40 reads table[1] = 52. Any other g takes
    // the formula instead: g = 2048 gives (2 + 1) × 50 = 150, and g = −512 gives 25.
    if (g >= 0 && g <= 1055) return table[g / 32];
    return int(RoundHalfEven((g / 1024.0 + 1) * 50));
}

double PlantVolts(int p) {
    // 512 gives 0 V and 1024 gives 0.5 V.
    return p / 1024.0 - 0.5;
}

QString ResistanceText(int r) {
    if (r < 0) return QStringLiteral("?");
    if (r == 0) return QStringLiteral("10T");
    if (r == 1) return QStringLiteral("1G");
    return QString::number(r);
}

QString ResistanceText(const QString& item) {
    int64_t r = 0;
    // A text that is not an integer gives "?", as does one above INT32_MAX. A negative number
    // passes on and gets "?" from the int overload.
    if (!ParseInt(item, r) || r > INT32_MAX) return QStringLiteral("?");
    return ResistanceText(int(r));
}

QString ChannelSelectCommand(int channel) {
    // Channel 3 gives "SM00301,00003".
    return Format("SM00301,%.5d", channel);
}

QStringList SplitStatusList(const QString& list) {
    static const QRegularExpression sep(QStringLiteral("[, ]"));
    // Empty items between two separators are dropped, so "1, 2,,3" gives three items.
    return list.split(sep, Qt::SkipEmptyParts);
}

void DataFrameToVolts(const QString& frame, int channels, TFloatList& list) {
    list.Clear();
    const QStringList items = frame.split(',');
    // Items are taken in pairs, high byte then low byte. An odd last item is never used, such as
    // the empty one after ReadDataFrame's trailing comma. The loop ends after `channels` values or
    // when the pairs run out. The pair "32,0" gives 32 × 256 + 0 = 8192, which is 0 V.
    for (int k = 0; list.Count() < channels && 2 * k + 1 < items.size(); ++k) {
        // An item that is not a byte value counts as 0, as one that is not a number does.
        int64_t hi = 0, lo = 0;
        if (!ParseInt(items[2 * k], hi) || hi < 0 || hi > 255) hi = 0;
        if (!ParseInt(items[2 * k + 1], lo) || lo < 0 || lo > 255) lo = 0;
        list.Add(float(FrameVolts(int(hi * 256 + lo))));
    }
}

QString StatusText(const QByteArray& raw) {
    QByteArray t = raw;
    const qsizetype nul = t.indexOf('\0');
    // The text is cut at the first NUL before any CR LF is looked for, so a CR LF after the
    // padding is never reached.
    if (nul >= 0) t.truncate(nul);
    const qsizetype crlf = t.indexOf("\r\n");
    if (crlf >= 0) t.truncate(crlf);
    return QString::fromLatin1(t);
}

} // namespace orvan

OrvanLink::OrvanLink() = default;
OrvanLink::~OrvanLink() {
    Close();
}

void OrvanLink::Open(int portNumber) {
    OpenAt(ComPortPath(portNumber), portNumber);
}

void OrvanLink::OpenAt(const QString& devicePath, int portNumber) {
    // Closing first lets a link be opened again. The lost state and the error of the last device
    // start over here.
    Close();
    lost_ = false;
    error_.clear();
    buffer_.clear();
    // A port that fails to open returns here with error_ set, and the draining and the Stop below
    // are skipped.
    if (!OpenComPortAt(port_, devicePath, portNumber, orvan::kBaud, &error_)) return;
    // Leftover bytes are read for 50 ms and dropped. The Stop then ends any stream the amplifier
    // still sends from an earlier session.
    port_.clear(QSerialPort::AllDirections);
    ReadLine(50);
    StopStream();
}

void OrvanLink::Close() {
    if (port_.isOpen()) {
        // Lowers DTR before closing. lost_ is kept until the next OpenAt, so DeviceLost still
        // reports after Close.
        port_.setDataTerminalReady(false);
        port_.close();
    }
    port_.clearError();
    buffer_.clear();
}

void OrvanLink::pump(int waitMs) {
    if (!port_.isOpen() || lost_) return;
    // This only blocks when nothing is waiting, so pump(0) never waits.
    if (port_.bytesAvailable() == 0) port_.waitForReadyRead(waitMs);
    buffer_ += port_.readAll();
    const auto e = port_.error();
    // Once lost_ is set, pump returns at once, and every later read gets only what is already in
    // buffer_.
    if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
        // The far end went away (cable pulled, simulator closed).
        lost_ = true;
        error_ = port_.errorString();
    } else if (e == QSerialPort::TimeoutError) {
        // A wait that ran out is not a fault, so it is cleared.
        port_.clearError();
    }
}

qint64 OrvanLink::BytesWaiting() {
    pump(0);
    return buffer_.size();
}

QByteArray OrvanLink::ReadAvailable(int waitMs) {
    pump(waitMs);
    return take(buffer_.size());
}

bool OrvanLink::waitFor(qint64 n, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (buffer_.size() < n) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || !port_.isOpen() || lost_) break;
        // Polling in slices of at most 5 ms keeps the overrun past timeoutMs under about 5 ms. On
        // failure the bytes that did come stay in buffer_.
        pump(int(std::min<qint64>(left, 5)));
    }
    return buffer_.size() >= n;
}

QByteArray OrvanLink::take(qint64 n) {
    // This can return fewer than n bytes, and only what it returns is removed.
    QByteArray out = buffer_.left(n);
    buffer_.remove(0, out.size());
    return out;
}

void OrvanLink::SendCommand(const QString& text) {
    if (port_.isOpen() && !lost_) {
        QByteArray bytes;
        for (QChar c : text)
            bytes += char(c.unicode() & 0xff);
        bytes += "\r\n";
        // A short write marks the device as lost.
        if (port_.write(bytes) != bytes.size()) {
            lost_ = true;
            error_ = port_.errorString();
        }
        port_.waitForBytesWritten(100);
    }
    // The pause happens even when nothing was sent, so callers keep the same timing with a closed
    // or lost port.
    orvan::Pause(kCommandPauseMs);
}

QString OrvanLink::ReadLine(int idleMs, const QString& expected, int limitMs) {
    QByteArray result;
    const QByteArray want = expected.toLatin1();
    bool complete = false;
    QElapsedTimer idle, total;
    idle.start();
    total.start();
    while (!complete && idle.elapsed() < idleMs && total.elapsed() < limitMs) {
        if (buffer_.isEmpty()) pump(1);
        if (buffer_.isEmpty()) {
            if (!port_.isOpen() || lost_) break;
            continue;
        }
        // Taking a chunk restarts the idle timer. The whole chunk is used up, including bytes
        // after a line end.
        const QByteArray chunk = take(255);
        idle.restart();
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const char b = chunk[i];
            // CR and LF are never added to the result. Lines read before the wanted one are
            // therefore joined into it without separators.
            if (b == '\r') {
                complete = false;
            } else if (b == '\n') {
                // The expected text must lie in this chunk, up to this LF.
                if (want.isEmpty() || chunk.left(i + 1).contains(want)) complete = true;
            } else {
                result += b;
            }
        }
        if (complete) break;
    }
    return QString::fromLatin1(result);
}

QString OrvanLink::ReadCount(int n, int timeoutMs) {
    // On timeout nothing is taken, and the partial bytes stay buffered.
    if (!waitFor(n, timeoutMs)) return {};
    return orvan::StatusText(take(n));
}

QString OrvanLink::ReadDataFrame() {
    if (!waitFor(18, 50)) return {};
    const QByteArray f = take(18);
    QString out;
    for (char c : f)
        out += QString::number(quint8(c)) + ',';
    return out;
}

QString OrvanLink::ReadFrame() {
    if (!waitFor(1, 50)) return {};
    // The type byte is used up even when the rest does not come. An unknown type drops just that
    // one byte, so the reader resyncs byte by byte.
    const char type = take(1)[0];
    switch (type) {
    case 'S':
        return ReadDataFrame();
    case 'G':
        return "G" + ReadCount(49, 50);
    case 'P':
        return "P" + ReadCount(49, 50);
    case 'R':
        return "R" + ReadCount(15, 50);
    default:
        return {};
    }
}

void OrvanLink::StartStream() {
    // Stale bytes are drained so that the first frames after Start are not mixed with them.
    ReadLine(50);
    SendCommand("Start");
}

QString OrvanLink::StopStream() {
    SendCommand("Stop");
    QString last;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < 10 && total.elapsed() < kStopLimitMs; ++i) {
        orvan::Pause(10);
        // The limit is the time left of kStopLimitMs, at least 1 ms. After 650 ms it is 50 ms, so
        // the loop cannot exceed the limit by a whole read.
        last = ReadLine(50, "OK", int(std::max<qint64>(1, kStopLimitMs - total.elapsed())));
        if (last.contains("OK")) return QStringLiteral("OK");
    }
    return last;
}

// Before a query the link waits for what is still being written. With nothing left to write
// the port waits all of that time: a pause the amplifier has always had before a query, paced
// like the others.
void OrvanLink::settleBeforeQuery() {
    if (port_.isOpen()) port_.waitForBytesWritten(orvan::RealMs(100));
}

QString OrvanLink::QueryAbout() {
    settleBeforeQuery();
    SendCommand("About");
    // The amplifier's pause before its reply line is read.
    orvan::Pause(20);
    return ReadLine(50);
}

QString OrvanLink::queryStatus(const char* command, char type) {
    settleBeforeQuery();
    SendCommand(command);
    if (!waitFor(1, 50)) return {};
    // A reply of the wrong type gives an empty result, and its type byte is dropped.
    if (take(1)[0] != type) return {};
    return ReadCount(49, 50);
}

QString OrvanLink::QueryGain() {
    return queryStatus("Gain", 'G');
}
QString OrvanLink::QueryPlant() {
    return queryStatus("Plant", 'P');
}

void OrvanLink::SelectChannel(int n) {
    SendCommand(orvan::ChannelSelectCommand(n));
}

QString OrvanLink::AboutReply(int portNumber) {
    // This is a local link, so the probe never touches another link's port state. Open already
    // drained it and sent Stop.
    OrvanLink link;
    link.Open(portNumber);
    link.SendCommand("About");
    const QString reply = link.ReadLine(50);
    link.Close();
    return reply;
}

} // namespace recorder
