// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "EPG variables" window: the per-insect EPG variables of the marks in the analysis grid,
// computed again whenever the grid changes, with the profile and conventions they were computed
// with (remembered in the settings) and what preprocessing noticed. The calculations are the
// epgvars ones; this window only shows them.

#include "AnalysisDocument.h"
#include "EpgVariables.h"
#include "FrozenColumnTable.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace analyser {

class TfrmEpgVars : public QWidget {
    Q_OBJECT
public:
    TfrmEpgVars(const TAnalysisDocument& doc, QWidget* parent);
    ~TfrmEpgVars() override;

    // Computes from the grid as it is now.
    void Recalculate();
    // Variables, values and units as the user sees them, tab-separated with a header line (what
    // Copy puts on the clipboard). Hour by hour, a column of values for each hour.
    QString TableText() const;
    // The name Save as CSV proposes: the analysis file's name with ".csv".
    QString DefaultCsvName() const;

    void cbProfileChange();
    void ConventionChange();
    void edWindowLengthChange();
    void bnCopyClick();
    void bnSaveCsvClick();
    // Shows or hides the conventions (remembered).
    void bnConventionsClick();
    // Shows the rows of the chosen group whose code or definition holds the typed text.
    void ApplyFilter();
    // Keeps the window, frame and all, inside the free area of its screen.
    void KeepOnScreen();

signals:
    // The profile or a convention was chosen anew (and saved): the mark checks go by them.
    void checkSettingsChanged();

public:
    QComboBox* cbProfile = nullptr;
    // One per convention, in the conventions' order; each is named by the convention's object name
    // (its command-line name: "cut") and announced by its caption.
    std::vector<QComboBox*> cbConventions;
    QToolButton* bnConventions = nullptr; // folds the conventions
    QWidget* pnConventions = nullptr;
    QLineEdit* edWindowLength = nullptr;
    QLineEdit* edFilter = nullptr;
    QComboBox* cbGroup = nullptr; // "all groups", then the groups
    QLabel* labStatus = nullptr;
    QLabel* labSaved = nullptr; // where Save as CSV wrote
    // The Variable column stays in view while the values of the hours scroll sideways.
    TFrozenColumnTable* grVars = nullptr;
    QListWidget* lbNotes = nullptr;
    // The drafts still to review counted as marks too; every figure then says so.
    QCheckBox* cbIncludeDrafts = nullptr;
    QPushButton* bnCopy = nullptr;
    QPushButton* bnSaveCsv = nullptr;
    QPushButton* bnClose = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void LoadSettings();
    void SaveSettings();
    TEpgOptions Options() const;
    QString ValueText(const TEpgVariable& v, double value) const;
    void FillConventionCaptions();
    void ShowConventionsSummary();
    // The count of variables shown (of all) and what they were computed from, or why not.
    void ShowStatus();

    const TAnalysisDocument& doc_;
    QTimer* recalc_; // the grid changes cell by cell; one calculation follows them all
    std::vector<TEpgVariable> variables_;
    TEpgResult result_;               // the first hour's, or the whole window's
    std::vector<TEpgResult> results_; // hour by hour, each hour's; else the one result
    TEpgThresholds thresholds_;       // of the profile shown, for the conventions' captions
    QString computedFrom_;            // "of 6 marks; labels: default set; ..."
    bool loading_ = false;
    bool withDrafts_ = false; // the figures shown count drafts
};

} // namespace analyser
