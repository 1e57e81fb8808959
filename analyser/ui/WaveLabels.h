// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog in which the user names the twelve label slots, keeps named label sets and chooses
// the set the analyser uses. Saving writes at once; only Apply changes the selection.

#include "Waves.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace analyser {

class TfrmWaveLabels : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWaveLabels(QWidget* parent = nullptr);

    void cbUseDefaultWaveNamesClick();
    void cbWaveSetsChange();
    void Edit1Change(int slot);
    void bnSaveClick();
    void bnSaveAsClick();
    void bnApplyClick();

    QCheckBox* cbUseDefaultWaveNames = nullptr;
    QLabel* labSelectUserDefWaveSet = nullptr;
    QComboBox* cbWaveSets = nullptr;
    std::array<QLineEdit*, 12> Edit{};     // Edit1 ... Edit12
    std::array<QLabel*, 12> Label{};       // Label1 ... Label12
    std::array<QPushButton*, 12> bnWave{}; // the preview strip
    std::array<QLabel*, 12> labPreviewKey{};
    QWidget* pnBottom = nullptr;
    QPushButton* bnSave = nullptr;
    QPushButton* bnSaveAs = nullptr;
    QPushButton* bnApply = nullptr;
    QLabel* labMeasWidth = nullptr;

private:
    void SetDefaultMode(bool useDefault);
    void ShowNames(const QStringList& names);
    void UpdateApply(const QString& setName);
    QStringList EditTexts() const;

    TWaves waves_;
};

} // namespace analyser
