// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanSimulator.h"

#include "EpgSynth.h"
#include "PseudoDevice.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kFrameRate = 100;
// A status frame goes out after every this many data frames, turn by turn G, P, R.
constexpr int kFramesPerStatus = 50;

QByteArray Join(const std::array<int, 8>& v) {
    QByteArray b;
    for (int i = 0; i < 8; ++i) {
        if (i) b += ',';
        b += QByteArray::number(v[i]);
    }
    return b;
}
} // namespace

OrvanSimulator::OrvanSimulator(QObject* parent) : QObject(parent) {
    gains = {512, 512, 1023, 0, 256, 768, 1056, 4095};
    plants = {512, 600, 400, 512, 700, 300, 512, 512};
    resistances = {0, 1, 0, 1, 0, 1, 0, 7};
}

OrvanSimulator::~OrvanSimulator() {
    hangUp();
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
}

void OrvanSimulator::setSignal(SignalKind signal, uint64_t seed) {
    signal_ = signal;
    seed_ = seed;
    insects_.clear();
}

bool OrvanSimulator::open() {
    if (!OpenPseudoDevice(master_, slaveKeep_, path_, error_)) return false;
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OrvanSimulator::onReadable);
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, &OrvanSimulator::onTick);
    timer_->start();
    clock_.start();
    return true;
}

void OrvanSimulator::hangUp() {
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

void OrvanSimulator::send(const QByteArray& bytes) {
    if (master_ < 0 || bytes.isEmpty()) return;
    // Non-blocking: when nobody reads the device, the queue fills and frames are lost, as they
    // would be on a real amplifier whose USB cable nobody listens to.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (!lossless_ || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 1);
    }
}

void OrvanSimulator::onReadable() {
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        input_.append(buf, int(n));
    }
    // The serial number query with the argument of the devices' command list ("0") or the one
    // the recorder sent before ("Z").
    static const QByteArray serialQueries[] = {QByteArray("\0N0", 3), QByteArray("\0NZ", 3)};
    if (!dataqSerial_.isEmpty() && mode_ != Mode::Silent) {
        for (const QByteArray& q : serialQueries)
            for (qsizetype at; (at = input_.indexOf(q)) >= 0;) {
                input_.remove(at, q.size());
                send(dataqSerial_);
            }
    }
    for (;;) {
        const qsizetype at = input_.indexOf('\n');
        if (at < 0) break;
        QByteArray line = input_.left(at);
        input_.remove(0, at + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty()) handleCommand(QString::fromLatin1(line));
    }
    if (input_.size() > 4096) input_.clear();
}

void OrvanSimulator::handleCommand(const QString& cmd) {
    commands_ << cmd;
    emit commandReceived(cmd);
    if (mode_ == Mode::Silent) return;
    const QString c = cmd.trimmed();
    if (c.compare("About", Qt::CaseInsensitive) == 0) {
        send("ORVAN8D amplifier simulator, 8 channels, firmware 1.0\r\n");
    } else if (c.compare("Gain", Qt::CaseInsensitive) == 0) {
        send(statusFrame('G', 49));
    } else if (c.compare("GR", Qt::CaseInsensitive) == 0) {
        send("R" + Join(resistances) + "\r\n");
    } else if (c.compare("Plant", Qt::CaseInsensitive) == 0) {
        send(statusFrame('P', 49));
    } else if (c.compare("GPC", Qt::CaseInsensitive) == 0) {
        send("PC=1\r\n");
    } else if (c.compare("GCV", Qt::CaseInsensitive) == 0) {
        send("CV=2.500\r\n");
    } else if (c.compare("GPO", Qt::CaseInsensitive) == 0) {
        send("PO=0\r\n");
    } else if (c.compare("Start", Qt::CaseInsensitive) == 0) {
        streaming_ = true;
        clock_.restart();
        framesDue_ = 0;
        // The insects start anew, like the test signal's time.
        insects_.clear();
        if (signal_ == SignalKind::Epg)
            for (int c = 0; c < 8; ++c)
                insects_.emplace_back(seed_, c, TEpgSynthOptions{});
    } else if (c.compare("Stop", Qt::CaseInsensitive) == 0) {
        streaming_ = false;
        send("OK\r\n");
    } else if (c.startsWith("SM00301,", Qt::CaseInsensitive)) {
        bool ok = false;
        const int ch = c.mid(8).toInt(&ok);
        if (ok && ch >= 1 && ch <= 8) selectedChannel_ = ch;
    } else {
        send("?\r\n");
    }
}

QByteArray OrvanSimulator::statusFrame(char type, int length) const {
    QByteArray text;
    if (type == 'G')
        text = Join(gains);
    else if (type == 'P')
        text = Join(plants);
    else
        text = Join(resistances);
    if (text.size() + 2 <= length) text += "\r\n";
    text = text.left(length);
    text.append(QByteArray(length - text.size(), '\0'));
    return QByteArray(1, type) + text;
}

int OrvanSimulator::ChannelValue(int channel, double t) {
    // Each channel looks like a feeding record of its own: a slow wave whose period and level
    // differ per channel, with short potential drops every 15 s and a 5 Hz ripple in between.
    // The sines take their argument within one period: the same wave, and a day of it costs no
    // more to make than its first minute.
    const double level = -2.0 + 0.5 * channel;
    const double period = 2.0 + channel;
    double v = level + (0.3 + 0.05 * channel) * std::sin(2 * M_PI * std::fmod(t, period) / period);
    const double phase = std::fmod(t + 1.7 * channel, 15.0);
    if (phase < 5.0)
        v += 0.08 * std::sin(2 * M_PI * 5.0 * std::fmod(t, 0.2));
    else if (phase < 5.6)
        v -= 0.8;
    return ValueOfVolts(v);
}

int OrvanSimulator::ValueOfVolts(double volts) {
    const int value = int(std::lround((volts + 6.144) / 0.00075));
    return std::clamp(value, 0, 16383);
}

QByteArray OrvanSimulator::dataFrame(int64_t frame) {
    std::array<float, 8> epg{};
    if (!insects_.empty())
        for (int k = 0; k < 8; ++k)
            insects_[size_t(k)].Generate(&epg[size_t(k)], 1);
    const double t = double(frame) / kFrameRate;
    QByteArray f(19, '\0');
    f[0] = 'S';
    for (int k = 0; k < 9; ++k) {
        const int v = k == 8             ? 0
                      : insects_.empty() ? ChannelValue(k, t)
                                         : ValueOfVolts(epg[size_t(k)]);
        f[1 + 2 * k] = char((v >> 8) & 0xff);
        f[2 + 2 * k] = char(v & 0xff);
    }
    return f;
}

void OrvanSimulator::onTick() {
    if (master_ < 0 || !streaming_ || mode_ == Mode::Silent) return;
    const qint64 due = clock_.elapsed() * kFrameRate * pace_ / 1000;
    QByteArray out;
    // At most 2000 frames at a time: a simulator that falls behind its pace sends on in steady
    // pieces rather than in one ever larger burst.
    const qint64 until = std::min<qint64>(due, framesDue_ + 2000);
    for (; framesDue_ < until; ++framesDue_) {
        if (mode_ == Mode::Garbage) {
            QByteArray junk(19, '\0');
            for (char& c : junk)
                c = char(QRandomGenerator::global()->bounded(256));
            out += junk;
            continue;
        }
        QByteArray frame = dataFrame(framesDue_);
        ++framesSent_;
        if (corruptEvery_ > 0 && framesSent_ % corruptEvery_ == 0) frame[1] = char(0xff);
        out += frame;
        if (framesSent_ % kFramesPerStatus == 0) {
            static const char types[] = {'G', 'P', 'R'};
            const char type = types[statusTurn_++ % 3];
            out += statusFrame(type, type == 'R' ? 15 : 49);
        }
    }
    send(out);
}
