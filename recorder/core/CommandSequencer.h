// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sends a list of amplifier commands one after another on a timer: each command is sent again on
// every tick until its reply line has come, so a silent port keeps it repeating until the owner
// stops it. The amplifier information window and the device selection test both use it.

#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <functional>

class QTimer;

namespace recorder {

class CommandSequencer : public QObject {
    Q_OBJECT
public:
    CommandSequencer(int tickMs, bool detailedLog, QObject* parent = nullptr);

    // Where log lines go.
    std::function<void(const QString&)> log;
    // Called with (upper-cased command, reply) for each reply line.
    std::function<void(const QString&, const QString&)> onReply;

    QSerialPort& port() { return port_; }
    // Opens COM<number> with the amplifier's settings; false with the port's error text.
    bool open(int portNumber, QString* error);
    void close();

    // Starts the list from its first command; an empty list closes the port.
    void start(const QStringList& commands);
    void stop();
    // -1 when idle, else the command being sent.
    int index() const { return index_; }
    bool busy() const { return index_ >= 0; }
    const QStringList& commands() const { return commands_; }
    // Sends one command now, logged like the others.
    void sendCommand(const QString& command);

    void tick();

private:
    void say(const QString& line) {
        if (log) log(line);
    }

    QSerialPort port_;
    QTimer* timer_;
    bool detailed_;
    QStringList commands_;
    int index_ = -1;
    QByteArray buffer_;
};

} // namespace recorder
