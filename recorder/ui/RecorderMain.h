#pragma once
// The recorder's main window.

#include <QMainWindow>

class QLabel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(bool skipStoredPlacement, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QLabel* spCount = nullptr;
    QLabel* spOverruns = nullptr;
    QLabel* spVersion = nullptr;
    QLabel* spInfo = nullptr;
    QLabel* spDevice = nullptr;
    QLabel* spOptions = nullptr;

    void spVersionClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
