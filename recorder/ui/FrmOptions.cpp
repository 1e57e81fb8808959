// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmOptions.h"

#include "Dialogs.h"
#include "Numbers.h"
#include "acqclasses.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace recorder {

namespace {
// kMinInterval bounds both update intervals in milliseconds. kMinRate and kMaxRate bound the other
// sample frequency in Hz, and RangeNote shows the same pair.
constexpr int kMinInterval = 10;
constexpr int kMinRate = 10;
constexpr int kMaxRate = 300;

// A whole number as typed; anything else counts as 0.
int64_t NumberOrZero(const QString& text) {
    // Text that ParseInt rejects becomes 0, which lies below kMinInterval, so bnOKClick reports it
    // as out of range rather than as unreadable.
    int64_t v = 0;
    return ParseInt(text, v) ? v : 0;
}

// The text is read by the locale's rules. A failed parse gives 0, below kMinRate, so it is
// rejected only while "Other sample frequency" is chosen.
double RateOrZero(const QString& text) {
    double v = 0;
    return ParseLocaleFloat(text, v) ? v : 0;
}

// The text depends only on the constants, not on what has been typed.
QString RangeNote() {
    return Format("Range is %d-%d - NB: DI-148, 8 channels max = 150 Hz", kMinRate, kMaxRate);
}
} // namespace

// Lines are separated by "\r", and the maximums quoted per channel count are fixed numbers rather
// than values computed from the options.
QString TfrmOptions::HelpText() {
    return QString("The values given here determine how often the DATAQ device driver\rwill send "
                   "data (display and hard disk).\r \rThe default value is 500 milliseconds for "
                   "both 4 and 8 channels.\r \rLower update time:\r  Advantages: faster screen "
                   "update, less points to process\r  Disadvantages: less time for processing, "
                   "more chance of overrun\r \rHigher update time:\r  Advantages: more time for "
                   "processing, less chance of overrun\r  Disadvantages: slower screen update, "
                   "more points to process\r \rUpdate time range:\r  Minimum = 50 "
                   "milliseconds\r  Maximum = depends on sample frequency and the number of "
                   "channels\r \r") +
           Format("For the default sample frequency %d Hz:", 100) + "\r" + " \r" +
           Format("  For 4 channels: maximum=%d milliseconds", 4000) + "\r" +
           Format("  For 8 channels: maximum=%d milliseconds", 2000) + " \r" + " \r" +
           "Fewer channels:\r" + "  Advantage: Less chance on overrun.";
}

// fixedRate_ comes from the model's features. It hides the sampling panel here, and bnOKClick then
// stores 100 Hz whatever is selected.
TfrmOptions::TfrmOptions(TOptions& options, DeviceModel model, QWidget* parent)
    : QDialog(parent), options_(options), fixedRate_(ModelFeatures(model).fixedRate) {
    setWindowTitle("Settings");

    // Acquisition settings.
    auto* gbAcq = new QGroupBox("Acquisition settings", this);
    edDATAQ_4chan_request = new QLineEdit(gbAcq);
    edDATAQ_8chan_request = new QLineEdit(gbAcq);
    for (auto* e : {edDATAQ_4chan_request, edDATAQ_8chan_request})
        e->setMaximumWidth(80);
    // Named by the label beside them, not by the group around them.
    edDATAQ_4chan_request->setAccessibleName("Update interval for 2 and 4 channels");
    edDATAQ_8chan_request->setAccessibleName("Update interval for 8 channels");
    bnDATAQ_Help = new QPushButton("Help", gbAcq);
    bnReset = new QPushButton("Reset", gbAcq);
    cbInvertSignal =
        new QCheckBox("Invert the measured signal (when using switched electrodes)", gbAcq);
    auto* ga = new QGridLayout(gbAcq);
    ga->addWidget(new QLabel("Update interval for 2 and 4 channels", gbAcq), 0, 0);
    ga->addWidget(edDATAQ_4chan_request, 0, 1);
    ga->addWidget(new QLabel("milliseconds", gbAcq), 0, 2);
    ga->addWidget(bnDATAQ_Help, 0, 3);
    ga->addWidget(new QLabel("Update interval for 8 channels", gbAcq), 1, 0);
    ga->addWidget(edDATAQ_8chan_request, 1, 1);
    ga->addWidget(new QLabel("milliseconds", gbAcq), 1, 2);
    ga->addWidget(bnReset, 1, 3);
    auto* note = new QLabel("NB: Only for measurements shorter than 1 hour. Longer measurements "
                            "will always use 500 millisecs.",
                            gbAcq);
    note->setWordWrap(true);
    ga->addWidget(note, 2, 0, 1, 4);
    ga->addWidget(cbInvertSignal, 3, 0, 1, 4);

    // Channels per device model: each group is exclusive on its own.
    auto modelGroup = [this](const QString& title, std::initializer_list<QRadioButton**> buttons,
                             std::initializer_list<const char*> captions) {
        auto* g = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(g);
        auto* group = new QButtonGroup(g);
        auto caption = captions.begin();
        for (QRadioButton** b : buttons) {
            *b = new QRadioButton(*caption, g);
            // Every model has a "2 channels": the model tells them apart for a screen reader.
            (*b)->setAccessibleName(QStringLiteral("%1, %2").arg(*caption++, title));
            group->addButton(*b);
            l->addWidget(*b);
        }
        l->addStretch();
        return g;
    };
    auto* gbDI710 = modelGroup("DI-710", {&rbDI710_2chan, &rbDI710_4chan, &rbDI710_8chan},
                               {"2 channels", "4 channels", "8 channels"});
    auto* gbDI155 =
        modelGroup("DI-155", {&rbDI155_2chan, &rbDI155_4chan}, {"2 channels", "4 channels"});
    auto* gbDI148 = modelGroup("DI-148", {&rbDI148_2chan, &rbDI148_4chan, &rbDI148_8chan},
                               {"2 channels", "4 channels", "8 channels"});
    auto* gbDI158 =
        modelGroup("DI-158", {&rbDI158_2chan, &rbDI158_4chan}, {"2 channels", "4channels"});
    auto* gbDemo = modelGroup("Demo", {&rbDemo_2chan, &rbDemo_4chan, &rbDemo_8chan},
                              {"2 channels", "4 channels", "8 channels"});
    cbDemoEpgSignal = new QCheckBox("EPG-like signal", gbDemo);
    cbDemoEpgSignal->setAccessibleName("EPG-like signal, Demo");
    cbDemoEpgSignal->setToolTip("Made-up insects, one a channel, instead of the sine and noise");
    // Below the channel counts, above the stretch that ends the group.
    static_cast<QVBoxLayout*>(gbDemo->layout())->insertWidget(3, cbDemoEpgSignal);
    auto* gbOrvan =
        modelGroup("Orvan-8d/dd", {&rbOrvan8d_2chan, &rbOrvan8d_4chan, &rbOrvan8d_8chan},
                   {"2 channels", "4 channels", "8 channels"});
    auto* models = new QHBoxLayout;
    for (auto* g : {gbDI710, gbDI155, gbDI148, gbDI158, gbDemo, gbOrvan})
        models->addWidget(g);

    // Process priority, three columns.
    auto* gbPriority = new QGroupBox("Process priority during measurement", this);
    auto* lp = new QHBoxLayout(gbPriority);
    rgProcessPriority = new QButtonGroup(gbPriority);
    const char* priorities[] = {"Normal", "High", "Real time"};
    for (int i = 0; i < 3; ++i) {
        auto* rb = new QRadioButton(priorities[i], gbPriority);
        // The ids 0, 1 and 2 follow the order Normal, High, Real time. These ids are the values
        // stored in ProcessPriority.
        rgProcessPriority->addButton(rb, i);
        lp->addWidget(rb);
    }

    // Sampling, not offered for the amplifier (its rate is fixed).
    pnSampling = new QWidget(this);
    auto* gbSampling = new QGroupBox("Sampling", pnSampling);
    rbStdSampleFreq = new QRadioButton("Standard sample frequency 100 Hz", gbSampling);
    rbOtherSampleFreq = new QRadioButton("Other sample frequency", gbSampling);
    edOtherSampleFreq = new QLineEdit(gbSampling);
    edOtherSampleFreq->setMaximumWidth(80);
    edOtherSampleFreq->setAccessibleName("Other sample frequency in Hz");
    labMaxSampleFreqInfo = new QLabel(gbSampling);
    auto* gs = new QGridLayout(gbSampling);
    gs->addWidget(rbStdSampleFreq, 0, 0, 1, 3);
    gs->addWidget(rbOtherSampleFreq, 1, 0);
    gs->addWidget(edOtherSampleFreq, 1, 1);
    gs->addWidget(new QLabel("Hz", gbSampling), 1, 2);
    gs->addWidget(labMaxSampleFreqInfo, 2, 0, 1, 3);
    auto* gbUL = new QGroupBox("DI-710", pnSampling);
    cbAlwaysDI710UL = new QCheckBox("Always treat DI-710 as model DI-710-UL", gbUL);
    cbAlwaysDI710UL->setChecked(true);
    // The box is checked and cannot be changed, and bnOKClick stores AlwaysDI710UL as true
    // regardless of its state.
    cbAlwaysDI710UL->setEnabled(false);
    (new QVBoxLayout(gbUL))->addWidget(cbAlwaysDI710UL);
    auto* ls = new QHBoxLayout(pnSampling);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->addWidget(gbSampling, 2);
    ls->addWidget(gbUL, 1);
    pnSampling->setVisible(!fixedRate_);

    bnOK = new QPushButton("OK", this);
    bnCancel = new QPushButton("Cancel", this);
    bnOK->setDefault(true);
    auto* lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(bnOK);
    lb->addWidget(bnCancel);

    auto* l = new QVBoxLayout(this);
    l->addWidget(gbAcq);
    l->addLayout(models);
    l->addWidget(gbPriority);
    l->addWidget(pnSampling);
    l->addLayout(lb);

    connect(bnOK, &QPushButton::clicked, this, &TfrmOptions::bnOKClick);
    // Cancel closes the dialog without writing anything into options_.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnReset, &QPushButton::clicked, this, &TfrmOptions::bnResetClick);
    connect(bnDATAQ_Help, &QPushButton::clicked, this, &TfrmOptions::bnDATAQ_HelpClick);
    // Leaving either interval field refreshes the range note.
    connect(edDATAQ_4chan_request, &QLineEdit::editingFinished, this,
            &TfrmOptions::edDATAQ_requestExit);
    connect(edDATAQ_8chan_request, &QLineEdit::editingFinished, this,
            &TfrmOptions::edDATAQ_requestExit);

    // The options as they stand.
    cbInvertSignal->setChecked(options.InvertSignal);
    edDATAQ_4chan_request->setText(QString::number(options.DataReqTime_4chan_msec));
    edDATAQ_8chan_request->setText(QString::number(options.DataReqTime_8chan_msec));
    // A count of 2 checks b2, 4 checks b4, and any other count, such as 3 or 0, checks b8.
    auto check3 = [](int n, QRadioButton* b2, QRadioButton* b4, QRadioButton* b8) {
        (n == 2 ? b2 : n == 4 ? b4 : b8)->setChecked(true);
    };
    check3(options.NumChan_DI710, rbDI710_2chan, rbDI710_4chan, rbDI710_8chan);
    (options.NumChan_DI155 == 2 ? rbDI155_2chan : rbDI155_4chan)->setChecked(true);
    check3(options.NumChan_DI148, rbDI148_2chan, rbDI148_4chan, rbDI148_8chan);
    (options.NumChan_DI158 == 2 ? rbDI158_2chan : rbDI158_4chan)->setChecked(true);
    check3(options.NumChan_Demo, rbDemo_2chan, rbDemo_4chan, rbDemo_8chan);
    cbDemoEpgSignal->setChecked(options.DemoSignal == TDemoSignal::Epg);
    check3(options.NumChan_Orvan8d, rbOrvan8d_2chan, rbOrvan8d_4chan, rbOrvan8d_8chan);
    // A stored priority outside 0-2 matches no button, so none is checked. On OK the resulting
    // checkedId of -1 becomes 0.
    if (auto* b = rgProcessPriority->button(options.ProcessPriority)) b->setChecked(true);
    // The saved rate is shown even when the standard frequency is chosen, so switching to "Other"
    // starts from it.
    edOtherSampleFreq->setText(FormatGeneral(options.SampleRate));
    (options.SampleRate != 100 ? rbOtherSampleFreq : rbStdSampleFreq)->setChecked(true);
    labMaxSampleFreqInfo->setText(RangeNote());
}

void TfrmOptions::edDATAQ_requestExit() {
    labMaxSampleFreqInfo->setText(RangeNote());
}

// Only the fields change here. Nothing reaches the options until OK passes its checks.
void TfrmOptions::bnResetClick() {
    edDATAQ_4chan_request->setText("500");
    edDATAQ_8chan_request->setText("500");
}

void TfrmOptions::bnDATAQ_HelpClick() {
    Dialogs().showMessage(HelpText());
}

void TfrmOptions::bnOKClick() {
    // The upper limit follows the frequency button checked at the moment OK is pressed. For
    // example, 5000 ms is rejected with the standard 100 Hz but accepted with "Other".
    const int maxInterval = rbStdSampleFreq->isChecked() ? 4000 : 30000;
    // Every error is collected first, so a single message lists them all.
    QStringList bad;
    const int64_t t4 = NumberOrZero(edDATAQ_4chan_request->text());
    const int64_t t8 = NumberOrZero(edDATAQ_8chan_request->text());
    // For example, a value of 5 or an unreadable one (0) falls below 10 and is reported.
    if (t4 < kMinInterval || t4 > maxInterval)
        bad << Format("Bad value for \"4 channel request data time\" (range is %d-%d)",
                      kMinInterval, maxInterval);
    if (t8 < kMinInterval || t8 > maxInterval)
        bad << Format("Bad value for \"8 channel request data time\" (range is %d-%d)",
                      kMinInterval, maxInterval);
    const double other = RateOrZero(edOtherSampleFreq->text());
    // The typed frequency is checked only while "Other" is chosen. For example, 350 is rejected
    // and 150 passes, since only the 10-300 bounds are tested.
    if (rbOtherSampleFreq->isChecked() && (other < kMinRate || other > kMaxRate))
        bad << Format("Bad value for \"Other sample frequency\" (%s)",
                      Format("range is %d-%d", kMinRate, kMaxRate));
    // On any error the dialog stays open and options_ is left untouched.
    if (!bad.isEmpty()) {
        Dialogs().showMessage(bad.join("\r \r"));
        return;
    }
    options_.InvertSignal = cbInvertSignal->isChecked();
    options_.DataReqTime_4chan_msec = int(t4);
    options_.DataReqTime_8chan_msec = int(t8);
    // The result is 2 or 4 from those two buttons, and 8 when neither is checked.
    auto count3 = [](QRadioButton* b2, QRadioButton* b4) {
        return b2->isChecked() ? 2 : b4->isChecked() ? 4 : 8;
    };
    options_.NumChan_DI710 = count3(rbDI710_2chan, rbDI710_4chan);
    options_.NumChan_DI155 = rbDI155_2chan->isChecked() ? 2 : 4;
    options_.NumChan_DI148 = count3(rbDI148_2chan, rbDI148_4chan);
    options_.NumChan_DI158 = rbDI158_2chan->isChecked() ? 2 : 4;
    options_.NumChan_Demo = count3(rbDemo_2chan, rbDemo_4chan);
    options_.DemoSignal =
        cbDemoEpgSignal->isChecked() ? TDemoSignal::Epg : TDemoSignal::SineAndNoise;
    options_.NumChan_Orvan8d = count3(rbOrvan8d_2chan, rbOrvan8d_4chan);
    // A fixed-rate model always gets 100, even with "Other" checked and, say, 150 typed.
    options_.SampleRate = rbStdSampleFreq->isChecked() || fixedRate_ ? 100 : other;
    // If no priority is checked, checkedId is -1, and this stores 0.
    options_.ProcessPriority = std::max(0, rgProcessPriority->checkedId());
    // Always true, matching the disabled and checked box.
    options_.AlwaysDI710UL = true;
    accept();
}

} // namespace recorder
