// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserKeys.h"
#include "DraftReview.h"

#include "AnalyserMain.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "GridController.h"
#include "HourPanel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QStatusBar>
#include <QWindow>

namespace analyser {

TAnalyserKeys::TAnalyserKeys(TfrmMain& window) : QObject(&window), w_(window) {}

void TAnalyserKeys::WatchEventsOf(QWidget* w, bool watch) {
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    for (QWidget* c : children)
        watch ? c->installEventFilter(this) : c->removeEventFilter(this);
    watch ? w->installEventFilter(this) : w->removeEventFilter(this);
}

void TAnalyserKeys::WatchWindowHandle(bool watch) {
    if (QWindow* h = w_.windowHandle())
        watch ? h->installEventFilter(this) : h->removeEventFilter(this);
}

bool TAnalyserKeys::IsFirstKeyReceiver(QWidget* w) const {
    // A key travels from the focused control up to the window; only its first stop counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == &w_) return w == focus;
    return w == &w_;
}

bool TAnalyserKeys::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Enter and Delete review the draft gone to, before they edit or delete a row.
    if (w_.Drafts()->HandleKey(key, modifiers)) return true;
    const TKeyAction a = MapKey(key, modifiers, w_.Document().HasSamples());
    TDetailPanel* detail = w_.DetailPanel();
    TControlPanel* controls = w_.Controls();
    switch (a.command) {
    case KeyCommand::OffsetBar:
        controls->tbOffset()->setValue(controls->tbOffset()->value() + int(a.amount));
        controls->tbOffset()->setFocus();
        break;
    case KeyCommand::RangeBar:
        controls->tbRange()->setValue(controls->tbRange()->value() + int(a.amount));
        controls->tbRange()->setFocus();
        break;
    case KeyCommand::MoveFrame:
        detail->MoveFrameByFraction(a.amount);
        break;
    case KeyCommand::MoveCursor:
        detail->MoveCursor(a.amount);
        break;
    case KeyCommand::CursorToFrameStart:
        detail->MoveCursor(detail->FrameStart() - detail->CursorX());
        break;
    case KeyCommand::CursorToFrameEnd:
        detail->MoveCursor(detail->FrameEnd() - detail->CursorX());
        break;
    case KeyCommand::DeleteRow:
        w_.Grid()->miDeleteRowClick();
        break;
    case KeyCommand::EditValue:
        w_.Grid()->miEditValueClick();
        break;
    case KeyCommand::Filter:
        detail->miFilterClick();
        break;
    case KeyCommand::Smooth:
        detail->miSmoothClick();
        break;
    case KeyCommand::Spectrum:
        detail->miSpectrumClick();
        break;
    case KeyCommand::Mark:
        w_.AddMark(a.slot);
        break;
    case KeyCommand::FocusDetail:
    case KeyCommand::None:
        break;
    }
    if (a.focusDetail) {
        detail->Chart()->setFocus();
        w_.HourPanel()->Strip()->update();
    }
    return a.consume;
}

bool TAnalyserKeys::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::ChildAdded:
        // A control made after the window (a grid cell's editor, a popup) is watched like the rest.
        if (QObject* c = static_cast<QChildEvent*>(e)->child(); c && c->isWidgetType())
            WatchEventsOf(static_cast<QWidget*>(c));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!o->isWidgetType()) break;
        auto* w = static_cast<QWidget*>(o);
        if (w->window() != &w_ || !IsFirstKeyReceiver(w)) break;
        auto* k = static_cast<QKeyEvent*>(e);
        // Typing into an edit box (a grid cell being edited) is typing, not a command: letters,
        // digits and the editing keys stay with the box; function keys still mark waveforms.
        if (auto* edit = qobject_cast<QLineEdit*>(w);
            edit && !edit->isReadOnly() &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            (k->key() < Qt::Key_F1 || k->key() > Qt::Key_F35))
            break;
        const bool down = e->type() == QEvent::KeyPress;
        const bool handle = down || keyRule_.KeyUp(k->key());
        // Recorded before handling: a command may open a modal box, and the key's release
        // arriving meanwhile must not run the command a second time.
        if (down) keyRule_.KeyDown(k->key());
        QWidget* focusBefore = QApplication::focusWidget();
        const bool consumed = handle && HandleKey(k->key(), k->modifiers());
        if (consumed) return true;
        // A command that showed a modal box may leave no control with the focus; the key would
        // then travel on to the window, count as its first stop and run the command again.
        if (handle && QApplication::focusWidget() != focusBefore) return true;
        // Buttons would pass the focus on with the arrow keys and the track bars would jump with
        // Home and End; here those keys belong to the frame and the cursor alone.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w)) {
            switch (k->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                return true;
            default:
                break;
            }
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // A key that a shortcut takes (Ctrl+S, a menu title's Alt+letter) never arrives as a key
        // press; seen going down here, its release does not run a command as a lone key-up would.
        const bool ours = o->isWidgetType() ? static_cast<QWidget*>(o)->window() == &w_ &&
                                                  IsFirstKeyReceiver(static_cast<QWidget*>(o))
                                            : o == w_.windowHandle();
        if (ours) keyRule_.KeyDown(static_cast<QKeyEvent*>(e)->key());
        break;
    }
    case QEvent::Wheel:
        if (w_.Controls()->WheelOnScale(o, static_cast<QWheelEvent*>(e)->angleDelta().y()))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (o == w_.statusBar() || o == w_.spStatus() || o == w_.spVersion()) {
            w_.miAboutClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(o, e);
}

} // namespace analyser
