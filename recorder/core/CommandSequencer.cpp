// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandSequencer.h"

#include "ComPorts.h"
#include "Numbers.h"
#include "OrvanLink.h"

#include <QTimer>

namespace recorder {

CommandSequencer::CommandSequencer(int tickMs, bool detailedLog, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), detailed_(detailedLog) {
    timer_->setInterval(tickMs);
    connect(timer_, &QTimer::timeout, this, &CommandSequencer::tick);
}

bool CommandSequencer::open(int portNumber, QString* error) {
    // Reopening closes first, which also stops the timer of any running sequence.
    close();
    return OpenComPort(port_, portNumber, orvan::kBaud, error);
}

void CommandSequencer::close() {
    timer_->stop();
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

void CommandSequencer::sendCommand(const QString& command) {
    say("Send [" + command + "]");
    if (!port_.isOpen()) return;
    QByteArray bytes;
    // Each character sends only its low byte, so characters up to U+00FF go out unchanged.
    for (QChar c : command)
        bytes += char(c.unicode() & 0xff);
    port_.write(bytes + "\r\n");
    // Blocks at most 50 ms for the bytes to leave.
    port_.waitForBytesWritten(50);
}

void CommandSequencer::start(const QStringList& commands) {
    commands_ = commands;
    buffer_.clear();
    index_ = commands_.isEmpty() ? -1 : 0;
    if (index_ < 0) {
        say("Close COM port");
        close();
        return;
    }
    sendCommand(commands_[0]);
    timer_->start();
}

void CommandSequencer::stop() {
    timer_->stop();
    index_ = -1;
}

void CommandSequencer::tick() {
    // The timer stays stopped while the tick runs and restarts only when a command remains, so the
    // blocking waits below cannot pile up ticks.
    timer_->stop();
    if (index_ < 0) return;
    if (port_.isOpen()) {
        // Waits at most 10 ms, and only when nothing has arrived yet.
        if (port_.bytesAvailable() == 0) port_.waitForReadyRead(10);
        // Status frames are padded with NUL bytes: they carry nothing and would cut log lines.
        buffer_ += port_.readAll().replace('\0', QByteArray());
        port_.clearError();
    }
    // One reply line is taken per tick; further lines stay in the buffer and are paired with
    // whatever command is current on later ticks.
    const qsizetype at = buffer_.indexOf("\r\n");
    if (at >= 0) {
        const QString reply = QString::fromLatin1(buffer_.left(at));
        say("Received [" + reply + "]");
        const QString cmd = commands_.value(index_).toUpper();
        if (detailed_) say(Format("CmdIndex=%d, cmd=[%s]", index_, cmd));
        if (onReply) onReply(cmd, reply);
        buffer_.remove(0, at + 2);
        if (detailed_) say("Reply after parsing data [" + QString::fromLatin1(buffer_) + "]");
        ++index_;
        // After the reply to the last command the sequence ends and the port closes below.
        if (index_ >= commands_.size()) index_ = -1;
    }
    if (index_ < 0) {
        say("Close COM port");
        close();
    } else {
        // Without a complete reply line the same command is sent again on this tick.
        sendCommand(commands_[index_]);
        timer_->start();
    }
}

} // namespace recorder
