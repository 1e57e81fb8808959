// SPDX-License-Identifier: GPL-3.0-or-later
// The recording run without any window: a demo, a DATAQ and an amplifier recording driven
// through TRecordingRun alone, each of the ways a run ends, and what stays on disk afterwards.

#include "AcquisitionSource.h"
#include "Clock.h"
#include "ComPorts.h"
#include "Dialogs.h"
#include "DisplayMemory.h"
#include "HourFile.h"
#include "Numbers.h"
#include "Options.h"
#include "OrvanSimulator.h"
#include "Paths.h"
#include "RecorderLogs.h"
#include "RecordingRun.h"
#include "SerialPorts.h"
#include "SimDataq.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "acqclasses.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>

using namespace recorder;

namespace {

// A run with everything it needs and nothing else: options, logs, display memory, a source, and
// hooks that write down what an observer would see.
struct RunParts {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedDataDirectory dataInstalled{data.path()};
    ScopedScriptedDialogs dialogs;
    TOptions options;
    TRecorderLogs logs;
    TDisplayMemory memory;
    TRecordingRun run{options, logs, memory};
    TSimulatedDataq control;
    std::unique_ptr<IAcquisitionSource> source;

    QStringList statuses;
    QList<RunEnd> ends;
    QList<bool> recordingStates;
    QList<RunState> statesWhileConverting;
    QStringList converted;
    int64_t pointsShown = 0;
    std::function<void(int64_t)> afterBlock; // points so far, after each block is shown

    RunParts() {
        RecordingHooks& h = run.Hooks;
        h.status = [this](const QString& s) { statuses << s; };
        h.ended = [this](RunEnd e) { ends << e; };
        h.recordingStateChanged = [this](bool r) { recordingStates << r; };
        h.pointsAdded = [this](int64_t from, int count, const double*) {
            EXPECT_EQ(from, pointsShown);
            pointsShown += count;
            if (afterBlock) afterBlock(run.PointsSoFar());
        };
        h.convert = [this](int, const QString& path, const QStringList&, double) {
            statesWhileConverting << run.State();
            converted << path;
            return true;
        };
        h.freeSpace = [](const QString&) { return int64_t(1) << 40; };
    }

    void use(const QString& port, const QString& model, int channels) {
        run.SetSource(nullptr);
        source = MakeAcquisitionSource(port, 38400, model, &control);
        for (int k = 0; k < channels; ++k)
            source->Sampler().SetChannel(k, k, source->Sampler().DefaultGainCode());
        run.SetSource(source.get());
    }
    RunRequest request(double hours, int channels) const {
        RunRequest r;
        r.fileName = "plant7";
        r.hours = hours;
        r.comment2 = "plant 7";
        r.channels = channels;
        r.rate = 100;
        return r;
    }
    QString file(const QString& name) const { return QDir(data.path()).filePath(name); }
    const QStringList& log() const { return logs.measurement; }
};

struct ClockedRun : RunParts, ::testing::Test {
    ManualClock clock;
    ScopedClock installed{clock};

    void runDemo() {
        for (int i = 0; i < 100000 && run.Recording(); ++i) {
            clock.advance(run.DemoTimer()->interval());
            run.DemoTick();
        }
    }
    void runDataq() {
        for (int i = 0; i < 100000 && run.Recording(); ++i) {
            clock.advance(250);
            control.Poll();
        }
    }
};

} // namespace

TEST_F(ClockedRun, DemoRecordingOfAHundredthOfAnHour) {
    logs.level = 1;
    use("", "Demo", 4);
    ASSERT_TRUE(run.Start(request(0.01, 4)));
    EXPECT_EQ(run.State(), RunState::Recording);
    EXPECT_TRUE(run.DemoTimer()->isActive());
    EXPECT_EQ(run.DemoTimer()->interval(), 250);
    EXPECT_EQ(run.PlannedPoints(), 3600);
    runDemo();

    EXPECT_EQ(run.State(), RunState::Idle);
    EXPECT_FALSE(run.DemoTimer()->isActive());
    EXPECT_EQ(ends, QList<RunEnd>({RunEnd::Planned}));
    EXPECT_EQ(recordingStates, QList<bool>({true, false}));
    EXPECT_EQ(statesWhileConverting, QList<RunState>({RunState::Converting}));
    EXPECT_EQ(converted, QStringList({file("plant7.aq4")}));
    EXPECT_EQ(run.PointsSoFar(), 3600);
    EXPECT_EQ(pointsShown, 3600);
    EXPECT_EQ(memory.Count(), 3600);
    EXPECT_NEAR(memory.Times()[3599], 35.99, 1e-9);
    EXPECT_EQ(run.CallCount(), 144);
    EXPECT_FALSE(run.AbortedFlag());
    EXPECT_FALSE(run.PrimaryFileOpen());

    // The header holds comment line 1 as it was rewritten at the stop, then every frame.
    const QByteArray bytes = ReadAll(file("plant7.aq4"));
    const QByteArray header = HeaderBytes({run.Comment1(), "plant 7", ""});
    EXPECT_TRUE(run.Comment1().startsWith("ZOR: "));
    ASSERT_EQ(bytes.size(), header.size() + 3600 * 16);
    EXPECT_EQ(bytes.left(header.size()), header);

    for (const char* line :
         {"Demo device", "Requested recording time: 36 sec = 3600 points/channel",
          "Number of samples/channel: 3600 (3600)",
          "Total bytes written      : 57600 (14400/channel)", "Specified sample rate: 100.00 Hz",
          "Calls to NewData     : 144", "Overruns: 0"})
        EXPECT_TRUE(log().contains(line)) << line;
    // The demo measures no rate of its own.
    EXPECT_FALSE(log().join('\n').contains("Measured  sample rate"));
    EXPECT_EQ(log().filter("processed in").size(), 145); // one a block, the last one twice
    EXPECT_EQ(statuses.filter("> Recording done ").size(), 1);

    // Without a window the run writes its log file itself.
    QStringList dumped;
    logs.Dump(dumped);
    EXPECT_EQ(ReadAll(file("plant7_log.txt")), dumped.join("\r\n").toLatin1() + "\r\n");
}

// However a run ends, it ends once, what was written stays, and the header is rewritten. Only a
// handler that sees the end gives the statistics.
TEST(RecordingRunCore, EveryEndKeepsWhatWasWritten) {
    ManualClock clock;
    ScopedClock installed{clock};
    struct Case {
        const char* what;
        const char* model;
        std::function<void(RunParts&)> endIt; // after the 10th block; none for the planned end
        bool answer;                          // to the conversion question
        RunEnd end;
        QString question;
    };
    const QString byUser = "Measurement aborted by user. Convert data to hour-based files?";
    const QString byDevice =
        "Measurement aborted by hardware (control) error. Convert data to hour-based files?";
    const QString byFile = "Measurement aborted by file error. Convert data to hour-based files?";
    // The disk takes half of the next block: the whole blocks before it stay.
    FailingDisk disk(DiskFault::FileSizeLimit);
    const auto fillDisk = [&disk](RunParts& p) {
        disk.arm(QFile(p.file("plant7.aq4")).size() + 200);
    };
    const Case cases[] = {
        {"planned end", "Demo", nullptr, false, RunEnd::Planned, ""},
        {"STOP between blocks", "Demo", [](RunParts& p) { p.run.UserStop(); }, true, RunEnd::User,
         byUser},
        {"control error 19", "158", [](RunParts& p) { p.control.InjectControlError(19); }, false,
         RunEnd::DeviceError, byDevice},
        {"disk full", "Demo", fillDisk, false, RunEnd::FileError, byFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunParts p;
        p.use("COM4", c.model, 4);
        p.dialogs.yesNoAnswers = {c.answer};
        int blocks = 0;
        p.afterBlock = [&](int64_t) { ++blocks; };
        ASSERT_TRUE(p.run.Start(p.request(0.01, 4)));
        bool endedIt = false;
        for (int i = 0; i < 1000 && p.run.State() != RunState::Idle; ++i) {
            clock.advance(250);
            if (p.source->Traits().pacedByTimer)
                p.run.DemoTick();
            else
                p.control.Poll();
            if (blocks == 10 && c.endIt && !endedIt) {
                endedIt = true;
                c.endIt(p);
            }
        }
        disk.disarm();
        EXPECT_EQ(p.run.State(), RunState::Idle);
        EXPECT_EQ(p.ends, QList<RunEnd>({c.end}));
        EXPECT_EQ(p.recordingStates, QList<bool>({true, false}));
        EXPECT_EQ(p.dialogs.questions,
                  c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_EQ(p.run.AbortedFlag(), !c.question.isEmpty());
        EXPECT_EQ(p.converted.size(), c.question.isEmpty() || c.answer ? 1 : 0);
        const int64_t n = p.run.PointsSoFar();
        if (c.end == RunEnd::Planned) {
            EXPECT_EQ(n, 3600);
        } else { // ten blocks of 25, and the one that brings the error of the device or disk
            EXPECT_GE(n, 250);
            EXPECT_LE(n, 275);
        }
        const bool fileFailed = c.end == RunEnd::FileError;
        const QByteArray header = HeaderBytes(p.run.HeaderLines());
        const QByteArray bytes = ReadAll(p.file("plant7.aq4"));
        EXPECT_EQ(p.run.ByteTotal(), (fileFailed ? 250 : n) * 16);
        EXPECT_EQ(bytes.size(), header.size() + p.run.ByteTotal());
        EXPECT_EQ(bytes.left(header.size()), header);
        EXPECT_EQ(p.log().filter(QRegularExpression("^Stopped at ")).size(), 1);
        // Every end but the device's own error gives the statistics, once.
        EXPECT_EQ(p.log().filter("Calls to NewData").size(), c.end == RunEnd::DeviceError ? 0 : 1);
        EXPECT_TRUE(QFile::exists(p.file("plant7_log.txt")));
    }
}

// A device whose clock cannot make the rate asked for (a two-channel DI-158 without padding made
// 112.50 Hz for 100 Hz) is refused at START with both rates named, and nothing is created; one
// within 1 % records at the rate it makes, which the header then carries.
TEST_F(ClockedRun, ARateTheDeviceCannotMakeIsRefusedAtStart) {
    class OffRate : public IAcquisitionSource {
    public:
        explicit OffRate(double made)
            : IAcquisitionSource(std::make_unique<TSampler>("COM3", 38400, "158"), {}),
              made_(made) {}
        bool Start(const TSourceStart&, IBlockSink&) override { return false; }
        int ReadBlock(int, int) override { return -1; }
        double RateFor(double) override { return made_; }

    private:
        double made_;
    };
    OffRate off(112.5018);
    run.SetSource(&off);
    EXPECT_FALSE(run.Start(request(0.01, 2)));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              "The DATAQ DI-158 cannot record at 100.00 Hz per channel with 2 channels; the "
              "nearest rate it makes is 112.50 Hz.\rChoose a sample rate it can make in the "
              "options.");
    EXPECT_EQ(run.State(), RunState::Idle);
    EXPECT_FALSE(QFile::exists(file("plant7.aq2")));

    OffRate close(100.5);
    run.SetSource(&close);
    run.Start(request(0.01, 2)); // the source refuses to start, after the checks
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[1].startsWith("The recording did not start.\rControl error."));
    EXPECT_EQ(run.Rate(), 100.5);
    EXPECT_TRUE(run.Comment1().endsWith("smpl.frq= 100.500Hz"));
    // The file of a start that failed held a header alone: it is not left behind.
    EXPECT_FALSE(QFile::exists(file("plant7.aq2")));
    run.SetSource(nullptr);
}

// STOP pressed by something the block's display runs: the block is written whole, the run ends
// once, and the statistics are logged once.
TEST_F(ClockedRun, StopInsideABlockEndsTheRunOnce) {
    use("", "Demo", 4);
    afterBlock = [this](int64_t n) {
        if (n == 125) run.UserStop();
        EXPECT_NE(run.State(), RunState::Idle); // not over while the block is still handled
    };
    ASSERT_TRUE(run.Start(request(0.01, 4)));
    runDemo();
    EXPECT_EQ(run.State(), RunState::Idle);
    EXPECT_EQ(ends, QList<RunEnd>({RunEnd::User}));
    EXPECT_EQ(run.PointsSoFar(), 125);
    EXPECT_EQ(ReadAll(file("plant7.aq4")).size(), HeaderBytes(run.HeaderLines()).size() + 125 * 16);
    EXPECT_EQ(log().filter("Calls to NewData     : 5").size(), 1);
    EXPECT_TRUE(converted.isEmpty()); // the question was answered No
}

namespace {
// The amplifier's pace, and a recording's clock that stands still unless the test moves it: the
// amplifier is silent only where a test makes it so, however busy the machine is. Both are set
// before the run's parts are made and put back after they are gone (the reader that closes the
// port on the way out still uses them).
struct AmplifierTime {
    ScopedOrvanPace pace{kTestPace};
    ManualClock clock;
    ScopedClock clockInstalled{clock};
};

// The amplifier on a pseudo-terminal, answering from its own thread, in the amplifier's time run
// faster (OrvanPace.h): its frames come at 100 a second of that time and their time stamps count
// frames.
struct AmplifierRun : AmplifierTime, RunParts, ::testing::Test {
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};
    SimulatorThread simThread{kTestPace};
    const QStringList& statusLines = run.Selection().statusLines;

    AmplifierRun() {
        SetComPortPath(7, simThread.sim->devicePath());
        use("COM7", "ORVAN8D", 8);
    }
    // Every data frame the simulator sent has reached the run: none is still on its way to end a
    // silence the test is about to make.
    bool allFramesTaken() {
        int sent = 0;
        simThread.run([&] { sent = simThread.sim->framesSent(); });
        return run.PointsSoFar() + source->Sampler().BlockTimeCount() >= sent;
    }
};
} // namespace

TEST_F(AmplifierRun, RecordsUntilThePlannedEnd) {
    ASSERT_TRUE(simThread.opened);
    RunRequest r = request(0.001, 8); // 360 frames
    r.rate = 200;                     // the amplifier's own rate wins
    ASSERT_TRUE(run.Start(r));        // returns at once: the frames come as events
    EXPECT_EQ(run.State(), RunState::Recording);
    ASSERT_TRUE(WaitUntil([&] { return run.State() == RunState::Idle; }, 20000));
    EXPECT_EQ(ends, QList<RunEnd>({RunEnd::Planned}));
    EXPECT_EQ(run.Rate(), 100);
    EXPECT_EQ(run.PointsSoFar(), 360);
    EXPECT_EQ(run.CallCount(), 36); // every ten frames
    EXPECT_NEAR(memory.Times()[359], 3.59, 1e-5);
    EXPECT_EQ(ReadAll(file("plant7.aq8")).size(), HeaderBytes(run.HeaderLines()).size() + 360 * 32);
    EXPECT_TRUE(log().contains("------------------------------------------------------"));
    EXPECT_FALSE(log().join('\n').contains("Control error count"));
    EXPECT_FALSE(statusLines.isEmpty());
    // The reader stops the stream on its own time after the run has ended.
    EXPECT_TRUE(WaitUntil([&] {
        bool streaming = true;
        simThread.run([&] { streaming = simThread.sim->streaming(); });
        return !streaming;
    }));
}

TEST_F(AmplifierRun, UnpluggedAmplifierEndsTheRunAndKeepsTheData) {
    ASSERT_TRUE(simThread.opened);
    dialogs.yesNoAnswers = {true};
    // Pulled out after five blocks, counted in frames rather than time.
    afterBlock = [this](int64_t n) {
        if (n == 50) simThread.run([this] { simThread.sim->hangUp(); });
    };
    ASSERT_TRUE(run.Start(request(0.01, 8)));
    ASSERT_TRUE(WaitUntil([&] { return run.State() == RunState::Idle; }, 20000));
    EXPECT_EQ(ends, QList<RunEnd>({RunEnd::DeviceLost}));
    // One question in plain words; the system's own text only in the log.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("Amplifier lost: the amplifier's connection was "
                                                "broken; it may have been unplugged or switched "
                                                "off.\rThe recording has been stopped. The data "
                                                "written before are kept in "))
        << dialogs.questions[0].toStdString();
    EXPECT_EQ(log().filter(QRegularExpression("^ *\\d+: Amplifier lost: \\S")).size(), 1)
        << log().join('\n').toStdString();
    const int64_t n = run.PointsSoFar();
    EXPECT_GE(n, 50);
    EXPECT_LT(n, 3600);
    EXPECT_EQ(ReadAll(file("plant7.aq8")).size(), HeaderBytes(run.HeaderLines()).size() + n * 32);
    EXPECT_EQ(converted, QStringList({file("plant7.aq8")}));
}

// Noise on the line is not recorded: frames whose values the amplifier cannot send are refused,
// the stream is found again, and the time without data frames is reported as silence.
TEST_F(AmplifierRun, GarbageIsRefusedAndReportedAsSilence) {
    ASSERT_TRUE(simThread.opened);
    using Mode = OrvanSimulator::Mode;
    QList<int> silences;
    run.Hooks.deviceSilent = [&](int seconds) {
        silences << seconds;
        if (seconds == 2) simThread.run([&] { simThread.sim->setMode(Mode::Normal); });
    };
    bool garbage = false;
    afterBlock = [&](int64_t n) {
        if (n != 100) return;
        simThread.run([&] { simThread.sim->setMode(Mode::Garbage); });
        garbage = true;
    };
    ASSERT_TRUE(run.Start(request(0.001, 8))); // 360 frames
    // Once the last frame before the garbage has come and garbage has been refused, the
    // recording's clock moves on by 2 s.
    ASSERT_TRUE(WaitUntil([&] {
        return garbage && allFramesTaken() && !source->StopLines().contains("Refused frames: 0");
    }));
    clock.advance(2000);
    ASSERT_TRUE(WaitUntil([&] { return run.State() == RunState::Idle; }, 30000));
    EXPECT_EQ(ends, QList<RunEnd>({RunEnd::Planned}));
    // Reported at 2 s, when the stream is switched back; a busy machine may count one more.
    ASSERT_GE(silences.size(), 2);
    EXPECT_EQ(silences.front(), 2);
    EXPECT_EQ(silences.back(), 0);
    EXPECT_EQ(
        log().filter(QRegularExpression("^ *\\d+: No data from the amplifier for 2 s$")).size(), 1);
    EXPECT_EQ(log()
                  .filter(QRegularExpression("^ *\\d+: Data from the amplifier again after \\d s$"))
                  .size(),
              1);

    const QStringList refused = log().filter(QRegularExpression("^Refused frames: [1-9]\\d*$"));
    EXPECT_EQ(refused.size(), 1) << log().join('\n').toStdString();
    const QByteArray bytes = ReadAll(file("plant7.aq8"));
    const qsizetype header = HeaderBytes(run.HeaderLines()).size();
    ASSERT_EQ(bytes.size(), header + 360 * 32);
    int outside = 0;
    for (qsizetype at = header; at < bytes.size(); at += 4) {
        float v = 0;
        std::memcpy(&v, bytes.constData() + at, 4);
        if (!(v >= -6.144f && v <= 6.14325f)) ++outside;
    }
    EXPECT_EQ(outside, 0);
}

// The disk that fills during a run, on a filesystem of 64 KiB (as root) or under a limit on the
// size of files: the watch sees at its minute mark that the room left holds less than five
// minutes, stops the run as STOP would, and says why. Every block before is kept.
TEST(RecordingRunCore, DiskWatchStopsARunBeforeTheDiskIsFull) {
    ManualClock clock;
    ScopedClock installed{clock};
    for (DiskFault fault : {DiskFault::FullTmpfs, DiskFault::FileSizeLimit}) {
        SCOPED_TRACE(::testing::PrintToString(fault));
        FailingDisk disk(fault);
        if (!disk.skipReason().isEmpty()) {
            std::cout << "not tried: " << disk.skipReason().toStdString() << "\n";
            continue;
        }
        RunParts p;
        if (fault == DiskFault::FullTmpfs) {
            SetDataDirectory(disk.path());
            p.run.Hooks.freeSpace = nullptr; // the tiny disk's own figure
        }
        p.use("", "Demo", 2);
        QList<int64_t> timesLeft;
        p.run.Hooks.diskTimeLeft = [&](int64_t s) { timesLeft << s; };
        // The disk fills at 55 s, the watch looks at 0 and 60 s (2 channels, 800 bytes a second).
        const QString path = QDir(DataDirectory()).filePath("plant7.aq2");
        p.afterBlock = [&](int64_t n) {
            if (n != 5500) return;
            if (fault == DiskFault::FullTmpfs) {
                disk.arm();
                disk.leaveFree(8192);
            } else {
                disk.arm(QFile(path).size() + 8192);
            }
        };
        // Go on although the disk is small (the tiny filesystem asks); no conversion.
        p.dialogs.yesNoAnswers =
            fault == DiskFault::FullTmpfs ? std::deque<bool>{true, false} : std::deque<bool>{false};
        ASSERT_TRUE(p.run.Start(p.request(0.02, 2))); // 72 s, 57600 bytes
        for (int i = 0; i < 1000 && p.run.State() != RunState::Idle; ++i) {
            clock.advance(250);
            p.run.DemoTick();
        }
        disk.disarm();
        EXPECT_EQ(p.ends, QList<RunEnd>({RunEnd::DiskFull}));
        ASSERT_EQ(timesLeft.size(), 2);
        EXPECT_GT(timesLeft[0], 60);
        EXPECT_LT(timesLeft[1], 10);
        ASSERT_FALSE(p.dialogs.messages.isEmpty());
        EXPECT_TRUE(p.dialogs.messages[0].startsWith(
            "The disk of the data folder has room for less than five minutes of recording ("))
            << p.dialogs.messages[0].toStdString();
        EXPECT_EQ(p.dialogs.questions.last(), "Measurement stopped because the disk is almost "
                                              "full. Convert data to hour-based files?");
        EXPECT_EQ(p.statuses.filter("> Stopped: the disk is almost full (room for 0:00:").size(),
                  1);
        const int64_t n = p.run.PointsSoFar();
        EXPECT_EQ(n, 6025); // the block at the minute mark is the last
        EXPECT_EQ(p.run.ByteTotal(), n * 8);
        const QByteArray header = HeaderBytes(p.run.HeaderLines());
        const QByteArray bytes = ReadAll(path);
        EXPECT_EQ(bytes.size(), header.size() + n * 8);
        EXPECT_EQ(bytes.left(header.size()), header);
    }
}
