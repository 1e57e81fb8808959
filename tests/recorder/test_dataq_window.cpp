// SPDX-License-Identifier: GPL-3.0-or-later
// A DATAQ recording through the main window from the device simulator on a pseudo-terminal,
// named in section "SerialDevices": the scan finds it, START speaks its protocol, and the hour
// files hold the simulator's known signal, value for value.

#include "Clock.h"
#include "ComPorts.h"
#include "DataqProtocol.h"
#include "DataqSdk.h"
#include "DataqSimulator.h"
#include "Dialogs.h"
#include "FrmConvert.h"
#include "HourFile.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "SerialPorts.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "acqclasses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

struct WindowCase {
    const char* model;
    DataqSimulator::Model sim;
};

class DataqWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    ScopedProgramFolder program;
    TempFolder data;
    ScopedDataDirectory dataInstalled{data.path()};
    ScopedScriptedDialogs dialogs;
    FixedSerialEnumerator noPorts{{}};
    ScopedSerialEnumerator noPortsInstalled{noPorts};
    ManualClock clock;
    ScopedClock clockInstalled{clock};
    QThread simThread;
    DataqSimulator* sim = nullptr;
    std::unique_ptr<TfrmMain> w;

    void SetUp() override {
        SetProgramIdentity(kRecorderIdentity);
        simThread.start();
        sim = new DataqSimulator(GetParam().sim);
        sim->moveToThread(&simThread);
        bool opened = false;
        onSim([&] {
            sim->setPace(20);
            opened = sim->open();
        });
        ASSERT_TRUE(opened);
        SetComPortPath(7, sim->devicePath());
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("SerialDevices");
        ini.WriteString("DATAQ1", QString(GetParam().model) + ",COM7");
    }
    void TearDown() override {
        w.reset();
        onSim([&] { delete sim; });
        simThread.quit();
        simThread.wait();
    }
    // The conversion at the end of a recording, as its window runs it, counted.
    void convertAfterRecording(int& converted) {
        w->ConvertAfterRecording = [&converted](int c, const QString& path,
                                                const QStringList& lines, double rate) {
            ++converted;
            TfrmConvert dlg;
            dlg.SetUp(c, path, false, lines, rate);
            dlg.Convert();
            return dlg.Completed();
        };
    }
    template <typename F> void onSim(F f) {
        QMetaObject::invokeMethod(sim, f, Qt::BlockingQueuedConnection);
    }
    QString file(const QString& name) const { return QDir(data.path()).filePath(name); }
};

} // namespace

TEST_P(DataqWindow, RecordsTheSimulatorsSignalIntoHourFiles) {
    w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
    w->FormActivate();
    int converted = 0;
    convertAfterRecording(converted);
    const QString name = Format("DATAQ %s (COM7)", GetParam().model);
    ASSERT_TRUE(w->spDevice->text().startsWith(name)) << w->spDevice->text().toStdString();
    EXPECT_TRUE(w->Logs.deviceReport.contains("  Firmware    : 65"));
    EXPECT_FALSE(w->DataqSdk1()->Simulated());

    w->edFile->setText("dq");
    w->edComment2->setText("bean 4");
    w->edRecTime->setText("0.01"); // 3600 points a channel at 100 Hz
    w->bnStartMeasClick();
    // A second press while the device is still starting changes nothing (it used to stop the
    // run and leave a file of a header alone).
    ASSERT_EQ(w->Run().State(), RunState::Starting);
    w->bnStartMeasClick();
    // The device answers on its own time; the window goes on meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() != RunState::Starting; }, 5000));
    ASSERT_TRUE(w->IsRecording()) << w->Logs.measurement.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRecording(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return converted == 1; }));
    const QString log = w->Logs.measurement.join('\n');
    EXPECT_TRUE(log.contains("Overruns: 0")) << log.toStdString();

    const int channels = w->C;
    const TSampler& s = *w->Sampler();
    const double range = RangeVolts(s.GainCodeOf(0), s.PglModel);
    // The run records at the rate the device makes, which may be a little off the 100 Hz asked
    // for (the DI-149's clock divides to 100.05 Hz with 8 channels): every point it planned is
    // in the file.
    const int64_t points = w->PlannedPoints();
    EXPECT_NEAR(double(points), 3600, 5);
    EXPECT_EQ(w->PointsSoFar(), points);
    for (int c = 0; c < channels; ++c) {
        const QString path = file(Format("dq-ch%d.D%.2d", c + 1, 1));
        const QByteArray hour = ReadAll(path);
        const int64_t header = ReadHeaderFile(path);
        ASSERT_GT(header, 0) << c;
        ASSERT_EQ(hour.size() - header, points * 4) << c;
        const char* samples = hour.constData() + header;
        for (int k = 0; k < points; ++k) {
            float v;
            std::memcpy(&v, samples + 4 * k, 4);
            ASSERT_EQ(v, float(dataq::DocumentedVolts(DataqSimulator::Value(GetParam().sim, c, k),
                                                      range)))
                << "channel " << c + 1 << " point " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, DataqWindow,
                         ::testing::Values(WindowCase{"DI-158", DataqSimulator::Model::DI158},
                                           WindowCase{"DI-148", DataqSimulator::Model::DI148},
                                           WindowCase{"DI-710", DataqSimulator::Model::DI710},
                                           WindowCase{"DI-149", DataqSimulator::Model::DI149},
                                           WindowCase{"DI-155", DataqSimulator::Model::DI155}),
                         [](const auto& info) {
                             return QString(info.param.model).remove('-').toStdString();
                         });

// A device named in the settings that never answers: START says so, nothing is recorded.
TEST_P(DataqWindow, ADeviceThatNeverAnswersRefusesStart) {
    onSim([&] { sim->setMode(DataqSimulator::Mode::Silent); });
    w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
    w->FormActivate();
    w->edFile->setText("dq");
    w->edComment2->setText("bean 4");
    w->bnStartMeasClick();
    // START returns at once: the window does not wait for a device that does not answer.
    EXPECT_EQ(w->Run().State(), RunState::Starting);
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() == RunState::Idle; }, 5000));
    EXPECT_FALSE(w->IsRecording());
    const QString log = w->Logs.measurement.join('\n');
    const QString reason =
        Format("The DATAQ %s on COM7 (%s) did not answer", GetParam().model, sim->devicePath());
    EXPECT_TRUE(log.contains("Start failed: " + reason)) << log.toStdString();
    // Said aloud, in a box naming the device, its port and why; the pane says so too, and the
    // run fields no longer show the last run.
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages[0].startsWith("The recording did not start.\r" + reason))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(w->spDevice->text(), "Port not available");
    EXPECT_TRUE(w->spDevice->toolTip().startsWith(reason));
    for (auto* e : {w->RunView().edRecStarted(), w->RunView().edRecEnds()})
        EXPECT_EQ(e->text(), "---");
    // Nothing recorded is left behind: no primary file, no hour file.
    EXPECT_FALSE(QFile::exists(w->LastPrimaryFile)) << w->LastPrimaryFile.toStdString();
    EXPECT_FALSE(QFile::exists(file("dq-ch1.D01")));

    // A port that does not open (the device's node gone): the same, with the system's reason.
    SetComPortPath(7, file("no-such-tty"));
    w->CheckDevices();
    dialogs.messages.clear();
    w->bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() == RunState::Idle; }, 5000));
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(
        Format("The DATAQ %s on COM7 (%s): the port does not open: ", GetParam().model,
               file("no-such-tty"))))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(w->spDevice->text(), "Port not available");
    EXPECT_FALSE(QFile::exists(w->LastPrimaryFile));
}

// A device that falls silent is said to be silent, in the status bar, the device pane and the
// log, and back when its data come again; one that is unplugged ends the run in words, with the
// system's text in the log, and what was written before is kept.
TEST_P(DataqWindow, SilenceAndUnpluggingAreToldAndTheDataKept) {
    w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
    w->FormActivate();
    w->edFile->setText("dq");
    w->edComment2->setText("bean 4");
    w->edRecTime->setText("1");
    const QString pane = w->spDevice->text();
    dialogs.yesNoAnswers = {false}; // no conversion
    w->bnStartMeasClick();
    // The device answers on its own time; the window goes on meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() != RunState::Starting; }, 5000));
    ASSERT_TRUE(w->IsRecording()) << w->Logs.measurement.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w->PointsSoFar() >= 100; }, 10000));

    onSim([&] { sim->setMode(DataqSimulator::Mode::Silent); });
    // The recording's clock moves on while the device says nothing.
    ASSERT_TRUE(WaitUntil(
        [&] {
            clock.advance(250);
            return w->spInfo->text().contains("No data from the DATAQ device for");
        },
        10000));
    EXPECT_TRUE(w->spDevice->text().startsWith("No data for "))
        << w->spDevice->text().toStdString();
    onSim([&] { sim->setMode(DataqSimulator::Mode::Normal); });
    ASSERT_TRUE(WaitUntil([&] { return w->spDevice->text() == pane; }, 10000));
    EXPECT_TRUE(w->spInfo->text().contains("> Data from the DATAQ device again after "))
        << w->spInfo->text().toStdString();

    const int64_t before = w->PointsSoFar();
    onSim([&] { sim->hangUp(); });
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() == RunState::Idle; }, 10000));
    EXPECT_EQ(w->Run().LastEnd(), RunEnd::DeviceLost);
    ASSERT_EQ(dialogs.questions.size(), 1) << dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.questions[0].startsWith("DATAQ device lost: the DATAQ device's "
                                                "connection was broken"))
        << dialogs.questions[0].toStdString();
    const QStringList& log = w->Logs.measurement;
    EXPECT_EQ(
        log.filter(QRegularExpression("^ *\\d+: No data from the DATAQ device for \\d+ s$")).size(),
        1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QRegularExpression("^ *\\d+: DATAQ device lost: .+")).size(), 1);
    // Everything shown before the loss is in the primary file.
    const QString primary = w->LastPrimaryFile;
    const int64_t header = ReadHeaderFile(primary);
    ASSERT_GT(header, 0);
    EXPECT_GE((QFile(primary).size() - header) / 4 / w->C, before);
    EXPECT_EQ((QFile(primary).size() - header) / 4 / w->C, w->PointsSoFar());
}

// The window's thread held busy while the device starts, and again for longer than a block in
// the middle of the run: the device's scans are stored meanwhile on the run's own thread, in the
// order they came, and none is dropped or taken for an overrun.
TEST_P(DataqWindow, AWindowHeldBusyLosesAndReordersNothing) {
    w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
    w->FormActivate();
    w->ConvertAfterRecording = [](int, const QString&, const QStringList&, double) { return true; };
    w->edFile->setText("busy");
    w->edComment2->setText("bean 4");
    w->edRecTime->setText("0.01");
    int64_t sent = 0;
    auto holdUntilSent = [&](int64_t scans) {
        // Held without letting a single event through, as a long repaint or a stuck driver call
        // would hold it.
        QDeadlineTimer deadline(10000);
        do {
            QThread::msleep(5);
            onSim([&] { sent = sim->scansSent(); });
        } while (sent < scans && !deadline.hasExpired());
    };
    w->bnStartMeasClick();
    holdUntilSent(400);
    ASSERT_GE(sent, 400);
    // Stored while the window could not even hear that the device had started.
    EXPECT_GT(w->PointsSoFar(), 0);
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() != RunState::Starting; }, 5000));
    ASSERT_TRUE(w->IsRecording()) << w->Logs.measurement.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return w->PointsSoFar() >= 1000; }, 10000));
    const int64_t before = w->PointsSoFar();
    onSim([&] { sent = sim->scansSent(); });
    holdUntilSent(sent + 3 * w->Run().ScansPerBlock() + 100);
    EXPECT_GT(w->PointsSoFar(), before + w->Run().ScansPerBlock());
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRecording(); }, 20000));
    const QString log = w->Logs.measurement.join('\n');
    EXPECT_TRUE(log.contains("Overruns: 0")) << log.toStdString();

    const TSampler& s = *w->Sampler();
    const double range = RangeVolts(s.GainCodeOf(0), s.PglModel);
    const QString primary = w->LastPrimaryFile;
    const QByteArray bytes = ReadAll(primary);
    const int64_t header = ReadHeaderFile(primary);
    const int64_t points = w->PointsSoFar();
    ASSERT_EQ(w->PlannedPoints(), points);
    ASSERT_EQ(bytes.size() - header, points * w->C * 4);
    for (int64_t k = 0; k < points; ++k)
        for (int c = 0; c < w->C; ++c) {
            float v;
            std::memcpy(&v, bytes.constData() + header + 4 * (k * w->C + c), 4);
            ASSERT_EQ(v, float(dataq::DocumentedVolts(DataqSimulator::Value(GetParam().sim, c, k),
                                                      range)))
                << "channel " << c + 1 << " point " << k;
        }
}

// Two channels of a DI-158 at the standard 100 Hz: two scan-list entries would need a divisor
// its clock cannot reach (it used to make 112.50 Hz and the files said so while every reader took
// 100 Hz). The list is padded, the device makes exactly 100 Hz, and the hour files say so: sample
// i of hour 1 lies at i / 100 s for every reader.
class TwoChannelDi158 : public DataqWindow {};

TEST_P(TwoChannelDi158, RecordsAtExactlyTheRateAskedForAndItsFilesSaySo) {
    w = std::make_unique<TfrmMain>(true, QStringList{"rekorda"});
    w->FormActivate();
    ASSERT_TRUE(w->ChooseDevice(1, 2));
    int converted = 0;
    convertAfterRecording(converted);
    w->edFile->setText("two");
    w->edComment2->setText("bean 4");
    w->edRecTime->setText("0.01");
    w->bnStartMeasClick();
    ASSERT_TRUE(WaitUntil([&] { return w->Run().State() != RunState::Starting; }, 5000));
    ASSERT_TRUE(w->IsRecording()) << w->Logs.measurement.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRecording(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return converted == 1; }));
    EXPECT_EQ(w->C, 2);
    EXPECT_EQ(w->Run().Rate(), 100.0);
    EXPECT_TRUE(w->Logs.measurement.contains("Actual    sample rate   : 100.00 Hz"));
    EXPECT_EQ(w->PlannedPoints(), 3600);
    const TSampler& s = *w->Sampler();
    const double range = RangeVolts(s.GainCodeOf(0), s.PglModel);
    for (int c = 0; c < 2; ++c) {
        const QString path = file(Format("two-ch%d.D01", c + 1));
        QStringList lines;
        const int64_t header = ReadHeaderFile(path, &lines);
        const THourRate rate = HeaderRate(lines);
        EXPECT_TRUE(rate.fromHeader) << lines.value(0).toStdString();
        EXPECT_EQ(rate.rate, 100.0);
        const QByteArray hour = ReadAll(path);
        ASSERT_EQ(hour.size() - header, 3600 * 4);
        for (int k = 0; k < 3600; ++k) {
            float v;
            std::memcpy(&v, hour.constData() + header + 4 * k, 4);
            ASSERT_EQ(v, float(dataq::DocumentedVolts(DataqSimulator::Value(GetParam().sim, c, k),
                                                      range)))
                << "channel " << c + 1 << " point " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Standard, TwoChannelDi158,
                         ::testing::Values(WindowCase{"DI-158", DataqSimulator::Model::DI158}),
                         [](const auto&) { return std::string("DI158"); });
