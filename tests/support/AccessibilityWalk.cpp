// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibilityWalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

namespace {

bool IsInput(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Qt's own parts (a table's corner button, a spin box's edit box) belong to their input.
bool IsPartOfAnother(const QWidget* w, const QWidget* window) {
    if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (IsInput(p) && !qobject_cast<const QAbstractButton*>(p)) return true;
    return false;
}

QString Describe(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
           (w->objectName().isEmpty() ? QStringLiteral("(no object name)") : w->objectName());
}

} // namespace

QStringList AccessibilityProblems(QWidget* window) {
    QStringList problems;
    QMap<QString, QStringList> byName;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !IsInput(w) || IsPartOfAnother(w, window)) continue;
        // A combo box tells its current text as its name on some systems and is found by its
        // label there; its own accessible name is what counts.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QString name = w->accessibleName().trimmed();
        if (name.isEmpty() && a) name = a->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            problems << QStringLiteral("no name: ") + Describe(w);
        else
            byName[name] << Describe(w);
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value().size() > 1)
            problems << QStringLiteral("\"%1\" names %2").arg(it.key(), it.value().join(", "));
    return problems;
}
