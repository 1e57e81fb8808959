// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataqSimulator.h"

#include "PseudoDevice.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Characters of each NUL-family command, letter included; 0 for the scan list, whose length
// varies (it ends at the next NUL, after four members, or when the host pauses).
int NulLength(char letter) {
    switch (letter) {
    case 'A':
    case 'N':
    case 'S':
    case 'T':
        return 2;
    case 'C':
    case 'X':
        return 3;
    case 'M':
        return 5;
    case 'L':
        return 0;
    default:
        return -1;
    }
}
// 'L', two hex digits of offset, then four 4-digit hex words: 19 characters.
constexpr int kLongestList = 1 + 2 + 4 * 4;

bool HexValue(const QByteArray& digits, int* out) {
    bool ok = false;
    const int v = digits.toInt(&ok, 16);
    if (!ok || digits.isEmpty()) return false;
    *out = v;
    return true;
}
} // namespace

// The match is on a substring of the upper-cased text, so "di-158" and "x158y" both parse; the
// first entry found in table order wins.
bool DataqSimulator::ParseModel(const QString& text, Model* model) {
    const QString t = text.toUpper();
    struct Entry {
        const char* digits;
        Model m;
    };
    static const Entry entries[] = {{"158", Model::DI158},
                                    {"148", Model::DI148},
                                    {"710", Model::DI710},
                                    {"149", Model::DI149},
                                    {"155", Model::DI155}};
    for (const Entry& e : entries)
        if (t.contains(QLatin1String(e.digits))) {
            *model = e.m;
            return true;
        }
    return false;
}

QString DataqSimulator::ModelName(Model m) {
    switch (m) {
    case Model::DI158:
        return "DI-158";
    case Model::DI148:
        return "DI-148";
    case Model::DI710:
        return "DI-710";
    case Model::DI149:
        return "DI-149";
    case Model::DI155:
        return "DI-155";
    }
    return {};
}

QString DataqSimulator::DefaultSerial(Model m) {
    switch (m) {
    case Model::DI158:
        return "5610012301";
    case Model::DI148:
        return "4810045600";
    case Model::DI710:
        return "710000456780"; // twelve characters ending in an even digit: PGL
    case Model::DI149:
        return "49A1B2C3";
    case Model::DI155:
        return "55D4E5F6";
    }
    return {};
}

DataqSimulator::DataqSimulator(Model model, QObject* parent)
    : QObject(parent), model_(model), serial_(DefaultSerial(model).toLatin1()), firmware_("65") {}

DataqSimulator::~DataqSimulator() {
    hangUp();
}

bool DataqSimulator::open() {
    if (!OpenPseudoDevice(master_, slaveKeep_, path_, error_)) return false;
    // The notifier drives command input; the 5 ms timer drives both streaming and the idle end of
    // NUL scan lists.
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DataqSimulator::onReadable);
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, &DataqSimulator::onTick);
    timer_->start();
    return true;
}

// Safe to call twice, since each handle is checked and reset. The notifier is deleted through the
// event loop, not at once, and the timer is only stopped, so open() would make new ones.
void DataqSimulator::hangUp() {
    streaming_ = false;
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (timer_) timer_->stop();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    slaveKeep_ = -1;
}

void DataqSimulator::send(const QByteArray& bytes) {
    if (master_ < 0 || bytes.isEmpty()) return;
    // Non-blocking: what nobody reads is lost once the terminal's queue is full, as on a device
    // whose host has stopped listening.
    qsizetype done = 0;
    // Loops over partial writes and stops at the first error, including a full queue on the
    // non-blocking master; the rest is dropped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) break;
        done += n;
    }
}

int DataqSimulator::Signal(int channel, int64_t scan) {
    // For example, channel 1 at scan 2 gives 331 × 3 × 2 + 2048 = 4034. The 64-bit product keeps
    // long streams from overflowing before the modulo.
    return int((331 * (2 * int64_t(channel) + 1) * scan + 2048 * int64_t(channel)) % 16384);
}

int DataqSimulator::ValueBits(Model m) {
    // The DI-148/158 and the DI-149 are 12-bit devices in a 14-bit word; the DI-710 and the
    // DI-155 fill the word.
    return m == Model::DI710 || m == Model::DI155 ? 14 : 12;
}

int DataqSimulator::Value(Model m, int channel, int64_t scan) {
    const int unused = 14 - ValueBits(m);
    // Clears the unused low bits: on a 12-bit model 4034 becomes 4032.
    return (Signal(channel, scan) >> unused) << unused;
}

int DataqSimulator::ValueOfVolts(Model m, double volts) {
    // Maps ±10 V onto 0..16383: 0 V gives 8192, −10 V gives 0, and +10 V gives 16384, clamped to
    // 16383 and then 16380 on a 12-bit model.
    const int v = std::clamp(int(std::lround((volts / 10 + 1) * 8192)), 0, 16383);
    const int unused = 14 - ValueBits(m);
    return (v >> unused) << unused;
}

int DataqSimulator::DigitalInputs(int64_t scan) {
    // D1 D0: 01, 10, 11 in turn, a few scans each.
    return int((scan / 5) % 3) + 1;
}

double DataqSimulator::throughputHz() const {
    if (nulFamily()) {
        if (model_ == Model::DI710) {
            const int n = int(channels_.size());
            if (timerScaler_ < 1 || n < 1) return 0;
            // For example, 4 entries, scaler 1 and divisor 4 give 4 × 14400 / 8 = 7200 samples a
            // second.
            return n * 14400.0 / (double(timerScaler_) * (n + divisor_));
        }
        return divisor_ > 0 ? 14745600.0 / divisor_ : 0;
    }
    // A divisor of 0, never set by srate or M, means no rate, which makes startStream refuse.
    // srate 75 gives 10000 Hz.
    return divisor_ > 0 ? 750000.0 / divisor_ : 0;
}

void DataqSimulator::onReadable() {
    char buf[512];
    for (;;) {
        // Reads until the non-blocking master reports nothing more, so one notification empties
        // the queue.
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (nulFamily()) {
                feedNul(buf[i]);
            } else if (buf[i] == '\r' || buf[i] == '\n') {
                // CR and LF both end a line, and empty lines are ignored; characters past 256 are
                // dropped until the line ends.
                if (!line_.isEmpty()) executeLine(line_);
                line_.clear();
            } else if (line_.size() < 256) {
                line_ += buf[i];
            }
        }
    }
}

void DataqSimulator::feedNul(char b) {
    // A NUL first completes any pending command (a scan list of unknown length) and then begins a
    // new one.
    if (b == '\0') {
        finishNul();
        inCommand_ = true;
        refusing_ = false;
        command_.clear();
        commandIdle_.start();
        return;
    }
    if (!inCommand_) return; // not in a command: the device ignores it
    commandIdle_.restart();
    if (command_.isEmpty()) {
        // Only the first letter decides refusal. A refused command is still collected and
        // recorded, but nothing is echoed or executed; 'X' is known only to the DI-710.
        const bool known = NulLength(b) >= 0 && (b != 'X' || model_ == Model::DI710);
        refusing_ = !known;
    }
    command_ += b;
    if (refusing_) return;
    if (mode_ != Mode::Silent) send(QByteArray(1, b));
    const int length = NulLength(command_[0]);
    // Fixed-length commands end on their last character; a scan list ends at 19 characters, at the
    // next NUL, or when onTick sees it idle.
    if ((length > 0 && command_.size() == length) ||
        (length == 0 && command_.size() == kLongestList))
        finishNul();
}

void DataqSimulator::finishNul() {
    if (!inCommand_) return;
    inCommand_ = false;
    const QByteArray cmd = command_;
    command_.clear();
    // A NUL followed directly by another NUL records nothing.
    if (cmd.isEmpty()) return;
    commands_ << QByteArray(1, '\0') + cmd;
    emit commandReceived(QByteArray(1, '\0') + cmd);
    if (!refusing_ && mode_ != Mode::Silent) executeNul(cmd);
}

void DataqSimulator::executeNul(const QByteArray& cmd) {
    const char letter = cmd[0];
    const QByteArray arg = cmd.mid(1);
    int v = 0;
    switch (letter) {
    case 'A':
        if (arg == "0")
            send("DATAQ\r");
        else if (arg == "1")
            send(ModelName(model_).toLatin1() + "\r");
        else if (arg == "2")
            send(firmware_ + "\r");
        break;
    case 'N':
        if (arg == "0") send(serial_ + "\r");
        break;
    case 'S':
        if (arg == "1")
            startStream();
        else if (arg == "0")
            streaming_ = false;
        break;
    case 'T':
        streaming_ = false;
        break;
    case 'C':
        // Counts outside 1..16 or malformed hex are ignored without a trace.
        if (HexValue(arg, &v) && v >= 1 && v <= 16) channelCount_ = v;
        break;
    case 'X':
        if (HexValue(arg, &v) && v >= 1) timerScaler_ = v;
        break;
    case 'M':
        if (HexValue(arg, &v)) divisor_ = v;
        break;
    case 'L': {
        int offset = 0;
        // Example "L000103": offset 0 and word 0x0103 give channel 3 with gain field 1 at position
        // 0. Parsing stops at the first bad word or at position 16.
        if (!HexValue(arg.left(2), &offset)) break;
        for (int i = 0; 2 + 4 * i + 4 <= arg.size(); ++i) {
            int word = 0;
            if (!HexValue(arg.mid(2 + 4 * i, 4), &word) || offset + i >= 16) break;
            listChannels_[offset + i] = word & 0xff;
            listGains_[offset + i] = (word >> 8) & 0xf;
            // The list only grows: entries beyond those written keep earlier values until the list
            // is reset.
            listLength_ = std::max(listLength_, offset + i + 1);
        }
        break;
    }
    default:
        break;
    }
}

void DataqSimulator::executeLine(const QByteArray& line) {
    // Recorded with CR and emitted even in Silent mode; only the answer is suppressed.
    commands_ << line + '\r';
    emit commandReceived(line + '\r');
    if (mode_ == Mode::Silent) return;
    const QList<QByteArray> w = line.trimmed().split(' ');
    const QByteArray& c = w.value(0);
    bool ok1 = false, ok2 = false;
    const int a1 = w.value(1).toInt(&ok1);
    const int a2 = w.value(2).toInt(&ok2);
    if (c == "info" && ok1) {
        QByteArray answer;
        if (a1 == 0)
            answer = "DATAQ";
        else if (a1 == 1)
            answer = ModelName(model_).mid(3).toLatin1(); // "155"
        else if (a1 == 2)
            answer = firmware_;
        else if (a1 == 6)
            answer = serial_;
        else
            return;
        send(line + ' ' + answer + '\r');
    } else if (c == "bin" || c == "asc") {
        send(line + '\r');
    } else if (c == "slist" && ok1 && ok2) {
        // Example "slist 0 256": channel 0, gain field 1; the DI-149 refuses it because of the
        // gain. The DI-155 allows four positions, the others eight.
        const int maxPos = model_ == Model::DI155 ? 4 : 8;
        const int channel = a2 & 0xf, gain = (a2 >> 8) & 0x7;
        if (a1 < 0 || a1 >= maxPos || channel >= maxPos) return;
        if (model_ == Model::DI149 && gain != 0) return;
        listChannels_[a1] = channel;
        listGains_[a1] = gain;
        listLength_ = std::max(listLength_, a1 + 1);
        // In the ASCII family the channel count always follows the list length, so startStream
        // uses the whole list.
        channelCount_ = listLength_;
        send(line + '\r');
    } else if (c == "srate" && ok1) {
        // Out-of-range rates get no echo, the same silence given to unknown commands.
        if (a1 < 75 || a1 > 65535) return;
        divisor_ = a1;
        send(line + '\r');
    } else if (c == "start") {
        send(line + '\r');
        startStream();
    } else if (c == "stop") {
        streaming_ = false;
        // Stop also empties the scan list, so the host must send slist again before the next
        // start.
        listLength_ = 0;
        send(line + '\r');
    }
}

void DataqSimulator::pauseMidScan(int bytes) {
    pauseAt_ = bytes;
}

void DataqSimulator::resume(bool dropRest) {
    pauseAt_ = -1;
    if (!held_) return;
    held_ = false;
    // Scans that fell due during the pause are sent by the next tick, because `clock_` kept
    // running.
    if (!dropRest) send(rest_);
    rest_.clear();
}

void DataqSimulator::startStream() {
    // Only the first min(count, list length) entries stream; with no entries or no rate, start
    // changes nothing.
    const int n = std::min(channelCount_, listLength_);
    if (n < 1) return;
    channels_ = listChannels_.mid(0, n);
    gains_ = listGains_.mid(0, n);
    if (!(throughputHz() > 0)) return;
    streaming_ = true;
    scansDue_ = 0;
    scansSent_ = 0; // the signal starts again with every start
    insects_.clear();
    if (signal_ == SignalKind::Epg) {
        TEpgSynthOptions options;
        // Each insect is generated at the per-entry scan rate, which is the total throughput
        // divided by the number of entries.
        options.rate = throughputHz() / double(channels_.size());
        for (int c : channels_)
            insects_.emplace_back(seed_, c, options);
    }
    held_ = false;
    rest_.clear();
    clock_.start();
}

const QVector<int>& DataqSimulator::scanValues(int64_t scan) {
    values_.resize(channels_.size());
    for (int i = 0; i < channels_.size(); ++i) {
        // `insects_` is empty for the test signal, so every entry falls back to Value.
        if (size_t(i) < insects_.size()) {
            float volts = 0;
            insects_[size_t(i)].Generate(&volts, 1);
            values_[i] = ValueOfVolts(model_, volts);
        } else {
            values_[i] = Value(model_, channels_[i], scan);
        }
    }
    return values_;
}

QByteArray DataqSimulator::scanBytes(int64_t scan, const QVector<int>& values) const {
    QByteArray out(2 * channels_.size(), '\0');
    for (int i = 0; i < channels_.size(); ++i) {
        int v = values[i];
        // The digital inputs ride in the bits below the resolution of the scan's first word.
        if (i == 0 && ValueBits(model_) < 14) v |= DigitalInputs(scan);
        // Bit 0 of the first byte is 0 only in a scan's first word, which marks where a scan
        // begins. For example, 4032 becomes 0x80 0x3F.
        out[2 * i] = char(((v & 0x7f) << 1) | (i == 0 ? 0 : 1));
        out[2 * i + 1] = char((((v >> 7) & 0x7f) << 1) | 1);
    }
    return out;
}

// Always uses the test signal and touches no streaming state, so calling it does not disturb a
// running stream.
QByteArray DataqSimulator::scanStream(int64_t first, int64_t count) const {
    QByteArray out;
    out.reserve(int(count * 2 * channels_.size()));
    QVector<int> values(channels_.size());
    for (int64_t s = first; s < first + count; ++s) {
        for (int i = 0; i < channels_.size(); ++i)
            values[i] = Value(model_, channels_[i], s);
        out += scanBytes(s, values);
    }
    return out;
}

void DataqSimulator::onTick() {
    // A NUL-family scan list ends when the host pauses after it.
    if (inCommand_ && !command_.isEmpty() && command_[0] == 'L' && commandIdle_.elapsed() > 20)
        finishNul();
    if (master_ < 0 || !streaming_ || mode_ == Mode::Silent || held_) return;
    const double scanRate = throughputHz() / channels_.size();
    // Due scans count from the last start, for example 1000 scans/s × pace 1 × 0.5 s = 500. Each
    // tick sends every scan from `scansDue_` up to that count in one write.
    const int64_t due = int64_t(double(clock_.nsecsElapsed()) * 1e-9 * scanRate * pace_);
    QByteArray out;
    for (; scansDue_ < due; ++scansDue_) {
        if (mode_ == Mode::Garbage) {
            // Even bytes only, a scan's worth in each scan's place: a scan's second byte always
            // has its sync bit set, so no scan can be read out of these, and the scan is lost
            // where it stood.
            for (int i = 0; i < 2 * channels_.size(); ++i) {
                garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
                // Masking with 0xFE clears bit 0 of every byte.
                out += char((garbageSeed_ >> 16) & 0xfe);
            }
            ++scansSent_;
            continue;
        }
        const QByteArray scan = scanBytes(scansSent_, scanValues(scansSent_));
        ++scansSent_;
        if (pauseAt_ >= 0) {
            const int cut =
                pauseAt_ > 0 ? std::min<int>(pauseAt_, int(scan.size()) - 1) : int(scan.size()) - 1;
            out += scan.left(cut);
            rest_ = scan.mid(cut);
            held_ = true;
            pauseAt_ = -1;
            // The break skips the loop's own increment, so the held scan is counted here; `held_`
            // then stops further ticks until resume.
            ++scansDue_;
            break;
        }
        out += scan;
    }
    send(out);
}
