// SPDX-License-Identifier: GPL-3.0-or-later
// dataqsim: a DATAQ acquisition device on a pseudo-terminal, for trying DATAQ recordings without
// hardware. It prints the device path to give the recorder, then reads control words from its
// standard input: "normal", "silent", "garbage", "pause", "late", "break", "hangup", "quit".

#include "CommandLine.h"
#include "DataqSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

// Nothing beyond argument parsing is checked before the pseudo-terminal is opened, so a wrong
// model, signal or seed exits with status 2 and creates no device; a refused pseudo-terminal exits
// with 1; otherwise the status is that of the event loop once "quit" is read.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("dataqsim");
    QCommandLineParser p;
    p.setApplicationDescription(
        "DATAQ acquisition device simulator on a pseudo-terminal.\n"
        "\n"
        "It speaks the chosen model's serial protocol: DI-148, DI-158 and DI-710 take a NUL\n"
        "followed by a letter and hexadecimal digits and echo every character (A1 name, A2\n"
        "firmware, N0 serial number, M divisor, X timer scaler (DI-710), L scan list, C channel\n"
        "count, S1 start, S0/T0 stop); DI-149 and DI-155 take lower-case lines ended by CR and\n"
        "answer with the line repeated (info 1/2/6, bin, slist, srate, start, stop). Commands the\n"
        "model does not know get no answer.\n"
        "\n"
        "While started it streams scans at the rate the configuration gives (DI-148/158:\n"
        "14745600 / M samples a second over all scan-list entries; DI-710: 14400 / (X (channels\n"
        "+ M)) per channel; DI-149/155: 750000 / srate over all channels), two bytes per entry,\n"
        "low byte first, bit 0 of each byte a sync bit (clear only in the first byte of a scan),\n"
        "the other 7 + 7 bits a 14-bit offset-binary word.\n"
        "\n"
        "The signal: channel c (the device's channel number) at scan s, counted from 0 at each\n"
        "start, carries the value v = (331 x (2c + 1) x s + 2048 x c) mod 16384, which is\n"
        "full scale x (v / 8192 - 1) volts. Example: channel 1 at scan 2 is 1986 + 2048 = 4034.\n"
        "The DI-148, DI-158 and DI-149 measure with 12 bits: the two lowest bits of v are zero,\n"
        "and in the first word of each scan they carry the digital inputs D1 D0 (01, 10, 11 in\n"
        "turn, five scans each). The DI-710 and DI-155 send all 14 bits.\n"
        "\n"
        "With --signal epg, channel c carries instead the EPG signal of insect c of the seed (as\n"
        "epgsynth makes it) at the rate the configuration gives, as volts of a +-10 V full\n"
        "scale: v = 8192 x (volts / 10 + 1), starting anew at each start.\n"
        "\n"
        "Standard input: normal, silent (no answers, no data), garbage (bytes that break the\n"
        "sync pattern in place of scans, each taking its scan's number), pause (the next scan\n"
        "stops before its last byte and nothing follows), late (after pause: the rest of the\n"
        "scan follows, nothing is lost), break (after pause: the rest never comes, the scans\n"
        "due meanwhile follow), hangup (the device goes away), quit.");
    p.addHelpOption();
    p.addOption({{"v", "version"}, "Show the version and the licence, and exit."});
    p.addOption(
        {"model", "DI-158, DI-148, DI-710, DI-149 or DI-155 (default DI-158).", "model", "DI-158"});
    p.addOption({"serial",
                 "The serial number reply (NUL family: ending in the two gain option "
                 "digits, 00 without the gain option).",
                 "text"});
    p.addOption({"pace", "Stream <n> times faster than the configured rate.", "n", "1"});
    p.addOption({"signal",
                 "What the channels carry: \"test\", the known signal (the default), or "
                 "\"epg\", made-up insects' EPG signals.",
                 "signal", "test"});
    p.addOption({"seed", "The insects' seed for --signal epg (default 1).", "seed", "1"});
    p.addOption({"link", "Also make the device reachable as <path> (a symbolic link).", "path"});
    p.process(app);
    // The version request is answered before any device is made, so asking for it creates no
    // pseudo-terminal.
    if (p.isSet("version")) return PrintInfo(ToolVersionText("dataqsim"));

    DataqSimulator::Model model;
    // The model text is left to ParseModel; any name it does not accept ends the program with
    // status 2.
    if (!DataqSimulator::ParseModel(p.value("model"), &model)) {
        std::fprintf(stderr, "dataqsim: unknown model %s\n", qPrintable(p.value("model")));
        return 2;
    }
    // Lower-casing lets "EPG" or "Test" pass the check below as well.
    const QString signal = p.value("signal").toLower();
    bool seedOk = false;
    // The seed is parsed and checked even when the test signal is chosen, so a malformed --seed
    // refuses to start in either case.
    const uint64_t seed = p.value("seed").toULongLong(&seedOk);
    if (signal != "test" && signal != "epg") {
        std::fprintf(stderr, "dataqsim: --signal must be test or epg, not %s\n",
                     qPrintable(p.value("signal")));
        return 2;
    }
    if (!seedOk) {
        std::fprintf(stderr, "dataqsim: --seed must be a whole number from 0 up, not %s\n",
                     qPrintable(p.value("seed")));
        return 2;
    }
    DataqSimulator sim(model);
    // setSignal is called only for "epg"; with "test" the simulator keeps whatever signal it was
    // built with.
    if (signal == "epg") sim.setSignal(DataqSimulator::SignalKind::Epg, seed);
    // Without --serial the simulator's own serial number reply stays as it is.
    if (p.isSet("serial")) sim.setSerial(p.value("serial"));
    // The --pace text goes through toInt unchecked: a value that is not a number reaches setPace
    // as 0.
    sim.setPace(p.value("pace").toInt());
    if (!sim.open()) {
        std::fprintf(stderr, "dataqsim: cannot create a pseudo-terminal: %s\n",
                     qPrintable(sim.errorText()));
        return 1;
    }
    const QString link = p.value("link");
    if (!link.isEmpty()) {
        // An existing file at the link path is removed first, because making a symbolic link fails
        // when the name is already taken.
        QFile::remove(link);
        // A link that cannot be made is reported but not fatal: the device stays reachable through
        // the printed path.
        if (!QFile::link(sim.devicePath(), link))
            std::fprintf(stderr, "dataqsim: cannot make the link %s\n", qPrintable(link));
    }
    // The device path is the one line on standard output, and it is flushed at once, so a script
    // reading it through a pipe gets it before the event loop starts.
    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);
    // Every received command is logged to standard error, whatever the mode the simulator is in.
    QObject::connect(&sim, &DataqSimulator::commandReceived, [](const QByteArray& cmd) {
        QByteArray shown = cmd;
        // NUL and CR are spelled out so both command families stay readable in the log: a
        // NUL-family name query shows as "<NUL>A1", a line command as "info 1<CR>".
        shown.replace('\0', "<NUL>").replace('\r', "<CR>");
        std::fprintf(stderr, "dataqsim: received %s\n", shown.constData());
    });

    // Standard input is watched by the event loop, so control words arrive between scans without
    // blocking the streaming.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[128];
        // One byte of the buffer is left unused; the bytes of a single read are taken together as
        // one word.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        // A read of 0 is end of input, as when standard input is a closed pipe or /dev/null; the
        // notifier would keep firing on it, so it is turned off and the device goes on running.
        if (n <= 0) {
            input.setEnabled(false); // no console: keep running until killed
            return;
        }
        const QString word = QString::fromLocal8Bit(buf, int(n)).trimmed().toLower();
        // "pause" is meant to come first, and "late" or "break" afterwards decides whether the
        // held-back rest of that scan is sent or dropped.
        if (word == "silent")
            sim.setMode(DataqSimulator::Mode::Silent);
        else if (word == "garbage")
            sim.setMode(DataqSimulator::Mode::Garbage);
        else if (word == "normal")
            sim.setMode(DataqSimulator::Mode::Normal);
        else if (word == "pause")
            sim.pauseMidScan();
        else if (word == "late")
            sim.resume(false);
        else if (word == "break")
            sim.resume(true);
        else if (word == "hangup")
            sim.hangUp();
        else if (word == "quit")
            app.quit();
        else
            std::fprintf(stderr, "dataqsim: words: normal, silent, garbage, pause, late, break, "
                                 "hangup, quit\n");
    });
    const int rc = app.exec();
    // The link is removed only after a normal end of the event loop, so a killed simulator leaves
    // it behind.
    if (!link.isEmpty()) QFile::remove(link);
    return rc;
}
