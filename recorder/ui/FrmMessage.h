// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small notice without caption bar or border icons, shown while the program is busy.

#include <QWidget>

class QLabel;

namespace recorder {

class TfrmMessage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMessage(QWidget* parent = nullptr);

    QLabel* labMessage = nullptr;

    // Shows the text at once, without waiting; ignored while the program shuts down.
    void ShowMessage(const QString& text);
    void CloseMessage();
};

} // namespace recorder
