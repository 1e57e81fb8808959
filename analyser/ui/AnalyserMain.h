#pragma once
// The analyser's main window.

#include <QMainWindow>

class QLabel;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(bool skipStoredPlacement, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Puts text into the first status panel and repaints it at once.
    void ShowStatus(const QString& text);

    QLabel* spStatus = nullptr;
    QLabel* spVersion = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
