// SPDX-License-Identifier: GPL-3.0-or-later
#include "EpgVariablesWindow.h"

#include "Dialogs.h"
#include "EpgMarks.h"
#include "EpgTable.h"
#include "FileReplace.h"
#include "FormPlacement.h"
#include "MyStRegIni.h"
#include "NamedComboBox.h"
#include "Numbers.h"
#include "Paths.h"
#include "Waves.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

// Shows the EPG variables of the analysis grid in a table, one value column per result, with a
// foldable panel of conventions and a list of notes. The constructor builds the widgets and
// restores the placement and settings, and only then connects the handlers. Its final Recalculate
// does the first calculation. A change to the profile, a convention or the window length saves the
// settings, emits checkSettingsChanged and recalculates. Changes to the document's rows, drafts or
// labels only restart a zero-interval single-shot timer, so a burst of edits leads to one
// Recalculate. Recalculate refills the table and notes, then ApplyFilter hides rows and ShowStatus
// writes the count, while Copy and Save as CSV read back the table or results_.
const QString kSection = QStringLiteral("EpgVariables");
constexpr int kConventionColumns = 2;
const QString kConventionsShown = QStringLiteral("ConventionsShown");

// Makes a caption owned by parent whose "&" mnemonic moves the focus to buddy.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// A caption that asks for one line, and wraps where it gets less.
class TWrappingLabel : public QLabel {
public:
    TWrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setWordWrap(true);
    }
    // The width is the text's width when laid out on an unbounded line, plus one pixel, the
    // contents margins and twice margin(); the height stays QLabel's own hint.
    QSize sizeHint() const override {
        // Measured as the label lays out its text, so that this width keeps it on one line.
        const QRect line = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, height()),
                                                      int(alignment()) | Qt::TextWordWrap, text());
        const QMargins m = contentsMargins();
        return QSize(line.width() + 1 + m.left() + m.right() + 2 * margin(),
                     QLabel::sizeHint().height());
    }
};

// A tool button whose text is cut with "..." where the window is too narrow for it: it asks for
// room for the whole text, but makes do with room for its first word.
class TElidedToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    // The full text is set first and then cut to the current width. updateGeometry is needed
    // because sizeHint depends on full_, so the layout must ask again.
    void SetFullText(const QString& text) {
        full_ = text;
        setText(text);
        Elide();
        updateGeometry();
    }
    // QToolButton measures the text now shown, which may be cut; the difference is added back so
    // the hint always asks for the whole text. For example, a full text 200 px wide shown as 120
    // px adds 80 px.
    QSize sizeHint() const override {
        QSize s = QToolButton::sizeHint();
        s.rwidth() +=
            fontMetrics().horizontalAdvance(full_) - fontMetrics().horizontalAdvance(text());
        return s;
    }
    QSize minimumSizeHint() const override {
        // The first word of full_, followed by the ellipsis character, for example
        // "Conventions:…".
        const QString first = full_.section(QLatin1Char(' '), 0, 0) + QChar(0x2026);
        QSize s = sizeHint();
        // Capped by sizeHint, so a text no longer than its first word never asks for less room
        // than it needs whole.
        s.setWidth(std::min(s.width(), Chrome() + fontMetrics().horizontalAdvance(first)));
        return s;
    }

protected:
    // The room for the text changes with every resize, so the text is cut again each time.
    void resizeEvent(QResizeEvent* e) override {
        QToolButton::resizeEvent(e);
        Elide();
    }

private:
    // The button's width beside its text: the arrow, margins and frame.
    int Chrome() const {
        // QToolButton's hint, minus the width of the text it is showing, leaves only the button's
        // own part.
        return QToolButton::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    }
    void Elide() {
        // Measured as the size it asks for was, so that the room it asked for fits the whole
        // text (elidedText measures in fractions and may find it a hair too wide).
        const int room = std::max(0, width() - Chrome());
        const QString shown = fontMetrics().horizontalAdvance(full_) <= room
                                  ? full_
                                  : fontMetrics().elidedText(full_, Qt::ElideRight, room);
        // An unchanged width leaves the text alone.
        if (shown != text()) setText(shown);
    }

    // The uncut text; sizeHint and Elide measure from it, never from text().
    QString full_;
};

} // namespace

// The convention captions are first made with the thresholds_ a new TEpgThresholds has. The final
// Recalculate captions them again from the loaded profile.
TfrmEpgVars::TfrmEpgVars(const TAnalysisDocument& doc, QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(doc) {
    // Closing deletes the window, so the destructor runs and stores its placement.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("EPG variables"));

    auto* top = new QHBoxLayout;
    cbProfile = new QComboBox(this);
    SetAnnouncedName(cbProfile, QStringLiteral("Profile"));
    cbProfile->setToolTip(QStringLiteral("Roles of the waveform labels, thresholds and the "
                                         "variables shown"));
    cbProfile->addItems(EpgProfileNames());
    cbProfile->setMinimumWidth(110);
    top->addWidget(BuddyLabel(QStringLiteral("&Profile"), cbProfile, this));
    top->addWidget(cbProfile);
    top->addSpacing(12);
    edWindowLength = new QLineEdit(this);
    edWindowLength->setAccessibleName(QStringLiteral("Window length"));
    edWindowLength->setToolTip(QStringLiteral("Seconds from the window's start, or \"whole\" for "
                                              "the whole recording\nCommand line: "
                                              "--window-length"));
    edWindowLength->setMaximumWidth(90);
    top->addWidget(BuddyLabel(QStringLiteral("Window &length (s)"), edWindowLength, this));
    top->addWidget(edWindowLength);
    top->addSpacing(12);
    top->addStretch(1);
    cbGroup = new QComboBox(this);
    SetAnnouncedName(cbGroup, QStringLiteral("Group of variables"));
    cbGroup->addItem(QStringLiteral("all groups"));
    // Index 0 is "all groups", so group g sits at index g + 1; ApplyFilter subtracts the 1 again.
    for (int g = 0; g < kEpgGroupCount; ++g)
        cbGroup->addItem(EpgGroupName(g));
    cbGroup->setToolTip(QStringLiteral("Only the variables of one group: probes, pathway, "
                                       "phloem, xylem (and F) or further (times to first, "
                                       "sequence)"));
    edFilter = new QLineEdit(this);
    edFilter->setAccessibleName(QStringLiteral("Find variables"));
    edFilter->setPlaceholderText(QStringLiteral("code or words"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setToolTip(QStringLiteral("Only the variables whose code or definition holds this "
                                        "text"));
    edFilter->setMinimumWidth(100);
    top->addWidget(BuddyLabel(QStringLiteral("&Show"), cbGroup, this));
    top->addWidget(cbGroup);
    top->addWidget(BuddyLabel(QStringLiteral("&Find"), edFilter, this));
    top->addWidget(edFilter, 1);

    // The conventions fold away: the table is what the window is for.
    bnConventions = new TElidedToolButton(this);
    // Narrower than its text when it must be (a tool button would rather not).
    bnConventions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bnConventions->setAccessibleName(QStringLiteral("Conventions"));
    bnConventions->setCheckable(true);
    bnConventions->setAutoRaise(true);
    bnConventions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pnConventions = new QWidget(this);
    auto* conventions = new QGridLayout(pnConventions);
    conventions->setContentsMargins(18, 0, 0, 0);
    conventions->setVerticalSpacing(2);
    // Counts the conventions so that each one lands in the next cell of a grid with
    // kConventionColumns label and box pairs per row.
    int i = 0;
    for (const TEpgChoice& c : EpgChoices()) {
        auto* cb = new QComboBox(pnConventions);
        // Each box shows its longest choice whole; on a narrow screen the captions beside the
        // boxes wrap instead, so the window never has to grow past it.
        cb->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        SetAnnouncedName(cb, c.caption);
        cb->setObjectName(c.name);
        for (int v = 0; v < c.values.size(); ++v)
            cb->addItem(EpgChoiceValueCaption(c, v, thresholds_), c.values[v]);
        cb->setToolTip(c.help + QStringLiteral("\nCommand line: ") + EpgChoiceOption(c));
        // With two columns, convention i = 3 goes to row 1, with its label in grid column 2 and
        // its box in column 3.
        const int row = i / kConventionColumns, col = (i % kConventionColumns) * 2;
        auto* l = new TWrappingLabel(c.caption + QLatin1Char(':'), pnConventions);
        l->setBuddy(cb);
        l->setToolTip(cb->toolTip());
        conventions->addWidget(l, row, col);
        conventions->addWidget(cb, row, col + 1);
        cbConventions.push_back(cb);
        ++i;
    }
    // Only the box columns (1 and 3) stretch; the captions keep their own width.
    for (int c = 0; c < kConventionColumns; ++c)
        conventions->setColumnStretch(c * 2 + 1, 1);

    labStatus = new QLabel(this);
    labStatus->setWordWrap(true);
    // The line beside the conventions' button takes what the button leaves, and wraps; the
    // button's own line is cut short only where the line would get narrower than this.
    labStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Thirty average characters is the narrowest the status line gets, which is where the button
    // starts cutting its text.
    labStatus->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    labStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(bnConventions);
    statusRow->addWidget(labStatus, 1);

    // Four columns to start with; Recalculate sets the count to the number of results plus three.
    grVars = new TFrozenColumnTable(0, 4, this);
    grVars->setAccessibleName(QStringLiteral("EPG variables"));
    grVars->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value"),
                                       QStringLiteral("Unit"), QStringLiteral("Definition")});
    grVars->verticalHeader()->setVisible(false);
    grVars->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    grVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grVars->setSelectionBehavior(QAbstractItemView::SelectRows);
    grVars->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grVars->horizontalHeader()->setStretchLastSection(true);
    grVars->setColumnWidth(1, 90);
    grVars->setColumnWidth(2, 40);
    grVars->setWordWrap(false);

    lbNotes = new QListWidget(this);
    lbNotes->setAccessibleName(QStringLiteral("Notes"));
    auto* notes = new QWidget(this);
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(2);
    notesLayout->addWidget(new QLabel(QStringLiteral("Notes"), notes));
    notesLayout->addWidget(lbNotes);
    // Table and notes share the height; the user moves the line between them.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grVars);
    split->addWidget(notes);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // The notes start about three text lines tall, and the table takes the rest.
    split->setSizes({1000, 3 * fontMetrics().height() + 16});

    cbIncludeDrafts = new QCheckBox(QStringLiteral("Include drafts"), this);
    cbIncludeDrafts->setToolTip(
        QStringLiteral("Count the drafted marks not yet reviewed as marks too; unchecked, only "
                       "the accepted marks are counted"));
    // The choice is not saved in the settings and does not go through the timer; each toggle
    // recalculates at once.
    connect(cbIncludeDrafts, &QCheckBox::toggled, this, [this] { Recalculate(); });
    bnCopy = new QPushButton(QStringLiteral("&Copy"), this);
    bnCopy->setToolTip(QStringLiteral("Variables, values and units as tab-separated text, for a "
                                      "spreadsheet"));
    bnSaveCsv = new QPushButton(QStringLiteral("&Save as CSV..."), this);
    bnSaveCsv->setToolTip(QStringLiteral("The row epgvars writes for this grid"));
    labSaved = new QLabel(this);
    labSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labSaved->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bnClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbIncludeDrafts);
    buttons->addWidget(bnCopy);
    buttons->addWidget(bnSaveCsv);
    buttons->addWidget(labSaved, 1);
    buttons->addWidget(bnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(statusRow);
    layout->addWidget(pnConventions);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // Wide enough for the conventions on one line each, where the screen allows (a stored size
    // wins, and either is cut to the screen).
    resize(std::max(860, pnConventions->sizeHint().width() + 16), 700);
    // Called after resize, so a stored placement overrides the size set above.
    RestoreFormPlacement(this, QStringLiteral("frmEpgVars"));

    // Settings are loaded before any handler is connected, so setting the boxes here saves nothing
    // and triggers no calculation.
    LoadSettings();
    recalc_ = new QTimer(this);
    recalc_->setSingleShot(true);
    // A zero interval fires once the event loop is free. start() on a pending timer restarts it,
    // so several document signals in a row give one Recalculate.
    recalc_->setInterval(0);
    connect(recalc_, &QTimer::timeout, this, [this] { Recalculate(); });
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { recalc_->start(); });
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { recalc_->start(); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, this, [this] { recalc_->start(); });

    connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] { cbProfileChange(); });
    for (QComboBox* cb : cbConventions)
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { ConventionChange(); });
    connect(edWindowLength, &QLineEdit::editingFinished, this, [this] { edWindowLengthChange(); });
    connect(bnConventions, &QToolButton::clicked, this, [this] { bnConventionsClick(); });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(cbGroup, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(bnCopy, &QPushButton::clicked, this, [this] { bnCopyClick(); });
    connect(bnSaveCsv, &QPushButton::clicked, this, [this] { bnSaveCsvClick(); });
    connect(bnClose, &QPushButton::clicked, this, &QWidget::close);
    // The first calculation, which also recaptions the conventions and writes the status.
    Recalculate();
}

TfrmEpgVars::~TfrmEpgVars() {
    // Stored under the same key the constructor restored from.
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmEpgVars")); });
}

// --- Settings
// --------------------------------------------------------------------------------------

void TfrmEpgVars::LoadSettings() {
    // The change handlers return at once while this is set, so boxes set one by one here are not
    // saved back half-loaded.
    loading_ = true;
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    // Qt::MatchFixedString matches regardless of case. An unknown stored name gives -1, and max
    // turns that into the first profile.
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
    // A stored length that does not parse is shown as 0.
    if (!ParseEpgWindowLength(ini.ReadString(QStringLiteral("WindowLength"), QString()), length))
        length = 0;
    edWindowLength->setText(EpgWindowLengthText(length));
    // Folded unless the settings say otherwise.
    const bool shown = ini.ReadBool(kConventionsShown, false);
    bnConventions->setChecked(shown);
    pnConventions->setVisible(shown);
    bnConventions->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    ShowConventionsSummary();
    loading_ = false;
}

void TfrmEpgVars::SaveSettings() {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    ini.WriteString(QStringLiteral("Profile"), cbProfile->currentText());
    // The values are written from Options, so what is stored is what was parsed, not the raw text.
    // The folded state is saved by bnConventionsClick, not here.
    const TEpgOptions o = Options();
    for (const TEpgChoice& c : EpgChoices())
        ini.WriteString(c.name, EpgChoiceValue(o, c));
    ini.WriteString(QStringLiteral("WindowLength"), EpgWindowLengthText(o.windowLength));
    // Emitted after writing, so listeners that read the settings see the new values.
    emit checkSettingsChanged();
}

TEpgOptions TfrmEpgVars::Options() const {
    TEpgOptions o;
    for (size_t i = 0; i < cbConventions.size(); ++i)
        EpgChoices()[i].set(o, std::max(0, cbConventions[i]->currentIndex()));
    double length = 0;
    // A length that does not parse leaves windowLength as TEpgOptions sets it.
    if (ParseEpgWindowLength(edWindowLength->text(), length)) o.windowLength = length;
    return o;
}

// --- Handlers
// ----------------------------------------------------------------------------------------

void TfrmEpgVars::cbProfileChange() {
    // Saved before recalculating. Recalculate also recaptions the conventions with the new
    // profile's thresholds.
    if (loading_) return;
    SaveSettings();
    Recalculate();
}

void TfrmEpgVars::ConventionChange() {
    if (loading_) return;
    SaveSettings();
    // The summary is updated here because the captions of the box that changed are not.
    ShowConventionsSummary();
    Recalculate();
}

void TfrmEpgVars::bnConventionsClick() {
    // The clicked signal comes after the toggle, so isChecked is already the new state.
    const bool shown = bnConventions->isChecked();
    pnConventions->setVisible(shown);
    bnConventions->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(kSection);
    ini.WriteBool(kConventionsShown, shown);
    // Unfolded, the conventions may have made the window taller than the room below it.
    KeepOnScreen();
}

void TfrmEpgVars::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    KeepOnScreen();
    KeepFrameOnScreen(this);
}

void TfrmEpgVars::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The window system has put on the frame by now.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) KeepFrameOnScreen(this);
}

void TfrmEpgVars::KeepOnScreen() {
    // A hidden window, or one sized by the window system, is left as it is.
    if (!isVisible() || isMaximized() || isFullScreen() || isMinimized()) return;
    layout()->activate(); // the window takes the size its contents now need
    const QRect inner = geometry(), frame = frameGeometry();
    // The extra size is the frame's share. For example, a 1000x740 frame around a 980x710 window
    // gives 20x30.
    const QSize extra = frame.size() - inner.size();
    const QRect area = AvailableArea(frame.center());
    const QSize room(std::max(1, area.width() - extra.width()),
                     std::max(1, area.height() - extra.height()));
    // The minimum size wins over the room, so a window whose minimum is bigger than the area can
    // still overhang it.
    const QSize size = inner.size().boundedTo(room).expandedTo(minimumSize());
    if (size != inner.size()) resize(size);
    const QSize outer = size + extra;
    // The upper bound is the last left edge that keeps the frame inside the area. max keeps the
    // bound from falling below area.left() when the window is wider than the area, so it is pinned
    // to the left. For example, an area from 0 to 1919, an outer width of 1000 and a left edge of
    // 1500 give 920.
    const int left = std::clamp(frame.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != frame.left() || top != frame.top()) move(left, top);
}

// Folded, the button still says which conventions differ from their defaults.
void TfrmEpgVars::ShowConventionsSummary() {
    QStringList changed;
    for (size_t i = 0; i < cbConventions.size(); ++i)
        if (cbConventions[i]->currentIndex() > 0)
            changed << EpgChoices()[i].caption + QStringLiteral(": ") +
                           cbConventions[i]->currentText();
    const QString text = changed.isEmpty()
                             ? QStringLiteral("Conventions: the defaults")
                             : QStringLiteral("Conventions: ") + changed.join(QStringLiteral("; "));
    // The constructor created bnConventions as a TElidedToolButton, so the cast holds.
    static_cast<TElidedToolButton*>(bnConventions)->SetFullText(text);
    bnConventions->setToolTip(QStringLiteral("Show or hide the conventions the variables are "
                                             "computed with\n") +
                              text);
}

// Only the texts change, so each box keeps its selection and no change signal is sent.
void TfrmEpgVars::FillConventionCaptions() {
    const auto& choices = EpgChoices();
    for (size_t i = 0; i < cbConventions.size(); ++i)
        for (int v = 0; v < cbConventions[i]->count(); ++v)
            cbConventions[i]->setItemText(v, EpgChoiceValueCaption(choices[i], v, thresholds_));
    ShowConventionsSummary();
}

void TfrmEpgVars::ApplyFilter() {
    const QString text = edFilter->text().trimmed();
    const int group = cbGroup->currentIndex() - 1; // -1: all groups
    // Bounded by both counts, in case the table and variables_ ever differ in length.
    for (int r = 0; r < grVars->rowCount() && r < int(variables_.size()); ++r) {
        const TEpgVariable& v = variables_[size_t(r)];
        const bool inGroup = group < 0 || v.group == group;
        const bool found = text.isEmpty() || v.code.contains(text, Qt::CaseInsensitive) ||
                           v.definition.contains(text, Qt::CaseInsensitive);
        // A row shows only when it is in the chosen group and matches the text; an empty filter
        // matches every row.
        grVars->HideRow(r, !(inGroup && found));
    }
    ShowStatus();
}

void TfrmEpgVars::ShowStatus() {
    // When the result failed, the line shows the reason in red bold instead of a count.
    if (!result_.Ok()) {
        labStatus->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
        labStatus->setText(QStringLiteral("Not computed: ") + result_.status);
        return;
    }
    int shown = 0;
    for (int r = 0; r < grVars->rowCount(); ++r)
        if (!grVars->isRowHidden(r)) ++shown;
    const int all = int(variables_.size());
    labStatus->setStyleSheet(QString());
    // For example: "12 of 80 variables of 6 marks; labels: default set".
    labStatus->setText(
        (shown == all ? QString::number(all) : QStringLiteral("%1 of %2").arg(shown).arg(all)) +
        QStringLiteral(" variables ") + computedFrom_);
}

void TfrmEpgVars::edWindowLengthChange() {
    double length = 0;
    // Text that does not parse is replaced by the length stored in the settings, and nothing is
    // recalculated.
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
    // The field is rewritten in the canonical form of what was parsed before the length is saved
    // and used.
    edWindowLength->setText(EpgWindowLengthText(length));
    SaveSettings();
    Recalculate();
}

void TfrmEpgVars::bnCopyClick() {
    QApplication::clipboard()->setText(TableText());
}

QString TfrmEpgVars::DefaultCsvName() const {
    // The analysis file's name comes from the hour's file, the data directory and the selected
    // wave set's tag.
    const QString ana = DefaultAnalysisFileName(doc_.Hour().file, DataDirectory(),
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
    // A name without a suffix gets ".csv", for example "insect3" becomes "insect3.csv"; any other
    // suffix is kept.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".csv");
    // Checked after the suffix is added, so the question is about the file that will actually be
    // written.
    if (QFileInfo::exists(name) &&
        !Dialogs().askYesNo(QStringLiteral("This file already exists: ") + name +
                            QStringLiteral("\rOverwrite this existing file?")))
        return;
    TEpgInsectRow row;
    // The rows name the grid's analysis file, as epgvars would.
    row.file = QFileInfo(DefaultAnalysisFileName(doc_.Hour().file, DataDirectory(),
                                                 TWaves().GetSelectedWaveSetTag()))
                   .fileName();
    row.channel = EpgChannelFromFileName(doc_.Hour().file);
    // The header and every row are written per hour when the options ask for hours.
    const bool hourly = Options().hourly != TEpgHourly::Off;
    QByteArray bytes = EpgWideHeader(variables_, hourly);
    // One row per result; results_ holds at least one after Recalculate.
    for (const TEpgResult& r : results_) {
        // A row computed with drafts says so in its status.
        row.status = withDrafts_ ? r.status + QStringLiteral(" (with drafts)") : r.status;
        row.hour = r.hour;
        row.values = r.values;
        // Missing values are written as NA.
        AppendEpgWideRow(bytes, row, "NA", hourly);
    }
    try {
        // ReplaceFile reports failure by throwing EFileError, so labSaved changes only on success.
        ReplaceFile(name, bytes);
        labSaved->setText(QStringLiteral("Saved in ") + QDir::toNativeSeparators(name));
        labSaved->setToolTip(labSaved->text());
    } catch (const EFileError& e) {
        Dialogs().showMessage(QStringLiteral("Error saving EPG variables: ") + e.text(),
                              MsgKind::Error);
    }
}

// --- The calculation
// -------------------------------------------------------------------------------

QString TfrmEpgVars::ValueText(const TEpgVariable& v, double value) const {
    if (IsEpgNA(value)) return QStringLiteral("NA");
    // Counts of unit "n" show as whole numbers: 5.0 gives "5", but 5.5 gives "5.50".
    if (v.unit == QStringLiteral("n") && value == std::floor(value)) return Format("%.0f", value);
    return Format("%.2f", value);
}

void TfrmEpgVars::Recalculate() {
    // Stopped so a pending timeout does not compute the same thing again.
    recalc_->stop();
    lbNotes->clear();
    TEpgProfile profile;
    QString error;
    TEpgMarks marks;
    const TWaves waves;
    const QString set = waves.GetSelectedWaveSet();
    const QString labels = set.isEmpty() ? QStringLiteral("labels: default set")
                                         : QStringLiteral("labels: set %1").arg(set);
    const TEpgOptions options = Options();
    // Drafts count only when asked for.
    const bool drafts = cbIncludeDrafts->isChecked() && doc_.HasDrafts();
    const TGridRows rows = drafts ? doc_.RowsWithDrafts() : doc_.Rows();
    withDrafts_ = drafts;
    results_.clear();
    // A profile that fails to load leaves no variables, so the table gets zero rows and the status
    // shows the error.
    if (!LoadEpgProfile(cbProfile->currentText(), profile, error)) {
        result_ = TEpgResult();
        result_.status = error;
        variables_.clear();
    } else {
        const TEpgCalculator calc(profile, options);
        variables_ = calc.Variables();
        thresholds_ = profile.thresholds;
        FillConventionCaptions();
        if (rows.empty()) {
            result_ = TEpgResult();
            result_.status = QStringLiteral("the analysis grid is empty");
            // Every variable gets NA, so the table still lists them all with a reason in the
            // status line.
            result_.values.assign(variables_.size(), kEpgNA);
        } else if (!EpgMarksFromGrid(rows, doc_.LabelNames(), marks, error)) {
            result_ = TEpgResult();
            result_.status = error;
            result_.values.assign(variables_.size(), kEpgNA);
        } else {
            results_ = calc.ComputeHours(marks);
            result_ = results_.front();
        }
    }
    // At least one result, so the table always has a value column and the CSV has a row.
    if (results_.empty()) results_ = {result_};
    // An hour above zero marks per-hour results.
    const bool hourly = result_.hour > 0;

    // For example: "of 6 marks; labels: default set; 3 hours, each on its own".
    computedFrom_ =
        QStringLiteral("of %1 marks").arg(marks.size()) +
        (drafts ? QStringLiteral(", %1 of them drafts not yet reviewed").arg(doc_.Drafts().size())
                : QString()) +
        QStringLiteral("; %1").arg(labels) +
        (!hourly ? QString()
         : options.hourly == TEpgHourly::Discrete
             ? QStringLiteral("; %1 hours, each on its own").arg(results_.size())
             : QStringLiteral("; %1 hours, each from the window's start").arg(results_.size()));
    // A column of values, or hour by hour one for each hour.
    const int values = int(results_.size());
    QStringList headers = {QStringLiteral("Variable")};
    for (const TEpgResult& r : results_)
        headers << (hourly ? QStringLiteral("Hour %1").arg(r.hour) : QStringLiteral("Value")) +
                       (drafts ? QStringLiteral(" (with drafts)") : QString());
    headers << QStringLiteral("Unit") << QStringLiteral("Definition");
    // Columns are rebuilt only when the number of results changes. Clearing to 0 first drops every
    // item, so no old value stays in a column that now means something else.
    if (grVars->columnCount() != values + 3) {
        grVars->setColumnCount(0); // the items of columns that move are made anew
        grVars->setColumnCount(values + 3);
        grVars->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        for (int c = 1; c <= values; ++c)
            grVars->setColumnWidth(c, hourly ? 80 : 90);
        grVars->setColumnWidth(values + 1, 40);
    }
    grVars->setHorizontalHeaderLabels(headers);
    // Hour by hour the table is scrolled sideways anyway: the definitions at its end are shown
    // whole rather than squeezed into what the hours leave.
    QHeaderView* header = grVars->horizontalHeader();
    // In hour mode the definitions take their full width and the table scrolls sideways; otherwise
    // the last column stretches to fill the width.
    header->setStretchLastSection(!hourly);
    header->setSectionResizeMode(values + 2,
                                 hourly ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
    // Rows follow the variables; items already in place are reused below.
    grVars->setRowCount(int(variables_.size()));
    for (int r = 0; r < int(variables_.size()); ++r) {
        const TEpgVariable& v = variables_[size_t(r)];
        for (int c = 0; c < values + 3; ++c) {
            QTableWidgetItem* it = grVars->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                grVars->setItem(r, c, it);
            }
            // With 3 hours, values is 3: column 0 holds the code, columns 1 to 3 the hours, column
            // 4 the unit and column 5 the definition.
            it->setText(c == 0            ? v.code
                        : c <= values     ? ValueText(v, results_[size_t(c - 1)].values[size_t(r)])
                        : c == values + 1 ? v.unit
                                          : v.definition);
            // The definition in words; the option that changes it only here.
            it->setToolTip(
                v.code + QStringLiteral(": ") + v.definition +
                (v.option.isEmpty() ? QString() : QStringLiteral("\nCommand line: ") + v.option));
            if (c >= 1 && c <= values) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    for (const TEpgResult& r : results_)
        for (const TEpgNote& n : r.notes) {
            // Rejected notes are not listed, since the status line already reports them.
            if (n.kind == TEpgNoteKind::Rejected) continue; // the status line says it
            // A note tied to a grid row is prefixed with where it is, for example "row 12, 3.50 s:
            // ".
            const QString where = n.row > 0 ? Format("row %d, %.2f s: ", n.row, n.t) : QString();
            lbNotes->addItem(where + n.text);
        }
    // Run after every refill, so the current filter applies to the new rows and the status is
    // rewritten.
    ApplyFilter();
}

QString TfrmEpgVars::TableText() const {
    // Every column but the definition.
    const int columns = grVars->columnCount() - 1;
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << grVars->horizontalHeaderItem(c)->text();
    QStringList lines = {header.join('\t')};
    for (int r = 0; r < grVars->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << grVars->item(r, c)->text();
        lines << cells.join('\t');
    }
    // The text ends with a line break after the last row.
    return lines.join('\n') + '\n';
}

} // namespace analyser
