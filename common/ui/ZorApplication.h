// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object of both programs. An error that no action catches is shown in an error
// message box and the program goes on.

#include <QApplication>
#include <functional>

// A termination signal (SIGTERM from a session ending or a kill, SIGINT, SIGHUP; on Windows the
// console's Ctrl+C, Ctrl+Break or its closing) closes the windows as their close buttons would,
// so settings and window placement are saved; a window that refuses to close (the recorder during
// a run) keeps the program running.
class ZorApplication : public QApplication {
public:
    ZorApplication(int& argc, char** argv);
    ~ZorApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
    // What a termination signal does: every window closed as by its close button, and the
    // program ended when none stays open.
    void closeForTermination();

private:
    void closeOnTerminationSignal();
};

// Shows an error that nothing else caught.
void ReportUnhandledError(const QString& text);
// Runs f; an exception it throws is reported as unhandled and false is returned.
bool RunGuarded(const std::function<void()>& f);
