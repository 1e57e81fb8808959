// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's main window: start-up, command line, first activation, the status bar, the
// options action, the folder button, the logs and the close rules.

#include "Clock.h"
#include "DeviceListFixtures.h"
#include "Dialogs.h"
#include "FrmInfo.h"
#include "FrmMessage.h"
#include "FrmOptions.h"
#include "FrmSelDev.h"
#include "HourFile.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "ScreenFit.h"
#include "StripsPanel.h"
#include "TestSupport.h"
#include "acqclasses.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
// A manual clock that installs itself for its own lifetime. The base is built before the
// `installed` member and outlives it, so the clock is whole before it is installed and is
// uninstalled before it is destroyed.
struct ScopedManualClock : ManualClock {
    ScopedClock installed{*this};
};

// Program folder, data directory, dialogs and clock of one test.
struct MainFixture : ::testing::Test {
    // Members are built in declaration order. `data` must come before `dataDir`, which reads its
    // path, and `dataDir` before `dataInstalled`, which receives it. Moving any of these lines
    // would hand an unbuilt member on.
    ScopedProgramFolder program;
    TempFolder data;
    ScopedScriptedDialogs dialogs;
    ScopedManualClock clock;
    QString dataDir = QDir::toNativeSeparators(data.path() + "/ZOR_data");
    ScopedDataDirectory dataInstalled{dataDir};

    // The constructor body runs after every member above is in place, so the identity is set once
    // folder, dialogs, clock and data directory are installed.
    MainFixture() { SetProgramIdentity(kRecorderIdentity); }
    // A demo recording under way, as START makes it.
    static void startRecording(TfrmMain& w) {
        // The file name, comment 2 and a recording time of 1 are filled in before START is
        // pressed. A gtest ASSERT here only leaves this helper, and the calling test goes on.
        w.edFile->setText("running");
        w.edComment2->setText("plant 1");
        w.edRecTime->setText("1");
        w.bnStartMeasClick();
        ASSERT_TRUE(w.IsRecording());
    }
    // Each call opens the settings file on its own. Tests call it before constructing the window,
    // so the window's constructor finds the values.
    void writeSettings(const QString& section, const QList<QPair<QString, QString>>& keys) {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection(section);
        for (const auto& [k, v] : keys)
            ini.WriteString(k, v);
    }
};
} // namespace

TEST_F(MainFixture, FirstActivationWithTheDemoSource) {
    // The false first argument lets stored settings apply. The test at 562 shows that true makes
    // the window ignore them.
    TfrmMain w(false, {"rekorda"});
    EXPECT_EQ(w.windowTitle(), "Trisken");
    // The designed size, or the screen's free area where that is smaller (the panels then scroll).
    const QSize designed = QSize(1024, 718).boundedTo(w.screen()->availableGeometry().size());
    // boundedTo takes the smaller of each dimension. On a 1280x690 free area the window must reach
    // at least 1024x690.
    EXPECT_GE(w.width(), designed.width());
    EXPECT_GE(w.height(), designed.height());
    EXPECT_EQ(w.edRecTime->text(), "0.01");
    EXPECT_EQ(w.RunView().labSelChan()->text(), "Ch1");
    // The directory must be absent here so that the creation by FormActivate, and its two log
    // lines, can be observed.
    ASSERT_FALSE(QDir(dataDir).exists());

    w.FormActivate();
    EXPECT_TRUE(QDir(dataDir).exists());
    EXPECT_EQ(w.Logs.startup, QStringList({"Data directory does no exist: " + dataDir,
                                           "Data directory created: " + dataDir,
                                           "Trisken v01.34 (08-04-2020)", "Initialization done"}));
    EXPECT_TRUE(w.bnStartMeas->isEnabled());
    EXPECT_EQ(w.bnStartMeas->text(), "START");
    for (auto* e : {w.RunView().edRecTimeHMS(), w.RunView().edRecStarted(),
                    w.RunView().edRecProgress(), w.RunView().edRecEnds()})
        EXPECT_EQ(e->text(), "---");
    EXPECT_EQ(w.spVersion->text(), "Trisken v01.34 (08-04-2020)");
    EXPECT_EQ(w.spDevice->text(), "Demo device");
    EXPECT_EQ(w.spInfo->text(), "Ready to measure (demo)");
    EXPECT_EQ(w.spCount->text(), "0 (0)");
    EXPECT_EQ(w.spOverruns->text(), "Overruns: 0");
    // The stamp comes from the manual clock's start time, the recording time is shown with two
    // decimals (0.01) and the demo rate is 100.000 Hz.
    EXPECT_EQ(w.edComment1->text(), "ZOR: 05-07-2010 14:12:54/rec.time= 0.01/smpl.frq= 100.000Hz");
    EXPECT_EQ(w.labFile->text(), "File (directory: " + dataDir + ")");
    EXPECT_EQ(w.edFile->toolTip(), "Data directory: " + dataDir);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The device report of a computer without devices.
    const QStringList& r = w.Logs.deviceReport;
    // The report has 4 driver hint lines followed by 8 device lines. The two comparisons below
    // together pin its length at exactly 12.
    ASSERT_GE(r.size(), 12);
    EXPECT_EQ(r.mid(0, 4), QStringList({"No real device found, drivers may need to be installed:",
                                        "  * DATAQ driver CD (USB and virtual serial port)",
                                        "  * Device driver and ActiveX, e.g. new170.exe",
                                        "  * FTDI driver in case of Orvan8d"}));
    EXPECT_EQ(r.mid(4), QStringList({" ", "Devices detected:", "  Device name : Demo device",
                                     "  Device ID   : Demo", "  COM port    : Demo port",
                                     "  Max channels: 4", "  Range       : +/- 5.00 V (1)", " "}));

    // One engine for the demo source with four channels, and one strip each.
    ASSERT_NE(w.Sampler(), nullptr);
    // The window channel count `C`, the sampler's channel count and the strip count all follow the
    // demo source's four channels.
    EXPECT_EQ(w.Source()->Model(), DeviceModel::Demo);
    EXPECT_EQ(w.Sampler()->ChannelCount, 4);
    EXPECT_EQ(w.Sampler()->Control(), w.DataqSdk1());
    EXPECT_EQ(w.C, 4);
    EXPECT_EQ(w.StripCount(), 4);
    // Strip buttons are found by object name with a 1-based index, and their text uses lower case
    // "ch".
    auto* bn = w.pnCharts()->findChild<QPushButton*>("bnChart_3");
    ASSERT_NE(bn, nullptr);
    EXPECT_EQ(bn->text(), "ch3");
    EXPECT_NE(w.pnCharts()->findChild<QWidget*>("pbChart_Scale"), nullptr);
    EXPECT_FALSE(w.timerChanInfo->isActive());

    // Later activations do nothing.
    w.FormActivate();
    // Still four startup entries: the second activation added nothing.
    EXPECT_EQ(w.Logs.startup.size(), 4);
}

TEST_F(MainFixture, DataDirectoryThatCannotBeMade) {
    // A plain file named "file" makes "file/sub" impossible to create, because its parent is not a
    // folder.
    data.write("file", "x");
    const QString bad = QDir::toNativeSeparators(data.file("file") + "/sub");
    SetDataDirectory(bad);
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    EXPECT_FALSE(w.bnStartMeas->isEnabled());
    EXPECT_EQ(dialogs.messages, QStringList{"Failed to create data directory: " + bad +
                                            "\rSTART button has been disabled."});
    // The failure is the second startup entry, and the message box joins its two parts with "\r".
    EXPECT_EQ(w.Logs.startup[1], "Failed to create data directory: " + bad);

    // A path the folder dialog hands back that is no folder is refused.
    dialogs.fileAnswers = {data.file("nowhere"), data.path()};
    // Each folder click takes the next queued answer. The first, a path that does not exist, is
    // refused and leaves START disabled.
    w.bnSelectFolderClick(false);
    EXPECT_EQ(dialogs.messages.last(), "\"" + data.file("nowhere") + "\" is an invalid path");
    EXPECT_FALSE(w.bnStartMeas->isEnabled());
    // A good folder enables START again and becomes the data directory.
    w.bnSelectFolderClick(false);
    // The second answer, an existing folder, is accepted. The data directory becomes that folder
    // itself, not a ZOR_data folder below it.
    EXPECT_TRUE(w.bnStartMeas->isEnabled());
    EXPECT_EQ(DataDirectory(), QDir::toNativeSeparators(data.path()));
    EXPECT_EQ(w.labFile->text(), "File (directory: " + QDir::toNativeSeparators(data.path()) + ")");
    EXPECT_EQ(dialogs.log.filter("folder: ").first(), "folder: Select data directory");
}

TEST_F(MainFixture, StoredOptionsAndPlacementUnlessShift) {
    // Two demo channels and an inverted signal are stored, with an 800x1200 placement.
    writeSettings("Options", {{"NumChan_Demo", "2"}, {"InvertSignal", "1"}});
    writeSettings(
        "frmMain",
        {{"WinLeft", "10"}, {"WinTop", "10"}, {"WinWidth", "800"}, {"WinHeight", "1200"}});
    {
        TfrmMain w(false, {"rekorda"});
        // Raised to the minimum: the designed width, or the screen's where that is narrower.
        EXPECT_EQ(w.width(), std::min(1024, w.screen()->availableGeometry().width()));
        // The stored width of 800 is below the minimum, so the comparison above expects min(1024,
        // screen width). The activation then applies the two stored channels.
        w.FormActivate();
        EXPECT_EQ(w.C, 2);
        // A stored InvertSignal of 1 shows the minus-plus picture. With the stored options
        // ignored, 566 expects the plus-minus one.
        EXPECT_EQ(w.gsInvert->pixmap().toImage(), TfrmMain::MinusPlusPicture().toImage());
    }
    {
        // The German locale uses a comma as decimal separator, so the default recording time is
        // written "0,01".
        ScopedLocale comma(QLocale::German, QLocale::Germany);
        TfrmMain w(true, {"rekorda"});
        EXPECT_EQ(w.edRecTime->text(), "0,01");
        w.FormActivate();
        EXPECT_EQ(w.C, 4);
        EXPECT_EQ(w.gsInvert->pixmap().toImage(), TfrmMain::PlusMinusPicture().toImage());
    }
}

TEST_F(MainFixture, CommandLineSwitches) {
    {
        // /TEST fills in the file name and comments 2 and 3. /LOGMEAS=2 sets the level and
        // announces it in a single message. /LOGCOMM=1 turns on communication logging.
        TfrmMain w(false, {"rekorda", "/TEST", "/LOGMEAS=2", "/LOGCOMM=1"});
        EXPECT_EQ(w.edFile->text(), "xx");
        EXPECT_EQ(w.edComment2->text(), "Comment 2");
        EXPECT_EQ(w.edComment3->text(), "Comment 3");
        EXPECT_EQ(w.Logs.level, 2);
        EXPECT_TRUE(w.Logs.logComm);
        EXPECT_EQ(dialogs.messages, QStringList{"Logging enabled, level=2"});
    }
    dialogs.messages.clear();
    // A value that is no number gives level 0 and no message. An empty /LOGCOMM= still turns
    // logging on, so the switch's presence is what counts.
    TfrmMain w(false, {"rekorda", "/LOGMEAS=x", "/LOGCOMM="});
    EXPECT_EQ(w.Logs.level, 0);
    EXPECT_TRUE(w.Logs.logComm);
    EXPECT_EQ(w.edFile->text(), "");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The parser can be used without a window. The argument "other" is ignored, and switches not
    // given stay false.
    const TCommandLine c = ParseCommandLine({"rekorda", "/LOGMEAS=1", "other"});
    EXPECT_EQ(c.logLevel, 1);
    EXPECT_FALSE(c.test);
    EXPECT_FALSE(c.logComm);
}

TEST_F(MainFixture, RecordingTimeRegeneratesCommentLine1) {
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    clock.advance(61000);
    w.edRecTime->setText("1.5");
    EXPECT_EQ(w.edComment1->text(), "ZOR: 05-07-2010 14:13:55/rec.time= 1.50/smpl.frq= 100.000Hz");
    w.edRecTime->setText("abc"); // no number: 0 hours
    EXPECT_TRUE(w.edComment1->text().contains("rec.time= 0.00"));
}

TEST_F(MainFixture, OptionsActionRebuildsAndSaves) {
    // Stored as 0, so the true read back at the end shows the options were written anew on OK.
    writeSettings("Options", {{"AlwaysDI710UL", "0"}});
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    QString modelSeen;
    // The runner stands in for showing the dialog. It receives the prepared dialog, makes the
    // user's choices and returns its result code, as the real dialog would.
    w.OptionsDialogRunner = [&](TfrmOptions& dlg) {
        // A hidden sampling panel marks the amplifier model. With the demo source it is visible,
        // so "other" is expected.
        modelSeen = dlg.pnSampling->isHidden() ? "amplifier" : "other";
        dlg.rbDemo_8chan->setChecked(true);
        dlg.cbInvertSignal->setChecked(true);
        dlg.rbOtherSampleFreq->setChecked(true);
        dlg.edOtherSampleFreq->setText("200");
        dlg.bnOKClick();
        return dlg.result();
    };
    TSampler* before = w.Sampler();
    w.spOptionsClick();
    EXPECT_EQ(modelSeen, "other");
    EXPECT_EQ(w.fs, 200);
    EXPECT_EQ(w.C, 8);
    EXPECT_EQ(w.StripCount(), 8);
    EXPECT_NE(w.Sampler(), before); // the device choice made a new engine
    EXPECT_EQ(w.Sampler()->ChannelCount, 8);
    EXPECT_TRUE(w.edComment1->text().endsWith("smpl.frq= 200.000Hz"));
    EXPECT_EQ(w.gsInvert->pixmap().toImage(), TfrmMain::MinusPlusPicture().toImage());
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("Options");
    EXPECT_EQ(ini.ReadInteger("NumChan_Demo", 0), 8);
    EXPECT_TRUE(ini.ReadBool("AlwaysDI710UL", false));
    EXPECT_TRUE(ini.ReadBool("InvertSignal", false));

    // Cancel changes nothing; while a recording runs the pane does nothing at all.
    int opened = 0;
    // Two channels are picked and then rejected, so the count of 8 below proves that cancel
    // discards the choice.
    w.OptionsDialogRunner = [&](TfrmOptions& dlg) {
        ++opened;
        dlg.rbDemo_2chan->setChecked(true);
        return int(QDialog::Rejected);
    };
    w.spOptionsClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.C, 8);
    // While recording, the options pane never calls the runner (`opened` stays 1), and the Shift
    // click on the device pane has no effect.
    startRecording(w);
    w.spOptionsClick();
    EXPECT_EQ(opened, 1);
    w.spDeviceClick(Qt::ShiftModifier); // would open the terminal window: nothing happens
    // The one question the stop asks is answered no. Per 702, that question concerns conversion.
    dialogs.yesNoAnswers = {false};
    w.bnStartMeasClick();
    EXPECT_FALSE(w.IsRecording());
}

TEST_F(MainFixture, CloseIsRefusedWhileARecordingRuns) {
    // Allocated with new so the test decides when the destructor runs and can read the saved
    // placement afterwards.
    auto* w = new TfrmMain(false, {"rekorda"});
    w->FormActivate();
    w->show();
    startRecording(*w);
    // close() returns false and the window stays shown while a recording runs. After the stop it
    // closes.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    dialogs.yesNoAnswers = {false};
    w->bnStartMeasClick();
    EXPECT_TRUE(w->close());
    w->move(40, 30);
    // The placement is written while the window is destroyed, so WinLeft and WinWidth exist
    // afterwards.
    delete w; // placement saved on the way out
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("frmMain");
    EXPECT_TRUE(ini.ValueExists("WinLeft"));
    EXPECT_TRUE(ini.ValueExists("WinWidth"));
}

// The demo source is named wherever a recording is seen, and START from it after a real device
// asks once: a night must not be recorded from sines and noise by a look into the device list.
TEST_F(MainFixture, TheDemoSourceIsNamedAndAskedForAfterARealDevice) {
    TfrmMain w(true, {"rekorda"});
    // The window starts with the helper's device selected, so the title carries no suffix and the
    // banner is hidden.
    ActivateWithOneDi158(w);
    auto* banner = w.findChild<QLabel*>("lbSyntheticSource");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(w.windowTitle(), "Trisken");
    EXPECT_TRUE(banner->isHidden());

    // Row 0 of the device list is taken. The title and banner that follow show it is the demo
    // source.
    w.SelDevRunner = [](TfrmSelDev& dlg) {
        dlg.lbDevice->setCurrentRow(0);
        dlg.lbDeviceClick();
        return int(QDialog::Accepted);
    };
    w.spDeviceClick(Qt::NoModifier);
    EXPECT_EQ(w.windowTitle(), "Trisken - demo source");
    EXPECT_FALSE(banner->isHidden());
    EXPECT_TRUE(banner->text().startsWith("Demo source: ")) << banner->text().toStdString();

    // Declined: nothing starts, no file.
    w.edFile->setText("night");
    w.edComment2->setText("plant 1");
    w.edRecTime->setText("1");
    // The single queued answer declines the demo question. Nothing records and no primary file
    // name is set.
    dialogs.yesNoAnswers = {false};
    w.bnStartMeasClick();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("The demo source is selected, not a device"));
    EXPECT_FALSE(w.IsRecording());
    EXPECT_TRUE(w.LastPrimaryFile.isEmpty());

    // Confirmed once: the log's first line, comment line 1 and the file's header say it.
    dialogs.yesNoAnswers = {true, false}; // record; then no conversion at the stop
    // The first answer confirms the demo source. The second declines conversion at the stop on
    // 708.
    w.bnStartMeasClick();
    ASSERT_TRUE(w.IsRecording());
    EXPECT_EQ(w.Logs.measurement.value(0), "Source: demo source, no device is recording");
    EXPECT_TRUE(w.edComment1->text().endsWith("Hz (demo source)"))
        << w.edComment1->text().toStdString();
    w.bnStartMeasClick();
    EXPECT_FALSE(w.IsRecording());
    QStringList header;
    // The header written for the file carries the demo note in its first line and the demo rate of
    // 100.
    ReadHeaderFile(w.LastPrimaryFile, &header);
    ASSERT_FALSE(header.isEmpty());
    EXPECT_TRUE(header[0].endsWith("Hz (demo source)")) << header[0].toStdString();
    EXPECT_EQ(HeaderRate(header).rate, 100.0);

    // Asked once for this choice: the next START records at once.
    const int asked = dialogs.questions.size();
    // The file "night" now exists. The first answer allows overwriting it and the second declines
    // conversion; no demo question is among them.
    dialogs.yesNoAnswers = {true, false}; // overwrite the file; no conversion
    w.bnStartMeasClick();
    EXPECT_TRUE(w.IsRecording());
    w.bnStartMeasClick();
    EXPECT_FALSE(dialogs.questions.mid(asked).join('\n').contains("demo source is selected"));
}

TEST_F(MainFixture, StatusMessagesAndTheMeasurementLog) {
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    // A true second argument also appends the text to the measurement log. The call on 733,
    // without it, is not logged.
    w.Status("plain", true);
    EXPECT_EQ(w.spInfo->text(), "plain");
    // The stamp is the manual clock's time in the locale's long time format, followed by "> ".
    w.StampedStatus("stamped", true);
    EXPECT_EQ(w.spInfo->text(),
              QLocale().toString(QTime(14, 12, 54), QLocale::LongFormat) + "> stamped");
    w.StampedStatus("not logged");
    EXPECT_EQ(w.Logs.measurement, QStringList({"plain", "stamped"}));

    // Without Shift the info window shows the logs once, with Shift they are added again.
    w.miShowMeasLogClick(false);
    w.miShowMeasLogClick(false);
    QStringList once;
    w.Logs.Dump(once);
    EXPECT_EQ(w.frmInfo->Lines(), once);
    EXPECT_TRUE(w.frmInfo->isVisible());
    EXPECT_EQ(once.mid(once.size() - 2), QStringList({"plain", "stamped"}));
    // With Shift the dump is appended, doubling the lines.
    w.miShowMeasLogClick(true);
    EXPECT_EQ(w.frmInfo->Lines(), once + once);

    // The log file: data directory, the trimmed file name and "_log.txt", CR LF lines.
    w.edFile->setText("  test  ");
    // The name "  test  " is trimmed to "test". Lines end in CR LF, including the last, and are
    // written as Latin-1.
    w.WriteLogFile();
    const QString path = QDir(dataDir).filePath("test_log.txt");
    EXPECT_EQ(ReadAll(path), (once.join("\r\n") + "\r\n").toLatin1());
    EXPECT_EQ(LogFilePath(" test "), QDir::toNativeSeparators(path));
}

TEST_F(MainFixture, VersionPaneMenu) {
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    QStringList items;
    for (auto* a : w.pmVersion->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Show application information", "Show measurement log",
                                  "Show Orvan8d settings", "Settings"}));
    EXPECT_FALSE(w.miSettings->isVisible());
    // Enablement is decided when the menu is about to show, so the signal is emitted by hand
    // before checking.
    emit w.pmVersion->aboutToShow();
    EXPECT_FALSE(w.miShowOrvanSettings->isEnabled()); // the demo source is no amplifier
    EXPECT_EQ(w.spInfo->toolTip(), "Click to show log window");
    EXPECT_EQ(w.spDevice->toolTip(), "Click to select recording device");
    EXPECT_EQ(w.spOptions->text(), "Options");
    EXPECT_TRUE(w.spCount->toolTip().startsWith("Number of samples (processing time)\n"));
    // Choosing strip 3 updates both the channel label and the selection's displayed channel.
    w.bnChartClick(3);
    EXPECT_EQ(w.RunView().labSelChan()->text(), "Ch3");
    EXPECT_EQ(w.Selection().displayed, 3);
}

TEST_F(MainFixture, LayoutFollowsTheWindowSize) {
    TfrmMain w(false, {"rekorda"});
    w.FormActivate();
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    QLineEdit* boxes[] = {w.RunView().edRecTimeHMS(), w.RunView().edRecStarted(),
                          w.RunView().edRecProgress(), w.RunView().edRecEnds(),
                          w.RunView().edRecDiskLeft()};
    int sum = 0;
    for (auto* b : boxes)
        sum += b->width();
    // The five boxes share the leftover width in five equal gaps, using integer division. For a
    // 1000 wide panel with 600 of boxes, g is 80, the first box sits at 40 and the second at
    // 40+120+80=240.
    const int g = (w.RunView().pnProgress()->width() - sum) / 5;
    EXPECT_EQ(boxes[0]->x(), g / 2);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(boxes[i]->x(), boxes[i - 1]->geometry().right() + 1 + g);
    EXPECT_EQ(w.RunView().labRecEnds()->x(), w.RunView().edRecEnds()->x());
    EXPECT_EQ(w.RunView().labRecDiskLeft()->x(), w.RunView().edRecDiskLeft()->x());
    for (auto* e : {w.edComment1, w.edComment2, w.edComment3})
        EXPECT_EQ(e->x() + e->width(), w.gbMeasurement->width() - 8);
    // 40 pixels at the bottom are kept for the scale and the rest is split among four strips. A
    // 440 high panel gives h=100, strip 4 at y 300 and the scale at 400.
    const int h = (w.pnCharts()->height() - 40) / 4;
    auto* p4 = w.pnCharts()->findChild<QWidget*>("pnChart_4");
    auto* scale = w.pnCharts()->findChild<QWidget*>("pnChart_Scale");
    EXPECT_EQ(p4->geometry(), QRect(0, 3 * h, w.pnCharts()->width(), h));
    EXPECT_EQ(scale->y(), 4 * h);
    EXPECT_EQ(scale->height(), 40);
}

// A window widened to its minimum after it was placed is moved back onto the screen, so that
// the panes at its right edge can be clicked.
TEST(ScreenFit, AWindowIsMovedBackOntoTheScreen) {
    const QRect screen(0, 0, 1400, 1050);
    const struct {
        const char* what;
        QRect window, expected;
    } cases[] = {
        {"inside stays", QRect(100, 50, 1024, 718), QRect(100, 50, 1024, 718)},
        {"centred on a stored width of 20, then widened", QRect(690, 332, 1024, 718),
         QRect(376, 332, 1024, 718)},
        {"off the bottom and left", QRect(-500, 900, 1024, 718), QRect(0, 332, 1024, 718)},
        {"larger than the screen: top left corner first", QRect(300, 300, 1600, 1200),
         QRect(0, 0, 1600, 1200)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitOnScreen(c.window, screen), c.expected) << c.what;
}

TEST_F(MainFixture, StoredPlacementOffTheScreenOpensOnIt) {
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("frmMain");
        // Only position and a tiny width are stored. The height keeps the window's own value.
        ini.WriteInteger("WinLeft", -99999);
        ini.WriteInteger("WinTop", 999999);
        ini.WriteInteger("WinWidth", 20);
    }
    TfrmMain w(false, {"rekorda"});
    const QRect screen = w.screen()->availableGeometry();
    const QRect placed(w.pos(), w.size());
    // Widened to the minimum: the designed width, or the screen's where that is narrower.
    EXPECT_EQ(w.width(), std::min(1024, screen.width()));
    // Along each side: wholly on the screen where it fits, else from the screen's start.
    auto onScreen = [](int at, int length, int start, int size) {
        // A side that fits must lie wholly within the screen. One that is longer must start at the
        // screen's start, as in FitOnScreen's last case.
        return length <= size ? at >= start && at + length <= start + size : at == start;
    };
    EXPECT_TRUE(onScreen(placed.x(), placed.width(), screen.x(), screen.width())) << placed.x();
    EXPECT_TRUE(onScreen(placed.y(), placed.height(), screen.y(), screen.height())) << placed.y();
}

TEST(InfoWindow, SaveClearAndAddLine) {
    ScopedProgramFolder program;
    ScopedScriptedDialogs dialogs;
    TempFolder dir;
    TfrmInfo w;
    EXPECT_EQ(w.windowTitle(), "Info");
    EXPECT_TRUE(w.Lines().isEmpty());
    EXPECT_TRUE(w.AddLine("first"));
    // The UTF-8 text is stored in the window and saved as a single byte per character, as 856
    // expects.
    EXPECT_TRUE(w.AddLine(QString::fromUtf8("caf\xc3\xa9")));
    EXPECT_TRUE(w.AddLine(""));
    const QString path = dir.file("out.TXT");
    // Two answers for two saves. The second points into a folder that does not exist, so that save
    // fails.
    dialogs.fileAnswers = {path, dir.file("missing/x.txt")};
    w.bnSaveClick();
    // The lines are joined with CR LF and each ends with it, so the empty third line adds one more
    // pair.
    EXPECT_EQ(dir.read("out.TXT"), QByteArray("first\r\ncaf\xe9\r\n\r\n"));
    EXPECT_EQ(dialogs.messages, QStringList{"Text saved to:\r" + path});
    w.bnSaveClick();
    EXPECT_EQ(dialogs.fileDialogDefaults.last(), dir.path()); // opens where the last went
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[1].startsWith("Save failed:\r"));
    // The failure message carries a reason after its fixed prefix.
    EXPECT_GT(dialogs.messages[1].size(), QString("Save failed:\r").size());
    w.bnClearClick();
    EXPECT_TRUE(w.Lines().isEmpty());
    w.show();
    w.bnCloseClick();
    EXPECT_FALSE(w.isVisible());
}

TEST(InfoWindow, Printing) {
    ScopedProgramFolder program;
    ScopedScriptedDialogs dialogs;
    TempFolder dir;
    TfrmInfo w;
    // The printer check is injected, so the message can be tested without a real printer.
    w.HasDefaultPrinter = [] { return false; };
    w.AddLine("x");
    w.bnPrintClick();
    EXPECT_EQ(dialogs.messages, QStringList{"No default printer has been assigned.\rUse the "
                                            "Control Panel to select a default printer."});
    // The print layout adds two blank lines before the text, indents each line by seven spaces and
    // adds one blank line after.
    EXPECT_EQ(w.PrintLines(), QStringList({" ", " ", "       x", " "}));

    // An empty window prints nothing and says nothing.
    dialogs.messages.clear();
    w.HasDefaultPrinter = [] { return true; };
    // Printing goes to this file. An empty window creates no file and shows no message.
    w.PrintToFile = dir.file("empty.pdf");
    w.bnClearClick();
    w.bnPrintClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file("empty.pdf")));
    w.AddLine("line");
    w.PrintToFile = dir.file("out.pdf");
    w.bnPrintClick();
    EXPECT_GT(QFileInfo(dir.file("out.pdf")).size(), 0);
}

TEST(MessageWindow, WidthFollowsTheText) {
    TfrmMessage m;
    m.ShowMessage("0123456789");
    EXPECT_TRUE(m.isVisible());
    // Short text keeps the width at 400. Text wider than that sets the width to its pixel advance
    // plus 40, as on 904.
    EXPECT_EQ(m.width(), 400);
    EXPECT_EQ(m.labMessage->text(), "0123456789");
    const QString longText(120, 'W');
    m.ShowMessage(longText);
    EXPECT_EQ(m.width(), m.labMessage->fontMetrics().horizontalAdvance(longText) + 40);
    m.CloseMessage();
    EXPECT_FALSE(m.isVisible());
}
