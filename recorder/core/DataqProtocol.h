// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial protocols of the DATAQ devices the recorder records from, as pure functions: the
// bytes of every command for a configuration, the rate a clock and divisor give, the device gain
// that matches a range the recorder shows, and the decoding of the binary stream with its sync
// bits. No port and no thread here; DataqSerial.h speaks these bytes on a port.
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
//  - M + four digits: the sample-rate divisor. DI-148/158: 14,745,600 / divisor samples a
//    second over all channels together. DI-710: X + two digits sets a timer scaler of the
//    14,400 Hz main clock and each channel is sampled 14,400 / (scaler x (channels + divisor))
//    times a second (command list). The list gives both formulas; no other source does.
//  - L + two digits of offset into the scan list, then up to four members of four digits each;
//    a member is 000 | differential (1 bit) | gain (4 bits) | channel (8 bits). C + two digits:
//    the number of channels scanned (command list; the DI-718B client sends the same).
//  - S1 starts scanning, S0 or T0 stops it (command list). The DI-718B client starts with S3 and
//    stops with T0; we follow the list (S1), which the 148/158 share, and stop with T0 like both.
//  - The stream: two bytes per channel and scan, low byte first. Bit 0 of every byte is a sync
//    bit: 0 in the first byte of the first channel of a scan, 1 everywhere else. The other seven
//    bits of each byte, high byte above low byte, form a 14-bit offset-binary value; volts are
//    full scale x (value / 8192 - 1) (DI-718B client; the part of the command list we could
//    read gives no layout). We take the same layout for the DI-148/158, whose lower resolution
//    leaves low bits at zero; the DI-154RS/194RS put their bits elsewhere (the maker's Linux
//    reader of those models), so nothing is taken from them here.
//  - Highest rates: the DI-710's formula gives 14,400 samples a second at most (scaler 1,
//    divisor 0). No source we found gives the DI-148/158's smallest divisor; we hold them to the
//    same 14,400 (divisor 1,024) rather than guess higher.
//  - Ranges by gain field: 0..3 are x1, x2, x4, x8 of +-10 V on a DI-148/158 with the gain
//    option, and on a DI-710 PGH; x1, x10, x100, x1000 on a DI-710 PGL. A DI-148U or DI-158U
//    whose serial reply ends in "00" has no gain option and only +-10 V. (The variants and the
//    reply digits are the recorder's own device rules; the list names the PGA digits.)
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
//    channel in bits 0..3, gain code in bits 8..10 (DI-155: x1, x2, x4, x5, x8, x10, x16, x20 of
//    +-50 V, so +-50 V / gain); "srate <n>" sets 750,000 / n samples a second over all channels;
//    "start" and "stop" (DI-155 client, which cites the white paper's srate formula). The DI-149
//    (+-10 V, no gain) is taken to share the srate rule of its sister model. The DI-155 client
//    gives 10,000 samples a second over all channels as the most (srate 75); we hold both to it.
//  - The binary stream has the same two-byte layout and sync bits as the NUL family; volts are
//    full scale x signed value / 8192 (DI-155 client), the same numbers as above.
//  - The DI-145 speaks a reduced form of this family; it is not supported.
//
// Counts handed to the recorder are signed 16-bit: (value - 8192) x 4, so that the recorder's
// conversion range x count / 32768 gives exactly full scale x (value - 8192) / 8192.

#include "DeviceModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <cstdint>
#include <vector>

namespace recorder {

namespace dataq {

enum class Family { NulPrefixed, AsciiLines };

struct ModelTraits {
    DeviceModel model;
    const char* name; // "DI-158"
    Family family;
    int maxChannels;
    double maxThroughputHz; // all channels together
};

// The traits of a model the driver speaks to; nullptr for any other.
const ModelTraits* TraitsOf(DeviceModel m);
// "DI-158", "DI158", "158" (anything ParseModel knows) to the model.
DeviceModel ModelFromName(const QString& text);

// ---- gains -------------------------------------------------------------------------------

struct DeviceRange {
    int field;    // what goes into the scan list
    double volts; // half the span
};
// The ranges a device offers. gainOptions is the two-digit tail of the NUL family's serial
// reply ("00": no gain option); pgl picks the DI-710 low-gain column.
std::vector<DeviceRange> DeviceRanges(DeviceModel m, bool pgl, const QString& gainOptions);
// The device's gain field whose range equals `volts`; -1 when it has none.
int GainFieldForRange(const std::vector<DeviceRange>& ranges, double volts);
// The recorder's gain code as the control receives it (the DI-155's codes arrive less 100)
// back to the recorder's own code.
int RecorderGainCode(DeviceModel m, int received);

// ---- sample rate -------------------------------------------------------------------------

struct RatePlan {
    int divisor = 0;     // M (NUL family), srate (ASCII family)
    int timerScaler = 0; // X, DI-710 only
    double perChannelHz = 0;
    double throughputHz = 0;
    bool valid() const { return perChannelHz > 0; }
};
// The rate nearest to `perChannelHz` the device makes for that many channels, never above
// `maxThroughputHz` (the model's own limit applies too; 0: none of the caller's).
RatePlan PlanRate(DeviceModel m, int channels, double perChannelHz, double maxThroughputHz = 0);
// "requested 100.00 Hz per channel; the device makes 112.50 Hz (14745600 Hz / 65535, 2 channels)"
QString DescribeRate(DeviceModel m, int channels, double requested, const RatePlan& plan);

constexpr double kDi158ClockHz = 14745600.0;
constexpr double kDi710ClockHz = 14400.0;
constexpr double kAsciiClockHz = 750000.0;

// ---- commands ----------------------------------------------------------------------------

// The text of a command as the device's family frames it: NUL + text, or text + CR.
QByteArray Framed(Family f, const QByteArray& text);
// The echo the NUL family sends back for a framed command (its text); empty for the other.
QByteArray EchoOf(Family f, const QByteArray& text);

struct ScanConfig {
    DeviceModel model = DeviceModel::Unknown;
    QVector<int> channels;   // device channel numbers, in scan order
    QVector<int> gainFields; // device gain fields, one per channel
    RatePlan rate;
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

// Cuts the stream into scans. Bytes that break the sync pattern are refused: the scan they
// were in is dropped, and decoding starts again at the next byte that can begin a scan.
class TScanDecoder {
public:
    explicit TScanDecoder(int channels);
    // Appends one count per channel for every whole scan.
    void Feed(const char* data, size_t n, std::vector<int16_t>& out);
    int64_t Refused() const { return refused_; }   // bytes thrown away
    int64_t SyncLosses() const { return losses_; } // times a scan broke off
    int Channels() const { return channels_; }

private:
    int channels_;
    int bytesPerScan_;
    uint8_t scan_[32];
    int have_ = 0;
    bool inStream_ = false; // a whole scan has come since the last refusal
    int64_t refused_ = 0;
    int64_t losses_ = 0;
};

} // namespace dataq

} // namespace recorder
