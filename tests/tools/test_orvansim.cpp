// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrvanSimulator.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The recorder's side of the link, kept minimal: a raw serial port on the simulator's device.
class Host {
public:
    // The port is opened in the constructor, so `ok` is final once a Host exists; each test checks
    // it before sending anything.
    explicit Host(const QString& path) {
        port.setPortName(path);
        port.setBaudRate(115200);
        ok = port.open(QIODevice::ReadWrite);
    }
    // The CR LF ending is how the simulator is expected to see the end of each command.
    void send(const QByteArray& cmd) {
        port.write(cmd + "\r\n");
        port.flush();
    }
    // Waits (processing events, so the simulator in this thread runs) until n bytes came.
    QByteArray read(int n, int timeoutMs = 1000) {
        QElapsedTimer t;
        t.start();
        while (buffer.size() < n && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            port.waitForReadyRead(5);
            buffer += port.readAll();
        }
        QByteArray out = buffer.left(n);
        buffer.remove(0, out.size());
        return out;
    }
    // Reads one byte at a time and drops CR, so "OK\r\n" gives "OK"; on timeout it returns
    // whatever part of the line arrived.
    QByteArray line(int timeoutMs = 1000) {
        QByteArray out;
        for (;;) {
            const QByteArray c = read(1, timeoutMs);
            if (c.isEmpty()) return out;
            if (c == "\n") return out;
            if (c != "\r") out += c;
        }
    }
    QSerialPort port;
    QByteArray buffer;
    bool ok = false;
};

} // namespace

TEST(OrvanSimulator, AnswersCommandsAndStreamsFrames) {
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open()) << sim.errorText().toStdString();
    Host host(sim.devicePath());
    ASSERT_TRUE(host.ok) << host.port.errorString().toStdString();

    host.send("About");
    EXPECT_TRUE(host.line().contains("ORVAN8D"));
    host.send("Gain");
    // The Gain answer is read by byte count: a 'G' and then text that the test checks only by its
    // start.
    const QByteArray g = host.read(50);
    ASSERT_EQ(g.size(), 50);
    EXPECT_EQ(g[0], 'G');
    EXPECT_TRUE(g.mid(1).startsWith("512,512,1023,0,256,768,1056,4095\r\n"));
    host.send("GR");
    EXPECT_EQ(host.line(), "R0,1,0,1,0,1,0,7");
    // The test relies on the first line after SM and Stop being "OK", so SM must not send back a
    // line of its own.
    host.send("SM00301,00003");
    host.send("Stop");
    EXPECT_EQ(host.line(), "OK");
    EXPECT_EQ(sim.selectedChannel(), 3);

    host.send("Start");
    int data = 0, status = 0;
    // Each frame starts with a type byte: "S" has 18 more bytes, "G" and "P" have 49, and "R" has
    // 15.
    for (int i = 0; i < 60; ++i) {
        const QByteArray type = host.read(1);
        ASSERT_EQ(type.size(), 1);
        if (type == "S") {
            const QByteArray f = host.read(18);
            ASSERT_EQ(f.size(), 18);
            // The first channel's word is big-endian in the frame's first two bytes and must lie
            // in the 14-bit range 0..16383.
            const int v0 = (quint8(f[0]) << 8) | quint8(f[1]);
            EXPECT_GE(v0, 0);
            EXPECT_LE(v0, 16383);
            ++data;
        } else {
            ASSERT_TRUE(type == "G" || type == "P" || type == "R") << type.toStdString();
            EXPECT_EQ(host.read(type == "R" ? 15 : 49).size(), type == "R" ? 15 : 49);
            ++status;
        }
    }
    // Requiring at least 58 data frames out of 60 allows a couple of status frames in between.
    EXPECT_GE(data, 58);
    EXPECT_GE(status, 1);
    host.send("Stop");
    // Frames already on their way may come before the OK.
    bool sawOk = false;
    // Binary frames still in flight get read as parts of "lines", so the test only asks that some
    // line end in OK, waiting 300 ms for each.
    for (int i = 0; i < 200 && !sawOk; ++i)
        sawOk = host.line(300).endsWith("OK");
    EXPECT_TRUE(sawOk);
    EXPECT_FALSE(sim.streaming());
}

TEST(OrvanSimulator, SilentGarbageAndHangUp) {
    OrvanSimulator sim;
    ASSERT_TRUE(sim.open());
    Host host(sim.devicePath());
    ASSERT_TRUE(host.ok);
    sim.setMode(OrvanSimulator::Mode::Silent);
    host.send("About");
    // Silent still records the command; it only suppresses the answer.
    EXPECT_TRUE(host.read(1, 300).isEmpty());
    EXPECT_EQ(sim.commands(), QStringList({"About"}));

    sim.setMode(OrvanSimulator::Mode::Garbage);
    host.send("Start");
    EXPECT_EQ(host.read(100).size(), 100);

    sim.hangUp();
    // A large count with a short timeout just empties whatever was already in the terminal's
    // queue.
    host.read(100000, 200); // drain what was in flight
    EXPECT_TRUE(host.read(1, 200).isEmpty());
    EXPECT_FALSE(sim.isOpen());
}

TEST(OrvanSimulator, ChannelsDifferAndStayInRange) {
    for (int ch = 0; ch < 8; ++ch)
        for (double t = 0; t < 30; t += 0.37) {
            const int v = OrvanSimulator::ChannelValue(ch, t);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 16383);
        }
    EXPECT_NE(OrvanSimulator::ChannelValue(0, 1.0), OrvanSimulator::ChannelValue(5, 1.0));
}

TEST(OrvanSimulator, TheEpgSignalIsEachChannelsInsectFromEveryStart) {
    OrvanSimulator sim;
    // Seed 5 and pace 10 run the same signal ten times faster, so 120 frames arrive quickly while
    // the values stay unchanged.
    sim.setSignal(OrvanSimulator::SignalKind::Epg, 5);
    sim.setPace(10);
    ASSERT_TRUE(sim.open());
    Host host(sim.devicePath());
    ASSERT_TRUE(host.ok);
    for (int start = 0; start < 2; ++start) {
        // A fresh generator for each channel on every start mirrors what the simulator should do.
        // The second pass checks that it restarts the signal rather than continuing it.
        std::vector<TEpgSynth> insects;
        for (int c = 0; c < 8; ++c)
            insects.emplace_back(5, c);
        host.send("Start");
        for (int frame = 0; frame < 120;) {
            const QByteArray type = host.read(1);
            ASSERT_EQ(type.size(), 1);
            if (type != "S") {
                ASSERT_EQ(host.read(type == "R" ? 15 : 49).size(), type == "R" ? 15 : 49);
                continue;
            }
            const QByteArray f = host.read(18);
            ASSERT_EQ(f.size(), 18);
            for (int c = 0; c < 8; ++c) {
                float volts = 0;
                insects[size_t(c)].Generate(&volts, 1);
                ASSERT_EQ((quint8(f[2 * c]) << 8) | quint8(f[2 * c + 1]),
                          OrvanSimulator::ValueOfVolts(volts))
                    << "start " << start << ", frame " << frame << ", channel " << c;
            }
            ++frame;
        }
        host.send("Stop");
        for (int i = 0; i < 200 && !host.line(300).endsWith("OK"); ++i) {
        }
        // Bytes that came after the OK belong to no frame and would throw off the next start's
        // frame boundaries.
        host.buffer.clear();
    }
}
