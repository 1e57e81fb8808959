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
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "SerialPorts.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "acqclasses.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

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
    w->ConvertAfterRecording = [&](int c, const QString& path, const QStringList& lines,
                                   double rate) {
        ++converted;
        TfrmConvert dlg;
        dlg.SetUp(c, path, false, lines, rate);
        dlg.Convert();
        return dlg.Completed();
    };
    const QString name = Format("DATAQ %s (COM7)", GetParam().model);
    ASSERT_TRUE(w->spDevice->text().startsWith(name)) << w->spDevice->text().toStdString();
    EXPECT_TRUE(w->Logs.deviceReport.contains("  Firmware    : 65"));
    EXPECT_FALSE(w->DataqSdk1()->Simulated());

    w->edFile->setText("dq");
    w->edComment2->setText("bean 4");
    w->edRecTime->setText("0.01"); // 3600 points a channel at 100 Hz
    w->bnStartMeasClick();
    ASSERT_TRUE(w->IsRecording()) << w->Logs.measurement.join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRecording(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return converted == 1; }));
    const QString log = w->Logs.measurement.join('\n');
    EXPECT_TRUE(log.contains("Overruns: 0")) << log.toStdString();

    const int channels = w->C;
    const TSampler& s = *w->Sampler();
    const double range = RangeVolts(s.GainCodeOf(0), s.PglModel);
    for (int c = 0; c < channels; ++c) {
        const QByteArray hour = ReadAll(file(Format("dq-ch%d.D%.2d", c + 1, 1)));
        ASSERT_GE(hour.size(), 3600 * 4) << c;
        const char* samples = hour.constData() + hour.size() - 3600 * 4;
        for (int k = 0; k < 3600; ++k) {
            float v;
            std::memcpy(&v, samples + 4 * k, 4);
            ASSERT_EQ(v, float(dataq::DocumentedVolts(DataqSimulator::Value(c, k), range)))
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
    EXPECT_FALSE(w->IsRecording());
    const QString log = w->Logs.measurement.join('\n');
    EXPECT_TRUE(log.contains(Format("Start failed: The DATAQ %s on COM7 (%s) did not answer",
                                    GetParam().model, sim->devicePath())))
        << log.toStdString();
    EXPECT_FALSE(QFile::exists(file("dq-ch1.D01")));
}
