#pragma once
// The application object of both programs. An error that no action catches is shown in an error
// message box and the program goes on.

#include <QApplication>
#include <functional>

class ZorApplication : public QApplication {
public:
    ZorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error that nothing else caught.
void ReportUnhandledError(const QString& text);
// Runs f; an exception it throws is reported as unhandled and false is returned.
bool RunGuarded(const std::function<void()>& f);
