#include "EpgVariablesWindow.h"

#include "AnalyserMain.h"
#include "Dialogs.h"
#include "EpgMarks.h"
#include "EpgTable.h"
#include "FileReplace.h"
#include "FormPlacement.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "Waves.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kSection = QStringLiteral("EpgVariables");
constexpr int kConventionColumns = 3;

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfrmEpgVars::TfrmEpgVars(TfrmMain* main) : QWidget(main, Qt::Window), main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("EPG variables"));

    auto* top = new QHBoxLayout;
    cbProfile = new QComboBox(this);
    cbProfile->setAccessibleName(QStringLiteral("Profile"));
    cbProfile->setToolTip(QStringLiteral("Roles of the waveform labels, thresholds and the "
                                         "variables shown"));
    cbProfile->addItems(EpgProfileNames());
    cbProfile->setMinimumWidth(140);
    top->addWidget(BuddyLabel(QStringLiteral("&Profile"), cbProfile, this));
    top->addWidget(cbProfile);
    top->addSpacing(24);
    edWindowLength = new QLineEdit(this);
    edWindowLength->setAccessibleName(QStringLiteral("Window length"));
    edWindowLength->setToolTip(QStringLiteral("Seconds from the window's start, or \"whole\" for "
                                              "the whole recording"));
    edWindowLength->setMaximumWidth(110);
    top->addWidget(BuddyLabel(QStringLiteral("Window &length (s)"), edWindowLength, this));
    top->addWidget(edWindowLength);
    top->addStretch(1);

    auto* gbConventions = new QGroupBox(QStringLiteral("Conventions"), this);
    auto* conventions = new QGridLayout(gbConventions);
    int i = 0;
    for (const TEpgChoice& c : EpgChoices()) {
        auto* cb = new QComboBox(gbConventions);
        cb->addItems(c.values);
        cb->setAccessibleName(c.name);
        cb->setToolTip(c.help);
        const int row = i / kConventionColumns, col = (i % kConventionColumns) * 2;
        conventions->addWidget(BuddyLabel(c.name, cb, gbConventions), row, col);
        conventions->addWidget(cb, row, col + 1);
        cbConventions.push_back(cb);
        ++i;
    }
    for (int c = 0; c < kConventionColumns; ++c)
        conventions->setColumnStretch(c * 2 + 1, 1);

    labStatus = new QLabel(this);
    labStatus->setWordWrap(true);
    labStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grVars = new QTableWidget(0, 4, this);
    grVars->setAccessibleName(QStringLiteral("EPG variables"));
    grVars->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value"),
                                       QStringLiteral("Unit"), QStringLiteral("Definition")});
    grVars->verticalHeader()->setVisible(false);
    grVars->verticalHeader()->setDefaultSectionSize(20);
    grVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grVars->setSelectionBehavior(QAbstractItemView::SelectRows);
    grVars->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grVars->horizontalHeader()->setStretchLastSection(true);
    grVars->setColumnWidth(1, 110);
    grVars->setColumnWidth(2, 44);
    grVars->setWordWrap(false);

    lbNotes = new QListWidget(this);
    lbNotes->setAccessibleName(QStringLiteral("Notes"));
    lbNotes->setMaximumHeight(90);

    bnCopy = new QPushButton(QStringLiteral("&Copy"), this);
    bnCopy->setToolTip(QStringLiteral("Variables, values and units as tab-separated text, for a "
                                      "spreadsheet"));
    bnSaveCsv = new QPushButton(QStringLiteral("&Save as CSV..."), this);
    bnSaveCsv->setToolTip(QStringLiteral("The row epgvars writes for this grid"));
    bnClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnCopy);
    buttons->addWidget(bnSaveCsv);
    buttons->addStretch(1);
    buttons->addWidget(bnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gbConventions);
    layout->addWidget(labStatus);
    layout->addWidget(grVars, 1);
    layout->addWidget(new QLabel(QStringLiteral("Notes"), this));
    layout->addWidget(lbNotes);
    layout->addLayout(buttons);
    resize(860, 700);
    RestoreFormPlacement(this, QStringLiteral("frmEpgVars"));

    LoadSettings();
    recalc_ = new QTimer(this);
    recalc_->setSingleShot(true);
    recalc_->setInterval(0);
    connect(recalc_, &QTimer::timeout, this, [this] { Recalculate(); });
    connect(main_, &TfrmMain::gridRowsChanged, this, [this] { recalc_->start(); });

    connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] { cbProfileChange(); });
    for (QComboBox* cb : cbConventions)
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { ConventionChange(); });
    connect(edWindowLength, &QLineEdit::editingFinished, this, [this] { edWindowLengthChange(); });
    connect(bnCopy, &QPushButton::clicked, this, [this] { bnCopyClick(); });
    connect(bnSaveCsv, &QPushButton::clicked, this, [this] { bnSaveCsvClick(); });
    connect(bnClose, &QPushButton::clicked, this, &QWidget::close);
    Recalculate();
}

TfrmEpgVars::~TfrmEpgVars() {
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmEpgVars")); });
}

// --- Settings
// --------------------------------------------------------------------------------------

void TfrmEpgVars::LoadSettings() {
    loading_ = true;
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    const int p = cbProfile->findText(
        ini.ReadString(QStringLiteral("Profile"), DefaultEpgProfileName()), Qt::MatchFixedString);
    cbProfile->setCurrentIndex(std::max(0, p));
    TEpgOptions o;
    QString error;
    for (const TEpgChoice& c : EpgChoices())
        SetEpgChoice(o, c.name, ini.ReadString(c.name, c.values.front()), error);
    for (size_t i = 0; i < cbConventions.size(); ++i)
        cbConventions[i]->setCurrentIndex(EpgChoices()[i].get(o));
    double length = 0;
    if (!ParseEpgWindowLength(ini.ReadString(QStringLiteral("WindowLength"), QString()), length))
        length = 0;
    edWindowLength->setText(EpgWindowLengthText(length));
    loading_ = false;
}

void TfrmEpgVars::SaveSettings() {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    ini.WriteString(QStringLiteral("Profile"), cbProfile->currentText());
    const TEpgOptions o = Options();
    for (const TEpgChoice& c : EpgChoices())
        ini.WriteString(c.name, EpgChoiceValue(o, c));
    ini.WriteString(QStringLiteral("WindowLength"), EpgWindowLengthText(o.windowLength));
}

TEpgOptions TfrmEpgVars::Options() const {
    TEpgOptions o;
    for (size_t i = 0; i < cbConventions.size(); ++i)
        EpgChoices()[i].set(o, std::max(0, cbConventions[i]->currentIndex()));
    double length = 0;
    if (ParseEpgWindowLength(edWindowLength->text(), length)) o.windowLength = length;
    return o;
}

// --- Handlers
// ----------------------------------------------------------------------------------------

void TfrmEpgVars::cbProfileChange() {
    if (loading_) return;
    SaveSettings();
    Recalculate();
}

void TfrmEpgVars::ConventionChange() {
    if (loading_) return;
    SaveSettings();
    Recalculate();
}

void TfrmEpgVars::edWindowLengthChange() {
    double length = 0;
    if (!ParseEpgWindowLength(edWindowLength->text(), length)) {
        const QString typed = edWindowLength->text().trimmed();
        // Back to the length in use, so the field never shows what was not used.
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection(kSection);
        if (!ParseEpgWindowLength(ini.ReadString(QStringLiteral("WindowLength"), QString()),
                                  length))
            length = 0;
        edWindowLength->setText(EpgWindowLengthText(length));
        Dialogs().showMessage(QStringLiteral("Bad window length: ") + typed +
                                  QStringLiteral("\rType a number of seconds, or whole."),
                              MsgKind::Error);
        return;
    }
    edWindowLength->setText(EpgWindowLengthText(length));
    SaveSettings();
    Recalculate();
}

void TfrmEpgVars::bnCopyClick() {
    QApplication::clipboard()->setText(TableText());
}

QString TfrmEpgVars::DefaultCsvName() const {
    const QString ana = DefaultAnalysisFileName(main_->CurrentFile(), DataDirectory(),
                                                TWaves().GetSelectedWaveSetTag());
    return PathWithoutExtension(ana) + QStringLiteral(".csv");
}

void TfrmEpgVars::bnSaveCsvClick() {
    if (!result_.Ok()) {
        Dialogs().showMessage(QStringLiteral("No EPG variables to save: ") + result_.status,
                              MsgKind::Information);
        return;
    }
    QString name = Dialogs().saveFileName(QStringLiteral("Save EPG variables"), DefaultCsvName(),
                                          QStringLiteral("Comma-separated values (*.csv)"));
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        !Dialogs().askYesNo(QStringLiteral("This file already exists: ") + name +
                            QStringLiteral("\rOverwrite this existing file?")))
        return;
    TEpgInsectRow row;
    // The row names the grid's analysis file, as epgvars would.
    row.file = QFileInfo(DefaultAnalysisFileName(main_->CurrentFile(), DataDirectory(),
                                                 TWaves().GetSelectedWaveSetTag()))
                   .fileName();
    row.status = result_.status;
    row.channel = EpgChannelFromFileName(main_->CurrentFile());
    row.values = result_.values;
    QByteArray bytes = EpgWideHeader(variables_);
    AppendEpgWideRow(bytes, row, "NA");
    try {
        ReplaceFile(name, bytes);
    } catch (const EFileError& e) {
        Dialogs().showMessage(QStringLiteral("Error saving EPG variables: ") + e.text(),
                              MsgKind::Error);
    }
}

// --- The calculation
// -------------------------------------------------------------------------------

QString TfrmEpgVars::ValueText(const TEpgVariable& v, double value) const {
    if (IsEpgNA(value)) return QStringLiteral("NA");
    if (v.unit == QStringLiteral("n") && value == std::floor(value)) return Format("%.0f", value);
    return Format("%.2f", value);
}

void TfrmEpgVars::Recalculate() {
    recalc_->stop();
    lbNotes->clear();
    TEpgProfile profile;
    QString error;
    TEpgMarks marks;
    const TWaves waves;
    const QString set = waves.GetSelectedWaveSet();
    const QString labels = set.isEmpty() ? QStringLiteral("labels: default set")
                                         : QStringLiteral("labels: set %1").arg(set);
    if (!LoadEpgProfile(cbProfile->currentText(), profile, error)) {
        result_ = TEpgResult();
        result_.status = error;
        variables_.clear();
    } else {
        const TEpgCalculator calc(profile, Options());
        variables_ = calc.Variables();
        if (main_->GridIsEmpty()) {
            result_ = TEpgResult();
            result_.status = QStringLiteral("the analysis grid is empty");
            result_.values.assign(variables_.size(), kEpgNA);
        } else if (!EpgMarksFromGrid(main_->GridRows(), waves.LoadWaveNames(set), marks, error)) {
            result_ = TEpgResult();
            result_.status = error;
            result_.values.assign(variables_.size(), kEpgNA);
        } else {
            result_ = calc.Compute(marks);
        }
    }

    if (result_.Ok()) {
        labStatus->setStyleSheet(QString());
        labStatus->setText(QStringLiteral("%1 variables of %2 marks; %3")
                               .arg(variables_.size())
                               .arg(marks.size())
                               .arg(labels));
    } else {
        labStatus->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
        labStatus->setText(QStringLiteral("Not computed: ") + result_.status);
    }
    grVars->setRowCount(int(variables_.size()));
    for (int r = 0; r < int(variables_.size()); ++r) {
        const TEpgVariable& v = variables_[size_t(r)];
        const QString texts[4] = {v.code, ValueText(v, result_.values[size_t(r)]), v.unit,
                                  v.definition};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* it = grVars->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                grVars->setItem(r, c, it);
            }
            it->setText(texts[c]);
            it->setToolTip(v.code + QStringLiteral(": ") + v.definition);
            if (c == 1) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    for (const TEpgNote& n : result_.notes) {
        if (n.kind == TEpgNoteKind::Rejected) continue; // the status line says it
        const QString where = n.row > 0 ? Format("row %d, %.2f s: ", n.row, n.t) : QString();
        lbNotes->addItem(where + n.text);
    }
}

QString TfrmEpgVars::TableText() const {
    QStringList lines = {QStringLiteral("Variable\tValue\tUnit")};
    for (int r = 0; r < grVars->rowCount(); ++r)
        lines << grVars->item(r, 0)->text() + '\t' + grVars->item(r, 1)->text() + '\t' +
                     grVars->item(r, 2)->text();
    return lines.join('\n') + '\n';
}
