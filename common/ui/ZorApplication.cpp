#include "ZorApplication.h"

#include "Dialogs.h"
#include "ZorErrors.h"

#include <QDebug>

ZorApplication::ZorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
