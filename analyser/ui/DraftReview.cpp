// SPDX-License-Identifier: GPL-3.0-or-later
#include "DraftReview.h"

#include "Dialogs.h"
#include "EpgMarkModel.h"
#include "FilePairs.h"
#include "FileReplace.h"
#include "GridController.h"
#include "GridPanel.h"
#include "LabModel.h"
#include "MyStRegIni.h"
#include "Numbers.h"
#include "Paths.h"
#include "Waves.h"
#include "ZorErrors.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

// The settings section holding "Model", the chosen model file, and "Order", the review order.
const char kDraftsSection[] = "Drafts";

} // namespace

// What the worker thread is given and gives back; the window's thread reads the results only
// after the thread has finished.
struct TDraftReview::TJob {
    // The job is shared by pointer with the worker lambda and the finished handler, so it outlives
    // whichever side lets go first.
    QString hourFile;
    QString recording;
    QString modelFile;
    // The window's thread sets it and the worker polls it through hooks.cancelled while running;
    // only this field is touched by both threads before the thread finishes.
    std::atomic<bool> cancel{false};
    bool drafted = false;
    TDraftMarks drafts;
    QString error;
    // Set when no model file was chosen; the status text then says the drafts came from levels
    // alone.
    bool byRules = false;
};

// A learning on the worker thread: what it is given and what it gives back.
struct TDraftReview::TLearnJob {
    QStringList folders;
    QString modelFile;
    TEpgMarkLabelSets sets; // read here, on the window's thread
    std::atomic<bool> cancel{false};
    bool learned = false;
    TLabLearning result;
    QString error;
};

// Only the stored text "time" chooses Time order; any other or missing value leaves order_ as
// initialised.
TDraftReview::TDraftReview(TAnalysisDocument& doc, TGridController* grid, QWidget* window)
    : QObject(window), doc_(doc), grid_(grid), window_(window) {
    count_ = new QLabel(window);
    count_->setAccessibleName(QStringLiteral("Drafts left to review"));
    count_->hide();
    // The count label follows every change of the document's drafts.
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { UpdateCount(); });
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kDraftsSection));
    if (ini.ReadString(QStringLiteral("Order"), QString()) == QLatin1String("time"))
        order_ = TDraftOrder::Time;
}

TDraftReview::~TDraftReview() {
    // The worker reads nothing of the window; it is stopped at its next stage and waited for.
    if (worker_) {
        // Sets both cancel flags, then blocks until the worker's next poll lets it end, so no
        // queued progress update can reach a destroyed object.
        CancelDrafting();
        worker_->wait();
    }
}

void TDraftReview::CreateMenu(QMenuBar* bar, QAction* before) {
    // Alt+A: D, E, F, O and T are the key handler's.
    menu_ = new QMenu(QStringLiteral("Dr&afts"), window_);
    bar->insertMenu(before, menu_);
    // Actions given a key get WindowShortcut, so the key works anywhere in the window. The review
    // actions below are given their keys afterwards with WidgetShortcut.
    auto add = [this](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = menu_->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    miDraft_ = add(QStringLiteral("&Draft marks..."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [this] { miDraftMarksClick(); });
    add(QStringLiteral("&Choose draft model..."), {}, [this] { miChooseModelClick(); });
    add(QStringLiteral("&Learn from marked recordings..."), {}, [this] { miLearnClick(); });
    menu_->addSeparator();
    add(QStringLiteral("&Next draft"), QKeySequence(Qt::CTRL | Qt::Key_Period),
        [this] { GoToDraft(true); });
    add(QStringLiteral("&Previous draft"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { GoToDraft(false); });
    miLeastCertain_ = menu_->addAction(QStringLiteral("&Least certain first"));
    miLeastCertain_->setCheckable(true);
    miLeastCertain_->setChecked(order_ == TDraftOrder::LeastCertain);
    // SetOrder's setChecked emits toggled only when the check actually changes, so the two do not
    // call each other without end.
    connect(miLeastCertain_, &QAction::toggled, this,
            [this](bool on) { SetOrder(on ? TDraftOrder::LeastCertain : TDraftOrder::Time); });
    menu_->addSeparator();
    // Enter, Ctrl+M and Delete are served by the key handler while a draft is current; shown
    // here.
    QAction* accept = add(QStringLiteral("Acc&ept draft"), {}, [this] { AcceptCurrent(); });
    accept->setShortcut(QKeySequence(Qt::Key_Return));
    // With WidgetShortcut on an action held by the menu, the key acts only while the menu has
    // focus. Elsewhere in the window HandleKey serves it.
    accept->setShortcutContext(Qt::WidgetShortcut);
    QAction* move =
        add(QStringLiteral("&Move draft to cursor"), {}, [this] { MoveCurrentToCursor(); });
    move->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    move->setShortcutContext(Qt::WidgetShortcut);
    QAction* del = add(QStringLiteral("Dele&te draft"), {}, [this] { DeleteCurrent(); });
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    del->setShortcutContext(Qt::WidgetShortcut);
    menu_->addSeparator();
    add(QStringLiteral("Accept all drafts"), {}, [this] { miAcceptAllClick(); });
    add(QStringLiteral("Discard all drafts"), {}, [this] { miDiscardAllClick(); });
}

// --- Drafting ------------------------------------------------------------------------------------

QString TDraftReview::ModelFile() const {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kDraftsSection));
    // An empty string when no model was ever chosen; drafting then goes by rules.
    return ini.ReadString(QStringLiteral("Model"), QString());
}

void TDraftReview::SetModelFile(const QString& file) {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kDraftsSection));
    ini.WriteString(QStringLiteral("Model"), file);
}

void TDraftReview::miChooseModelClick() {
    const QString now = ModelFile();
    const QString file =
        Dialogs().openFileName(QStringLiteral("Select the lab's model for drafts"),
                               now.isEmpty() ? DataDirectory() : QFileInfo(now).path(),
                               QStringLiteral("Draft model (*.model);;All files (*)"));
    if (file.isEmpty()) return;
    TEpgMarkModel model;
    QString error;
    // The model is loaded only to check it and show what it was learned from. Only the path is
    // saved; the worker loads the file again when drafting.
    if (!LoadEpgMarkModel(file, model, error)) {
        Dialogs().showMessage(QStringLiteral("Cannot use ") + QDir::toNativeSeparators(file) +
                                  QStringLiteral(" for drafts: ") + error,
                              MsgKind::Error);
        return;
    }
    SetModelFile(file);
    emit status(QStringLiteral("Drafts are made with the model %1 (learned from %2)")
                    .arg(QFileInfo(file).fileName(), model.trainedOn));
}

bool TDraftReview::miDraftMarksClick() {
    // Drafting and learning share worker_ and progress_, so only one runs at a time. A second
    // request just raises the box of the running one and returns false.
    if (worker_) {
        if (progress_) progress_->raise();
        return false;
    }
    if (doc_.Hour().file.isEmpty()) {
        Dialogs().showMessage(QStringLiteral("Open an hour of the recording first: its channel is "
                                             "drafted, every hour of it."),
                              MsgKind::Information);
        return false;
    }
    auto job = std::make_shared<TJob>();
    job->hourFile = doc_.Hour().file;
    // The recording is noted now, so Finished can tell whether another recording was opened
    // meanwhile.
    job->recording = HourFileRecording(job->hourFile);
    job->modelFile = ModelFile();
    job_ = job;

    progress_ = new QProgressDialog(QStringLiteral("Drafting the marks of ") +
                                        QFileInfo(job->hourFile).completeBaseName(),
                                    QStringLiteral("Cancel"), 0, 3, window_);
    progress_->setWindowTitle(QStringLiteral("Draft marks"));
    // The window stays usable while the draft is made.
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(0);
    // With auto close and reset off, the box stays however far the values go, until Finished
    // deletes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] { CancelDrafting(); });
    progress_->show();

    // The lambda captures the job by shared pointer and touches the window only through queued
    // calls, which run on the window's thread.
    worker_ = QThread::create([this, job] {
        TEpgMarkModel model;
        const TEpgMarkModel* use = nullptr;
        // An empty model path drafts by rules. A model that fails to load ends the job with its
        // path prefixed to the error, and drafted stays false.
        if (!job->modelFile.isEmpty()) {
            if (!LoadEpgMarkModel(job->modelFile, model, job->error)) {
                job->error = QDir::toNativeSeparators(job->modelFile) + ": " + job->error;
                return;
            }
            use = &model;
        }
        job->byRules = use == nullptr;
        TDraftHooks hooks;
        hooks.progress = [this, job](const QString& what, int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, what, done, total] {
                    // The box may already be gone when a queued update arrives, for example after
                    // Finished scheduled its deletion.
                    if (!progress_) return;
                    progress_->setMaximum(total);
                    progress_->setValue(done);
                    progress_->setLabelText(what + QStringLiteral("..."));
                },
                Qt::QueuedConnection);
        };
        hooks.cancelled = [job] { return job->cancel.load(); };
        job->drafted = DraftRecordingMarks(job->hourFile, use, hooks, job->drafts, job->error);
    });
    // The thread object lives on the window's thread, so finished is delivered there, and the
    // job's results are read only then.
    connect(worker_, &QThread::finished, this, [this, job] { Finished(job); });
    worker_->start(QThread::LowPriority);
    emit status(QStringLiteral("Drafting the marks..."));
    return true;
}

QDialog* TDraftReview::Report() const {
    return report_;
}

QProgressDialog* TDraftReview::Progress() const {
    return progress_;
}

void TDraftReview::CancelDrafting() {
    // Each flag takes effect only at the worker's next poll. Both are set because one function
    // serves both kinds of job and the destructor.
    if (job_) job_->cancel = true;
    if (learnJob_) learnJob_->cancel = true;
}

bool TDraftReview::miLearnClick() {
    if (worker_) {
        if (progress_) progress_->raise();
        return false;
    }
    QStringList folders;
    // Folders are asked for until the dialog is cancelled or the user answers no. Each dialog
    // starts at the last folder chosen, and a folder chosen twice is kept twice.
    for (QString dir = DataDirectory();;) {
        const QString folder =
            Dialogs().selectFolder(QStringLiteral("Select a folder of marked recordings"), dir);
        if (folder.isEmpty()) break;
        folders << folder;
        dir = folder;
        if (!Dialogs().askYesNo(QStringLiteral("Learn from another folder of marked recordings "
                                               "too?")))
            break;
    }
    if (folders.isEmpty()) return false;
    const QString now = ModelFile();
    // The suggested name is lab.model in the first folder, unless a model is already set; then it
    // is that file.
    QString file = Dialogs().saveFileName(
        QStringLiteral("Save the lab's model for drafts"),
        now.isEmpty() ? QDir(folders.front()).filePath(QStringLiteral("lab.model")) : now,
        QStringLiteral("Draft model (*.model)"));
    if (file.isEmpty()) return false;
    // For example, "mylab" becomes "mylab.model"; a name that already has any suffix is kept.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".model");

    auto job = std::make_shared<TLearnJob>();
    job->folders = folders;
    job->modelFile = file;
    learnJob_ = job;
    progress_ = new QProgressDialog(QStringLiteral("Learning from marked recordings..."),
                                    QStringLiteral("Cancel"), 0, 0, window_);
    progress_->setWindowTitle(QStringLiteral("Learn from marked recordings"));
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { CancelDrafting(); });
    progress_->show();

    worker_ = QThread::create([this, job] {
        TLabLearningHooks hooks;
        hooks.progress = [this](const QString& what, int64_t done, int64_t total) {
            QMetaObject::invokeMethod(
                this,
                [this, what, done, total] {
                    if (!progress_) return;
                    // Counts are capped at 1 << 30 (1073741824) to fit the dialog's int. A total
                    // of 3e9 thus shows as 1073741824.
                    progress_->setMaximum(int(std::min<int64_t>(total, 1 << 30)));
                    progress_->setValue(int(std::min<int64_t>(done, 1 << 30)));
                    // Only the first letter is raised; for example "reading folders" shows as
                    // "Reading folders...".
                    progress_->setLabelText(what.left(1).toUpper() + what.mid(1) +
                                            QStringLiteral("..."));
                },
                Qt::QueuedConnection);
        };
        hooks.cancelled = [job] { return job->cancel.load(); };
        // The && saves the model only after learning succeeded. error then holds the message of
        // whichever step failed.
        job->learned = LearnLabModel(job->folders, job->sets, hooks, job->result, job->error) &&
                       SaveEpgMarkModel(job->modelFile, job->result.model, job->error);
    });
    connect(worker_, &QThread::finished, this, [this, job] { LearnFinished(job); });
    worker_->start(QThread::LowPriority);
    emit status(QStringLiteral("Learning from marked recordings..."));
    return true;
}

void TDraftReview::LearnFinished(const std::shared_ptr<TLearnJob>& job) {
    // worker_ and the job are cleared first, so a new request can start at once. The thread object
    // is deleted later because its own finished signal is being delivered.
    worker_->deleteLater();
    worker_ = nullptr;
    learnJob_.reset();
    if (progress_) progress_->deleteLater();
    // Cancel is checked before the result, so a run cancelled near its end reports as cancelled
    // and the model setting is left unchanged.
    if (job->cancel) {
        emit status(QStringLiteral("Learning cancelled: the lab's model stays as it was."));
        return;
    }
    if (!job->learned) {
        Dialogs().showMessage(QStringLiteral("Cannot learn from the marked recordings: ") +
                                  job->error,
                              MsgKind::Error);
        return;
    }
    // The setting changes only here, after the model file was written.
    SetModelFile(job->modelFile);
    emit status(QStringLiteral("Drafts are made with the model %1 from now on (learned from %2)")
                    .arg(QDir::toNativeSeparators(job->modelFile), job->result.model.trainedOn));
    ShowReport(QStringLiteral("Model %1, learned from %2.\n\n")
                   .arg(QDir::toNativeSeparators(job->modelFile), job->result.model.trainedOn) +
               job->result.report +
               (job->result.notes.isEmpty()
                    ? QString()
                    : QStringLiteral("\nRecordings:\n  ") +
                          job->result.notes.join(QStringLiteral("\n  ")) + '\n') +
               QStringLiteral("\nA draft is a proposal: review every drafted mark before it "
                              "counts.\n"));
}

void TDraftReview::ShowReport(const QString& text) {
    // Only one report is open at a time; a new one schedules the old for deletion.
    if (report_) report_->deleteLater();
    auto* d = new QDialog(window_);
    report_ = d;
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("How far drafts can be trusted"));
    auto* view = new QPlainTextEdit(text, d);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* save = new QPushButton(QStringLiteral("&Save as text..."), d);
    auto* close = new QPushButton(QStringLiteral("Close"), d);
    connect(close, &QPushButton::clicked, d, &QDialog::close);
    // The report text is captured by value, so saving still works after the job is gone.
    // ReplaceFile reports failure by throwing EFileError.
    connect(save, &QPushButton::clicked, d, [this, text] {
        const QString name = Dialogs().saveFileName(
            QStringLiteral("Save the report"),
            QDir(DataDirectory()).filePath(QStringLiteral("draft-report.txt")),
            QStringLiteral("Text (*.txt)"));
        if (name.isEmpty()) return;
        try {
            ReplaceFile(name, text.toUtf8());
            emit status(QStringLiteral("Report saved as ") + QDir::toNativeSeparators(name));
        } catch (const EFileError& e) {
            Dialogs().showMessage(QStringLiteral("Error saving the report: ") + e.text(),
                                  MsgKind::Error);
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    d->resize(760, 560);
    d->show();
}

void TDraftReview::Finished(const std::shared_ptr<TJob>& job) {
    // Same clean-up order as LearnFinished. draftingEnded(true) is emitted only when drafts were
    // actually set, after the cancel, failure and recording checks.
    worker_->deleteLater();
    worker_ = nullptr;
    job_.reset();
    if (progress_) progress_->deleteLater();
    if (job->cancel) {
        emit status(QStringLiteral("Drafting cancelled: no marks were drafted."));
        emit draftingEnded(false);
        return;
    }
    if (!job->drafted) {
        Dialogs().showMessage(QStringLiteral("Cannot draft the marks: ") + job->error,
                              MsgKind::Error);
        emit draftingEnded(false);
        return;
    }
    // Drafts of another recording than the one on show now would land in the wrong grid.
    if (HourFileRecording(doc_.Hour().file) != job->recording) {
        emit status(QStringLiteral("Drafting ended after another recording was opened: its drafts "
                                   "were set aside."));
        emit draftingEnded(false);
        return;
    }
    // The grid's row count is taken before the drafts are set, for the status text.
    const TDraftFill fill = FitDraftsBesideMarks(job->drafts, doc_.Rows());
    const int rows = doc_.Grid().Count();
    // A current draft from before would not be one of the new drafts.
    place_.reset();
    // SetDrafts returns the step, which the grid controller records so the drafting can be undone.
    Record(QStringLiteral("Draft marks"), doc_.SetDrafts(fill.drafts));
    QString text = DraftFillText(fill, rows);
    if (job->byRules)
        text += QStringLiteral(" Drafted from the levels alone: no model was chosen.");
    emit status(text);
    emit draftingEnded(true);
}

// --- Review --------------------------------------------------------------------------------------

void TDraftReview::SetOrder(TDraftOrder order) {
    order_ = order;
    // setChecked emits toggled, which calls SetOrder again with the same order. That second call
    // changes nothing and writes the same setting.
    if (miLeastCertain_) miLeastCertain_->setChecked(order == TDraftOrder::LeastCertain);
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kDraftsSection));
    ini.WriteString(QStringLiteral("Order"),
                    order == TDraftOrder::Time ? QStringLiteral("time") : QStringLiteral("least"));
}

int TDraftReview::CurrentDraft() const {
    // The current draft is found by its confidence and start, not by index, because indices shift
    // as drafts are accepted, moved or deleted. Both compare exactly, and the first draft matching
    // both wins.
    if (!place_) return -1;
    const TDraftMarks& d = doc_.Drafts();
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].confidence == place_->confidence && d[i].Start() == place_->start) return int(i);
    return -1;
}

QString TDraftReview::DraftText(const TDraftMark& d) const {
    return QStringLiteral("%1 at %2 s (%3 % certain)")
        .arg(doc_.WaveWithCode(d.row[gcWave]), d.row[gcStart])
        .arg(int(std::lround(d.confidence * 100)));
}

void TDraftReview::WatchGrid(TGridPanel* panel) {
    panel_ = panel;
    connect(panel->Table(), &QTableWidget::cellClicked, this, [this](int row, int) {
        // DraftOfRow gives a negative index for rows that hold accepted marks, and those clicks
        // are left to the grid.
        if (const int i = panel_->DraftOfRow(row); i >= 0) GoToDraftAt(i);
    });
}

bool TDraftReview::GoToDraft(bool forward) {
    const int i = NextDraft(doc_.Drafts(), order_, place_, forward);
    // A negative index means no draft lies that way. The status tells an end of the list apart
    // from having no drafts at all.
    if (i < 0) {
        emit status(doc_.HasDrafts() ? QStringLiteral("No more drafts that way.")
                                     : QStringLiteral("No drafts to review."));
        return false;
    }
    return GoToDraftAt(i);
}

bool TDraftReview::GoToDraftAt(int i) {
    // An out-of-range index returns false and changes nothing.
    if (i < 0 || i >= int(doc_.Drafts().size())) return false;
    const TDraftMark& d = doc_.Drafts()[size_t(i)];
    // place_ is set before goTo, which may load another hour, so the draft is looked up again
    // afterwards by place rather than kept by index.
    place_ = TDraftPlace{d.confidence, d.Start()};
    double mv = 0;
    ParseLocaleFloat(d.row[gcMilliVolts], mv);
    const QString text = QStringLiteral("Draft: ") + DraftText(d) +
                         QStringLiteral(" - Enter accepts, an F-key relabels, Delete removes it");
    // goTo gets the start in seconds and the value in volts; an unparsable value sends 0.
    if (goTo) goTo(d.Start(), mv / 1000);
    // The grid's row of the draft becomes the current one (going there may have moved it).
    if (panel_ && CurrentDraft() >= 0)
        panel_->Table()->setCurrentCell(panel_->RowOfDraft(CurrentDraft()), 0);
    UpdateCount();
    emit status(text);
    return true;
}

void TDraftReview::Record(const QString& what, const TMarksStep& step) {
    grid_->RecordMarksStep(what, step);
}

void TDraftReview::GoOn() {
    // place_ still holds the handled draft's confidence and start, so the next draft is sought
    // from there.
    if (doc_.HasDrafts())
        GoToDraft(true);
    else
        place_.reset();
}

bool TDraftReview::AcceptCurrent() {
    const int i = CurrentDraft();
    if (i < 0) return false;
    // The text is built before the step, because draft i is gone or changed afterwards.
    const QString what = QStringLiteral("Accept draft ") + DraftText(doc_.Drafts()[size_t(i)]);
    Record(what, doc_.AcceptDraft(i));
    GoOn();
    return true;
}

bool TDraftReview::RelabelCurrent(int code) {
    const int i = CurrentDraft();
    if (i < 0) return false;
    const QString what =
        QStringLiteral("Relabel draft %1 as %2")
            .arg(DraftText(doc_.Drafts()[size_t(i)]), doc_.WaveWithCode(QString::number(code)));
    Record(what, doc_.RelabelDraft(i, code));
    GoOn();
    return true;
}

bool TDraftReview::MoveCurrentToCursor() {
    const int i = CurrentDraft();
    double x = 0, y = 0;
    // The cursor hook gives the cursor's time and value. Without a hook, or when it answers false,
    // nothing is moved.
    if (i < 0 || !cursor || !cursor(x, y)) return false;
    // A copy, because MoveDraft may invalidate references into the drafts.
    const TDraftMark before = doc_.Drafts()[size_t(i)];
    Record(QStringLiteral("Move draft %1 to %2 s").arg(DraftText(before)).arg(x, 0, 'f', 2),
           doc_.MoveDraft(i, x, y));
    // The moved draft stays the current one.
    for (const TDraftMark& d : doc_.Drafts())
        if (d.confidence == before.confidence && d.row[gcWave] == before.row[gcWave] &&
            std::abs(d.Start() - x) < 0.006)
            place_ = TDraftPlace{d.confidence, d.Start()};
    UpdateCount();
    return true;
}

bool TDraftReview::DeleteCurrent() {
    const int i = CurrentDraft();
    if (i < 0) return false;
    const QString what = QStringLiteral("Delete draft ") + DraftText(doc_.Drafts()[size_t(i)]);
    Record(what, doc_.DeleteDraft(i));
    GoOn();
    return true;
}

bool TDraftReview::RelabelAtCursor(int code) {
    // The end mark's button ends the recording as always; only the twelve waveforms relabel.
    if (code < 1 || code > TWaves::kSlots) return false;
    const int i = CurrentDraft();
    double x = 0, y = 0;
    if (i < 0 || !cursor || !cursor(x, y)) return false;
    // Without a known rate, 100 per second is assumed.
    const double rate = doc_.Hour().sampleRate > 0 ? doc_.Hour().sampleRate : 100.0;
    // The cursor must lie within one sample period of the draft's start. For example, at 100 per
    // second, a cursor at 12.345 s relabels a draft at 12.35 s, but one at 12.33 s does not.
    if (std::abs(x - doc_.Drafts()[size_t(i)].Start()) > 1.0 / rate + 1e-6) return false;
    return RelabelCurrent(code);
}

void TDraftReview::miAcceptAllClick() {
    if (!doc_.HasDrafts()) return;
    // The count is taken before the step empties the drafts, for the status text.
    const size_t n = doc_.Drafts().size();
    Record(QStringLiteral("Accept all drafts"), doc_.AcceptAllDrafts());
    place_.reset();
    emit status(QStringLiteral("%1 drafted marks accepted.").arg(n));
}

void TDraftReview::miDiscardAllClick() {
    if (!doc_.HasDrafts()) return;
    const size_t n = doc_.Drafts().size();
    // Discarding asks first; accepting all does not.
    if (!Dialogs().askYesNo(
            QStringLiteral("Discard all %1 drafted marks? The accepted marks stay.").arg(n)))
        return;
    Record(QStringLiteral("Discard all drafts"), doc_.DiscardAllDrafts());
    place_.reset();
    emit status(QStringLiteral("%1 drafted marks discarded.").arg(n));
}

bool TDraftReview::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl+M moves the current draft, ignoring the keypad flag. Unlike Enter and Delete, it does
    // not check for a focused line edit.
    if (key == Qt::Key_M && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier)
        return MoveCurrentToCursor();
    // Any other modifier, or any other key, is left to the caller. So is any key when no draft is
    // current.
    if (modifiers & ~Qt::KeypadModifier) return false;
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Delete) return false;
    if (CurrentDraft() < 0) return false;
    // A text being typed keeps its keys.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return false;
    return key == Qt::Key_Delete ? DeleteCurrent() : AcceptCurrent();
}

void TDraftReview::UpdateCount() {
    const int n = int(doc_.Drafts().size());
    count_->setText(QStringLiteral("Drafts: %1 left").arg(n));
    // The label hides when no drafts are left.
    count_->setVisible(n > 0);
}

QString DraftsHelpHtml() {
    QStringList l;
    l << "<b>A draft is a proposal, never a result.</b> <b>Draft marks...</b> (Drafts menu, "
         "Ctrl+Shift+M) proposes the marks of the whole recording the loaded hour belongs to, "
         "every hour of its channel. It works in the background: the window stays usable, and "
         "Cancel in its progress box stops it without drafting anything. Marks already in the "
         "grid are kept: the draft fills only the time before the first of them and after the "
         "last (nothing after an end mark), and the status line says so.<br><br>"
      << "Drafts are made with the lab's model (<b>Choose draft model...</b>, or the one "
         "<b>Learn from marked recordings...</b> made); without one, from the signal's levels "
         "alone (np, probes and pds only).<br><br>"
      << "<b>Drafts look drafted everywhere.</b> In the grid they follow the marks, slanted, "
         "with a question mark, on a hatched ground and numbered &quot;draft 62%&quot; by how "
         "certain the draft was; in the detail chart a slanted label with its certainty in a box "
         "over a dashed line; on the timeline and in the overview their stretches are hatched. "
         "The mark checks and the EPG variables count accepted marks only, until "
         "<b>Include drafts</b> is checked in the EPG variables window (every figure then says "
         "&quot;with drafts&quot;).<br><br>"
      << "<b>Why review them.</b> Where a draft is wrong it is wrong with confidence: a mark "
         "counts only after you have looked at it. Review the least certain first (the order "
         "<b>Least certain first</b> sets; unchecked, in time), where mistakes are most "
         "likely.<br><br>"
      << "<b>Reviewing</b>"
      << "<ul><li><b>Ctrl+.</b> goes to the next draft, <b>Ctrl+,</b> to the previous one: the "
         "frame goes there (loading its hour) and the cursor stands on it. A click on a draft's "
         "row does the same.</li>"
         "<li><b>Enter</b> accepts it as it is and goes on to the next.</li>"
         "<li>A <b>waveform key</b> (F1...F12) or button while the cursor stands on it relabels "
         "it and accepts it.</li>"
         "<li>Move the cursor, then <b>Ctrl+M</b>: the draft starts there (it stays a "
         "draft).</li>"
         "<li><b>Delete</b> removes it.</li>"
         "<li><b>Accept all drafts</b> and <b>Discard all drafts</b> do that at once.</li></ul>"
      << "Every step can be undone (Ctrl+Z). The status bar shows &quot;Drafts: N left&quot;."
         "<br><br>"
      << "<b>Saving.</b> A grid that still has drafts asks: save the accepted marks only, or the "
         "drafts as marks, or cancel. With the accepted marks only, the analysis file holds them "
         "alone and the drafts are kept beside it in a file of the same name ending in "
         "&quot;.drafts&quot;; loading that analysis file again brings the drafts back, so a "
         "review can go on another day.<br><br>"
      << "<b>Learn from marked recordings...</b> takes folders of hour files with their analysis "
         "files, drafts each recording with a model learned from the others only "
         "(cross-validated by insect), reports how well those drafts agreed with your marks, "
         "then learns the model from them all; it becomes the model drafts are made with. Read "
         "the report before you trust drafts:"
      << "<ul><li><b>time agreeing with the marks</b>: the share of the recorded time the draft "
         "gives the waveform you marked.</li>"
         "<li><b>marked %</b>: the share of time marked as that waveform.</li>"
         "<li><b>precision</b>: of the time drafted as a waveform, the share you marked so; "
         "<b>recall</b>: of the time you marked as a waveform, the share drafted so.</li>"
         "<li><b>starts</b>, <b>median s</b>, <b>90% s</b>: how many marked starts the draft "
         "found, and how far drafted starts lie from yours (half of them within the median, nine "
         "in ten within the 90th percentile).</li>"
         "<li><b>pds found</b> and <b>drafted pds that are not real</b>: potential drops found "
         "with a start within a second, and drafted ones you never marked.</li>"
         "<li><b>confusion</b>: hours marked as one waveform (rows) and drafted as another "
         "(columns); what lies off the diagonal is what you will correct most.</li></ul>"
      << "The drafts were validated on generated recordings only; your own insects, amplifier "
         "and marking habits decide how good they are for you.";
    // The pieces are joined with single spaces into one HTML string.
    return l.join(' ');
}

} // namespace analyser
