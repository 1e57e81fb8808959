// SPDX-License-Identifier: GPL-3.0-or-later
#include "NamedComboBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QString>

namespace {

// Dynamic property that marks a box for Factory; only boxes carrying it as true get
// TNamedComboAccessible.
const char kAnnounceName[] = "zorAnnounceName";

class TNamedComboAccessible : public QAccessibleWidget {
public:
    explicit TNamedComboAccessible(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }

    // Name comes from accessibleName and Value from the current text; every other text falls back
    // to the widget defaults.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return Box()->accessibleName();
        if (t == QAccessible::Value) return Box()->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList(showMenuAction()) << QAccessibleWidget::actionNames();
    }
    // Both the show-menu and the press action open the popup; any other action goes to the base
    // class.
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            Box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Returning null for any other object lets Qt fall back to its own interfaces.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && box->property(kAnnounceName).toBool()) return new TNamedComboAccessible(box);
    return nullptr;
}

} // namespace

void SetAnnouncedName(QComboBox* box, const QString& name) {
    // The factory is installed once, on the first call, by the initialization of this static.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    box->setProperty(kAnnounceName, true);
    box->setAccessibleName(name);
}
