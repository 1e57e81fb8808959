#include "AnalyserMain.h"

#include "About.h"
#include "FormPlacement.h"
#include "Paths.h"
#include "ZorApplication.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

TfrmMain::TfrmMain(bool skipStoredPlacement, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Velmora");
    resize(1024, 740);
    setCentralWidget(new QWidget(this));

    spStatus = new QLabel("OK", this);
    spVersion = new QLabel(ProgramShortForm(), this);
    spVersion->setFixedWidth(180);
    statusBar()->addWidget(spStatus, 1);
    statusBar()->addWidget(spVersion);
    statusBar()->setCursor(Qt::PointingHandCursor);
    statusBar()->installEventFilter(this);
    spStatus->installEventFilter(this);
    spVersion->installEventFilter(this);

    if (!skipStoredPlacement) RestoreFormPlacement(this, "frmMain");
}

TfrmMain::~TfrmMain() {
    RunGuarded([this] { SaveFormPlacement(this, "frmMain"); });
}

void TfrmMain::ShowStatus(const QString& text) {
    spStatus->setText(text);
    spStatus->repaint();
}

bool TfrmMain::eventFilter(QObject* o, QEvent* e) {
    if ((o == statusBar() || o == spStatus || o == spVersion) &&
        e->type() == QEvent::MouseButtonRelease) {
        ShowAbout(this);
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}
