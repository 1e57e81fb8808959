// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZorApplication.h"

#include "Dialogs.h"
#include "ZorErrors.h"

#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {
#ifdef Q_OS_UNIX
const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A signal handler may do almost nothing: it writes one byte, and the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}
#elif defined(Q_OS_WIN)
// Windows has no termination signals. The console a program was started from reports Ctrl+C,
// Ctrl+Break and its closing here, on a thread of the system's: the close is queued to the
// event loop. (A session that ends reaches the windows as window messages, which Qt handles.)
BOOL WINAPI OnConsoleEvent(DWORD) {
    auto* app = static_cast<ZorApplication*>(QCoreApplication::instance());
    if (!app) return FALSE;
    QMetaObject::invokeMethod(
        app, [app] { app->closeForTermination(); }, Qt::QueuedConnection);
    return TRUE;
}
#endif
} // namespace

ZorApplication::ZorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Desktops that match windows to their menu entries by application id (Wayland) find the
    // entry named after the program file; elsewhere the windows show the icon installed under
    // that name (none in the build tree, where the windows keep the default).
    const QString name = QFileInfo(applicationFilePath()).completeBaseName();
    setDesktopFileName(name);
    setWindowIcon(QIcon::fromTheme(name));
    closeOnTerminationSignal();
}

ZorApplication::~ZorApplication() {
#ifdef Q_OS_UNIX
    // Nobody reads the pipe any more: a late signal ends the program the usual way.
    for (int s : kTerminationSignals)
        std::signal(s, SIG_DFL);
#elif defined(Q_OS_WIN)
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#endif
}

void ZorApplication::closeOnTerminationSignal() {
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        closeForTermination();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kTerminationSignals)
        ::sigaction(s, &sa, nullptr);
#elif defined(Q_OS_WIN)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#endif
}

void ZorApplication::closeForTermination() {
    closeAllWindows();
    bool anyShown = false;
    for (const QWidget* w : topLevelWidgets())
        anyShown = anyShown || w->isVisible();
    if (!anyShown) quit();
}

void ReportUnhandledError(const QString& text) {
    qWarning().noquote() << "Unhandled error:" << text;
    Dialogs().showMessage(text, MsgKind::Error);
}

bool RunGuarded(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ReportUnhandledError(ExceptionText(e));
    } catch (...) {
        ReportUnhandledError(QStringLiteral("Unknown error"));
    }
    return false;
}

bool ZorApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
