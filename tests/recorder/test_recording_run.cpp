// SPDX-License-Identifier: GPL-3.0-or-later
// A whole recording driven by a clock of the test's own: the start checks, runs with the demo
// source and the simulated DATAQ device, the three ways a run ends, a block that cannot be
// written, the bytes of the primary file and the hour files, and a recording whose program dies.

#include "Clock.h"
#include "Conversion.h"
#include "Dialogs.h"
#include "FrmConvert.h"
#include "HourFile.h"
#include "Inspect.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "PrimaryFile.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "SimDataq.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recorder;

namespace {
struct ScopedManualClock : ManualClock {
    ScopedClock installed{*this};
};

float Volts(int32_t count, double range) {
    return float(2 * range / 65536.0 * double(count));
}

QByteArray Floats(const std::vector<float>& v) {
    QByteArray b;
    for (float f : v)
        b += FloatBytes({f});
    return b;
}

struct RunFixture : ::testing::Test {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedScriptedDialogs dialogs;
    ScopedManualClock clock;
    QString dataDir = QDir::toNativeSeparators(data.path() + "/ZOR_data");
    ScopedDataDirectory dataInstalled{dataDir};
    std::unique_ptr<TfrmMain> w;
    int64_t freeBytes = int64_t(1) << 40;
    QStringList converted;     // primary files handed to the converter after a run
    QStringList convertReport; // its report lines

    RunFixture() { SetProgramIdentity(kRecorderIdentity); }

    TfrmMain& make(const QStringList& args = {"rekorda"}) {
        w = std::make_unique<TfrmMain>(true, args);
        w->FormActivate();
        w->FreeSpace = [this](const QString&) { return freeBytes; };
        w->ConvertAfterRecording = [this](int c, const QString& path, const QStringList& lines,
                                          double rate) {
            converted << path;
            TfrmConvert dlg;
            dlg.SetUp(c, path, false, lines, rate);
            dlg.MarkAfterRecording(true);
            dlg.Convert();
            convertReport = dlg.Memo1->toPlainText().split('\n');
            return dlg.Completed();
        };
        w->edFile->setText("plant7");
        w->edComment2->setText("plant 7");
        return *w;
    }
    // A DATAQ device through the simulated control in place of the demo source.
    TSimulatedDataq& useDataq(const QString& name = "DATAQ DI-158", const QString& port = "COM4") {
        // Only an entry that came from section "SimulatedDevices" is recorded from the device
        // in software.
        w->Dataq.Add(name, port, TDeviceOrigin::Simulated);
        w->ChooseDevice(w->Dataq.Count() - 1, 4);
        return *static_cast<TSimulatedDataq*>(w->DataqSdk1());
    }
    // Moves the clock on by one block after another until the run ends (or `ticks` blocks).
    void runDemo(int ticks = 1 << 30) {
        for (int i = 0; i < ticks && w->IsRecording(); ++i) {
            clock.advance(w->demoTimer->interval());
            w->demoTimerTimer();
        }
    }
    void runDataq(TSimulatedDataq& sim, int ticks = 1 << 30) {
        for (int i = 0; i < ticks && w->IsRecording(); ++i) {
            clock.advance(250);
            sim.Poll();
        }
    }
    QString file(const QString& name) const { return QDir(dataDir).filePath(name); }
    const QStringList& log() const { return w->Logs.measurement; }
};
} // namespace

TEST_F(RunFixture, StartChecksInTheirOrder) {
    make();
    const QString path = file("plant7.aq4");
    const int64_t needed = SpaceNeeded(0.01, 4, 100); // 57600
    const QString sizes = Format("Required size on disk: %d kB\rFree space on disk: %d kB\r",
                                 needed / 1024, (needed + 52428800 - 1) / 1024);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        QString expected; // "error: ..." or "ask: ..."
        bool starts;
    };
    const Case cases[] = {
        {"no name", [&] { w->edFile->setText("   "); }, "error: No datafile has been specified.",
         false},
        {"no folder", [&] { SetDataDirectory(data.file("gone")); },
         "error: The specified data directory does not exist:\r" + data.file("gone"), false},
        {"file exists, keep it", [&] { data.write("ZOR_data/plant7.aq4", "old"); },
         "ask: Datafile: " + path + "\rIntermediate datafile already exists. Overwrite it?", false},
        {"zero hours", [&] { w->edRecTime->setText("0"); },
         "error: Recording time is zero, less than zero or a bad numerical value.", false},
        {"not a number", [&] { w->edRecTime->setText("1,5"); },
         "error: Recording time is zero, less than zero or a bad numerical value.", false},
        {"too long", [&] { w->edRecTime->setText("24.01"); },
         "error: Recording time is too long, maximum is 24 hours.", false},
        {"disk too small", [&] { freeBytes = needed - 1; },
         Format("error: Required size on disk: %d kB\rFree space on disk: %d kB\r \rThere is "
                "not enough space on the specified disk.",
                needed / 1024, (needed - 1) / 1024),
         false},
        {"one byte less than the margin", [&] { freeBytes = needed + 52428800 - 1; },
         "ask: " + sizes +
             " \rThis measurement will almost fill the specified disk.\rContinue anyway?",
         false},
        {"no comment line 2", [&] { w->edComment2->setText(""); },
         "error: Please enter a short description in comment line 2.", false},
        {"a blank is a comment", [&] { w->edComment2->setText(" "); }, "", true},
        {"exactly the margin", [&] { freeBytes = needed + 52428800; }, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->edFile->setText("plant7");
        w->edRecTime->setText("0.01");
        w->edComment2->setText("plant 7");
        SetDataDirectory(dataDir);
        QFile::remove(path);
        freeBytes = int64_t(1) << 40;
        dialogs.log.clear();
        c.setUp();
        w->bnStartMeasClick();
        EXPECT_EQ(dialogs.log.join("|"), c.expected);
        EXPECT_EQ(w->IsRecording(), c.starts);
        if (w->IsRecording()) w->bnStartMeasClick(); // STOP; the question is answered No
    }

    // Yes to the existing file and to the nearly full disk: the run starts.
    data.write("ZOR_data/plant7.aq4", "old");
    freeBytes = needed + 1000;
    dialogs.log.clear();
    dialogs.yesNoAnswers = {true, true};
    w->bnStartMeasClick();
    EXPECT_EQ(dialogs.questions.size(), 2 + 2);
    EXPECT_TRUE(w->IsRecording());
    w->bnStartMeasClick();
}

TEST_F(RunFixture, DemoRunFromStartToHourFiles) {
    ScopedLocale english(QLocale::English, QLocale::UnitedStates);
    make({"rekorda", "/LOGMEAS=1"});
    dialogs.log.clear();
    w->show();
    w->bnStartMeasClick();
    ASSERT_TRUE(w->IsRecording());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->bnStartMeas->text(), "STOP");
    EXPECT_FALSE(w->edFile->isEnabled());
    EXPECT_FALSE(w->edComment2->isEnabled());
    EXPECT_EQ(w->demoTimer->interval(), 250);
    EXPECT_TRUE(w->demoTimer->isActive());
    EXPECT_EQ(w->RunView().edRecTimeHMS()->text(), "0:00:36");
    EXPECT_EQ(w->RunView().edRecProgress()->text(), "0");
    EXPECT_EQ(w->RunView().edRecDiskLeft()->text(), "---");
    EXPECT_EQ(w->PlannedPoints(), 3600);
    EXPECT_TRUE(w->spInfo->text().endsWith(
        "> Recording started " + QLocale().toString(QDate(2010, 7, 5), QLocale::ShortFormat) + " " +
        QLocale().toString(QTime(14, 12, 54), QLocale::LongFormat)));
    // A close request is refused while recording.
    EXPECT_FALSE(w->close());

    runDemo(72);
    EXPECT_EQ(w->PointsSoFar(), 1800);
    EXPECT_EQ(w->RunView().edRecProgress()->text(), "0:00:18");
    // The disk's room as recording time at 4 channels x 100 Hz x 4 bytes, from the first block.
    EXPECT_EQ(w->RunView().edRecDiskLeft()->text(), QString("%1 h").arg(freeBytes / 1600 / 3600));
    EXPECT_EQ(w->RunView().Series1()->dataCount(), 1800);
    // The newest point at the right edge.
    EXPECT_NEAR(w->RunView().Chart1()->xAxis->range().upper, 17.99, 1e-6);
    EXPECT_NEAR(w->RunView().Chart1()->xAxis->range().size(), 10, 1e-9);
    runDemo();
    EXPECT_FALSE(w->IsRecording());
    EXPECT_EQ(w->bnStartMeas->text(), "START");
    EXPECT_EQ(w->PointsSoFar(), 3600);
    EXPECT_EQ(w->CallCount(), 144);

    // The primary file: the header as rewritten at the stop, 3600 frames of four channels.
    const QStringList header{
        "ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq= 100.000Hz (demo source)", "plant 7", ""};
    const QByteArray primary = ReadAll(file("plant7.aq4"));
    EXPECT_TRUE(primary.startsWith(HeaderBytes(header)));
    EXPECT_EQ(primary.size(), HeaderBytes(header).size() + 3600 * 16);
    // Channel 1 of the demo is a 6 Hz sine of 2.5 V: frame 4 lies at 0.04 s.
    const int64_t h = HeaderBytes(header).size();
    EXPECT_EQ(primary.mid(h + 4 * 16, 4),
              FloatBytes({Volts(int32_t(RoundHalfEven(std::sin(12 * M_PI * 0.04) * 16384)), 5)}));

    // The converter ran at once: four hour files of 3600 samples with the same header.
    ASSERT_EQ(converted, QStringList{file("plant7.aq4")});
    for (int c = 1; c <= 4; ++c) {
        const QByteArray hour = ReadAll(file(Format("plant7-ch%d.D01", c)));
        EXPECT_EQ(hour.size(), h + 3600 * 4) << c;
        EXPECT_TRUE(hour.startsWith(HeaderBytes(header)));
        for (int k : {0, 1, 1799, 3599})
            EXPECT_EQ(hour.mid(h + 4 * k, 4), primary.mid(h + 16 * k + 4 * (c - 1), 4));
    }
    EXPECT_EQ(convertReport.last(), "Conversion done");

    // The measurement log, also in plant7_log.txt.
    const QStringList& l = log();
    EXPECT_EQ(l.mid(0, 2),
              QStringList({"Source: demo source, no device is recording", "Issuing start"}));
    for (const char* line :
         {"Demo device", "Requested sample rate   : 100 Hz",
          "Requested recording time: 36 sec = 3600 points/channel", "Number of channels      : 4",
          "Range                   : +/- 5.00 V", "Timing method used      : DATAQ",
          "Number of samples/channel: 3600 (3600)",
          "Total bytes written      : 57600 (14400/channel)",
          "Total samples written    : 14400 (3600/channel)", "Save header to file", "Overruns: 0",
          "Control error count: 0", "Specified sample rate: 100.00 Hz",
          "Calls to NewData     : 144", "Measurement total time (PC clock): 0.01 hours (36.0 sec)"})
        EXPECT_TRUE(l.contains(line)) << line;
    EXPECT_FALSE(l.filter("Measured  sample rate").size()); // only for a DATAQ device
    EXPECT_EQ(l.filter("NewData - 25 points/chan processed in").size(), 145);
    // n= is the block's count of all channels, N= the points per channel so far.
    EXPECT_TRUE(l.contains("   36000: NewData - 25 points/chan processed in   0 msecs (n=100, "
                           "N=3600)"));
    const QByteArray logFile = ReadAll(file("plant7_log.txt"));
    EXPECT_TRUE(logFile.contains("Data process time max: 0 msecs\r\n"));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join("|").toStdString();
    EXPECT_FALSE(w->PrimaryFileOpen());

    // The last run stays on screen: every strip has its line in its colour.
    for (TStripBox* s : w->Display.Strips()) {
        const QImage& pic = s->Picture();
        int coloured = 0;
        for (int x = 0; x < pic.width(); ++x)
            for (int y = 0; y < pic.height(); ++y)
                if (pic.pixelColor(x, y) == TLiveDisplay::ChannelColour(s->Channel())) {
                    ++coloured;
                    EXPECT_GE(x, 4);
                    EXPECT_LE(x, pic.width() - 4);
                }
        EXPECT_GT(coloured, pic.width() / 2) << s->Channel();
    }
}

TEST_F(RunFixture, EnoughPointsKeepsOnlyWhatIsMissing) {
    make({"rekorda", "/LOGMEAS=2"});
    w->edRecTime->setText("0.001"); // 3.6 s: 360 points, the 15th block of 25 brings 10 too many
    w->bnStartMeasClick();
    runDemo();
    EXPECT_EQ(w->CallCount(), 15);
    EXPECT_EQ(log().filter("NewData - Enough points, adding only").size(), 1);
    EXPECT_TRUE(log().contains("    3750: NewData - Enough points, adding only 10 points"));
    EXPECT_TRUE(log().contains("Number of samples/channel: 360 (360)"));
    EXPECT_TRUE(log().contains("NewData - elapsed time=3.8 sec (375 samples)"));
    EXPECT_TRUE(log().contains("NewData - Data count so far=350"));
    EXPECT_TRUE(log().contains("    3750: NewData - written = 160 bytes = 40 samples (nFile=40)"));
    EXPECT_TRUE(log().contains("Time last data point     : 3.74 seconds (375 points)"));
    EXPECT_EQ(QFile(file("plant7.aq4")).size(),
              HeaderBytes({w->edComment1->text(), "plant 7", ""}).size() + 360 * 16);
}

TEST_F(RunFixture, SimulatedDataqRunWithInversionWritesExactBytes) {
    make();
    w->Options.InvertSignal = true;
    TSimulatedDataq& sim = useDataq();
    w->bnStartMeasClick();
    ASSERT_TRUE(w->IsRecording());
    EXPECT_TRUE(log().contains("ID: 158, serial: SIM158-000123, rev : 103"));
    EXPECT_TRUE(log().contains("Actual    sample rate   : 100.00 Hz"));
    runDataq(sim);
    EXPECT_FALSE(w->IsRecording());
    EXPECT_FALSE(sim.Scanning());

    const QStringList header{
        "ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq= 100.000Hz (simulated DI-158)", "plant 7",
        ""};
    const QByteArray h = HeaderBytes(header);
    std::vector<float> frames;
    std::vector<std::vector<float>> channels(4);
    for (int k = 0; k < 3600; ++k)
        for (int c = 0; c < 4; ++c) {
            const float v = -Volts(TSimulatedDataq::CountAt(c, k, 100), 5);
            frames.push_back(v);
            channels[size_t(c)].push_back(v);
        }
    EXPECT_EQ(ReadAll(file("plant7.aq4")), h + Floats(frames));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ReadAll(file(Format("plant7-ch%d.D01", c + 1))), h + Floats(channels[size_t(c)]))
            << c;
    for (const char* line : {"Specified sample rate: 100.00 Hz", "Measured  sample rate: 100.00 Hz",
                             "Deviation            : 0.00 %", "Calls to NewData     : 144"})
        EXPECT_TRUE(log().contains(line)) << line;
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join("|").toStdString();
}

TEST_F(RunFixture, UserStopWithAndWithoutConversion) {
    make();
    data.write("ZOR_data/plant7.aq4", "old");
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        converted.clear();
        dialogs.yesNoAnswers = {true, yes}; // overwrite the last run's file, then convert?
        w->bnStartMeasClick();
        runDemo(10);
        w->bnStartMeasClick(); // STOP between two blocks
        EXPECT_FALSE(w->IsRecording());
        EXPECT_EQ(dialogs.questions.last(),
                  "Measurement aborted by user. Convert data to hour-based files?");
        EXPECT_TRUE(w->AbortedFlag());
        EXPECT_EQ(converted.size(), yes ? 1 : 0);
        EXPECT_TRUE(log().contains("Stopped by user"));
        EXPECT_TRUE(log().contains("Save header to file"));
        EXPECT_EQ(QFile(file("plant7.aq4")).size(),
                  HeaderBytes({w->edComment1->text(), "plant 7", ""}).size() + 250 * 16);
        EXPECT_TRUE(ReadAll(file("plant7_log.txt")).contains("Stopped by user\r\n"));
        if (yes) {
            EXPECT_EQ(QFile(file("plant7-ch2.D01")).size(),
                      HeaderBytes({w->edComment1->text(), "plant 7", ""}).size() + 250 * 4);
        }
    }

    // STOP pressed while the window is busy: it comes after the block in hand, which is written
    // completely; the stop sequence runs once and the statistics follow.
    dialogs.yesNoAnswers = {true, false};
    w->bnStartMeasClick();
    runDemo(4);
    QTimer::singleShot(0, w.get(), [this] { w->bnStartMeasClick(); });
    runDemo(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->IsRecording());
    EXPECT_EQ(w->PointsSoFar(), 125);
    EXPECT_EQ(log().filter("Stopped at").size(), 1);
    EXPECT_TRUE(log().contains("Calls to NewData     : 5"));
    EXPECT_EQ(QFile(file("plant7.aq4")).size(),
              HeaderBytes({w->edComment1->text(), "plant 7", ""}).size() + 125 * 16);
}

TEST_F(RunFixture, ControlErrorsStopTheRun) {
    struct Case {
        int code;
        QString port;
        bool reconnect;
        bool comNote;
    };
    for (const Case& c : {Case{19, "COM4", true, false}, Case{-1, "COM17", true, true},
                          Case{2, "COM4", false, false}}) {
        SCOPED_TRACE(c.code);
        make();
        QFile::remove(file("plant7.aq4"));
        dialogs.log.clear();
        dialogs.messages.clear();
        dialogs.questions.clear();
        TSimulatedDataq& sim = useDataq("DATAQ DI-158", c.port);
        w->bnStartMeasClick();
        ASSERT_TRUE(w->IsRecording());
        runDataq(sim, 8);
        sim.InjectControlError(c.code);
        runDataq(sim, 3);
        EXPECT_FALSE(w->IsRecording());
        EXPECT_TRUE(log().contains(Format("Control error: %d", c.code)));
        EXPECT_TRUE(log().contains("  " + DataqErrorText(c.code) + Format(" (%d)", c.code)));
        EXPECT_TRUE(dialogs.questions.contains(
            "Measurement aborted by hardware (control) error. Convert data to hour-based files?"));
        const QString box = "There were errors during the recording.\rTo reset the acquisition "
                            "device please disconnect it,\rwait a few seconds and then reconnect.";
        QString expected = box;
        if (c.comNote)
            expected += "\r \rPlease note: your device is connected to COM17 \rbut DATAQ supports "
                        "only COM1 to COM16. Please change the COM port\ryour device is using and "
                        "try again.";
        EXPECT_EQ(dialogs.messages.contains(expected), c.reconnect);
        EXPECT_EQ(log().contains("Please disconnect your acquisition device, wait a few seconds "
                                 "and then reconnect."),
                  c.reconnect);
        EXPECT_EQ(log().contains("but DATAQ supports only COM1 to COM16."), c.comNote);
        EXPECT_TRUE(w->AbortedFlag());
        EXPECT_TRUE(converted.isEmpty());
        w.reset();
    }

    // On the demo source a control error is only logged.
    make();
    QFile::remove(file("plant7.aq4"));
    w->bnStartMeasClick();
    runDemo(2);
    w->DataqSdk1ControlError(19);
    EXPECT_TRUE(w->IsRecording());
    EXPECT_TRUE(log().contains("Ignored (demomode)"));
    runDemo();
    EXPECT_FALSE(w->IsRecording());
    EXPECT_EQ(converted.size(), 1);
}

// A block announced between two of the timer's, while the window is busy with anything else,
// is stored after the ones before it: the handler never lets the window's events in halfway, so
// no block is ever dropped for coming at the wrong moment. Only the device's own overrun counts.
TEST_F(RunFixture, ABlockBetweenTicksIsStoredInOrderNotAnOverrun) {
    make({"rekorda"});
    w->bnStartMeasClick();
    runDemo(3);
    QTimer::singleShot(0, w.get(), [this] { w->DataqSdk1NewData(100); });
    QCoreApplication::processEvents();
    runDemo(1);
    EXPECT_EQ(w->Sampler()->Overruns, 0);
    EXPECT_EQ(w->spOverruns->text(), "Overruns: 0");
    EXPECT_FALSE(log().join('\n').contains("overrun"));
    EXPECT_EQ(w->PointsSoFar(), 125);
    const double* t = w->Display.Times();
    for (int64_t i = 1; i < w->PointsSoFar(); ++i)
        ASSERT_LT(t[i - 1], t[i]) << i;
    w->DataqSdk1OverRun(); // the control's own overrun event
    EXPECT_EQ(w->spOverruns->text(), "Overruns: 1");
    EXPECT_TRUE(log().contains("Data overrun"));
    runDemo();
    EXPECT_TRUE(log().contains("Overruns: 1"));
}

TEST_F(RunFixture, FailedAppendStopsLikeAUserStop) {
    make();
    dialogs.yesNoAnswers = {true};
    w->bnStartMeasClick();
    runDemo(20); // 20 blocks of 400 bytes
    const QString path = file("plant7.aq4");
    const int64_t size = QFile(path).size();
    // The disk takes only half of the next block.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = rlim_t(size + 200);
    setrlimit(RLIMIT_FSIZE, &lim);
    runDemo(1);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(w->IsRecording());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last(),
              "Error writing file (writing data):only 200 of 400 bytes written (disk full?)\rThe "
              "recording has been stopped. The data written before are kept.");
    EXPECT_EQ(dialogs.questions.last(),
              "Measurement aborted by file error. Convert data to hour-based files?");
    EXPECT_TRUE(log().contains("File error (data): only 200 of 400 bytes written (disk full?)"));
    // The whole blocks stay, the header is the one of the stop, and the user converted.
    const QByteArray bytes = ReadAll(path);
    const QByteArray h = HeaderBytes({w->edComment1->text(), "plant 7", ""});
    EXPECT_TRUE(bytes.startsWith(h));
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(converted, QStringList{path});
    EXPECT_EQ(QFile(file("plant7-ch1.D01")).size(), h.size() + 500 * 4);
    EXPECT_TRUE(log().contains("Calls to NewData     : 21"));
}

TEST_F(RunFixture, KilledRecordingCanBeConvertedSeparately) {
    // A child process records blocks of 25 frames of 4 channels and reports each finished
    // append through a pipe; it is killed in the middle of the run.
    const QString path = data.file("crash.aq4");
    const QStringList header{"ZOR: 05-07-2010 14:12:54/rec.time= 1.00/smpl.frq= 100.000Hz", "crash",
                             ""};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        TPrimaryFile f;
        if (!f.Create(path, header)) _exit(2);
        std::vector<float> block(100);
        for (int b = 0;; ++b) {
            for (int i = 0; i < 100; ++i)
                block[size_t(i)] = float(b * 100 + i);
            if (!f.Append(block.data(), 100)) _exit(3);
            const char one = 1;
            if (::write(fds[1], &one, 1) != 1) _exit(4);
            ::usleep(200);
        }
    }
    ::close(fds[1]);
    int blocks = 0;
    char c;
    while (blocks < 300 && ::read(fds[0], &c, 1) == 1)
        ++blocks;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &c, 1) == 1)
        ++blocks; // appends reported before the kill
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Open it as a user would: the file holds every reported block, at most one more.
    make();
    dialogs.fileAnswers = {path};
    dialogs.yesNoAnswers = {true};
    int64_t converterFrames = -1;
    w->ConvertDialogRunner = [&](TfrmConvert& dlg) {
        dlg.Convert();
        converterFrames = dlg.pbSamplesPerChan->maximum();
        return 0;
    };
    w->OpenPrimaryFile();
    const int64_t frames = w->Display.Count();
    EXPECT_GE(frames, blocks * 25);
    EXPECT_LE(frames, (blocks + 1) * 25);
    EXPECT_EQ(converterFrames, frames);
    const QByteArray hour = ReadAll(data.file("crash-ch3.D01"));
    // The header as the header reader gave it: an empty line reads "-".
    const int64_t h = HeaderBytes({header[0], header[1], "-"}).size();
    ASSERT_EQ(hour.size(), h + frames * 4);
    for (int64_t k : {int64_t(0), frames / 2, frames - 1})
        EXPECT_EQ(hour.mid(h + 4 * k, 4), FloatBytes({float(k * 4 + 2)}));
}

TEST_F(RunFixture, SeparateConversionOfOldStyleAndResynchedFiles) {
    make();
    const QStringList header{"ZOR: old", "three channels", ""};
    const QByteArray h = HeaderBytes(header);
    // Three channels: 12 800 is no multiple of 3, yet the pieces stay frame-aligned.
    std::vector<float> v;
    for (int k = 0; k < 9000; ++k)
        for (int c = 0; c < 3; ++c)
            v.push_back(float(k * 10 + c));
    data.write("old.acq", h + Floats(v));
    w->ConvertDialogRunner = [&](TfrmConvert& dlg) {
        EXPECT_TRUE(dlg.pnEditComm->isVisibleTo(&dlg));
        dlg.edComment3->setText("converted");
        dlg.Convert();
        return 0;
    };

    // Cancel, 0, "abc" and 9 abandon the action silently.
    for (std::optional<QString> answer :
         {std::optional<QString>(), std::optional<QString>("0"), std::optional<QString>("abc"),
          std::optional<QString>("9")}) {
        dialogs.fileAnswers = {data.file("old.acq")};
        dialogs.inputAnswers = {answer};
        w->OpenPrimaryFile();
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    dialogs.fileAnswers = {data.file("missing.aq4")};
    w->OpenPrimaryFile();
    EXPECT_EQ(dialogs.messages, QStringList{"File does not exist: " + data.file("missing.aq4")});
    dialogs.messages.clear();

    dialogs.fileAnswers = {data.file("old.acq")};
    dialogs.inputAnswers = {QString("3")};
    dialogs.yesNoAnswers = {true};
    w->OpenPrimaryFile();
    EXPECT_EQ(dialogs.log.filter("input: ").size(), 5);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0],
              Format("File: %s\rChannels: 3\rRecording time: 0.03 hours\rSamples per channel: "
                     "9000\rComment #1: ZOR: old\r \rBytes in file: %d\rBytes in header: %d\r "
                     "\rContinue loading the file?",
                     data.file("old.acq"), h.size() + 108000, h.size()));
    EXPECT_EQ(w->edFile->text(), "old");
    EXPECT_EQ(w->edRecTime->text(), "0.0250");
    EXPECT_EQ(w->RunView().edRecTimeHMS()->text(), "0:01:30");
    EXPECT_EQ(w->edComment1->text(), "ZOR: old");
    EXPECT_EQ(w->edComment3->text(), "converted"); // taken from the converter
    EXPECT_EQ(w->C, 3);
    EXPECT_EQ(w->StripCount(), 3);
    EXPECT_EQ(w->Display.Count(), 9000);
    EXPECT_EQ(w->Display.Values(3)[8999], 89992.0f);
    EXPECT_DOUBLE_EQ(w->Display.Times()[8999], 89.99);
    EXPECT_EQ(w->spInfo->text(), "Read 9000 samples/chan");
    const QByteArray h3 = HeaderBytes({"ZOR: old", "three channels", "converted"});
    std::vector<float> ch2;
    for (int k = 0; k < 9000; ++k)
        ch2.push_back(float(k * 10 + 1));
    EXPECT_EQ(ReadAll(data.file("old-ch2.D01")), h3 + Floats(ch2));
    EXPECT_EQ(w->RunView().Series1()->dataCount(), 9000);

    // A data part of 4k + 1 and 4k + 2 bytes: frame 0 starts with 0, then the values that
    // begin rest bytes into the data.
    for (int rest : {1, 2}) {
        SCOPED_TRACE(rest);
        dialogs.log.clear();
        dialogs.messages.clear();
        const QByteArray lead(rest, '\x55');
        std::vector<float> two;
        for (int i = 0; i < 200; ++i)
            two.push_back(float(i + 1));
        data.write("r.aq2", h + lead + Floats(two));
        dialogs.fileAnswers = {data.file("r.aq2")};
        dialogs.yesNoAnswers = {true};
        w->OpenPrimaryFile();
        EXPECT_EQ(dialogs.messages,
                  QStringList{Format("Bad file size, not an integer number of samples, rest=%d."
                                     "\rData will be re-synched and set to 0 as necessary.",
                                     rest)});
        EXPECT_EQ(w->C, 2);
        EXPECT_EQ(w->Display.Count(), 100);
        EXPECT_EQ(w->Display.Values(1)[0], 0.0f);
        EXPECT_EQ(w->Display.Values(2)[0], 1.0f);
        const QByteArray ch1 = ReadAll(data.file("r-ch1.D01"));
        EXPECT_EQ(ch1.mid(ch1.size() - 100 * 4, 8), FloatBytes({0.0f, 2.0f}));
    }

    // No to the question keeps the values shown and converts nothing.
    dialogs.fileAnswers = {data.file("r.aq2")};
    dialogs.yesNoAnswers = {false};
    QFile::remove(data.file("r-ch1.D01"));
    w->OpenPrimaryFile();
    EXPECT_EQ(w->edFile->text(), "r");
    EXPECT_FALSE(QFile::exists(data.file("r-ch1.D01")));
}

TEST(Conversion, TwoAndAHalfHoursMakeThreeHourFiles) {
    TempFolder tmp;
    const QStringList header{"h1", "h2", "h3"};
    std::vector<float> v(900000 * 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(i);
    tmp.write("long.aq2", HeaderBytes(header) + Floats(v));
    ASSERT_TRUE(ConvertPrimaryFile(tmp.file("long.aq2"), 2, 100, header, {}));
    const int64_t h = HeaderBytes(header).size();
    const struct {
        const char* name;
        int64_t samples;
        float first;
    } files[] = {{"long-ch1.D01", 360000, 0},       {"long-ch2.D01", 360000, 1},
                 {"long-ch1.D02", 360000, 720000},  {"long-ch2.D02", 360000, 720001},
                 {"long-ch1.D03", 180000, 1440000}, {"long-ch2.D03", 180000, 1440001}};
    for (const auto& f : files) {
        const QByteArray b = ReadAll(tmp.file(f.name));
        EXPECT_EQ(b.size(), h + 4 * f.samples) << f.name;
        EXPECT_EQ(b.mid(h, 4), FloatBytes({f.first})) << f.name;
    }
    EXPECT_FALSE(QFile::exists(tmp.file("long-ch1.D04")));
}

TEST_F(RunFixture, LiveDisplayWindowChannelChoiceAndInspect) {
    make();
    w->resize(1200, 800);
    w->show();
    w->edRecTime->setText("24");
    w->bnStartMeasClick();
    ASSERT_TRUE(w->IsRecording());
    EXPECT_EQ(w->demoTimer->interval(), 500); // more than an hour: half-second blocks
    EXPECT_EQ(w->Display.Te(), 600);
    runDemo(60); // 30 s
    // A channel button during a run switches the detail chart after the next block.
    w->bnChartClick(3);
    EXPECT_EQ(w->RunView().labSelChan()->text(), "Ch1");
    runDemo(1);
    EXPECT_EQ(w->RunView().labSelChan()->text(), "Ch3");
    EXPECT_EQ(w->RunView().Series1()->pen().color(), QColor(Qt::red));
    EXPECT_EQ(w->RunView().Series1()->dataCount(), 3050);
    EXPECT_EQ((w->RunView().Series1()->data()->constEnd() - 1)->value, w->Display.Values(3)[3049]);

    // Inspect after 200 s covers the last 90 seconds.
    runDemo(339);
    w->bnInspectClick();
    TfrmInspect* inspect = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* i = qobject_cast<TfrmInspect*>(t)) inspect = i;
    ASSERT_NE(inspect, nullptr);
    EXPECT_NEAR(inspect->chInspect->xAxis->range().lower, 110, 0.02);
    EXPECT_NEAR(inspect->chInspect->xAxis->range().upper, 200, 0.02);
    EXPECT_TRUE(inspect->Title().startsWith(file("plant7") + "_190_200.aq4"));
    delete inspect;

    // Past 600 s the strips move on by 30 s at a time and redraw one strip per block.
    runDemo(810);
    EXPECT_EQ(w->Display.T0(), 30);
    EXPECT_EQ(w->Display.T1(), 630);
    int pending = 0;
    for (TStripBox* s : w->Display.Strips())
        pending += s->RedrawPending;
    EXPECT_EQ(pending, 0);

    // "1 min" near the end of the data keeps the newest point in view.
    w->RunView().rbTimeAxis1min()->setChecked(true);
    const double newest = (w->RunView().Series1()->data()->constEnd() - 1)->key;
    EXPECT_LE(w->RunView().Chart1()->xAxis->range().lower, newest);
    EXPECT_GE(w->RunView().Chart1()->xAxis->range().upper, newest);
    EXPECT_NEAR(w->RunView().Chart1()->xAxis->range().size(), 60, 1e-9);
    w->bnStartMeasClick();
}

TEST_F(RunFixture, SeparateConversionKeepsAmpersandsAsWritten) {
    make();
    const QString path = data.file("amp.aq2");
    WriteAll(path, HeaderBytes({"line one", "bean & aphid", ""}) + QByteArray(2 * 4 * 10, '\0'));
    dialogs.fileAnswers = {path};
    dialogs.yesNoAnswers = {true};
    w->ConvertDialogRunner = [&](TfrmConvert& dlg) {
        dlg.Convert();
        return 0;
    };
    w->OpenPrimaryFile();
    EXPECT_EQ(w->edComment2->text(), "bean & aphid");
    QStringList lines;
    ReadHeaderFile(data.file("amp-ch1.D01"), &lines);
    EXPECT_EQ(lines.value(1), "bean && aphid"); // doubled once by the reader, as for any label
    EXPECT_TRUE(ReadAll(data.file("amp-ch1.D01")).contains("bean & aphid\r\n"));
}
