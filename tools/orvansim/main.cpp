// SPDX-License-Identifier: GPL-3.0-or-later
// orvansim: an eight-channel amplifier on a pseudo-terminal, for trying amplifier recordings
// without hardware. It prints the device path to give the recorder, then reads control words
// from its standard input: "silent", "garbage", "normal", "hangup", "quit". Its channels carry a
// known test signal or, with --signal epg, made-up insects' EPG signals.

#include "CommandLine.h"
#include "OrvanSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

// Command-line options set the starting mode, the signal, a planned hang-up and frame spoiling;
// later the words read on standard input can change the mode or hang up. The exit status is 2 for
// a wrong signal or seed, 1 when no pseudo-terminal can be made.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("orvansim");
    QCommandLineParser p;
    p.setApplicationDescription("Eight-channel amplifier simulator on a pseudo-terminal.");
    p.addHelpOption();
    p.addOption({{"v", "version"}, "Show the version and the licence, and exit."});
    p.addOption({"link", "Also make the device reachable as <path> (a symbolic link).", "path"});
    p.addOption({"silent", "Answer nothing and send nothing."});
    p.addOption({"garbage", "Send random bytes instead of frames while streaming."});
    p.addOption({"hangup-after", "Hang up <seconds> after the first Start.", "seconds"});
    p.addOption({"corrupt-every",
                 "Spoil every <n>th data frame (a value beyond 14 bits), which the recorder "
                 "refuses and records as a gap.",
                 "n"});
    p.addOption({"signal",
                 "What the channels carry: \"test\", the known test signal (the default), or "
                 "\"epg\", on channel c the EPG signal of insect c - 1 of the seed, as epgsynth "
                 "makes it, starting anew at every Start.",
                 "signal", "test"});
    p.addOption({"seed", "The insects' seed for --signal epg (default 1).", "seed", "1"});
    p.addOption({"dataq-serial",
                 "Also answer the DATAQ serial number query with <text>, as a DATAQ device does.",
                 "text"});
    p.process(app);
    if (p.isSet("version")) return PrintInfo(ToolVersionText("orvansim"));

    // Lower-casing lets "EPG" pass the check below as well.
    const QString signal = p.value("signal").toLower();
    bool seedOk = false;
    // The seed is checked even when the test signal is used, so a malformed --seed stops the
    // program in either case.
    const uint64_t seed = p.value("seed").toULongLong(&seedOk);
    if (signal != "test" && signal != "epg") {
        std::fprintf(stderr, "orvansim: --signal must be test or epg, not %s\n",
                     qPrintable(p.value("signal")));
        return 2;
    }
    if (!seedOk) {
        std::fprintf(stderr, "orvansim: --seed must be a whole number from 0 up, not %s\n",
                     qPrintable(p.value("seed")));
        return 2;
    }

    OrvanSimulator sim;
    // With "epg" the insects are made again at every Start, so each run starts their signals from
    // the beginning.
    if (signal == "epg") sim.setSignal(OrvanSimulator::SignalKind::Epg, seed);
    if (!sim.open()) {
        std::fprintf(stderr, "orvansim: cannot create a pseudo-terminal: %s\n",
                     qPrintable(sim.errorText()));
        return 1;
    }
    const QString link = p.value("link");
    if (!link.isEmpty()) {
        // An existing file at the link path is removed first, as making a symbolic link fails when
        // the name is taken; a link that cannot be made is reported but not fatal.
        QFile::remove(link);
        if (!QFile::link(sim.devicePath(), link))
            std::fprintf(stderr, "orvansim: cannot make the link %s\n", qPrintable(link));
    }
    if (p.isSet("silent")) sim.setMode(OrvanSimulator::Mode::Silent);
    // When both flags are given, garbage wins, since it is set last; the stdin words can change
    // the mode later.
    if (p.isSet("garbage")) sim.setMode(OrvanSimulator::Mode::Garbage);
    // When the option is absent the value is empty, which leaves the DATAQ serial query
    // unanswered.
    sim.setDataqSerial(p.value("dataq-serial"));
    // An absent or malformed --corrupt-every gives 0, which spoils no frame.
    sim.setCorruptEvery(p.value("corrupt-every").toInt());
    std::printf("%s\n", qPrintable(sim.devicePath()));
    // The flush sends the device path out at once even when standard output is a pipe, where it
    // would otherwise sit in the buffer.
    std::fflush(stdout);

    // An absent or malformed --hangup-after gives 0, which plans no hang-up.
    const int hangupAfter = p.value("hangup-after").toInt();
    QObject::connect(&sim, &OrvanSimulator::commandReceived, [&](const QString& cmd) {
        std::fprintf(stderr, "orvansim: received [%s]\n", qPrintable(cmd));
        if (hangupAfter > 0 && cmd.compare("Start", Qt::CaseInsensitive) == 0)
            QTimer::singleShot(hangupAfter * 1000, &sim, [&] {
                std::fprintf(stderr, "orvansim: hanging up\n");
                sim.hangUp();
            });
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[128];
        // One byte of the buffer is left unused; the bytes of a single read are taken together as
        // one word.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        // A read of 0 is end of input, as with a closed pipe or /dev/null; the notifier would fire
        // on it again and again, so it is turned off and the device goes on.
        if (n <= 0) {
            input.setEnabled(false); // no console: keep running until killed
            return;
        }
        const QString word = QString::fromLocal8Bit(buf, int(n)).trimmed().toLower();
        if (word == "silent")
            sim.setMode(OrvanSimulator::Mode::Silent);
        else if (word == "garbage")
            sim.setMode(OrvanSimulator::Mode::Garbage);
        else if (word == "normal")
            sim.setMode(OrvanSimulator::Mode::Normal);
        else if (word == "hangup")
            sim.hangUp();
        else if (word == "quit")
            app.quit();
        else
            std::fprintf(stderr, "orvansim: words: silent, garbage, normal, hangup, quit\n");
    });
    const int rc = app.exec();
    // The link is removed only after the event loop ends normally; a killed simulator leaves it
    // behind.
    if (!link.isEmpty()) QFile::remove(link);
    return rc;
}
