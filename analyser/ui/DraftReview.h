// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drafts in the analyser's window: drafting the loaded recording on a worker thread (the window
// stays usable, a progress box offers Cancel), the review of the drafted marks (next and previous,
// least certain first or in time; accept, relabel, move, delete, all at once) with every step in
// the grid's history, and the count of drafts left in the status bar. The drafts themselves are
// the document's; this only drives them.

#include "AnalysisDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QThread;

namespace analyser {

class TGridController;

// The help's section on drafts: what a draft is and why it is reviewed, the review's keys, saving,
// and what the figures of the learning's report mean.
QString DraftsHelpHtml();

class TDraftReview : public QObject {
    Q_OBJECT
public:
    TDraftReview(TAnalysisDocument& doc, TGridController* grid, QWidget* window);
    ~TDraftReview() override;

    // Where the review goes to a draft: the frame over t (its hour loaded) and the cursor on it.
    std::function<void(double t, double v)> goTo;
    // The cursor of the detail chart: where it is, and whether it is on.
    std::function<bool(double& x, double& y)> cursor;

    // The Drafts menu, placed before before in bar.
    void CreateMenu(QMenuBar* bar, QAction* before);
    QMenu* Menu() const { return menu_; }
    // "Drafts: N left" for the status bar; hidden while there are none.
    QLabel* CountLabel() const { return count_; }

    // --- Drafting
    // Drafts the loaded recording's channel with the lab's model (the rules alone without one)
    // on a worker thread. False when it could not start (no hour, already drafting).
    bool miDraftMarksClick();
    // The model file drafts are made with, chosen once and kept in the settings; empty: none.
    QString ModelFile() const;
    void SetModelFile(const QString& file);
    void miChooseModelClick();
    // Learn from marked recordings...: folders chosen, the model file named, then on a worker
    // thread the cross-validated report and the model learned from them all; the report is shown
    // in a window that saves it as text, and the model becomes the lab's default. False when it
    // did not start.
    bool miLearnClick();
    // The report window of the last learning, or null.
    QDialog* Report() const;
    // Drafting or learning under way on the worker thread.
    bool Drafting() const { return worker_ != nullptr; }
    // Stops the drafting (or learning) under way at its next stage; nothing is drafted.
    void CancelDrafting();
    QProgressDialog* Progress() const;

    // --- Review
    TDraftOrder Order() const { return order_; }
    void SetOrder(TDraftOrder order);
    // Goes to the next (or previous) draft in the order; false when there is none.
    bool GoToDraft(bool forward);
    // Goes to draft i (earliest first), as a click on its row does.
    bool GoToDraftAt(int i);
    // The grid's panel, whose draft rows lead to their drafts and show the current one.
    void WatchGrid(class TGridPanel* panel);
    // The draft gone to last, while it is still a draft; -1 otherwise.
    int CurrentDraft() const;
    // The current draft accepted (as it is, or as the waveform code), moved to the cursor or
    // deleted; accepting and deleting go on to the next draft. False when there is no current
    // draft.
    bool AcceptCurrent();
    bool RelabelCurrent(int code);
    bool MoveCurrentToCursor();
    bool DeleteCurrent();
    // A waveform key or button while the cursor stands on the current draft relabels it; true
    // when it did (the key then marks nothing else).
    bool RelabelAtCursor(int code);
    void miAcceptAllClick();
    void miDiscardAllClick();
    // Enter, Delete and Ctrl+M while a draft is current; true when the key was used.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

signals:
    void status(const QString& text);
    // Drafting ended: drafted (the drafts are in the document), cancelled or failed.
    void draftingEnded(bool drafted);

private:
    struct TJob;
    struct TLearnJob;
    void Finished(const std::shared_ptr<TJob>& job);
    void LearnFinished(const std::shared_ptr<TLearnJob>& job);
    void ShowReport(const QString& text);
    void UpdateCount();
    QString DraftText(const TDraftMark& d) const;
    void Record(const QString& what, const TMarksStep& step);
    // After the current draft left the drafts: the next one in the order, or none.
    void GoOn();

    TAnalysisDocument& doc_;
    TGridController* grid_;
    class TGridPanel* panel_ = nullptr;
    QWidget* window_;
    QMenu* menu_ = nullptr;
    QLabel* count_ = nullptr;
    QAction* miDraft_ = nullptr;
    QAction* miLeastCertain_ = nullptr;
    QPointer<QProgressDialog> progress_;
    QThread* worker_ = nullptr;
    std::shared_ptr<TJob> job_;
    std::shared_ptr<TLearnJob> learnJob_;
    QPointer<QDialog> report_;
    TDraftOrder order_ = TDraftOrder::LeastCertain;
    std::optional<TDraftPlace> place_;
};

} // namespace analyser
