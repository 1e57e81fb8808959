// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveLabels.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace analyser {

namespace {

// Builds a fixed-size dialog by hand: a check box for the default names, a combo of saved sets,
// twelve edits F1 to F12 in two rows of six, a preview strip of twelve square buttons, and a
// bottom bar with Save, Save as and Apply. SetDefaultMode is the path that fills everything. It
// enables or disables the edits and set controls, loads defaults, the chosen set or empty names
// through ShowNames, and sizes Apply through UpdateApply. Each edit's textChanged copies its text
// onto the matching preview button. Save and Save as write through waves_ at once; only Apply
// stores the selection, and it closes the dialog.
constexpr int kMaxNameLength = 4;
constexpr int kDialogWidth = 520;
constexpr int kBottomHeight = 44;
constexpr int kApplyRightGap = 12;

} // namespace

TfrmWaveLabels::TfrmWaveLabels(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Define Wave Labels"));
    setFixedSize(kDialogWidth, 300);

    cbUseDefaultWaveNames = new QCheckBox(QStringLiteral("Use default wave names"), this);
    cbUseDefaultWaveNames->setGeometry(12, 10, 240, 22);
    labSelectUserDefWaveSet = new QLabel(QStringLiteral("Select user defined wave names"), this);
    labSelectUserDefWaveSet->setGeometry(12, 38, 220, 22);
    cbWaveSets = new QComboBox(this);
    cbWaveSets->setEditable(false);
    cbWaveSets->setGeometry(236, 38, 200, 24);
    labSelectUserDefWaveSet->setBuddy(cbWaveSets);

    // Slot i goes in column i % 6 and row i / 6. For example, F8 (i = 7) lands at x = 30 + 80 =
    // 110 and y = 142, with its label 20 px above at 122.
    const int editW = 64, gap = 16, left = 30;
    for (int i = 0; i < 12; ++i) {
        const int col = i % 6, row = i / 6;
        const int x = left + col * (editW + gap), y = 90 + row * 52;
        auto* l = new QLabel(QStringLiteral("F%1").arg(i + 1), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setGeometry(x, y - 20, editW, 18);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setGeometry(x, y, editW, 24);
        e->setAccessibleName(QStringLiteral("Name of F%1").arg(i + 1));
        l->setBuddy(e);
        // Names from the file may be longer than what can be typed, and must survive a Save
        // untouched, so typing is stopped at four characters instead of cutting the text.
        e->setProperty("accepted", QString());
        // The "accepted" property holds the last text allowed. An edit that is longer than four
        // characters and grows is undone to that text, and the cursor moves back by the number of
        // inserted characters. Shrinking edits are always taken, so a long name loaded from a file
        // can still be shortened. For example, with "ABCD" accepted, typing E at the end gives
        // cursor 5, so pos = 5 - 1 = 4 and the text returns to "ABCD".
        connect(e, &QLineEdit::textEdited, this, [e](const QString& t) {
            const QString before = e->property("accepted").toString();
            if (t.size() > kMaxNameLength && t.size() > before.size()) {
                const int pos = e->cursorPosition() - int(t.size() - before.size());
                e->setText(before);
                e->setCursorPosition(std::max(0, pos));
            } else {
                e->setProperty("accepted", t);
            }
        });
        connect(e, &QLineEdit::textChanged, this, [this, i] { Edit1Change(i + 1); });
        Edit[size_t(i)] = e;
        Label[size_t(i)] = l;
    }

    // Integer division gives (520 - 24 - 44) / 12 = 37 px. Twelve squares with 4 px gaps then span
    // x 12 to 500.
    const int size = (kDialogWidth - 24 - 11 * 4) / 12;
    for (int i = 0; i < 12; ++i) {
        const int x = 12 + i * (size + 4);
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("bnWave_%1").arg(i + 1));
        b->setGeometry(x, 196, size, size);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QStringLiteral("Preview of F%1").arg(i + 1));
        auto* k = new QLabel(QStringLiteral("F%1").arg(i + 1), this);
        QFont f = k->font();
        f.setBold(true);
        k->setFont(f);
        k->setAlignment(Qt::AlignHCenter);
        k->setGeometry(x, 196 + size + 2, size, 14);
        bnWave[size_t(i)] = b;
        labPreviewKey[size_t(i)] = k;
    }

    pnBottom = new QWidget(this);
    // Uses height() and width() after setFixedSize, so the bar sits at y 256 across the full 520
    // px. UpdateApply later right-aligns Apply against this bar's width.
    pnBottom->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
    bnSave = new QPushButton(QStringLiteral("Save"), pnBottom);
    bnSave->setGeometry(12, 8, 80, 28);
    bnSaveAs = new QPushButton(QStringLiteral("Save as ..."), pnBottom);
    bnSaveAs->setGeometry(100, 8, 90, 28);
    bnApply = new QPushButton(pnBottom);
    bnApply->setDefault(true);
    labMeasWidth = new QLabel(QStringLiteral("Used internally, not visible"), pnBottom);
    labMeasWidth->setVisible(false);

    connect(cbUseDefaultWaveNames, &QCheckBox::clicked, this,
            [this] { cbUseDefaultWaveNamesClick(); });
    connect(cbWaveSets, &QComboBox::currentIndexChanged, this, [this] { cbWaveSetsChange(); });
    connect(bnSave, &QPushButton::clicked, this, [this] { bnSaveClick(); });
    connect(bnSaveAs, &QPushButton::clicked, this, [this] { bnSaveAsClick(); });
    connect(bnApply, &QPushButton::clicked, this, [this] { bnApplyClick(); });

    QStringList sets;
    waves_.GetWaveSetNames(sets);
    {
        // Blocking the combo's signals keeps filling and selecting from running cbWaveSetsChange.
        // SetDefaultMode below then loads the names once. A stored set that is not found, compared
        // without case, falls back to the first entry.
        const QSignalBlocker block(cbWaveSets);
        cbWaveSets->addItems(sets);
        cbWaveSets->setCurrentIndex(-1);
        const bool useDefault = waves_.UsesDefaultWaveNames();
        if (!useDefault && cbWaveSets->count() > 0) {
            const int i = cbWaveSets->findText(waves_.GetSelectedWaveSet(), Qt::MatchFixedString);
            cbWaveSets->setCurrentIndex(i >= 0 ? i : 0);
        }
    }
    SetDefaultMode(waves_.UsesDefaultWaveNames());
}

void TfrmWaveLabels::ShowNames(const QStringList& names) {
    for (int i = 0; i < 12; ++i) {
        // The "accepted" property is set before setText so the typing limit compares against the
        // loaded name. names.value(i) yields an empty string past the list's end, so a short list
        // blanks the remaining slots.
        Edit[size_t(i)]->setProperty("accepted", names.value(i));
        Edit[size_t(i)]->setText(names.value(i));
        bnWave[size_t(i)]->setText(names.value(i));
    }
}

void TfrmWaveLabels::UpdateApply(const QString& setName) {
    bnApply->setText(QStringLiteral("Apply \"") + setName + '"');
    labMeasWidth->setFont(font());
    labMeasWidth->setText(bnApply->text());
    // The width is the text's advance in the dialog's font plus 16 px, with the right edge kept 12
    // px from the bar's edge. Apply is enabled in default mode, or when a set name is known.
    const int w = labMeasWidth->fontMetrics().horizontalAdvance(bnApply->text()) + 16;
    bnApply->setGeometry(pnBottom->width() - kApplyRightGap - w, 8, w, 28);
    bnApply->setEnabled(cbUseDefaultWaveNames->isChecked() || !setName.isEmpty());
}

void TfrmWaveLabels::SetDefaultMode(bool useDefault) {
    cbUseDefaultWaveNames->setChecked(useDefault);
    for (int i = 0; i < 12; ++i) {
        Edit[size_t(i)]->setEnabled(!useDefault);
        Label[size_t(i)]->setEnabled(!useDefault);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{labSelectUserDefWaveSet, cbWaveSets, bnSave, bnSaveAs})
        w->setEnabled(!useDefault);
    QStringList names;
    QString setName;
    if (useDefault) {
        names = TWaves::DefaultWaveNames();
        setName = QStringLiteral("Default");
    } else if (cbWaveSets->count() > 0) {
        // With no entry selected, setName stays empty, which disables Apply.
        setName = cbWaveSets->currentIndex() >= 0 ? cbWaveSets->currentText() : QString();
        names = waves_.LoadWaveNames(setName);
    } else {
        names = TWaves::EmptyWaveNames();
    }
    ShowNames(names);
    UpdateApply(setName);
}

void TfrmWaveLabels::cbUseDefaultWaveNamesClick() {
    SetDefaultMode(cbUseDefaultWaveNames->isChecked());
}

void TfrmWaveLabels::cbWaveSetsChange() {
    // An index below zero means nothing is selected, so the shown names are left alone.
    if (cbWaveSets->currentIndex() < 0) return;
    ShowNames(waves_.LoadWaveNames(cbWaveSets->currentText()));
    UpdateApply(cbWaveSets->currentText());
}

void TfrmWaveLabels::Edit1Change(int slot) {
    bnWave[size_t(slot - 1)]->setText(Edit[size_t(slot - 1)]->text());
}

QStringList TfrmWaveLabels::EditTexts() const {
    QStringList l;
    for (const QLineEdit* e : Edit)
        l << e->text();
    return l;
}

void TfrmWaveLabels::bnSaveAsClick() {
    QString name;
    if (!Dialogs().inputText(QStringLiteral("Save As"),
                             QStringLiteral("Specify name for this group of wave names"), name))
        return;
    // A name that is empty after trimming is dropped. An existing name is only reported, so Save
    // as never overwrites a set; writing over a selected set is Save's path.
    name = name.trimmed();
    if (name.isEmpty()) return;
    if (waves_.WaveSetExists(name)) {
        Dialogs().showMessage(QStringLiteral("This group name already exists: \"") + name + '"',
                              MsgKind::Information);
        return;
    }
    waves_.SaveWaveNames(name, EditTexts());
    {
        // The names on screen are the ones just saved; reloading them would change nothing.
        const QSignalBlocker block(cbWaveSets);
        cbWaveSets->addItem(name);
        cbWaveSets->setCurrentIndex(cbWaveSets->count() - 1);
    }
    UpdateApply(name);
}

void TfrmWaveLabels::bnSaveClick() {
    // With no set selected, Save has no name to write to and asks for one through Save as.
    if (cbWaveSets->currentIndex() < 0) {
        bnSaveAsClick();
        return;
    }
    waves_.SaveWaveNames(cbWaveSets->currentText(), EditTexts());
}

void TfrmWaveLabels::bnApplyClick() {
    // When the default box is checked, an empty QString is passed in place of a set name;
    // otherwise the combo's current text is passed. accept then closes the dialog.
    waves_.SetSelectedWaveSet(cbUseDefaultWaveNames->isChecked() ? QString()
                                                                 : cbWaveSets->currentText());
    accept();
}

} // namespace analyser
