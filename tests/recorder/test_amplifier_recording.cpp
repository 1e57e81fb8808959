// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from the amplifier through the main window, with the simulator on a
// pseudo-terminal answering from a thread of its own: device choice, a whole recording with a
// channel selection, and an amplifier that is unplugged in the middle of a recording.

#include "Clock.h"
#include "ComPorts.h"
#include "Dialogs.h"
#include "FrmConvert.h"
#include "FrmInfo.h"
#include "FrmSelDev.h"
#include "HourFile.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "OrvanInfo.h"
#include "OrvanLink.h"
#include "OrvanPort.h"
#include "OrvanSimulator.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "RecordingRun.h"
#include "RunView.h"
#include "SerialPorts.h"
#include "SimulatorThread.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "acqclasses.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

struct AmplifierFixture : ::testing::Test {
    ScopedProgramFolder program;
    TempFolder data;
    ScopedDataDirectory dataInstalled{data.path()};
    ScopedScriptedDialogs dialogs;
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};
    ScopedOrvanPace pace{kTestPace};
    SimulatorThread simThread{kTestPace};
    OrvanSimulator* sim = simThread.sim;
    // The recording's clock stands still unless a test moves it: the amplifier is silent only
    // where a test makes it so, however busy the machine is.
    ManualClock clock;
    ScopedClock clockInstalled{clock};
    std::unique_ptr<TfrmMain> w;
    QStringList converted;

    AmplifierFixture() {
        SetProgramIdentity(kRecorderIdentity);
        SetComPortPath(7, sim->devicePath());
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("SimulatedDevices");
        ini.WriteString("Orvan1", "COM7");
    }
    ~AmplifierFixture() override { w.reset(); }
    template <typename F> void onSim(F f) { simThread.run(f); }
    QStringList simCommands() {
        QStringList c;
        onSim([&] { c = sim->commands(); });
        return c;
    }
    TfrmMain& make() {
        w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
        w->FormActivate();
        w->ConvertAfterRecording = [this](int c, const QString& path, const QStringList& lines,
                                          double rate) {
            converted << path;
            TfrmConvert dlg;
            dlg.SetUp(c, path, false, lines, rate);
            dlg.Convert();
            return dlg.Completed();
        };
        w->edFile->setText("amp");
        w->edComment2->setText("bean 3");
        w->edRecTime->setText("0.001"); // 3.6 s of the amplifier's time: 360 frames
        return *w;
    }
    QString file(const QString& name) const { return QDir(data.path()).filePath(name); }
    // Runs act once, when the recording has shown `points` points, where a click between two
    // blocks lands: timed by the frames, so a busy machine cannot carry the recording past it.
    void atPoints(int64_t points, std::function<void()> act) {
        RecordingHooks& h = w->Run().Hooks;
        h.pointsAdded = [this, shown = h.pointsAdded, points, act,
                         done = false](int64_t from, int count, const double* times) mutable {
            if (shown) shown(from, count, times);
            if (done || w->PointsSoFar() < points) return;
            done = true;
            act();
        };
    }
    // Every data frame the simulator sent has reached the recording: none is still on its way to
    // end a silence the test is about to make.
    bool allFramesTaken() {
        int sent = 0;
        onSim([&] { sent = sim->framesSent(); });
        return w->PointsSoFar() + w->Sampler()->BlockTimeCount() >= sent;
    }
};

} // namespace

TEST_F(AmplifierFixture, ChosenAtStartAndByTheSelectionWindow) {
    TfrmMain& m = make();
    EXPECT_EQ(m.spDevice->text(), "ZOD ORVAN8D (COM7)/Std");
    ASSERT_TRUE(m.Sampler() && m.Source()->Model() == DeviceModel::Orvan8d);
    EXPECT_EQ(m.fs, 100);
    EXPECT_TRUE(m.Logs.deviceReport.contains("  Device name : ZOD ORVAN8D (COM7)"));

    // The manual choice: the demo device first, then the amplifier again.
    int pick = 0;
    m.SelDevRunner = [&](TfrmSelDev& dlg) {
        EXPECT_EQ(dlg.lbDevice->count(), 2);
        dlg.lbDevice->setCurrentRow(pick);
        dlg.lbDeviceClick();
        return int(QDialog::Accepted);
    };
    m.spDeviceClick(Qt::NoModifier);
    EXPECT_EQ(m.spDevice->text(), "Demo device");
    EXPECT_EQ(m.Source()->Model(), DeviceModel::Demo);
    EXPECT_EQ(m.spInfo->text(), "OK (demo)");
    pick = 1;
    m.spDeviceClick(Qt::NoModifier);
    EXPECT_EQ(m.spDevice->text(), "ZOD ORVAN8D (COM7)/Std");
    EXPECT_EQ(m.C, 8);
    EXPECT_EQ(m.StripCount(), 8);
    EXPECT_EQ(m.Sampler()->PortNumber(), 7);
    EXPECT_EQ(m.spInfo->text(), "OK");

    // Between recordings the info timer fills the channel label from the amplifier, once its
    // reply is in.
    m.timerChanInfoTimer();
    EXPECT_TRUE(WaitUntil([&] { return m.RunView().labSelChan()->text() == "Ch1\n76x\n10T"; }));
    EXPECT_EQ(m.RunView().labSelChan()->text(), "Ch1\n76x\n10T");
    // A channel picked before anything is recorded goes to the amplifier at once.
    m.bnChartClick(8);
    int selected = 0;
    EXPECT_TRUE(WaitUntil([&] {
        onSim([&] { selected = sim->selectedChannel(); });
        return selected == 8;
    }));
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(m.RunView().labSelChan()->text(), "Ch8\n250x\n7");
}

TEST_F(AmplifierFixture, WholeRecordingWithAChannelSelection) {
    TfrmMain& m = make();
    QString labelDuringRun;
    atPoints(120, [&] { m.bnChartClick(3); });
    atPoints(300, [&] { labelDuringRun = m.RunView().labSelChan()->text(); });
    m.bnStartMeasClick();
    EXPECT_TRUE(m.IsRecording()); // START returns at once; the frames come as events
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    EXPECT_FALSE(m.IsRecording());
    EXPECT_TRUE(simCommands().contains("SM00301,00003"));
    EXPECT_EQ(m.Selection().displayed, 3);
    EXPECT_TRUE(labelDuringRun.startsWith("Ch3\n")) << labelDuringRun.toStdString();
    EXPECT_TRUE(m.Logs.measurement.join('\n').contains("Orvan8d measurement starts"));
    EXPECT_TRUE(m.Logs.measurement.contains("Refused frames: 0"));
    ASSERT_EQ(converted, QStringList({file("amp.aq8")}));
    const int64_t h = QFile(file("amp-ch1.D01")).size() - 360 * 4;
    EXPECT_GT(h, 0);
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(QFile(file(QString("amp-ch%1.D01").arg(c))).size(), h + 360 * 4) << c;
    EXPECT_TRUE(WaitUntil([&] {
        bool streaming = true;
        onSim([&] { streaming = sim->streaming(); });
        return !streaming;
    }));
}

TEST_F(AmplifierFixture, UnpluggedDuringARecordingStopsCleanlyAndKeepsTheData) {
    TfrmMain& m = make();
    dialogs.yesNoAnswers = {true}; // convert what was recorded
    atPoints(50, [&] { onSim([&] { sim->hangUp(); }); });
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    EXPECT_FALSE(m.IsRecording());
    // One box, a question in plain words: what happened, that the data are kept, and whether
    // to convert them now. The system's text ("Inappropriate ioctl for device" on a
    // pseudo-terminal) only in the log.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.log.join('\n').toStdString();
    ASSERT_EQ(dialogs.questions.size(), 1) << dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.questions[0].startsWith("Amplifier lost: the amplifier's connection was "
                                                "broken; it may have been unplugged or switched "
                                                "off."))
        << dialogs.questions[0].toStdString();
    EXPECT_TRUE(dialogs.questions[0].contains(QDir::toNativeSeparators(file("amp.aq8"))));
    EXPECT_TRUE(dialogs.questions[0].endsWith(
        "Convert them to hour files now? You can also convert them later with Recording > Open "
        "file for separate conversion."));
    EXPECT_TRUE(m.spInfo->text().endsWith("> Amplifier lost: its connection was broken"))
        << m.spInfo->text().toStdString();
    const int64_t primary = QFile(file("amp.aq8")).size();
    EXPECT_GT(primary, 8 * 4 * 50);
    ASSERT_EQ(converted.size(), 1);
    EXPECT_GT(QFile(file("amp-ch8.D01")).size(), 50 * 4);
}

// However the amplifier streams, the window keeps handling its events: STOP, clicked through
// the event queue as a person would, ends the run and asks its question at once.
TEST_F(AmplifierFixture, StopActsAtOnceWhateverTheAmplifierSends) {
    using Mode = OrvanSimulator::Mode;
    TfrmMain& m = make();
    m.edRecTime->setText("0.01");
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {{"normal", Mode::Normal}, {"silent", Mode::Silent}, {"garbage", Mode::Garbage}};
    for (const auto& c : modes) {
        SCOPED_TRACE(c.name);
        onSim([&] { sim->setMode(Mode::Normal); });
        m.edFile->setText(QString("amp-") + c.name);
        dialogs.questions.clear();
        dialogs.yesNoAnswers = {false};
        m.bnStartMeasClick();
        ASSERT_TRUE(m.IsRecording());
        ASSERT_TRUE(WaitUntil([&] { return m.PointsSoFar() >= 50; }));
        if (c.mode != Mode::Normal) {
            onSim([&] { sim->setMode(c.mode); });
            // The recording's clock goes on while the test waits.
            ASSERT_TRUE(WaitUntil([&] {
                clock.advance(250);
                return m.spInfo->text().contains("No data from the amplifier for");
            }));
            bool handled = false;
            QTimer::singleShot(0, &m, [&] { handled = true; });
            EXPECT_TRUE(WaitUntil([&] { return handled; }, 100));
        }
        QMetaObject::invokeMethod(m.bnStartMeas, "click", Qt::QueuedConnection);
        EXPECT_TRUE(WaitUntil([&] { return !dialogs.questions.isEmpty(); }, 500));
        EXPECT_EQ(dialogs.questions,
                  QStringList({"Measurement aborted by user. Convert data to hour-based files?"}));
        EXPECT_FALSE(m.IsRecording());
        ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
        EXPECT_EQ(m.bnStartMeas->text(), "START");
    }
}

// Silence is shown while it lasts and logged when it begins and ends; it does not end the run.
TEST_F(AmplifierFixture, SilenceIsShownAndClearedWhenDataComeBack) {
    using Mode = OrvanSimulator::Mode;
    TfrmMain& m = make();
    // The simulator sends the frames due while it was silent when it speaks again, as a device
    // with a buffer would: the run is long enough to go on after them.
    m.edRecTime->setText("0.002");
    const QString device = m.spDevice->text();
    bool silent = false;
    atPoints(100, [&] {
        onSim([&] { sim->setMode(Mode::Silent); });
        silent = true;
    });
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return silent; }));
    // The silence begins with the last frame sent; then the recording's clock moves on by the 2 s
    // of the first report, and by one more.
    ASSERT_TRUE(WaitUntil([&] { return allFramesTaken(); }));
    clock.advance(2000);
    ASSERT_TRUE(WaitUntil([&] { return m.spDevice->text() == "No data for 2 s"; }));
    clock.advance(1000);
    // Counted on past the first report.
    int seconds = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const QRegularExpressionMatch n =
            QRegularExpression("^No data for (\\d+) s$").match(m.spDevice->text());
        seconds = n.hasMatch() ? n.captured(1).toInt() : 0;
        return seconds >= 3;
    }));
    EXPECT_TRUE(m.spInfo->text().endsWith(Format("> No data from the amplifier for %d s", seconds)))
        << m.spInfo->text().toStdString();
    EXPECT_TRUE(m.IsRecording());
    onSim([&] { sim->setMode(Mode::Normal); });
    ASSERT_TRUE(WaitUntil([&] { return m.spDevice->text() == device; }));
    EXPECT_TRUE(m.spInfo->text().contains("> Data from the amplifier again after "))
        << m.spInfo->text().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    EXPECT_EQ(m.Run().LastEnd(), RunEnd::Planned);
    EXPECT_EQ(m.PointsSoFar(), 720);
    const QStringList& log = m.Logs.measurement;
    // The status bar and the pane count on; the log says when it began and when it ended.
    EXPECT_EQ(
        log.filter(QRegularExpression("^ *\\d+: No data from the amplifier for \\d s$")).size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("No data from the amplifier").size(), 1);
    EXPECT_EQ(log.filter(QRegularExpression("^ *\\d+: Data from the amplifier again after \\d+ s$"))
                  .size(),
              1);
}

TEST_F(AmplifierFixture, SettingsDumpAndInformationWindow) {
    TfrmMain& m = make();
    m.spDeviceClick(Qt::ControlModifier);
    EXPECT_TRUE(m.frmOrvan->isVisible());
    m.spDeviceClick(Qt::ControlModifier);
    EXPECT_FALSE(m.frmOrvan->isVisible());

    m.miShowOrvanSettingsClick();
    // The dump's lines come as the amplifier gives them; the window works meanwhile.
    EXPECT_FALSE(m.timerChanInfo->isActive());
    EXPECT_TRUE(WaitUntil([&] { return m.timerChanInfo->isActive(); }, 5000));
    const QStringList lines = m.frmInfo->Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith("About: [ORVAN8D")) << lines[0].toStdString();
    EXPECT_TRUE(lines.contains("Gain: [512,512,1023,0,256,768,1056,4095]"));
    EXPECT_TRUE(lines.contains("Stop: [OK]"));
    EXPECT_TRUE(m.timerChanInfo->isActive());
}

// Between recordings the information timer asks the amplifier every few seconds. A START that
// comes while such a query holds the port records from the amplifier once the query is done.
TEST_F(AmplifierFixture, StartWhileAnInformationQueryHoldsThePortRecords) {
    TfrmMain& m = make();
    m.timerChanInfoTimer();
    ASSERT_TRUE(TOrvanPort::For(7).Busy());
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    EXPECT_EQ(m.Run().LastEnd(), RunEnd::Planned);
    EXPECT_EQ(m.PointsSoFar(), 360);
    EXPECT_TRUE(m.Logs.measurement.filter("No data from the amplifier").isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// A port that cannot be opened is said in words at once, with the system's text; the run ends
// with nothing recorded instead of showing a silent amplifier until STOP.
TEST_F(AmplifierFixture, APortThatDoesNotOpenIsReportedNotShownAsSilence) {
    TfrmMain& m = make();
    SetComPortPath(7, file("no-such-device"));
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(
        dialogs.messages[0].startsWith("The port COM7 of the amplifier could not be opened ("))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains("Nothing was recorded."));
    EXPECT_TRUE(m.spInfo->text().contains("could not be opened")) << m.spInfo->text().toStdString();
    EXPECT_EQ(m.spDevice->text(), "Port not available");
    EXPECT_FALSE(m.spDevice->toolTip().isEmpty());
    const QStringList& log = m.Logs.measurement;
    EXPECT_EQ(log.filter(QRegularExpression("^ *\\d+: Port COM7 could not be opened: .+")).size(),
              1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("No data from the amplifier").isEmpty());
    EXPECT_EQ(m.PointsSoFar(), 0);
    EXPECT_FALSE(m.IsRecording());
}

// The amplifier hangs up just as the user stops: the run has ended by the user's hand, and
// nothing after "Stopped by user" says otherwise.
TEST_F(AmplifierFixture, AHangUpDuringStopAddsNothingAfterTheUsersStop) {
    TfrmMain& m = make();
    m.edRecTime->setText("0.01");
    dialogs.yesNoAnswers = {false};
    atPoints(50, [&] {
        onSim([&] { sim->hangUp(); });
        m.bnStartMeasClick();
    });
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }));
    // The stream has closed, and whatever it saw on the way has reached this thread.
    ASSERT_TRUE(WaitUntil([&] { return !TOrvanPort::For(7).Busy(); }, 5000));
    QCoreApplication::processEvents();
    const QStringList& log = m.Logs.measurement;
    const int stopped = int(log.indexOf("Stopped by user"));
    ASSERT_GE(stopped, 0) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("Amplifier lost").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages.filter("Amplifier lost").isEmpty());
    EXPECT_EQ(m.Run().LastEnd(), RunEnd::User);
}

// Every channel click during a recording sends a command, and each command holds the reader for
// the amplifier's pause: a dozen of them, wherever they fall, lose no frame.
TEST_F(AmplifierFixture, ChannelClicksDuringARecordingLoseNoFrame) {
    TfrmMain& m = make();
    m.edRecTime->setText("0.002"); // 720 frames
    for (int i = 0; i < 12; ++i)
        atPoints(40 + 50 * i, [&m, i] { m.bnChartClick(1 + i % 8); });
    m.bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return m.Run().State() == RunState::Idle; }, 20000));
    EXPECT_EQ(m.Run().LastEnd(), RunEnd::Planned);
    EXPECT_EQ(m.PointsSoFar(), 720);
    EXPECT_TRUE(m.Logs.measurement.contains("Refused frames: 0"))
        << m.Logs.measurement.join('\n').toStdString();
    // The frames in the file are the simulator's, in order: the last one stands where it must.
    QFile f(file("amp-ch3.D01"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const int64_t header = ReadHeader(f);
    ASSERT_GT(header, 0);
    ASSERT_EQ(f.size() - header, 720 * 4);
    f.seek(header);
    const QByteArray data = f.readAll();
    const auto* v = reinterpret_cast<const float*>(data.constData());
    // The engine keeps the amplifier's values in whole millivolts.
    auto expected = [](int i) {
        const float volts = float(orvan::FrameVolts(OrvanSimulator::ChannelValue(2, i / 100.0)));
        return float(double(RoundHalfEven(double(volts) * 1000)) / 1000.0);
    };
    for (int i = 0; i < 720; ++i)
        ASSERT_EQ(v[i], expected(i)) << i;
}
