// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about window: identity, version with build number, paths, the operating system and the
// licence.

#include <QDialog>

class QLabel;

class TfrmNewAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewAbout(QWidget* parent = nullptr);

    QLabel* labProgram = nullptr;
    QLabel* labDescription = nullptr;
    QLabel* labVersion = nullptr;
    QLabel* labAppPath = nullptr;
    QLabel* labDataPath = nullptr;
    QLabel* labOS = nullptr;
    QLabel* labOSBuild = nullptr;
    QLabel* labLicence = nullptr;
    QLabel* labLicenceTerms = nullptr;
    QLabel* labLicenceText = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Shows the about window modally.
void ShowAbout(QWidget* parent = nullptr);
