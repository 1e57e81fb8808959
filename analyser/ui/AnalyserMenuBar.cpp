// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's menu bar and the ways a file arrives besides START: the recent files, a drop
// onto the window and the command line (through OpenFile).
//
// The menu bar offers every command of the window. An item that stands for a button clicks that
// button, so the button's own handler runs with whatever it reads (the Shift key of the move
// buttons); the popup menu's items are the very same actions. Keys that the window's key handler
// already serves (Ctrl+O, F1, the arrows, ...) are only shown beside their items: registered as
// shortcuts as well, they would run their command twice.

#include "AnalyserMain.h"
#include "DetailPanel.h"
#include "HourPanel.h"

#include "AnalysisGrid.h"
#include "Dialogs.h"
#include "MyStRegIni.h"
#include "Paths.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace analyser {

namespace {

constexpr int kRecentFiles = 10;
const char kRecentSection[] = "RecentFiles";

// The key is served by the window's key handler: shown in the menu, never fired by it.
void ShowKey(QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
}

// The key belongs to the menu item alone.
void OwnKey(QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
}

bool IsAnalysisFileName(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("ana"), Qt::CaseInsensitive) == 0;
}

QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    return files;
}

} // namespace

void TfrmMain::CreateMenuBar() {
    QMenuBar* bar = menuBar();
    // A menu title's Alt+letter must not take a letter the key handler gives a command (D, E, F,
    // O and T run with any modifier), so "File" is reached by Alt+L.
    mnFile = bar->addMenu(QStringLiteral("Fi&le"));
    auto clicks = [this](QMenu* menu, const QString& text, QAbstractButton* button) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, button, [button] { button->click(); });
        return a;
    };
    miOpen = clicks(mnFile, QStringLiteral("&Open hour file..."), bnStartAnalysis);
    // Ctrl+O is Smooth's key; Ctrl+L (load) opens.
    OwnKey(miOpen, QKeySequence(Qt::CTRL | Qt::Key_L));
    mnRecent = mnFile->addMenu(QStringLiteral("Open &recent"));
    mnFile->addSeparator();
    miPrevHour = clicks(mnFile, QStringLiteral("&Previous hour"), bnHourPrev);
    miNextHour = clicks(mnFile, QStringLiteral("&Next hour"), bnHourNext);
    mnFile->addSeparator();
    mnFile->addAction(miLoadGrid);
    mnFile->addAction(miSaveGrid);
    OwnKey(miSaveGrid, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnFile->addAction(miSaveAscii);
    mnFile->addSeparator();
    miQuit = mnFile->addAction(QStringLiteral("&Quit"));
    OwnKey(miQuit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(miQuit, &QAction::triggered, this, &QWidget::close);

    mnGrid = bar->addMenu(QStringLiteral("&Grid"));
    mnMark = mnGrid->addMenu(QStringLiteral("&Mark waveform"));
    for (int k = 1; k <= 13; ++k) {
        miMark[k - 1] = clicks(mnMark, bnWave[k - 1]->text(), bnWave[k - 1]);
        if (k <= 12) ShowKey(miMark[k - 1], QKeySequence(Qt::Key_F1 + k - 1));
    }
    mnGrid->addSeparator();
    miEditValueBar = mnGrid->addAction(miEditValue->text());
    ShowKey(miEditValueBar, miEditValue->shortcut());
    connect(miEditValueBar, &QAction::triggered, this, [this] { miEditValueClick(); });
    mnGrid->addAction(miDeleteRow);
    mnGrid->addAction(miClearGrid);
    mnGrid->addSeparator();
    mnGrid->addAction(miDefineLabels);
    mnGrid->addAction(miShowLabels);
    mnGrid->addSeparator();
    mnGrid->addAction(miEpgVars);
    // Ctrl+V stays the edit boxes' paste; R as in results.
    OwnKey(miEpgVars, QKeySequence(Qt::CTRL | Qt::Key_R));

    mnView = bar->addMenu(QStringLiteral("&View"));
    struct ButtonItem {
        QAbstractButton* button;
        const char* text;
        QKeySequence key;
    };
    const ButtonItem moves[] = {
        {bnFramePrev5, "Frame back by half", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {bnFramePrev1, "Frame back by a tenth", QKeySequence(Qt::Key_Left)},
        {bnFramePrevFix1, "Frame back 1 second", {}},
        {bnFrameNextFix1, "Frame forward 1 second", {}},
        {bnFrameNext1, "Frame forward by a tenth", QKeySequence(Qt::Key_Right)},
        {bnFrameNext5, "Frame forward by half", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {nullptr, nullptr, {}},
        {bnPrevFrameLen, "Shorter frame", {}},
        {bnNextFrameLen, "Longer frame", {}},
        {nullptr, nullptr, {}},
        {bnLeft, "Cursor back", QKeySequence(Qt::SHIFT | Qt::Key_Left)},
        {bnRight, "Cursor forward", QKeySequence(Qt::SHIFT | Qt::Key_Right)},
    };
    for (const ButtonItem& m : moves) {
        if (!m.button) {
            mnView->addSeparator();
            continue;
        }
        QAction* a = clicks(mnView, QString::fromLatin1(m.text), m.button);
        if (!m.key.isEmpty()) ShowKey(a, m.key);
    }
    QAction* toStart = mnView->addAction(QStringLiteral("Cursor to frame start"));
    ShowKey(toStart, QKeySequence(Qt::SHIFT | Qt::Key_Home));
    connect(toStart, &QAction::triggered, this, [this] {
        if (HasSamples()) MoveCursor(frameStart_ - cursorX_);
    });
    QAction* toEnd = mnView->addAction(QStringLiteral("Cursor to frame end"));
    ShowKey(toEnd, QKeySequence(Qt::SHIFT | Qt::Key_End));
    connect(toEnd, &QAction::triggered, this, [this] {
        if (HasSamples()) MoveCursor(frameEnd_ - cursorX_);
    });
    mnView->addSeparator();
    clicks(mnView, QStringLiteral("&Inspect hour chart"), hourPanel_->InspectButton());
    clicks(mnView, QStringLiteral("Inspect &detail chart"), detailPanel_->InspectButton());

    mnSignal = bar->addMenu(QStringLiteral("&Signal"));
    for (QAction* a : {miSmooth, miFilter, miSpectrum}) {
        mnSignal->addAction(a);
        ShowKey(a, a->shortcut());
    }
    for (QAction* a : {miEditValue, miDeleteRow})
        ShowKey(a, a->shortcut());

    mnHelp = bar->addMenu(QStringLiteral("&Help"));
    mnHelp->addAction(miHelp);
    // F1 marks a waveform; help gets Ctrl+H.
    OwnKey(miHelp, QKeySequence(Qt::CTRL | Qt::Key_H));
    miAbout = mnHelp->addAction(QStringLiteral("&About ") + ProgramName());
    connect(miAbout, &QAction::triggered, this, [this] { miAboutClick(); });

    for (QMenu* m : {mnFile, mnGrid, mnView})
        connect(m, &QMenu::aboutToShow, this, [this] { SyncMenuWithButtons(); });
    FillRecentMenu();
    setAcceptDrops(true);
}

void TfrmMain::SyncMenuWithButtons() {
    miPrevHour->setEnabled(bnHourPrev->isEnabled());
    miNextHour->setEnabled(bnHourNext->isEnabled());
    for (int k = 0; k < 13; ++k) {
        miMark[k]->setText(bnWave[k]->text());
        // Hidden buttons (II-2 and II-3 before a phloem phase) stay out of the menu too; their
        // keys still mark.
        miMark[k]->setVisible(!bnWave[k]->isHidden());
    }
}

// --- Recent files --------------------------------------------------------------------------------

QStringList TfrmMain::RecentFiles() const {
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kRecentSection));
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = ini.ReadString(QStringLiteral("File%1").arg(i), {});
        if (!f.isEmpty()) files << f;
    }
    return files;
}

void TfrmMain::RememberRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    const QString full = QFileInfo(path).absoluteFilePath();
    files.removeAll(full);
    files.prepend(full);
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kRecentSection));
    for (int i = 1; i <= kRecentFiles; ++i)
        ini.WriteString(QStringLiteral("File%1").arg(i), files.value(i - 1));
    FillRecentMenu();
}

void TfrmMain::FillRecentMenu() {
    mnRecent->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // The number is the item's key while the menu is open.
        QAction* a = mnRecent->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(files[i]));
        a->setData(files[i]);
        connect(a, &QAction::triggered, this, [this, f = files[i]] { OpenFile(f); });
    }
    mnRecent->setEnabled(!files.isEmpty());
}

// --- Files from anywhere -------------------------------------------------------------------------

bool TfrmMain::LoadOtherGrid(const QString& name) {
    return MayReplaceGrid() && OpenGridFile(name);
}

bool TfrmMain::OpenFile(const QString& path) {
    if (IsAnalysisFileName(path)) return LoadOtherGrid(path);
    return OpenHourFile(path);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
    if (!LocalFiles(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* e) {
    const QStringList files = LocalFiles(e->mimeData());
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    // An hour and its grid dropped together: the hour first, so the grid's marks meet their
    // samples; of several hours only the first can be shown.
    QString hour, grid;
    for (const QString& f : files) {
        if (IsAnalysisFileName(f)) {
            if (grid.isEmpty()) grid = f;
        } else if (hour.isEmpty()) {
            hour = f;
        }
    }
    if (!hour.isEmpty()) OpenHourFile(hour);
    // The hour may have brought that very grid along already.
    const bool brought =
        !gridFile_.isEmpty() && QFileInfo(grid) == QFileInfo(gridFile_) && !GridDiffersFromFile();
    if (!grid.isEmpty() && !brought) LoadOtherGrid(grid);
}

} // namespace analyser
