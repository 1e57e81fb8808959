// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's keys and wheel: every key reaches the window before the focused control, and
// the wheel moves the track bars one step at a time.

#include "AnalyserMain.h"
#include "HourPanel.h"

#include "About.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QStatusBar>
#include <QWindow>
#include <qcustomplot.h>

namespace analyser {

// --- Keys and the wheel --------------------------------------------------------------------------

bool TfrmMain::IsFirstKeyReceiver(QWidget* w) const {
    // A key travels from the focused control up to the window; only its first stop counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this) return w == focus;
    return w == this;
}

bool TfrmMain::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    const TKeyAction a = MapKey(key, modifiers, HasSamples());
    switch (a.command) {
    case KeyCommand::OffsetBar:
        tbOffset->setValue(tbOffset->value() + int(a.amount));
        tbOffset->setFocus();
        break;
    case KeyCommand::RangeBar:
        tbRange->setValue(tbRange->value() + int(a.amount));
        tbRange->setFocus();
        break;
    case KeyCommand::MoveFrame:
        MoveFrameByFraction(a.amount);
        break;
    case KeyCommand::MoveCursor:
        MoveCursor(a.amount);
        break;
    case KeyCommand::CursorToFrameStart:
        MoveCursor(frameStart_ - cursorX_);
        break;
    case KeyCommand::CursorToFrameEnd:
        MoveCursor(frameEnd_ - cursorX_);
        break;
    case KeyCommand::DeleteRow:
        miDeleteRowClick();
        break;
    case KeyCommand::EditValue:
        miEditValueClick();
        break;
    case KeyCommand::Filter:
        miFilterClick();
        break;
    case KeyCommand::Smooth:
        miSmoothClick();
        break;
    case KeyCommand::Spectrum:
        miSpectrumClick();
        break;
    case KeyCommand::Mark:
        AddMark(a.slot);
        break;
    case KeyCommand::FocusDetail:
    case KeyCommand::None:
        break;
    }
    if (a.focusDetail) {
        detailPanel_->Chart()->setFocus();
        hourPanel_->Strip()->update();
    }
    return a.consume;
}

bool TfrmMain::eventFilter(QObject* o, QEvent* e) {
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
        if (w->window() != this || !IsFirstKeyReceiver(w)) break;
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
        const bool ours = o->isWidgetType() ? static_cast<QWidget*>(o)->window() == this &&
                                                  IsFirstKeyReceiver(static_cast<QWidget*>(o))
                                            : o == windowHandle();
        if (ours) keyRule_.KeyDown(static_cast<QKeyEvent*>(e)->key());
        break;
    }
    case QEvent::Wheel:
        if (o == tbOffset || o == tbRange) {
            auto* s = static_cast<QSlider*>(o);
            const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
            if (dy > 0)
                s->setValue(s->value() + 1);
            else if (dy < 0)
                s->setValue(s->value() - 1);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (o == statusBar() || o == spStatus || o == spVersion) {
            miAboutClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(o, e);
}

} // namespace analyser
