// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmSelDev.h"

#include "ComPorts.h"
#include "CommandSequencer.h"
#include "DeviceModel.h"
#include "DeviceScan.h"
#include "Dialogs.h"
#include "Numbers.h"
#include "Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace recorder {

// setupList configures dataq_ before it enumerates. When setupList is empty, the system's devices
// are used. options may be null.
TfrmSelDev::TfrmSelDev(QWidget* parent, std::function<void(TDataq&)> setupList,
                       const TOptions* options)
    : QDialog(parent), options_(options) {
    setWindowTitle("Select recording device");
    resize(640, 440);

    lbDevice = new QListWidget(this);
    lbDevice->setAccessibleName("Recording device");
    lbConnection = new QListWidget(this);
    lbConnection->setAccessibleName("Connected to");
    cbShowPortDetails = new QCheckBox("Show details", this);
    cbRange = new QComboBox(this);
    cbRange->setAccessibleName("Input range");
    cbRange->setToolTip("The input range of every channel of the DATAQ device; the ranges offered "
                        "are those its model and variant have");
    // The placeholder shows while the combo box is empty, which is when fillRanges finds no range
    // variant for the device.
    cbRange->setPlaceholderText("Not a DATAQ device");
    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    bnTest = new QPushButton("Test", this);
    bnCancel = new QPushButton("Cancel", this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setAccessibleName("Device details");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Recording device", this), 0, 0);
    grid->addWidget(new QLabel("Connected to", this), 0, 1);
    grid->addWidget(lbDevice, 1, 0);
    grid->addWidget(lbConnection, 1, 1);
    grid->addWidget(cbShowPortDetails, 2, 1);
    auto* rangeLabel = new QLabel("Input range", this);
    rangeLabel->setBuddy(cbRange);
    grid->addWidget(rangeLabel, 2, 0);
    grid->addWidget(cbRange, 3, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bnOK);
    buttons->addWidget(bnTest);
    buttons->addWidget(bnCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid, 2);
    v->addWidget(Memo1, 1);

    // Each line the sequencer logs is appended to the details box.
    timerCmd = new CommandSequencer(100, false, this);
    timerCmd->log = [this](const QString& l) { Memo1->appendPlainText(l); };

    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnTest, &QPushButton::clicked, this, &TfrmSelDev::bnTestClick);
    connect(cbShowPortDetails, &QCheckBox::clicked, this, &TfrmSelDev::cbShowPortDetailsClick);
    connect(lbDevice, &QListWidget::itemClicked, this, &TfrmSelDev::lbDeviceClick);

    if (setupList)
        setupList(dataq_);
    else
        UseSystemDevices(dataq_);
    // Enumeration has to follow the setup above, so that the configured way of finding devices is
    // the one used.
    dataq_.Enumerate();
    for (int i = 0; i < dataq_.Count(); ++i) {
        const TDeviceEntry& e = dataq_.Entry(i);
        if (e.unavailable.isEmpty()) {
            lbDevice->addItem(e.name);
            continue;
        }
        // Configured but not there: listed, so that its absence is seen, and not choosable.
        auto* item = new QListWidgetItem(e.name + " - not available: " + e.unavailable);
        // Without these flags the row stays visible but cannot be clicked or selected.
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        item->setToolTip(e.unavailable);
        lbDevice->addItem(item);
    }
    // A placeholder row keeps row 0 present for the calls below, and OK is disabled so that the
    // placeholder cannot be accepted.
    if (lbDevice->count() == 0) {
        lbDevice->addItem("No devices found");
        bnOK->setEnabled(false);
    }
    // Connections are filled before lbDeviceClick, because it matches the device's port against
    // the connection rows.
    lbDevice->setCurrentRow(0);
    fillConnections();
    lbDeviceClick();
}

void TfrmSelDev::fillConnections() {
    lbConnection->clear();
    lbConnection->addItems(ListComPorts(cbShowPortDetails->isChecked()));
    // "Demo port" always sits at row 0, with the serial ports after it.
    lbConnection->insertItem(0, "Demo port");
}

int TfrmSelDev::SelectedDevice() const {
    return lbDevice->currentRow();
}

void TfrmSelDev::ShowDeviceInUse(int device) {
    // An index outside the device list or the rows shown is ignored, leaving the current
    // selection.
    if (device < 0 || device >= dataq_.Count() || device >= lbDevice->count()) return;
    lbDevice->setCurrentRow(device);
    lbDeviceClick();
}

int TfrmSelDev::SelectedPortNumber() const {
    const auto* item = lbConnection->currentItem();
    return item ? ComNumberFromText(item->text()) : -1;
}

int TfrmSelDev::SelectedGainCode() const {
    // The index is -1 when the combo box is empty, and then the result is -1 as well.
    return cbRange->currentIndex() >= 0 ? cbRange->currentData().toInt() : -1;
}

void TfrmSelDev::fillRanges() {
    cbRange->clear();
    const int i = SelectedDevice();
    // The DI-710 low-gain column is forced only when options are given and ask for it.
    const bool forcePgl = options_ && options_->AlwaysDI710UL;
    const dataq::TVariant* v = RangeVariantOf(dataq_, i, forcePgl);
    // The combo box is enabled only when there is a choice. A single range is shown but cannot be
    // changed.
    cbRange->setEnabled(v && v->ranges.size() > 1);
    // With no variant the combo box stays empty, so SelectedGainCode returns -1.
    if (!v) return;
    for (const dataq::TRange& r : v->ranges)
        cbRange->addItem(Format("+/- %.2f V", r.volts), r.gainCode);
    const QString variant = dataq_.ModelVariant(i);
    // With options, the code chosen before for this model and variant is used. Without options,
    // the variant's default code is used.
    const int code = options_
                         ? options_->GainCodeFor(dataq_.Model(i), variant,
                                                 PglModelFor(dataq_.ModelId(i), variant, forcePgl))
                         : v->defaultGainCode;
    // A code not among the ranges offered (findData returns -1) falls back to the first range.
    cbRange->setCurrentIndex(std::max(0, cbRange->findData(code)));
}

void TfrmSelDev::lbDeviceClick() {
    const int i = SelectedDevice();
    // Test is enabled only for models whose features say they answer the test.
    bnTest->setEnabled(ModelFeatures(ParseModel(dataq_.ModelId(i))).answersTest);
    const int port = dataq_.PortNumber(i);
    // The last row whose COM number equals the device's port becomes current. A negative port
    // leaves the selection as it was.
    for (int r = 0; r < lbConnection->count(); ++r)
        if (port >= 0 && ComNumberFromText(lbConnection->item(r)->text()) == port)
            lbConnection->setCurrentRow(r);
    lbConnection->setEnabled(dataq_.DeviceName(i) != "Demo device");
    // The ranges follow the device, so they are rebuilt on each change of selection.
    fillRanges();
}

void TfrmSelDev::cbShowPortDetailsClick() {
    const int row = lbConnection->currentRow();
    fillConnections();
    // The row is kept if it still exists, otherwise row 0, "Demo port", is used. For example, row
    // 5 becomes 0 when the list shrinks to 4 rows.
    lbConnection->setCurrentRow(row >= 0 && row < lbConnection->count() ? row : 0);
}

void TfrmSelDev::bnTestClick() {
    // The port comes from the device's entry, not from the connection chosen in the list.
    const int port = dataq_.PortNumber(SelectedDevice());
    Memo1->clear();
    // Any earlier test's run and port are ended before the port is opened again.
    timerCmd->stop();
    timerCmd->close();
    Memo1->appendPlainText("Open port: " + Format("COM%d", port));
    QString error;
    // On failure the error is shown, and the details box keeps only the "Open port" line.
    if (!timerCmd->open(port, &error)) {
        Dialogs().showMessage("Test error: " + error, MsgKind::Error);
        return;
    }
    // The commands run in this order, and their output arrives in the details box through the log
    // callback.
    timerCmd->start({"About", "Gain", "Plant", "GPC", "GCV", "GPO"});
}

} // namespace recorder
