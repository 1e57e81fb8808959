// SPDX-License-Identifier: GPL-3.0-or-later
// The serial DATAQ driver against the device simulator on a pseudo-terminal, for every model:
// what it sends, what it receives (every value, digital inputs and all), and how it takes a
// silent, garbling, stalling or vanishing device.
#include "DataqSerial.h"
#include "DataqSimulator.h"
#include "DeviceScan.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Options.h"
#include "Paths.h"
#include "SerialPorts.h"
#include "SimDataq.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "acqclasses.h"
#include "acqdataq.h"

#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

using namespace recorder;

using namespace dataq;

namespace {

// The simulator answers from a thread of its own: the driver's Start waits for the device.
class DataqSimThread {
public:
    explicit DataqSimThread(DataqSimulator::Model m, int pace = 20) {
        thread.start();
        sim = new DataqSimulator(m);
        sim->moveToThread(&thread);
        run([this, pace] {
            sim->setPace(pace);
            opened = sim->open();
        });
    }
    ~DataqSimThread() {
        run([this] { delete sim; });
        thread.quit();
        thread.wait();
    }
    template <typename F> void run(F f) {
        QMetaObject::invokeMethod(sim, f, Qt::BlockingQueuedConnection);
    }
    template <typename T, typename F> T get(F f) {
        T value{};
        run([&] { value = f(); });
        return value;
    }
    QThread thread;
    DataqSimulator* sim = nullptr;
    bool opened = false;
};

struct ModelCase {
    DeviceModel model;
    DataqSimulator::Model sim;
    const char* id;
    QList<QByteArray> sent; // what a start writes for the default configuration below
};

QByteArray Nul(const char* text) {
    return QByteArray(1, '\0') + text;
}
QByteArray Cr(const char* text) {
    return QByteArray(text) + '\r';
}

const ModelCase kModels[] = {
    {DeviceModel::DI158,
     DataqSimulator::Model::DI158,
     "158",
     {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("M9000"), Nul("L000100010101020103"),
      Nul("C04"), Nul("S1")}},
    {DeviceModel::DI148,
     DataqSimulator::Model::DI148,
     "148",
     {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("M4800"), Nul("L000000000100020003"),
      Nul("L040004000500060007"), Nul("C08"), Nul("S1")}},
    {DeviceModel::DI710,
     DataqSimulator::Model::DI710,
     "710",
     {Nul("T0"), Nul("A1"), Nul("A2"), Nul("N0"), Nul("X01"), Nul("M0088"),
      Nul("L000000000100020003"), Nul("L040004000500060007"), Nul("C08"), Nul("S1")}},
    {DeviceModel::DI149,
     DataqSimulator::Model::DI149,
     "149",
     {Cr("stop"), Cr("info 1"), Cr("info 2"), Cr("info 6"), Cr("bin"), Cr("slist 0 0"),
      Cr("slist 1 1"), Cr("slist 2 2"), Cr("slist 3 3"), Cr("slist 4 4"), Cr("slist 5 5"),
      Cr("slist 6 6"), Cr("slist 7 7"), Cr("srate 938"), Cr("start")}},
    {DeviceModel::DI155,
     DataqSimulator::Model::DI155,
     "155",
     {Cr("stop"), Cr("info 1"), Cr("info 2"), Cr("info 6"), Cr("bin"), Cr("slist 0 1024"),
      Cr("slist 1 1025"), Cr("slist 2 1026"), Cr("slist 3 1027"), Cr("srate 1875"), Cr("start")}},
};

// The driver configured as the engine configures the control: every channel of the model (or
// `channels`) with the default gain code of the simulator's variant (or `gain`) at 100 Hz, an
// event every 25 scans.
struct Recording {
    explicit Recording(const ModelCase& c, const QString& path, int port = 7, int channelCount = 0,
                       int gainCode = -1)
        : model(c.model), sim(c.sim), control(c.model, port, path) {
        channels = channelCount > 0 ? channelCount : TSampler::MaxChannels(c.model);
        pgl = c.model == DeviceModel::DI710;
        const QString variant =
            ModelVariantFromSerial(ModelOf(c.model)->id, DataqSimulator::DefaultSerial(c.sim));
        gain = gainCode >= 0 ? gainCode : TOptions().GainCodeFor(c.model, variant, pgl);
        control.OnNewData = [this](int16_t) { fetch(); };
        control.OnDeviceLost = [this](const QString& e) {
            lost = e;
            ++lostCount;
        };
        control.SetADChannelCount(int16_t(channels));
        control.SetEventPoint(25 * channels);
        control.SetSampleRate(100);
        QVector<int32_t> list, gains;
        for (int i = 0; i < channels; ++i) {
            list << i;
            gains << (gain >= 100 ? gain - 100 : gain);
        }
        control.SetADChannelList(list);
        control.SetADGainList(gains);
    }
    void fetch() {
        const TDataqBlock b = control.GetData();
        for (int s = 0; s < b.Scans(); ++s) {
            std::vector<int16_t> scan;
            for (int r = 0; r < b.Rows(); ++r)
                scan.push_back(int16_t(b.At(r, s)));
            scans.push_back(scan);
        }
    }
    // Whether scans [from, end) are the simulator's signal from scan number first on, in volts,
    // as the model resolves it, with a placeholder (every channel) exactly where `lost` says.
    ::testing::AssertionResult signalFrom(size_t from, int64_t first,
                                          const std::vector<TScanLoss>& lost = {}) const {
        const double range = RangeVolts(gain, pgl);
        for (size_t k = from; k < scans.size(); ++k) {
            const int64_t n = first + int64_t(k - from);
            const bool placeholder = std::any_of(lost.begin(), lost.end(), [&](const TScanLoss& l) {
                return n >= l.scan && n < l.scan + l.count;
            });
            for (int c = 0; c < channels; ++c) {
                const int16_t count = scans[k][size_t(c)];
                if (placeholder || count == TSampler::kLostCount) {
                    if (placeholder != (count == TSampler::kLostCount))
                        return ::testing::AssertionFailure()
                               << "scan " << k << " channel " << c << ": count " << count
                               << (placeholder ? ", expected a placeholder" : ", not lost");
                    continue;
                }
                const int v = DataqSimulator::Value(sim, c, n);
                const double got = RawToVolts(count, range, -range);
                if (got != DocumentedVolts(v, range))
                    return ::testing::AssertionFailure()
                           << "scan " << k << " channel " << c << ": " << got << " V, expected "
                           << DocumentedVolts(v, range);
            }
        }
        return ::testing::AssertionSuccess();
    }
    // The scan number of the signal that scans k .. end carry.
    int64_t scanNumberOf(size_t k) const {
        for (int64_t s = 0; s < 16384; ++s)
            if (signalFrom(k, s)) return s;
        return -1;
    }

    DeviceModel model;
    DataqSimulator::Model sim;
    TDataqSerial control;
    int channels = 0, gain = 0;
    bool pgl = false;
    std::vector<std::vector<int16_t>> scans;
    QString lost;
    int lostCount = 0;
};

class DataqSerialModels : public ::testing::TestWithParam<ModelCase> {};

} // namespace

TEST_P(DataqSerialModels, RecordsTheKnownSignalExactlyAfterTheDocumentedCommands) {
    const ModelCase& c = GetParam();
    DataqSimThread dev(c.sim);
    ASSERT_TRUE(dev.opened);
    Recording rec(c, dev.sim->devicePath());
    ASSERT_NO_THROW(rec.control.Start());
    EXPECT_TRUE(rec.control.Scanning());
    EXPECT_EQ(rec.control.SentBytes(), c.sent);
    EXPECT_EQ(rec.control.InfoSerial(), DataqSimulator::DefaultSerial(c.sim));
    EXPECT_EQ(rec.control.InfoRev(), 65);
    EXPECT_EQ(rec.control.InfoBoardID(), QString(c.id).toInt());
    // The rate read back is the one the device's divisor makes, and the device streams at it.
    EXPECT_DOUBLE_EQ(rec.control.SampleRate(), PlanRate(c.model, rec.channels, 100).perChannelHz);
    EXPECT_DOUBLE_EQ(dev.get<double>([&] { return dev.sim->throughputHz(); }),
                     rec.control.SampleRate() * rec.channels);
    EXPECT_TRUE(rec.control.StartLogLines().join('\n').contains("the device makes"));

    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 300; }, 20000));
    // Every value in order, the digital inputs of the 12-bit models cleared.
    EXPECT_TRUE(rec.signalFrom(0, 0));
    rec.control.Stop();
    EXPECT_TRUE(WaitUntil([&] { return !dev.get<bool>([&] { return dev.sim->streaming(); }); }));
    EXPECT_EQ(rec.control.RefusedBytes(), 0);
    EXPECT_EQ(rec.control.LostScans(), 0);
    EXPECT_TRUE(rec.control.TakeLossLines().isEmpty());
    EXPECT_EQ(rec.lostCount, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, DataqSerialModels, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string("DI") + info.param.id; });

TEST(DataqSerial, APortThatNeverAnswersRefusesStartNamingDeviceAndPort) {
    for (const ModelCase& c : {kModels[0], kModels[4]}) {
        DataqSimThread dev(c.sim);
        dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Silent); });
        Recording rec(c, dev.sim->devicePath(), 12);
        try {
            rec.control.Start();
            ADD_FAILURE() << "a silent device started";
        } catch (const EDataqError& e) {
            const QString m = e.text();
            EXPECT_TRUE(m.contains(QString("DI-") + c.id)) << m.toStdString();
            EXPECT_TRUE(m.contains("COM12")) << m.toStdString();
            EXPECT_TRUE(m.contains(dev.sim->devicePath())) << m.toStdString();
            EXPECT_TRUE(m.contains("did not answer")) << m.toStdString();
        }
        EXPECT_FALSE(rec.control.Scanning());
        EXPECT_TRUE(rec.scans.empty());
    }
}

// Two channels of a DI-158 at 100 Hz: a third scan-list entry that nobody records makes the
// divisor reachable and the rate exact, and its values never reach the recorder.
TEST(DataqSerial, APaddedScanListRecordsTheRateAskedForExactly) {
    DataqSimThread dev(DataqSimulator::Model::DI158);
    Recording rec(kModels[0], dev.sim->devicePath(), 7, 2);
    ASSERT_NO_THROW(rec.control.Start());
    EXPECT_EQ(rec.control.SampleRate(), 100);
    EXPECT_EQ(rec.control.SentBytes().mid(4),
              QList<QByteArray>({Nul("MC000"), Nul("L00010001010100"), Nul("C03"), Nul("S1")}));
    EXPECT_EQ(dev.get<double>([&] { return dev.sim->throughputHz(); }), 300);
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 200; }, 20000));
    ASSERT_EQ(rec.scans[0].size(), 2u);
    EXPECT_TRUE(rec.signalFrom(0, 0));
    EXPECT_EQ(rec.control.RefusedBytes(), 0);
    rec.control.Stop();
}

TEST(DataqSerial, RefusesWhatTheDeviceCannotDoBeforeStartingIt) {
    // A DI-158 without the gain option has +-10 V only: at its variant's default it records...
    DataqSimThread dev(DataqSimulator::Model::DI158);
    dev.run([&] { dev.sim->setSerial("5610012300"); });
    const int byDefault = TOptions().GainCodeFor(DeviceModel::DI158, "U", false);
    EXPECT_EQ(RangeVolts(byDefault, false), 10);
    {
        Recording rec(kModels[0], dev.sim->devicePath(), 7, 0, byDefault);
        ASSERT_NO_THROW(rec.control.Start());
        ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 50; }));
        EXPECT_TRUE(rec.signalFrom(0, 0));
        rec.control.Stop();
        EXPECT_TRUE(
            WaitUntil([&] { return !dev.get<bool>([&] { return dev.sim->streaming(); }); }));
    }
    // ...and asked for +-5 V it refuses, naming the range it has, before anything starts.
    Recording rec(kModels[0], dev.sim->devicePath(), 7, 0, 1);
    try {
        rec.control.Start();
        ADD_FAILURE() << "started with a range the device does not have";
    } catch (const EDataqError& e) {
        EXPECT_EQ(e.text(), "The DATAQ DI-158 on COM7 (" + dev.sim->devicePath() +
                                ") has no +/- 5.00 V range for channel 1 (gain code 1); it "
                                "offers +/- 10.00 V");
    }
    EXPECT_FALSE(rec.control.SentBytes().contains(Nul("S1")));
    EXPECT_FALSE(dev.get<bool>([&] { return dev.sim->streaming(); }));

    // Another model than the list names, and a model the driver does not speak.
    DataqSimThread other(DataqSimulator::Model::DI148);
    Recording wrong(kModels[0], other.sim->devicePath());
    EXPECT_THROW(wrong.control.Start(), EDataqError);
    TDataqSerial unknown(DeviceModel::Unknown, 7, other.sim->devicePath());
    EXPECT_TRUE(unknown.ConfigurationError().contains("not supported"));
}

// Garbage in place of scans: refused, counted, and every garbled scan kept as a placeholder in its
// place, so that every scan after it is the signal of its own scan number.
TEST(DataqSerial, GarbageIsRefusedAndKeptAsGapsThatKeepTime) {
    DataqSimThread dev(DataqSimulator::Model::DI158);
    Recording rec(kModels[0], dev.sim->devicePath());
    rec.control.Start();
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 50; }));
    dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Garbage); });
    ASSERT_TRUE(WaitUntil([&] { return rec.control.RefusedBytes() >= 400; }));
    dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Normal); });
    const int64_t resumedAt = dev.get<int64_t>([&] { return dev.sim->scansSent(); });
    ASSERT_TRUE(WaitUntil([&] { return int64_t(rec.scans.size()) >= resumedAt + 100; }));
    EXPECT_GE(rec.control.SyncLosses(), 1);
    EXPECT_TRUE(rec.control.EndLogLines().join(' ').contains("broken sync pattern"));
    const std::vector<TScanLoss> losses = rec.control.TakeScanLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_GE(losses[0].scan, 50);
    EXPECT_EQ(losses[0].count, rec.control.LostScans());
    // The garbage took whole scans' places: as many bytes as the scans it stood for.
    EXPECT_EQ(rec.control.RefusedBytes(), losses[0].count * 8);
    EXPECT_TRUE(rec.signalFrom(0, 0, losses));
    rec.control.Stop();
}

// A device that stops in the middle of a scan: when the rest comes late nothing is lost; when it
// never comes the scan is one placeholder in its place, named in the log, and time goes on.
TEST(DataqSerial, AScanLateOrBrokenMidwayKeepsTime) {
    for (const ModelCase& c : {kModels[0], kModels[4]}) {
        DataqSimThread dev(c.sim);
        Recording rec(c, dev.sim->devicePath());
        ASSERT_NO_THROW(rec.control.Start());
        auto heldScan = [&] {
            dev.run([&] { dev.sim->pauseMidScan(); });
            EXPECT_TRUE(
                WaitUntil([&] { return dev.get<bool>([&] { return dev.sim->paused(); }); }));
            return dev.get<int64_t>([&] { return dev.sim->scansSent(); }) - 1;
        };
        ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 30; }));
        const int64_t late = heldScan();
        // All before it has come, and nothing of it.
        ASSERT_TRUE(WaitUntil([&] {
            rec.fetch();
            return int64_t(rec.scans.size()) == late;
        }));
        dev.run([&] { dev.sim->resume(false); });
        ASSERT_TRUE(WaitUntil([&] {
            rec.fetch();
            return int64_t(rec.scans.size()) >= late + 30;
        }));
        EXPECT_EQ(rec.control.LostScans(), 0) << ModelOf(c.model)->name;

        const int64_t broken = heldScan();
        dev.run([&] { dev.sim->resume(true); });
        ASSERT_TRUE(WaitUntil([&] {
            rec.fetch();
            return int64_t(rec.scans.size()) >= broken + 30;
        }));
        EXPECT_EQ(rec.control.LostScans(), 1) << ModelOf(c.model)->name;
        EXPECT_TRUE(rec.signalFrom(0, 0, {{broken, 1}})) << ModelOf(c.model)->name;
        const QStringList lines = rec.control.TakeLossLines();
        EXPECT_EQ(lines, QStringList{Format("Scan %d (%.2f s): 1 scan lost in the stream, kept as "
                                            "a gap",
                                            broken, double(broken) / rec.control.SampleRate())});
        EXPECT_TRUE(rec.control.TakeLossLines().isEmpty());
        EXPECT_TRUE(
            rec.control.EndLogLines().contains("Scans lost in the stream and kept as gaps: 1"));
        rec.control.Stop();
    }
}

TEST(DataqSerial, SilenceAndHangUpKeepWhatCameBefore) {
    DataqSimThread dev(DataqSimulator::Model::DI155);
    Recording rec(kModels[4], dev.sim->devicePath());
    rec.control.Start();
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 100; }));
    // Silent: nothing arrives and nothing is lost.
    dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Silent); });
    const int64_t sent = dev.get<int64_t>([&] { return dev.sim->scansSent(); });
    ASSERT_TRUE(WaitUntil([&] {
        rec.fetch();
        return int64_t(rec.scans.size()) >= sent;
    }));
    EXPECT_EQ(rec.lostCount, 0);
    dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Normal); });
    ASSERT_TRUE(WaitUntil([&] { return int64_t(rec.scans.size()) >= sent + 50; }));
    // Hang-up: every scan received before it is delivered, then the loss, once. (The device
    // falls silent first so that nothing is still in the terminal's queue when it goes.)
    dev.run([&] { dev.sim->setMode(DataqSimulator::Mode::Silent); });
    const int64_t total = dev.get<int64_t>([&] { return dev.sim->scansSent(); });
    ASSERT_TRUE(WaitUntil([&] {
        rec.fetch();
        return int64_t(rec.scans.size()) >= total;
    }));
    dev.run([&] { dev.sim->hangUp(); });
    ASSERT_TRUE(WaitUntil([&] { return rec.lostCount > 0; }));
    EXPECT_FALSE(rec.lost.isEmpty());
    EXPECT_EQ(int64_t(rec.scans.size()), total);
    EXPECT_TRUE(rec.signalFrom(0, 0));
    EXPECT_FALSE(rec.control.Scanning());
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.lostCount, 1);
}

// Where an entry came from decides: a "SimulatedDevices" entry naming the model and port of a
// device the scan found makes a simulated entry of its own, and the device found stays itself.
TEST(DataqSerial, TheFactoryGivesTheSimulationOnlyToSimulatedEntries) {
    ScopedProgramFolder folder;
    TempFolder data;
    ScopedDataDirectory dataInstalled(data.path());
    DataqSimThread real(DataqSimulator::Model::DI158, 1);
    FixedSerialEnumerator devices(
        {{"ttyACM0", real.sim->devicePath(), "DI-158", "DATAQ", "", true, 0x0683, 0x1580}});
    ScopedSerialEnumerator devicesInstalled(devices);
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("SimulatedDevices");
        ini.WriteString("DATAQ1", "DI-158,COM61,56001200");
    }
    TDataq list;
    UseSystemDevices(list);
    ASSERT_EQ(list.Enumerate(), 3);
    ASSERT_EQ(list.DeviceName(1), "DATAQ DI-158 (COM61)");
    ASSERT_EQ(list.DeviceName(2), "DATAQ DI-158 (COM61)");
    EXPECT_EQ(list.Origin(1), TDeviceOrigin::Scanned);
    EXPECT_EQ(list.Origin(2), TDeviceOrigin::Simulated);
    // Each answers for itself: the device with its own serial number, the simulation with its
    // settings entry's.
    EXPECT_EQ(list.ModelVariant(1), "UP");
    EXPECT_EQ(list.ModelVariant(2), "U");

    const auto found = MakeDataqControl(list.Entry(1));
    EXPECT_FALSE(found->Simulated());
    ASSERT_NE(dynamic_cast<TDataqSerial*>(found.get()), nullptr);
    EXPECT_EQ(static_cast<TDataqSerial*>(found.get())->DevicePath(), real.sim->devicePath());
    const auto simulated = MakeDataqControl(list.Entry(2));
    EXPECT_TRUE(simulated->Simulated());
    EXPECT_EQ(simulated->Describe(), "DI-158 (simulated)");
    const QStringList report = DeviceReportLines(list, list.Count(), false);
    EXPECT_EQ(report.filter("  Simulated   :").size(), 1);
    // Said of the simulated entry (variant U), not of the device found (UP).
    EXPECT_EQ(report.indexOf(QRegularExpression("  Simulated   :.*")),
              report.indexOf("  Model       : U") + 1);

    // An entry of the list without an origin of its own is a real device, and the demo and
    // amplifier entries are never simulated DATAQ devices.
    TDataq plain;
    plain.Enumerate();
    plain.Add("DATAQ DI-158 (COM61)", "COM61");
    EXPECT_FALSE(MakeDataqControl(plain.Entry(1))->Simulated());
    EXPECT_FALSE(MakeDataqControl(plain.Entry(0))->Simulated());
    plain.Add("ZOD ORVAN8D (COM7)", "COM7", TDeviceOrigin::Simulated);
    EXPECT_FALSE(MakeDataqControl(plain.Entry(2))->Simulated());
}

// The scan lists the model a DATAQ device reports and shows its serial number and firmware; a
// device named in "SerialDevices" is asked the same; a simulated one says so in the report.
TEST(DataqSerial, TheScanAsksEachDataqDeviceWhoItIs) {
    ScopedProgramFolder folder;
    TempFolder data;
    ScopedDataDirectory dataInstalled(data.path());
    // Found by its USB vendor under a name that says DI-158; the device itself is a DI-148.
    DataqSimThread found(DataqSimulator::Model::DI148, 1);
    DataqSimThread named(DataqSimulator::Model::DI155, 1);
    FixedSerialEnumerator devices(
        {{"ttyACM0", found.sim->devicePath(), "DI-158", "DATAQ", "", true, 0x0683, 0x1580}});
    ScopedSerialEnumerator devicesInstalled(devices);
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("SerialDevices");
        ini.WriteString("DATAQ1", "DI-155,COM8");
        ini.SetCurrentSection("ComPorts");
        ini.WriteString("COM8", named.sim->devicePath());
        ini.SetCurrentSection("SimulatedDevices");
        ini.WriteString("DATAQ1", "DI-158,COM90,56001200");
    }
    TDataq list;
    UseSystemDevices(list);
    ASSERT_EQ(list.Enumerate(), 4);
    EXPECT_EQ(list.DeviceName(1), "DATAQ DI-148 (COM61)");
    EXPECT_EQ(list.ModelId(1), "148");
    EXPECT_EQ(list.ModelVariant(1), "U"); // its serial number ends in 00
    EXPECT_EQ(list.DeviceName(2), "DATAQ DI-155 (COM8)");
    EXPECT_EQ(list.IdentityOf(2).serial,
              DataqSimulator::DefaultSerial(DataqSimulator::Model::DI155));
    EXPECT_EQ(list.DeviceName(3), "DATAQ DI-158 (COM90)");
    EXPECT_TRUE(list.Trace.contains("Key: SerialDevices"));

    const QStringList report = DeviceReportLines(list, list.Count(), false);
    const QString text = report.join('\n');
    EXPECT_TRUE(report.contains("  Serial num  : 4810045600")) << text.toStdString();
    EXPECT_TRUE(report.contains("  Serial num  : 55D4E5F6")) << text.toStdString();
    EXPECT_EQ(report.filter("  Firmware    : 65").size(), 2) << text.toStdString();
    EXPECT_EQ(report.filter("  Simulated   :").size(), 1) << text.toStdString();
    EXPECT_TRUE(report.contains("  Serial num  : 56001200")) << text.toStdString();
}

// STOP returns at once; a START right after it waits, on the reader's thread, for the previous
// reader to let go of the port, and the device starts again from its first scan.
TEST(DataqSerial, StopReturnsAtOnceAndStartCanFollowRightAway) {
    DataqSimThread dev(DataqSimulator::Model::DI710);
    Recording rec(kModels[2], dev.sim->devicePath());
    rec.control.Start();
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 50; }));
    rec.control.Stop();
    EXPECT_FALSE(rec.control.Scanning());
    rec.scans.clear();
    ASSERT_NO_THROW(rec.control.Start());
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 50; }));
    // Scans of the first start still on their way are dropped with it; the new ones start at 0.
    EXPECT_TRUE(rec.signalFrom(rec.scans.size() - 50, rec.scanNumberOf(rec.scans.size() - 50)));
    EXPECT_EQ(rec.scanNumberOf(0), 0);
    EXPECT_LT(rec.control.MsSinceData(), 5000);
    rec.control.Stop();
}

// With the EPG signal, channel c carries insect c of the seed at the rate the device makes, as
// volts of its +-10 V full scale.
TEST(DataqSerial, TheEpgSignalIsEachChannelsInsect) {
    const ModelCase& c = kModels[0];
    DataqSimThread dev(c.sim);
    ASSERT_TRUE(dev.opened);
    dev.run([&] { dev.sim->setSignal(DataqSimulator::SignalKind::Epg, 8); });
    Recording rec(c, dev.sim->devicePath());
    ASSERT_NO_THROW(rec.control.Start());
    ASSERT_TRUE(WaitUntil([&] { return rec.scans.size() >= 200; }, 20000));
    rec.control.Stop();
    TEpgSynthOptions options;
    options.rate = dev.get<double>([&] { return dev.sim->throughputHz(); }) / rec.channels;
    const double range = RangeVolts(rec.gain, rec.pgl);
    for (int ch = 0; ch < rec.channels; ++ch) {
        TEpgSynth insect(8, ch, options);
        for (size_t k = 0; k < rec.scans.size(); ++k) {
            float volts = 0;
            insect.Generate(&volts, 1);
            const int v = DataqSimulator::ValueOfVolts(c.sim, volts);
            ASSERT_EQ(RawToVolts(rec.scans[k][size_t(ch)], range, -range),
                      DocumentedVolts(v, range))
                << "scan " << k << ", channel " << ch;
        }
    }
}
