#include "RecorderMain.h"

#include "About.h"
#include "FormPlacement.h"
#include "Paths.h"
#include "ZorApplication.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

TfrmMain::TfrmMain(bool skipStoredPlacement, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Trisken");
    setMinimumSize(1024, 718);
    resize(1024, 718);
    auto* central = new QWidget(this);
    setCentralWidget(central);

    auto pane = [this](const QString& text, const QString& hint, int width) {
        auto* l = new QLabel(text, this);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setToolTip(hint);
        l->setAccessibleDescription(hint);
        if (width > 0) l->setMinimumWidth(width);
        l->installEventFilter(this);
        return l;
    };
    spCount = pane("0 (0)", "Number of samples (processing time)", 90);
    spOverruns = pane("Overruns: ?", QString(), 100);
    spVersion = pane(ProgramShortForm(), "Click to show application info", 0);
    spInfo = pane(QString(), "Click to show log window", 0);
    spDevice = pane("?", "Click to select recording device", 120);
    spOptions = pane("Options", "Click to show program options", 60);
    statusBar()->addWidget(spCount);
    statusBar()->addWidget(spOverruns);
    statusBar()->addWidget(spVersion);
    statusBar()->addWidget(spInfo, 1);
    statusBar()->addWidget(spDevice);
    statusBar()->addWidget(spOptions);

    if (!skipStoredPlacement) {
        RestoreFormPlacement(this, "frmMain");
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
    }
}

TfrmMain::~TfrmMain() {
    RunGuarded([this] { SaveFormPlacement(this, "frmMain"); });
}

void TfrmMain::spVersionClick() { ShowAbout(this); }

bool TfrmMain::eventFilter(QObject* o, QEvent* e) {
    if (o == spVersion && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        spVersionClick();
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}
