// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial protocols of the DATAQ devices the recorder records from, as pure functions: the
// bytes of every command for a configuration, the rate a clock and divisor give, and the decoding
// of the binary stream with its sync bits. No port and no thread here; DataqSerial.h speaks these
// bytes on a port. What each model is (clock, channels, bits, ranges, variants) is its object in
// DataqModels.h, with the sources of those facts.
//
// Two families, each with its own conventions. What we rely on, and where it comes from:
//
// DI-148U, DI-158U, DI-710 ("NUL family")
//  - Every command is one upper-case letter and its argument in hexadecimal digits, preceded by a
//    NUL byte; no line end. The device echoes the command's characters, without the NUL.
//    (Command list of the DI-71x/148/158 series published by UltimaSerial, "hack710"; the echo
//    without the NUL is what the open-source Linux client of the DI-718B checks for every
//    command. The DI-245 protocol says the same of its short commands; it is a different device,
//    so we take only the convention.)
//  - A1 gives the device name, A2 the firmware revision, N0 the serial number followed by two
//    digits naming the gain option (PGA) (command list). The recorder's device scan used to send
//    N with the argument "Z"; the list gives "0", which is what we send now.
//  - M + four digits: the sample-rate divisor; X + two digits: the DI-710's timer scaler
//    (command list; the rates they give are in DataqModels.h).
//  - L + two digits of offset into the scan list, then up to four members of four digits each;
//    a member is 000 | differential (1 bit) | gain (4 bits) | channel (8 bits). C + two digits:
//    the number of entries scanned (command list; the DI-718B client sends the same).
//  - S1 starts scanning, S0 or T0 stops it (command list). The DI-718B client starts with S3 and
//    stops with T0; we follow the list (S1), which the 148/158 share, and stop with T0 like both.
//  - The stream: two bytes per scan-list entry and scan, low byte first. Bit 0 of every byte is a
//    sync bit: 0 in the first byte of the first entry of a scan, 1 everywhere else. The other
//    seven bits of each byte, high byte above low byte, form a 14-bit offset-binary word; volts
//    are full scale x (value / 8192 - 1) (DI-718B client; the part of the command list we could
//    read gives no layout). We take the same layout for the DI-148/158, whose lower resolution
//    leaves the lowest bits to digital inputs or zeros (DataqModels.h); the DI-154RS/194RS put
//    their bits elsewhere (the maker's Linux reader of those models), so nothing is taken from
//    them here.
//  - Nothing documents what these devices do with a command they do not know, nor the state
//    they power up in: the driver stops a stream that may be running (T0) and discards whatever
//    arrives before it asks anything, and a missing echo is an error, never a guess.
//
// DI-149, DI-155 ("ASCII family")
//  - Lower-case commands, arguments separated by a blank, each ended by a carriage return
//    (protocol white papers of the DI-149 and DI-155; the open-source MATLAB client of the
//    DI-155 writes them so). "info 1" gives the device name, "info 2" the firmware revision,
//    "info 6" the serial number (open-source Python clients of these devices). Whether the
//    device echoes a command before its answer is not stated in what we could read: the driver
//    takes a reply line with or without the command in front of it, and does not insist on an
//    echo of the commands that only set something.
//  - "bin" selects the binary stream, "slist <position> <word>" sets one scan list member:
//    channel in bits 0..3, gain field in bits 8..10; "srate <n>" sets the divisor; "start" and
//    "stop" (DI-155 client).
//  - The binary stream has the same two-byte layout and sync bits as the NUL family; volts are
//    full scale x signed value / 8192 (DI-155 client), the same numbers as above.
//  - The DI-145 speaks a reduced form of this family; it is not supported.
//
// Counts handed to the recorder are signed 16-bit: (value - 8192) x 4, so that the recorder's
// conversion range x count / 32768 gives exactly full scale x (value - 8192) / 8192.

#include "DataqModels.h"
#include "DeviceModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <cstdint>
#include <utility>
#include <vector>

namespace recorder {

namespace dataq {

// "DI-158", "DI158", "158" (anything ParseModel knows) to the model.
DeviceModel ModelFromName(const QString& text);

// The recorder's gain code as the control receives it (the DI-155's codes arrive less 100)
// back to the recorder's own code.
int RecorderGainCode(DeviceModel m, int received);

// ---- sample rate -------------------------------------------------------------------------

struct RatePlan {
    int divisor = 0;     // M (NUL family), srate (ASCII family)
    int timerScaler = 0; // X, DI-710 only
    // Scan-list entries scanned: the recorded channels first, then copies of the first entry
    // that nobody records, where they bring the divisor within its range or nearer the rate.
    int entries = 0;
    double perChannelHz = 0;
    double throughputHz = 0; // samples a second over all entries
    bool valid() const { return perChannelHz > 0; }
};
// The rate nearest to `perChannelHz` the device makes for that many channels, never above
// `maxThroughputHz` (the model's own limit applies too; 0: none of the caller's). Of two plans
// equally near, the one with fewer entries.
RatePlan PlanRate(DeviceModel m, int channels, double perChannelHz, double maxThroughputHz = 0);
// "requested 100.00 Hz per channel; the device makes 100.0000 Hz (14745600 Hz / 49152 over 3
// scan-list entries, 2 recorded)"
QString DescribeRate(DeviceModel m, int channels, double requested, const RatePlan& plan);

// The largest part of the requested rate a recording may be off by: more, and the recorder
// would store a rate the user did not ask for under the name of the one asked for.
constexpr double kRateTolerance = 0.01;
// Why a device that makes `made` Hz per channel may not record a request of `requested` Hz:
// empty when the two are within kRateTolerance, else a message naming both rates.
QString RateRefusal(DeviceModel m, int channels, double requested, double made);

// ---- commands ----------------------------------------------------------------------------

// The text of a command as the device's family frames it: NUL + text, or text + CR.
QByteArray Framed(Family f, const QByteArray& text);
// The echo the NUL family sends back for a framed command (its text); empty for the other.
QByteArray EchoOf(Family f, const QByteArray& text);

struct ScanConfig {
    DeviceModel model = DeviceModel::Unknown;
    QVector<int> channels;   // device channel numbers, in scan order
    QVector<int> gainFields; // device gain fields, one per channel
    RatePlan rate;           // its entries beyond the channels are padded
};
// Command texts (unframed), in the order the driver sends them.
QList<QByteArray> StopCommands(DeviceModel m);
QList<QByteArray> IdentityCommands(DeviceModel m); // name, firmware, serial
QList<QByteArray> ConfigureCommands(const ScanConfig& c);
QByteArray StartCommand(DeviceModel m);

// A reply line to a query, without an echo of the query in front of it and without blanks and
// line ends around it.
QString ReplyText(const QByteArray& query, const QByteArray& raw);

// ---- stream ------------------------------------------------------------------------------

constexpr int kValueMax = 16383; // 14 bits
constexpr int kValueMid = 8192;

inline int16_t CountFromValue(int value) {
    return int16_t((value - kValueMid) * 4);
}
// Volts of a value as the documents write it.
inline double DocumentedVolts(int value, double fullScale) {
    return fullScale * (double(value) / kValueMid - 1.0);
}
// The two bytes of one sample.
inline void EncodeSample(int value, bool firstOfScan, char out[2]) {
    out[0] = char(((value & 0x7f) << 1) | (firstOfScan ? 0 : 1));
    out[1] = char((((value >> 7) & 0x7f) << 1) | 1);
}

// Scans lost in the stream and kept as placeholder scans: `count` of them from scan `scan` on
// (counted from the first scan decoded, placeholders included).
struct TScanLoss {
    int64_t scan = 0;
    int64_t count = 0;
};

// Cuts the stream into scans. Bytes that break the sync pattern are refused: the scan they were
// in is dropped, and decoding starts again at the next byte that can begin a scan. Where scans
// were lost between two whole ones, placeholder scans (TSampler::kLostCount in every channel)
// take their places, so that every later scan keeps its time.
class TScanDecoder {
public:
    // entries: values in each scan; the first `channels` of them are handed on (the others pad
    // the scan list); valueBits: the bits of each 14-bit word that measure, the rest are cleared.
    TScanDecoder(int entries, int channels, int valueBits = 14);
    explicit TScanDecoder(int channels) : TScanDecoder(channels, channels) {}
    // Appends one count per channel for every whole scan, and the placeholders before it.
    void Feed(const char* data, size_t n, std::vector<int16_t>& out);
    int64_t Refused() const { return refused_; }   // bytes thrown away
    int64_t SyncLosses() const { return losses_; } // times a scan broke off
    int64_t LostScans() const { return lost_; }    // placeholders handed on
    int64_t Scans() const { return scans_; }       // scans handed on, placeholders included
    // The losses since the last call, oldest first.
    std::vector<TScanLoss> TakeLosses() { return std::exchange(pendingLosses_, {}); }
    int Channels() const { return channels_; }
    int Entries() const { return entries_; }

    // How many scans a stretch of `refused` bytes between two whole scans stood for.
    static int64_t ScansLostIn(int64_t refused, int bytesPerScan, bool cutShort);

private:
    void emitScan(std::vector<int16_t>& out);

    int entries_;
    int channels_;
    int bytesPerScan_;
    int mask_;
    uint8_t scan_[32];
    int have_ = 0;
    bool inStream_ = false; // a whole scan has come since the last refusal
    bool started_ = false;  // a whole scan has come since the first byte
    int64_t gap_ = 0;       // bytes refused since the last whole scan
    bool cutShort_ = false; // a scan begun since then was cut short by the next one
    int64_t refused_ = 0;
    int64_t losses_ = 0;
    int64_t lost_ = 0;
    int64_t scans_ = 0;
    std::vector<TScanLoss> pendingLosses_;
};

} // namespace dataq

} // namespace recorder
