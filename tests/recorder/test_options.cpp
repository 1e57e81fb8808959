// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "FrmOptions.h"
#include "MyStRegIni.h"
#include "Options.h"
#include "TestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace recorder;

namespace {
// Writes each pair as a string into the Options section of the given ini file, so a test can load
// exactly the keys it needs.
void WriteOptions(const QString& file, const QList<QPair<QString, QString>>& keys) {
    TStRegIni ini(file);
    ini.SetCurrentSection("Options");
    for (const auto& [k, v] : keys)
        ini.WriteString(k, v);
}
} // namespace

TEST(Options, DefaultsWithoutTheSection) {
    TempFolder dir;
    TOptions o;
    // Set to a value other than the default before Load, so the check below shows that Load of a
    // missing file puts the default 4 back rather than keeping it.
    o.NumChan_Demo = 2;
    o.Load(dir.file("none.ini"));
    EXPECT_EQ(o.DataReqTime_4chan_msec, 250);
    EXPECT_EQ(o.DataReqTime_8chan_msec, 250);
    EXPECT_EQ(o.NumChan_Demo, 4);
    EXPECT_EQ(o.NumChan_DI148, 8);
    EXPECT_EQ(o.ProcessPriority, 1);
    EXPECT_FALSE(o.AlwaysDI710UL);
    EXPECT_EQ(o.SampleRate, 100);
    EXPECT_EQ(o.DemoSignal, TDemoSignal::SineAndNoise);
}

// The demo's signal: 1 is the insects' EPG signal, anything else the sine and noise; the demo
// reads it from the file as the settings window leaves it.
TEST(Options, DemoSignal) {
    struct Case {
        const char* value;
        TDemoSignal expected;
    } cases[] = {{"1", TDemoSignal::Epg},
                 {"0", TDemoSignal::SineAndNoise},
                 {"2", TDemoSignal::SineAndNoise},
                 {"epg", TDemoSignal::SineAndNoise}};
    for (const auto& c : cases) {
        // A fresh folder for each case, so no earlier case's file is read.
        TempFolder dir;
        WriteOptions(dir.file("r.ini"), {{"DemoSignal", c.value}});
        TOptions o;
        o.Load(dir.file("r.ini"));
        EXPECT_EQ(o.DemoSignal, c.expected) << c.value;
        // StoredDemoSignal is static and reads the file directly, without a TOptions; it must give
        // the same answer as Load.
        EXPECT_EQ(TOptions::StoredDemoSignal(dir.file("r.ini")), c.expected) << c.value;
    }
}

TEST(Options, LoadRules) {
    // Each case shows a load rule: a channel count a model does not offer falls back (Demo 3 gives
    // 8, DI155 8 gives 4), key names match regardless of case, and a data request time of 5 or
    // 30001 becomes 500, not the 250 used when the key is absent, while 10 and 30000 are kept;
    // ProcessPriority 3 falls back to 1.
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one loop check a different field for each case through
        // o.*c.field.
        int TOptions::*field;
        int expected;
    } cases[] = {
        {"NumChan_Demo", "3", &TOptions::NumChan_Demo, 8},
        {"NumChan_Demo", "2", &TOptions::NumChan_Demo, 2},
        {"NumChan_DI155", "8", &TOptions::NumChan_DI155, 4},
        {"NumChan_DI158", "2", &TOptions::NumChan_DI158, 2},
        {"NumChan_DI148", "x", &TOptions::NumChan_DI148, 8},
        {"NumChan_DI710", "4", &TOptions::NumChan_DI710, 4},
        {"numchan_orvan8d", "2", &TOptions::NumChan_Orvan8d, 2},
        {"DataReqTime_8chan_msec", "5", &TOptions::DataReqTime_8chan_msec, 500},
        {"DataReqTime_4chan_msec", "30000", &TOptions::DataReqTime_4chan_msec, 30000},
        {"DataReqTime_4chan_msec", "30001", &TOptions::DataReqTime_4chan_msec, 500},
        {"DataReqTime_2chan_msec", "10", &TOptions::DataReqTime_2chan_msec, 10},
        {"ProcessPriority", "3", &TOptions::ProcessPriority, 1},
        {"ProcessPriority", "2", &TOptions::ProcessPriority, 2},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteOptions(dir.file("r.ini"), {{c.key, c.value}});
        TOptions o;
        o.Load(dir.file("r.ini"));
        EXPECT_EQ(o.*c.field, c.expected) << c.key << "=" << c.value;
    }
}

TEST(Options, SaveWritesEveryKeyInOrder) {
    TempFolder dir;
    TOptions o;
    o.NumChan_Orvan8d = 4;
    o.InvertSignal = true;
    o.DemoSignal = TDemoSignal::Epg;
    o.Save(dir.file("s.ini"));
    // Spaces are removed so the check holds whether the writer puts "key = value" or "key=value".
    const QString text = QString::fromLatin1(dir.read("s.ini")).remove(QChar(0x20));
    const char* keys[] = {"DataReqTime_2chan_msec=250",
                          "DataReqTime_4chan_msec=250",
                          "DataReqTime_8chan_msec=250",
                          "NumChan_DI148=8",
                          "NumChan_DI155=4",
                          "NumChan_DI158=4",
                          "NumChan_DI710=8",
                          "NumChan_Demo=4",
                          "NumChan_Orvan8d=4",
                          "ProcessPriority=1",
                          "AlwaysDI710UL=0",
                          "InvertSignal=1",
                          "DemoSignal=1"};
    qsizetype at = text.indexOf("[Options]");
    ASSERT_GE(at, 0);
    // Each key is searched from where the last one was found, so the test fails if any key is
    // missing or out of this order after the [Options] header.
    for (const char* k : keys) {
        const auto next = text.indexOf(k, at);
        EXPECT_GT(next, at) << k;
        at = next;
    }
    // Reading the file back must give the changed values, including the enum stored as 1.
    TOptions back;
    back.Load(dir.file("s.ini"));
    EXPECT_EQ(back.NumChan_Orvan8d, 4);
    EXPECT_TRUE(back.InvertSignal);
    EXPECT_EQ(back.DemoSignal, TDemoSignal::Epg);
}

TEST(Options, ChannelsPerModel) {
    TOptions o;
    o.NumChan_DI158 = 2;
    o.NumChan_Demo = 8;
    EXPECT_EQ(o.ChannelsForModel("158"), 2);
    EXPECT_EQ(o.ChannelsForModel("Demo"), 8);
    EXPECT_EQ(o.ChannelsForModel("149"), 8); // not in the options: all channels
    EXPECT_EQ(o.ChannelsForModel("ORVAN8D"), 8);
    // An empty model name gives 0 channels rather than the all-channels answer.
    EXPECT_EQ(o.ChannelsForModel(""), 0);
}

// The range chosen for a DATAQ variant is kept under its own key and taken only where the variant
// has it; everything else records at the variant's default (the model's own for the others).
TEST(Options, RangeChoicesPerVariant) {
    // Stored choices: a valid code for UP, a code the U variant does not have, a choice for the
    // DI-710's low-gain column, and a non-numeric DI155 value.
    TempFolder dir;
    WriteOptions(dir.file("r.ini"), {{"Range_DI158_UP", "3"},
                                     {"Range_DI158_U", "2"}, // +-10 V only: not there
                                     {"Range_DI710_PGL", "2"},
                                     {"Range_DI155_Std", "x"}});
    TOptions o;
    o.Load(dir.file("r.ini"));
    struct Case {
        DeviceModel model;
        const char* variant;
        bool pgl;
        int code;
    } cases[] = {
        {DeviceModel::DI158, "UP", false, 3},        {DeviceModel::DI158, "U", false, 0},
        {DeviceModel::DI158, "Undefined", false, 1}, {DeviceModel::DI710, "PGH", true, 2},
        {DeviceModel::DI710, "PGH", false, 1},       {DeviceModel::DI155, "Std", false, 104},
        {DeviceModel::Demo, "Demo", false, 1},       {DeviceModel::Orvan8d, "Std", false, 0},
    };
    // Traced: UP takes its stored 3; U's stored 2 is refused, giving its default 0; an unknown
    // variant gets 1; a DI-710 with pgl true reads the PGL key and gets 2, with pgl false its
    // default 1; DI155's "x" is ignored, giving 104.
    for (const Case& c : cases)
        EXPECT_EQ(o.GainCodeFor(c.model, c.variant, c.pgl), c.code) << c.variant << " " << c.pgl;

    // One choice written alone, and all of them by Save; none for a variant never chosen.
    o.RangeChoices.insert("DI710_PGH", 3);
    // SaveRangeChoice writes only the named key, so a file loaded from it holds just DI710_PGH and
    // none of the choices loaded earlier.
    o.SaveRangeChoice(dir.file("one.ini"), "DI710_PGH");
    TOptions one;
    one.Load(dir.file("one.ini"));
    EXPECT_EQ(one.RangeChoices, (QMap<QString, int>{{"DI710_PGH", 3}}));
    o.Save(dir.file("all.ini"));
    TOptions all;
    all.Load(dir.file("all.ini"));
    EXPECT_EQ(all.RangeChoices, o.RangeChoices);
    // Save writes only variants present in RangeChoices, so no Range_DI148 key appears.
    EXPECT_FALSE(QString::fromLatin1(dir.read("all.ini")).contains("Range_DI148"));
}

TEST(OptionsWindow, ShowsTheOptionsResetAndHelp) {
    ScopedScriptedDialogs dialogs;
    TOptions o; // nothing loaded: 250 ms
    o.NumChan_DI155 = 2;
    o.ProcessPriority = 2;
    TfrmOptions w(o, DeviceModel::Demo);
    EXPECT_EQ(w.windowTitle(), "Settings");
    EXPECT_EQ(w.edDATAQ_4chan_request->text(), "250");
    EXPECT_EQ(w.edDATAQ_8chan_request->text(), "250");
    EXPECT_TRUE(w.rbDI155_2chan->isChecked());
    EXPECT_TRUE(w.rbDemo_4chan->isChecked());
    EXPECT_TRUE(w.rbDI710_8chan->isChecked());
    // The button ids of the priority group equal the ProcessPriority values.
    EXPECT_EQ(w.rgProcessPriority->checkedId(), 2);
    // A rate of 100 shows as the standard frequency.
    EXPECT_TRUE(w.rbStdSampleFreq->isChecked());
    EXPECT_EQ(w.rbDI158_4chan->text(), "4channels");
    EXPECT_EQ(w.labMaxSampleFreqInfo->text(),
              "Range is 10-300 - NB: DI-148, 8 channels max = 150 Hz");
    // Shown checked and disabled while AlwaysDI710UL is false; OkStoresEverything shows that OK
    // then stores true.
    EXPECT_TRUE(w.cbAlwaysDI710UL->isChecked());
    EXPECT_FALSE(w.cbAlwaysDI710UL->isEnabled());
    // The sampling panel is shown for the demo; for the amplifier it is hidden.
    EXPECT_FALSE(w.pnSampling->isHidden());

    // Reset sets both request times to 500, not to the 250 a TOptions starts with.
    w.bnResetClick();
    EXPECT_EQ(w.edDATAQ_4chan_request->text(), "500");
    EXPECT_EQ(w.edDATAQ_8chan_request->text(), "500");

    w.bnDATAQ_HelpClick();
    // The help goes through the scripted dialogs as one message; its lines are separated by \r and
    // blank lines are \r, a space and \r.
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString help = dialogs.messages[0];
    EXPECT_TRUE(help.startsWith("The values given here determine how often the DATAQ device "
                                "driver\rwill send data (display and hard disk).\r \r"));
    EXPECT_TRUE(help.endsWith("\r \rFor the default sample frequency 100 Hz:\r \r  For 4 "
                              "channels: maximum=4000 milliseconds\r  For 8 channels: "
                              "maximum=2000 milliseconds \r \rFewer channels:\r  Advantage: "
                              "Less chance on overrun."));
    EXPECT_TRUE(help.contains("The default value is 500 milliseconds"));
}

TEST(OptionsWindow, Validation) {
    struct Case {
        bool other;
        const char *t4, *t8, *rate;
        const char* message; // empty: accepted
    } cases[] = {
        {false, "4000", "10", "100", ""},
        {false, "4001", "500", "100",
         "Bad value for \"4 channel request data time\" (range is 10-4000)"},
        {true, "30000", "30000", "300", ""},
        {true, "500", "30001", "10",
         "Bad value for \"8 channel request data time\" (range is 10-30000)"},
        {true, "500", "500", "301", "Bad value for \"Other sample frequency\" (range is 10-300)"},
        {true, "500", "500", "9.5", "Bad value for \"Other sample frequency\" (range is 10-300)"},
        {false, "abc", "9", "1",
         "Bad value for \"4 channel request data time\" (range is 10-4000)\r \rBad value for "
         "\"8 channel request data time\" (range is 10-4000)"},
    };
    // The limits follow the frequency choice: with the standard one both request times must be 10
    // to 4000, with Other 10 to 30000, and the other rate an integer from 10 to 300; several
    // errors join into one message separated by \r \r.
    for (const auto& c : cases) {
        ScopedScriptedDialogs dialogs;
        TOptions o;
        TfrmOptions w(o, DeviceModel::DI158);
        (c.other ? w.rbOtherSampleFreq : w.rbStdSampleFreq)->setChecked(true);
        w.edDATAQ_4chan_request->setText(c.t4);
        w.edDATAQ_8chan_request->setText(c.t8);
        w.edOtherSampleFreq->setText(c.rate);
        w.bnOKClick();
        // An empty message marks a case that must be accepted; the last case shows the rate is not
        // checked while the standard frequency is selected.
        if (*c.message) {
            EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.t4 << "/" << c.t8;
            EXPECT_EQ(w.result(), QDialog::Rejected);
            EXPECT_EQ(o.DataReqTime_4chan_msec, 250); // nothing stored
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
            EXPECT_EQ(w.result(), QDialog::Accepted);
        }
    }
}

// Every control is changed and OK must copy each into the options; NumChan_DI155, left untouched,
// keeps its 4.
TEST(OptionsWindow, OkStoresEverything) {
    ScopedScriptedDialogs dialogs;
    TOptions o;
    TfrmOptions w(o, DeviceModel::Demo);
    w.cbInvertSignal->setChecked(true);
    w.edDATAQ_4chan_request->setText("300");
    w.edDATAQ_8chan_request->setText("700");
    w.rbDI710_4chan->setChecked(true);
    w.rbDI148_2chan->setChecked(true);
    w.rbDemo_8chan->setChecked(true);
    EXPECT_FALSE(w.cbDemoEpgSignal->isChecked());
    w.cbDemoEpgSignal->setChecked(true);
    w.rbOrvan8d_2chan->setChecked(true);
    w.rbDI158_2chan->setChecked(true);
    w.rgProcessPriority->button(0)->setChecked(true);
    w.rbOtherSampleFreq->setChecked(true);
    w.edOtherSampleFreq->setText("200");
    w.bnOKClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(o.InvertSignal);
    EXPECT_EQ(o.DataReqTime_4chan_msec, 300);
    EXPECT_EQ(o.DataReqTime_8chan_msec, 700);
    EXPECT_EQ(o.NumChan_DI710, 4);
    EXPECT_EQ(o.NumChan_DI148, 2);
    EXPECT_EQ(o.NumChan_Demo, 8);
    EXPECT_EQ(o.DemoSignal, TDemoSignal::Epg);
    EXPECT_EQ(o.NumChan_Orvan8d, 2);
    EXPECT_EQ(o.NumChan_DI158, 2);
    EXPECT_EQ(o.NumChan_DI155, 4);
    EXPECT_EQ(o.ProcessPriority, 0);
    EXPECT_EQ(o.SampleRate, 200);
    EXPECT_TRUE(o.AlwaysDI710UL);

    // Opened again, "Other" is checked for a rate that is not 100.
    TfrmOptions again(o, DeviceModel::Demo);
    // The EPG signal stored by OK shows checked again.
    EXPECT_TRUE(again.cbDemoEpgSignal->isChecked());
    EXPECT_TRUE(again.rbOtherSampleFreq->isChecked());
    EXPECT_EQ(again.edOtherSampleFreq->text(), "200");
}

TEST(OptionsWindow, AmplifierKeepsHundredHertz) {
    ScopedScriptedDialogs dialogs;
    TOptions o;
    TfrmOptions w(o, DeviceModel::Orvan8d);
    EXPECT_TRUE(w.pnSampling->isHidden());
    // For the amplifier an Other rate set anyway is not stored: SampleRate stays 100.
    w.rbOtherSampleFreq->setChecked(true);
    w.edOtherSampleFreq->setText("250");
    w.bnOKClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(o.SampleRate, 100);
}

TEST(OptionsWindow, CancelChangesNothing) {
    TOptions o;
    TfrmOptions w(o, DeviceModel::Demo);
    w.rbDemo_2chan->setChecked(true);
    w.cbInvertSignal->setChecked(true);
    // Cancel closes rejected and copies nothing, so the options keep their defaults.
    w.bnCancel->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(o.NumChan_Demo, 4);
    EXPECT_FALSE(o.InvertSignal);
}
