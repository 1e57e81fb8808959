// SPDX-License-Identifier: GPL-3.0-or-later
#include "About.h"

#include "Licence.h"
#include "Numbers.h"
#include "Paths.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A small picture of a trace: the program's emblem.
QPixmap Emblem() {
    QPixmap p(64, 64);
    // White first, so the edges the antialiasing blends have a known colour under them.
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 0, 160), 2));
    // Inset by 2 px so the 2 px pen stays inside the 64 px picture.
    g.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    // The trace is drawn in red inside the frame, from left to right.
    QPainterPath path(QPointF(8, 40));
    path.cubicTo(16, 40, 18, 14, 26, 14);
    path.lineTo(30, 44);
    path.cubicTo(36, 50, 40, 24, 46, 28);
    path.lineTo(56, 28);
    g.setPen(QPen(QColor(200, 0, 0), 2.5));
    g.drawPath(path);
    return p;
}

QLabel* Line(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Selectable so that paths and versions can be copied from the window.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TfrmNewAbout::TfrmNewAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About ....");
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The white only shows because autoFillBackground is set above.
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f("Arial");
    f.setPointSize(9);
    // Labels made afterwards inherit this font unless they are given their own.
    setFont(f);

    auto* top = new QHBoxLayout;
    auto* pic = new QLabel(this);
    pic->setPixmap(Emblem());
    // AlignTop keeps the emblem level with the program name when the text column is taller.
    top->addWidget(pic, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    labProgram = new QLabel(ProgramName(), this);
    QFont bold = f;
    bold.setBold(true);
    bold.setPointSize(14);
    labProgram->setFont(bold);
    labDescription = new QLabel(ProgramDescription(), this);
    names->addWidget(labProgram);
    names->addWidget(labDescription);
    // The stretch pushes name and description to the top of their column.
    names->addStretch();
    // Stretch factor 1 gives the text column all the width the emblem leaves.
    top->addLayout(names, 1);

    // Reads as version, date in brackets and build number after "/B".
    labVersion = Line("Version: v" + ProgramVersion() + " (" + ProgramDate() + ") /B" +
                          QString::number(ProgramBuild()),
                      this);
    // The folder that really holds the settings: beside the program in its build tree, the
    // per-user configuration folder when installed.
    labAppPath = Line("Application data path: " + ConfigFolder(), this);
    labDataPath = Line("Default measurement data path: " + DataDirectory(), this);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    labOS = Line(OSDescription() + " " + OSVersionNumber(), this);
    labOSBuild = Line(Format("Build %d: %s", OSBuildNumber(), OSServicePack()), this);
    auto* maker =
        new QLabel("Made for entomologists who record electrical penetration graphs.", this);
    labLicence = Line(LicenceStatement(), this);
    labLicenceTerms = Line(LicenceTerms(), this);
    labLicenceText = Line(LicenceTextLine(), this);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    // The default button, so Enter also accepts.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    // The order of this list is the order down the window.
    for (QWidget* w : std::initializer_list<QWidget*>{labVersion, labAppPath, labDataPath, rule,
                                                      labOS, labOSBuild, maker, labLicence,
                                                      labLicenceTerms, labLicenceText})
        v->addWidget(w);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    // SetFixedSize fixes the window at its layout's size, so it cannot be resized.
    v->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmNewAbout::keyPressEvent(QKeyEvent*) {
    // Any key closes the window. The event does not reach QDialog, so there is no separate Escape
    // handling.
    accept();
}

void ShowAbout(QWidget* parent) {
    TfrmNewAbout dlg(parent);
    // Blocks until the window closes; the dialog lives on the stack and goes with this call.
    dlg.exec();
}
