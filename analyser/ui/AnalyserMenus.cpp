// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMenus.h"

#include "AnalyserLayout.h"
#include "AnalyserMain.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "FilePanel.h"
#include "FrameStrip.h"
#include "GridController.h"
#include "GridPanel.h"
#include "HourPanel.h"

#include "MyStRegIni.h"
#include "Paths.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <functional>

namespace analyser {

namespace {

// The settings keep at most this many paths, as keys File1 to File10; RememberRecentFile rewrites
// all of them each time, so an eleventh path pushes the oldest one out.
constexpr int kRecentFiles = 10;
// RecentFiles and RememberRecentFile must both read and write this same section, or the menu and
// the stored list drift apart.
const char kRecentSection[] = "RecentFiles";

// The key is served by the window's key handler: shown in the menu, never fired by it.
void ShowKey(QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    // Qt fires a widget shortcut only while a widget holding the action has the focus, so
    // elsewhere the key reaches the window's key handler and runs its command once.
    a->setShortcutContext(Qt::WidgetShortcut);
}

// The key belongs to the menu item alone.
void OwnKey(QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    // A window shortcut fires wherever the focus is in the window, so the key handler must not
    // serve this key too, or the command would run twice.
    a->setShortcutContext(Qt::WindowShortcut);
}

} // namespace

// The order matters: the menu bar reuses the popup's actions (Load grid, Smooth and the others),
// and the Edit menu is inserted before Grid and puts New grid before Load grid, so both menus must
// exist already.
TAnalyserMenus::TAnalyserMenus(TfrmMain& window) : QObject(&window), w_(window) {
    CreatePopup();
    CreateMenuBar();
    CreateEditMenu();
    // The detail view can change without these menu items (keys, buttons, the jump from a grid
    // row), so the Smooth and Filter checks follow its signal.
    connect(w_.DetailPanel(), &TDetailPanel::viewChanged, this, [this] { SyncProcessingChecks(); });
}

void TAnalyserMenus::CreatePopup() {
    puAnalysis_ = new QMenu(&w_);
    // The key set here keeps Qt's default window context until CreateMenuBar passes these actions
    // through ShowKey, so CreateMenuBar must run before keys are pressed.
    auto item = [this](const QString& caption, const QString& shortcut, auto f) {
        QAction* a = puAnalysis_->addAction(caption);
        // The shortcuts are shown in the menu; the key handler runs the commands, so they are
        // not registered with the window a second time.
        if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
        // With this object as context, the connection ends when the menus object is destroyed.
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    // The panel pointers are captured by value in the lambdas below, so the panels must outlive
    // these actions.
    TDetailPanel* detail = w_.DetailPanel();
    TGridController* grid = w_.Grid();
    miHelp_ = item(QStringLiteral("Help"), {}, [this] { w_.miHelpClick(); });
    puAnalysis_->addSeparator();
    miDefineLabels_ =
        item(QStringLiteral("Define waveform labels"), {}, [this] { w_.miDefineLabelsClick(); });
    miShowLabels_ =
        item(QStringLiteral("Show waveform labels"), {}, [this] { miShowLabelsClick(); });
    // The check is set again in miShowLabelsClick from the panel's real state, after Qt has
    // already flipped it on the click.
    miShowLabels_->setCheckable(true);
    puAnalysis_->addSeparator();
    miSmooth_ = item(QStringLiteral("Smooth"), QStringLiteral("Ctrl+O"),
                     [detail] { detail->miSmoothClick(); });
    miSmooth_->setCheckable(true);
    miFilter_ = item(QStringLiteral("Filter"), QStringLiteral("Ctrl+F"),
                     [detail] { detail->miFilterClick(); });
    miFilter_->setCheckable(true);
    miSpectrum_ = item(QStringLiteral("Spectrum"), QStringLiteral("Ctrl+T"),
                       [detail] { detail->miSpectrumClick(); });
    puAnalysis_->addSeparator();
    miEditValue_ = item(QStringLiteral("Edit value"), QStringLiteral("Ctrl+E"),
                        [grid] { grid->miEditValueClick(); });
    // Visibility belongs to the action, so it is hidden in every menu holding it; the menu bar
    // therefore gets its own Edit value action, miEditValueBar_.
    miEditValue_->setVisible(false);
    miDeleteRow_ = item(QStringLiteral("Delete row"), QStringLiteral("Ctrl+D"),
                        [grid] { grid->miDeleteRowClick(); });
    miClearGrid_ = item(QStringLiteral("Clear grid"), {}, [grid] { grid->miClearGridClick(); });
    puAnalysis_->addSeparator();
    miLoadGrid_ = item(QStringLiteral("Load other grid"), {}, [grid] { grid->miLoadGridClick(); });
    miSaveGrid_ = item(QStringLiteral("Save this grid"), {}, [grid] { grid->miSaveGridClick(); });
    puAnalysis_->addSeparator();
    miSaveAscii_ =
        item(QStringLiteral("Save measured data as ASCII"), {}, [this] { w_.miSaveAsciiClick(); });
    puAnalysis_->addSeparator();
    miEpgVars_ = item(QStringLiteral("EPG variables"), {}, [this] { w_.miEpgVarsClick(); });

    QTableWidget* table = w_.GridPanel()->Table();
    connect(table, &QTableWidget::customContextMenuRequested, this, [this, table](const QPoint& p) {
        // The table reports the point in its viewport's coordinates, so the viewport maps it to
        // the screen.
        puAnalysis_->popup(table->viewport()->mapToGlobal(p));
    });
    QPushButton* menuButton = w_.GridPanel()->MenuButton();
    connect(menuButton, &QPushButton::clicked, this, [this, menuButton] {
        // The popup opens 40 pixels left of and above the button's corner: a button at screen
        // position (500, 300) opens it at (460, 260).
        puAnalysis_->popup(menuButton->mapToGlobal(QPoint(0, 0)) - QPoint(40, 40));
    });
}

void TAnalyserMenus::CreateMenuBar() {
    QMenuBar* bar = w_.menuBar();
    // A menu title's Alt+letter must not take a letter the key handler gives a command (D, E, F,
    // O and T run with any modifier), so "File" is reached by Alt+L.
    mnFile_ = bar->addMenu(QStringLiteral("Fi&le"));
    // The item clicks the button instead of calling the command, so the button's own handler runs
    // with whatever it checks; with the button as context, the connection ends with the button.
    auto clicks = [this](QMenu* menu, const QString& text, QAbstractButton* button) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, button, [button] { button->click(); });
        return a;
    };
    TFilePanel* files = w_.Files();
    miOpen_ = clicks(mnFile_, QStringLiteral("&Open hour file..."), files->bnStartAnalysis());
    // Ctrl+O is Smooth's key; Ctrl+L (load) opens.
    OwnKey(miOpen_, QKeySequence(Qt::CTRL | Qt::Key_L));
    mnRecent_ = mnFile_->addMenu(QStringLiteral("Open &recent"));
    mnFile_->addSeparator();
    miPrevHour_ = clicks(mnFile_, QStringLiteral("&Previous hour"), files->bnHourPrev());
    miNextHour_ = clicks(mnFile_, QStringLiteral("&Next hour"), files->bnHourNext());
    mnFile_->addSeparator();
    mnFile_->addAction(miLoadGrid_);
    mnFile_->addAction(miSaveGrid_);
    // Ctrl+S also shows in the grid popup, because the popup holds this same action.
    OwnKey(miSaveGrid_, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnFile_->addAction(miSaveAscii_);
    mnFile_->addSeparator();
    miQuit_ = mnFile_->addAction(QStringLiteral("&Quit"));
    OwnKey(miQuit_, QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit goes through the window's own close, so whatever the window does when closed runs as
    // well.
    connect(miQuit_, &QAction::triggered, &w_, &QWidget::close);

    mnGrid_ = bar->addMenu(QStringLiteral("&Grid"));
    mnMark_ = mnGrid_->addMenu(QStringLiteral("&Mark waveform"));
    const auto& waves = w_.Controls()->bnWave();
    // The 13 mark items follow the 13 waveform buttons in order; only the first twelve show a key,
    // F1 for k=1 through F12 for k=12, and the thirteenth has none.
    for (int k = 1; k <= 13; ++k) {
        miMark_[k - 1] = clicks(mnMark_, waves[k - 1]->text(), waves[k - 1]);
        if (k <= 12) ShowKey(miMark_[k - 1], QKeySequence(Qt::Key_F1 + k - 1));
    }
    mnGrid_->addSeparator();
    miEditValueBar_ = mnGrid_->addAction(miEditValue_->text());
    // The key is copied from the hidden popup action (Ctrl+E) and only shown; the key handler runs
    // it.
    ShowKey(miEditValueBar_, miEditValue_->shortcut());
    TGridController* grid = w_.Grid();
    connect(miEditValueBar_, &QAction::triggered, this, [grid] { grid->miEditValueClick(); });
    mnGrid_->addAction(miDeleteRow_);
    mnGrid_->addAction(miClearGrid_);
    mnGrid_->addSeparator();
    mnGrid_->addAction(miDefineLabels_);
    mnGrid_->addAction(miShowLabels_);
    mnGrid_->addSeparator();
    mnGrid_->addAction(miEpgVars_);
    // Ctrl+V stays the edit boxes' paste; R as in results.
    OwnKey(miEpgVars_, QKeySequence(Qt::CTRL | Qt::Key_R));

    mnView_ = bar->addMenu(QStringLiteral("&View"));
    // An entry with a null button stands for a separator in the View menu.
    struct ButtonItem {
        QAbstractButton* button;
        const char* text;
        QKeySequence key;
    };
    const TFrameStrip* strip = w_.FrameStrip();
    const TControlPanel* controls = w_.Controls();
    const ButtonItem moves[] = {
        {strip->bnFramePrev5(), "Frame back by half", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {strip->bnFramePrev1(), "Frame back by a tenth", QKeySequence(Qt::Key_Left)},
        {strip->bnFramePrevFix1(), "Frame back 1 second", {}},
        {strip->bnFrameNextFix1(), "Frame forward 1 second", {}},
        {strip->bnFrameNext1(), "Frame forward by a tenth", QKeySequence(Qt::Key_Right)},
        {strip->bnFrameNext5(), "Frame forward by half", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {nullptr, nullptr, {}},
        {strip->bnPrevFrameLen(), "Shorter frame", {}},
        {strip->bnNextFrameLen(), "Longer frame", {}},
        {nullptr, nullptr, {}},
        {controls->bnLeft(), "Cursor back", QKeySequence(Qt::SHIFT | Qt::Key_Left)},
        {controls->bnRight(), "Cursor forward", QKeySequence(Qt::SHIFT | Qt::Key_Right)},
    };
    for (const ButtonItem& m : moves) {
        if (!m.button) {
            mnView_->addSeparator();
            continue;
        }
        QAction* a = clicks(mnView_, QString::fromLatin1(m.text), m.button);
        // Entries without a key, such as the one-second steps, show none.
        if (!m.key.isEmpty()) ShowKey(a, m.key);
    }
    TDetailPanel* detail = w_.DetailPanel();
    QAction* toStart = mnView_->addAction(QStringLiteral("Cursor to frame start"));
    ShowKey(toStart, QKeySequence(Qt::SHIFT | Qt::Key_Home));
    // MoveCursor is given the distance from the cursor to the frame start: a start of 120 s with
    // the cursor at 123.5 s passes -3.5; with no hour loaded, the item does nothing.
    connect(toStart, &QAction::triggered, this, [this, detail] {
        if (w_.Document().HasSamples())
            detail->MoveCursor(detail->FrameStart() - detail->CursorX());
    });
    QAction* toEnd = mnView_->addAction(QStringLiteral("Cursor to frame end"));
    ShowKey(toEnd, QKeySequence(Qt::SHIFT | Qt::Key_End));
    connect(toEnd, &QAction::triggered, this, [this, detail] {
        if (w_.Document().HasSamples()) detail->MoveCursor(detail->FrameEnd() - detail->CursorX());
    });
    mnView_->addSeparator();
    clicks(mnView_, QStringLiteral("&Inspect hour chart"), w_.HourPanel()->InspectButton());
    clicks(mnView_, QStringLiteral("Inspect &detail chart"), detail->InspectButton());
    mnView_->addSeparator();
    // The band submenus are added to mnView_, so they have to follow its creation and its last
    // separator.
    CreateBandMenus();

    mnSignal_ = bar->addMenu(QStringLiteral("&Signal"));
    for (QAction* a : {miSmooth_, miFilter_, miSpectrum_}) {
        mnSignal_->addAction(a);
        // Passing each key through ShowKey again turns the popup's window shortcut into a
        // shown-only one, leaving Ctrl+O, Ctrl+F and Ctrl+T to the key handler.
        ShowKey(a, a->shortcut());
    }
    // These two sit in no bar menu of their own here but carry keys that the key handler serves,
    // so they are made shown-only as well.
    for (QAction* a : {miEditValue_, miDeleteRow_})
        ShowKey(a, a->shortcut());

    mnHelp_ = bar->addMenu(QStringLiteral("&Help"));
    mnHelp_->addAction(miHelp_);
    // F1 marks a waveform; help gets Ctrl+H.
    OwnKey(miHelp_, QKeySequence(Qt::CTRL | Qt::Key_H));
    miAbout_ = mnHelp_->addAction(QStringLiteral("&About ") + ProgramName());
    connect(miAbout_, &QAction::triggered, this, [this] { w_.miAboutClick(); });

    // Only these three menus hold items that copy button state; they refresh just before opening,
    // and Edit, Signal and Help are not synced.
    for (QMenu* m : {mnFile_, mnGrid_, mnView_})
        connect(m, &QMenu::aboutToShow, this, [this] { SyncMenuWithButtons(); });
    // The recent list is read from the settings once at startup; later changes refill it in
    // RememberRecentFile.
    FillRecentMenu();
}

void TAnalyserMenus::CreateEditMenu() {
    // The undo and redo items below follow the grid's undo stack: Qt enables them and adds the
    // command's text as the stack changes.
    QUndoStack* history = w_.Grid()->GridHistory();
    // Alt+E would take a key that marks and edits; the menu is reached by Alt+I.
    mnEdit_ = new QMenu(QStringLiteral("Ed&it"), &w_);
    // Inserted before Grid, the bar reads File, Edit, Grid, View, Signal, Help.
    w_.menuBar()->insertMenu(mnGrid_->menuAction(), mnEdit_);
    miUndo_ = history->createUndoAction(&w_, QStringLiteral("&Undo"));
    miRedo_ = history->createRedoAction(&w_, QStringLiteral("&Redo"));
    miUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRedo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction* a : {miUndo_, miRedo_}) {
        // Undo and redo own their keys and work wherever the focus is in the window.
        a->setShortcutContext(Qt::WindowShortcut);
        mnEdit_->addAction(a);
    }

    miNewGrid_ = new QAction(QStringLiteral("&New grid"), &w_);
    miNewGrid_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    miNewGrid_->setShortcutContext(Qt::WindowShortcut);
    TGridController* grid = w_.Grid();
    connect(miNewGrid_, &QAction::triggered, this, [grid] { grid->miNewGridClick(); });
    // New grid goes just above Load other grid, so miLoadGrid_ must already be in the File menu.
    mnFile_->insertAction(miLoadGrid_, miNewGrid_);
}

void TAnalyserMenus::CreateBandMenus() {
    TMainLayout* layout = w_.Layout();
    // Each call builds one submenu of three checkable items; the action group makes them
    // exclusive, so checking one unchecks the others.
    const auto band = [this](const QString& title, std::array<QAction*, 3>& items,
                             const std::function<void(EBandView)>& choose) {
        QMenu* menu = mnView_->addMenu(title);
        auto* group = new QActionGroup(menu);
        const std::pair<const char*, EBandView> choices[] = {
            {"&Shown", EBandView::Shown},
            {"&Folded", EBandView::Folded},
            {"&Hidden", EBandView::Hidden},
        };
        // items has three slots, one for each entry of choices, in the same order.
        for (size_t i = 0; i < items.size(); ++i) {
            QAction* a = menu->addAction(QString::fromLatin1(choices[i].first));
            a->setCheckable(true);
            group->addAction(a);
            // The std::function is copied into the lambda, so it stays valid after band returns.
            connect(a, &QAction::triggered, this, [choose, v = choices[i].second] { choose(v); });
            items[i] = a;
        }
        return menu;
    };
    mnOverview_ = band(QStringLiteral("Recording &overview"), miOverview_,
                       [layout](EBandView v) { layout->SetOverviewChoice(v); });
    mnTimeline_ = band(QStringLiteral("&Waveform timeline"), miTimeline_,
                       [layout](EBandView v) { layout->SetTimelineChoice(v); });
    // The layout can change from other places, so its signal resyncs the checks; the direct call
    // sets them for the first time.
    connect(layout, &TMainLayout::bandsChanged, this, [this] { SyncBandChecks(); });
    SyncBandChecks();
}

void TAnalyserMenus::SyncBandChecks() {
    const TMainLayout* layout = w_.Layout();
    for (size_t i = 0; i < 3; ++i) {
        // Item i is checked when the choice's integer value equals i, so the order Shown, Folded,
        // Hidden in band must match the enum's values: Folded as 1 checks item 1.
        miOverview_[i]->setChecked(int(layout->OverviewChoice()) == int(i));
        miTimeline_[i]->setChecked(int(layout->TimelineChoice()) == int(i));
    }
}

void TAnalyserMenus::SyncMenuWithButtons() {
    // The hour items are enabled only while the matching file panel buttons are.
    miPrevHour_->setEnabled(w_.Files()->bnHourPrev()->isEnabled());
    miNextHour_->setEnabled(w_.Files()->bnHourNext()->isEnabled());
    const auto& waves = w_.Controls()->bnWave();
    for (int k = 0; k < 13; ++k) {
        // Mark texts copy the button captions, which can change with the waveform labels.
        miMark_[k]->setText(waves[k]->text());
        // Hidden buttons (II-2 and II-3 before a phloem phase) stay out of the menu too; their
        // keys still mark.
        miMark_[k]->setVisible(!waves[k]->isHidden());
    }
}

void TAnalyserMenus::SyncProcessingChecks() {
    const TDetailPanel* detail = w_.DetailPanel();
    // Both checks are cleared in the raw view; Spectrum opens a separate window and has no check.
    const bool processed = detail->Mode() == TDetailMode::Processed;
    miSmooth_->setChecked(processed && detail->Processing() == TProcessing::Smooth);
    miFilter_->setChecked(processed && detail->Processing() == TProcessing::Filter);
}

void TAnalyserMenus::miShowLabelsClick() {
    TDetailPanel* detail = w_.DetailPanel();
    // The check is read back from the panel instead of trusting the action's own flip.
    detail->SetLabelsShown(!detail->LabelsShown());
    miShowLabels_->setChecked(detail->LabelsShown());
}

// --- Recent files --------------------------------------------------------------------------------

QStringList TAnalyserMenus::RecentFiles() const {
    // Nothing is cached: each call reads the settings file again.
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kRecentSection));
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = ini.ReadString(QStringLiteral("File%1").arg(i), {});
        // Empty entries are skipped, so gaps close up: File1 "a", File2 empty, File3 "b" give [a,
        // b].
        if (!f.isEmpty()) files << f;
    }
    return files;
}

void TAnalyserMenus::RememberRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    // Absolute paths make one entry of a file reached by different relative paths.
    const QString full = QFileInfo(path).absoluteFilePath();
    files.removeAll(full);
    // A repeated file moves to the front instead of appearing twice.
    files.prepend(full);
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection(QString::fromLatin1(kRecentSection));
    for (int i = 1; i <= kRecentFiles; ++i)
        ini.WriteString(QStringLiteral("File%1").arg(i), files.value(i - 1));
    FillRecentMenu();
}

void TAnalyserMenus::FillRecentMenu() {
    // clear() deletes the previous items, which the menu owns, along with their connections.
    mnRecent_->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // The number is the item's key while the menu is open.
        QAction* a = mnRecent_->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(files[i]));
        a->setData(files[i]);
        // The path is captured by value, so the item still opens it after the list is gone.
        connect(a, &QAction::triggered, this, [this, f = files[i]] { w_.OpenFile(f); });
    }
    // With no recent files, the submenu shows but cannot be opened.
    mnRecent_->setEnabled(!files.isEmpty());
}

} // namespace analyser
