// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar: every command of the window's panes, buttons and modified clicks,
// reachable from the keyboard, each running the handler of its old way in.

#include "RecorderMain.h"

#include "Numbers.h"
#include "OrvanInfo.h"
#include "RunView.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace recorder {

namespace {
// Builds the main window's menu bar: five menus whose actions each call an existing window
// handler, most with a shortcut. The local item helper adds an action, sets its shortcut and
// connects it with the window as context. State that changes is read when a menu opens: the
// start/stop action follows the START button and the recording state, and the settings item
// follows HasDeviceInformation. The time-axis actions and the run view's radio buttons check each
// other, and channel actions kept in channelActions_ are hidden beyond StripCount by
// showChannelActions.
QKeySequence Keys(QKeyCombination k) {
    return QKeySequence(k);
}
} // namespace

void TfrmMain::buildMenuBar() {
    QMenuBar* bar = menuBar();
    // handler may be a member function pointer or a lambda, and connect takes either; with this as
    // context the connection ends when the window does.
    auto item = [this](QMenu* m, const QString& text, const QKeySequence& keys, auto handler) {
        QAction* a = m->addAction(text);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    QMenu* rec = bar->addMenu("&Recording");
    rec->setObjectName("mnRecording");
    // A disabled START (no data directory) is disabled here too.
    actStartStop = item(rec, "&Start recording", Keys(Qt::CTRL | Qt::Key_R), [this] {
        // A shortcut can fire without the menu ever being opened, so the enabled state set in
        // aboutToShow may be stale; the button is checked again here.
        if (bnStartMeas->isEnabled()) bnStartMeasClick();
    });
    item(rec, "&Open file for separate conversion...", Keys(Qt::CTRL | Qt::Key_O),
         &TfrmMain::bnOpenFileClick);
    item(rec, "Select data &directory...", Keys(Qt::CTRL | Qt::Key_D),
         [this] { bnSelectFolderClick(false); });
    rec->addSeparator();
    QAction* quit = item(rec, "&Quit", Keys(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    quit->setMenuRole(QAction::QuitRole);
    // One action both starts and stops, because bnStartMeasClick stops a recording already
    // running; only the text follows IsRecording.
    connect(rec, &QMenu::aboutToShow, this, [this] {
        actStartStop->setEnabled(bnStartMeas->isEnabled());
        actStartStop->setText(IsRecording() ? "&Stop recording" : "&Start recording");
    });

    QMenu* dev = bar->addMenu("&Device");
    dev->setObjectName("mnDevice");
    // These three items pass the modifier that a plain, Shift- or Ctrl-click on the device pane
    // would give, and spDeviceClick chooses by it.
    item(dev, "&Select recording device...", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
         [this] { spDeviceClick(Qt::NoModifier); });
    item(dev, "&Terminal...", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
         [this] { spDeviceClick(Qt::ShiftModifier); });
    item(dev, "&Amplifier information", Keys(Qt::CTRL | Qt::Key_I),
         [this] { spDeviceClick(Qt::ControlModifier); });
    QAction* settings = dev->addAction("Show Orvan8d &settings");
    connect(settings, &QAction::triggered, this, &TfrmMain::miShowOrvanSettingsClick);
    connect(dev, &QMenu::aboutToShow, this,
            [this, settings] { settings->setEnabled(HasDeviceInformation()); });

    QMenu* view = bar->addMenu("&View");
    view->setObjectName("mnView");
    item(view, "&Log window", Keys(Qt::CTRL | Qt::Key_L), &TfrmMain::spInfoClick);
    item(view, "&Measurement log", Keys(Qt::CTRL | Qt::Key_M),
         [this] { miShowMeasLogClick(false); });
    view->addSeparator();
    auto* axis = new QActionGroup(this);
    const struct {
        const char* text;
        QRadioButton* button;
        QKeySequence keys;
    } axes[] = {{"Time axis &10 sec", runView_->rbTimeAxis10s(), Keys(Qt::CTRL | Qt::Key_Plus)},
                {"Time axis 1 m&in", runView_->rbTimeAxis1min(), Keys(Qt::CTRL | Qt::Key_Minus)}};
    for (const auto& x : axes) {
        QRadioButton* rb = x.button;
        // Checking the radio button fires its toggled signal, which makes the run view set its
        // time window; the connect below feeds the button's state back so a direct click on the
        // button moves the menu's check too.
        QAction* a = item(view, x.text, x.keys, [rb] { rb->setChecked(true); });
        a->setCheckable(true);
        a->setChecked(rb->isChecked());
        axis->addAction(a);
        connect(rb, &QRadioButton::toggled, a, &QAction::setChecked);
    }
    item(view, "I&nspect the last 90 seconds", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
         &TfrmMain::bnInspectClick);
    view->addSeparator();
    // Qt's digit key codes are consecutive, so Key_0 + k gives Ctrl+1 to Ctrl+8 for k = 1 to 8.
    for (int k = 1; k <= 8; ++k) {
        QAction* a = item(view, Format("Show channel &%d in detail", k),
                          Keys(Qt::CTRL | Qt::Key(Qt::Key_0 + k)), [this, k] {
                              if (k <= StripCount()) bnChartClick(k);
                          });
        channelActions_.push_back(a);
    }

    QMenu* tools = bar->addMenu("&Tools");
    tools->setObjectName("mnTools");
    item(tools, "&Options...", Keys(Qt::CTRL | Qt::Key_Comma), &TfrmMain::spOptionsClick);

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("mnHelp");
    // The recorder has no help text of its own: F1 shows what the program is and where it keeps
    // its files.
    QAction* about = item(help, "&About Trisken", Keys(Qt::Key_F1), &TfrmMain::spVersionClick);
    about->setMenuRole(QAction::AboutRole);
    // Sets the channel items to match the strips already built.
    showChannelActions();
}

void TfrmMain::showChannelActions() {
    // With 4 strips, indexes 0 to 3 (channels 1 to 4) stay visible and channels 5 to 8 are hidden.
    for (size_t i = 0; i < channelActions_.size(); ++i)
        channelActions_[i]->setVisible(int(i) < StripCount());
}

} // namespace recorder
