// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmFilter.h"

#include "Dialogs.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "ZorErrors.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace analyser {

namespace {
// The y of the pass level in the sketch; the stop level lies 30 pixels above the bottom.
constexpr int kPassLevel = 30;
constexpr int kMargin = 5;
constexpr int kBoxDrop = 12; // length of the line that joins a box to its slope
} // namespace

// For the fixed 400 by 210 paint box, a -48 dB low pass gives s = 390 / 3 = 130 and p = -43.3. The
// line then runs through (5,30), (135,30), (221.7,180) and (395,180). The middle of the slope,
// (178,105), lies on a falling slope, so a box 64 wide goes at left 114, top 117.
TFilterSketch LayoutFilterSketch(int w, int h, int type, int attenuation, QSize boxSize) {
    TFilterSketch k;
    const double pass = kPassLevel, stop = h - 30;
    const bool band = type == ftBandPass || type == ftBandStop;
    const double s = (w - 10) / (band ? 5.0 : 3.0);
    // p moves one end of the single slope: it narrows the slope at -48 dB and widens it at -24 dB,
    // so -48 dB is drawn steeper. Band sketches ignore the attenuation.
    const double p = band ? 0.0 : (attenuation == fa48dB ? -s / 3 : s / 3);
    auto pt = [&](double x, double y) { return QPointF(kMargin + x, y); };
    switch (type) {
    case ftLowPass:
        k.line = {pt(0, pass), pt(s, pass), pt(2 * s + p, stop), pt(3 * s, stop)};
        break;
    case ftHighPass:
        k.line = {pt(0, stop), pt(s - p, stop), pt(2 * s, pass), pt(3 * s, pass)};
        break;
    case ftBandPass:
        k.line = {pt(0, stop),     pt(s, stop),     pt(2 * s, pass),
                  pt(3 * s, pass), pt(4 * s, stop), pt(5 * s, stop)};
        break;
    // Any type other than the first three is drawn as band stop.
    default:
        k.line = {pt(0, pass),     pt(s, pass),     pt(2 * s, stop),
                  pt(3 * s, stop), pt(4 * s, pass), pt(5 * s, pass)};
        break;
    }
    // A box hangs below the middle of its slope, on the side where the line is not: left of a
    // falling slope, right of a rising one.
    auto anchor = [&](int segment, QPoint& a, QRect& box) {
        const QPointF m = (k.line[segment] + k.line[segment + 1]) / 2;
        a = m.toPoint();
        // Screen y grows downward, so a slope whose end has the larger y falls to the right.
        const bool falling = k.line[segment + 1].y() > k.line[segment].y();
        const int left = falling ? a.x() - boxSize.width() : a.x();
        box = QRect(QPoint(left, a.y() + kBoxDrop), boxSize);
    };
    // Band pass rises at its first slope and falls at its second, so its HPF box joins segment 1
    // and its LPF box joins segment 3. Band stop is the other way round.
    switch (type) {
    case ftLowPass:
        anchor(1, k.lpfAnchor, k.lpfBox);
        break;
    case ftHighPass:
        anchor(1, k.hpfAnchor, k.hpfBox);
        break;
    case ftBandPass:
        anchor(1, k.hpfAnchor, k.hpfBox);
        anchor(3, k.lpfAnchor, k.lpfBox);
        break;
    default:
        anchor(1, k.lpfAnchor, k.lpfBox);
        anchor(3, k.hpfAnchor, k.hpfBox);
        break;
    }
    return k;
}

// Builds the controls, loads the saved settings into them and connects the clicks; nothing is
// written back until OK.
TfrmFilter::TfrmFilter(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    rgFilterType = new QGroupBox(QStringLiteral("Filter Type"), this);
    bgFilterType = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(rgFilterType);
    const char* types[] = {"Low pass", "High pass", "Band pass", "Band stop"};
    for (int i = 0; i < 4; ++i) {
        rbFilterType[i] = new QRadioButton(QString::fromLatin1(types[i]), rgFilterType);
        bgFilterType->addButton(rbFilterType[i], i);
        typeLayout->addWidget(rbFilterType[i]);
    }
    typeLayout->addStretch();

    rgAttenuation = new QGroupBox(QStringLiteral("Attenuation"), this);
    bgAttenuation = new QButtonGroup(this);
    auto* attLayout = new QHBoxLayout(rgAttenuation);
    const char* atts[] = {"-24 dB", "-48 dB"};
    for (int i = 0; i < 2; ++i) {
        rbAttenuation[i] = new QRadioButton(QString::fromLatin1(atts[i]), rgAttenuation);
        bgAttenuation->addButton(rbAttenuation[i], i);
        attLayout->addWidget(rbAttenuation[i]);
    }

    gbCutOffFreq = new QGroupBox(QStringLiteral("-3 dB frequencies (Hz)"), this);
    auto* sketchLayout = new QVBoxLayout(gbCutOffFreq);
    sketchLayout->setContentsMargins(4, 4, 4, 4);
    pbF = new QWidget(gbCutOffFreq);
    pbF->setFixedSize(400, 210);
    // The sketch is painted by this dialog through eventFilter rather than by a QWidget subclass.
    pbF->installEventFilter(this);
    sketchLayout->addWidget(pbF);
    auto numberBox = [this](const QString& hint) {
        auto* e = new QDoubleSpinBox(pbF);
        e->setDecimals(2);
        e->setRange(-99999.99, 99999.99);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        e->setAlignment(Qt::AlignRight);
        // Both boxes get the same fixed width of 64, and PlaceCornerBoxes and pbFPaint lay out
        // both boxes with numedLPF's size.
        e->setFixedSize(64, e->sizeHint().height());
        e->setToolTip(hint);
        e->setAccessibleName(hint);
        return e;
    };
    numedLPF = numberBox(QStringLiteral("Low pass -3dB frequency"));
    numedHPF = numberBox(QStringLiteral("High pass -3dB frequency"));

    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(rgFilterType);
    left->addWidget(rgAttenuation);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(gbCutOffFreq);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right);
    top->setSizeConstraint(QLayout::SetFixedSize);

    TFilterParams p;
    {
        TStRegIni ini(SettingsFileName());
        p = LoadFilterParams(ini);
    }
    // The stored type and attenuation index the radio arrays directly, using the same numbers that
    // serve as button ids above.
    rbFilterType[std::size_t(p.filterType)]->setChecked(true);
    rbAttenuation[std::size_t(p.attenuation)]->setChecked(true);
    numedHPF->setValue(p.hpf);
    numedLPF->setValue(p.lpf);
    // previousType_ starts at the loaded type, so the first click judges a swap against it.
    previousType_ = p.filterType;
    PlaceCornerBoxes();

    connect(bgFilterType, &QButtonGroup::idClicked, this,
            [this](int id) { rgFilterTypeClick(id); });
    connect(bgAttenuation, &QButtonGroup::idClicked, this, [this] { rgAttenuationClick(); });
    connect(bnOK, &QPushButton::clicked, this, [this] { bnOKClick(); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// checkedId is -1 while no button is checked, and low pass is used in that case.
int TfrmFilter::FilterType() const {
    const int id = bgFilterType->checkedId();
    return id < 0 ? ftLowPass : id;
}

TFilterParams TfrmFilter::Params() const {
    TFilterParams p;
    p.filterType = FilterType();
    // Any id other than fa48dB, including none checked, gives fa24dB.
    p.attenuation = bgAttenuation->checkedId() == fa48dB ? fa48dB : fa24dB;
    p.hpf = numedHPF->value();
    p.lpf = numedLPF->value();
    return p;
}

void TfrmFilter::rgFilterTypeClick(int newType) {
    // When FilterTypeSwapsCorners holds for this change, the two values trade boxes. previousType_
    // is updated afterwards, so the next click is judged against this type.
    if (FilterTypeSwapsCorners(previousType_, newType)) {
        const double lpf = numedLPF->value();
        numedLPF->setValue(numedHPF->value());
        numedHPF->setValue(lpf);
    }
    previousType_ = newType;
    PlaceCornerBoxes();
}

void TfrmFilter::rgAttenuationClick() {
    PlaceCornerBoxes();
}

// Hidden boxes keep their last place. Only the visible ones are moved, using the same layout that
// the painter draws from.
void TfrmFilter::PlaceCornerBoxes() {
    const int type = FilterType();
    const TFilterSketch k = LayoutFilterSketch(pbF->width(), pbF->height(), type,
                                               bgAttenuation->checkedId(), numedLPF->size());
    numedLPF->setVisible(FilterUsesLPF(type));
    numedHPF->setVisible(FilterUsesHPF(type));
    if (FilterUsesLPF(type)) numedLPF->move(k.lpfBox.topLeft());
    if (FilterUsesHPF(type)) numedHPF->move(k.hpfBox.topLeft());
    pbF->update();
}

void TfrmFilter::pbFPaint(QPainter& p) {
    const int w = pbF->width(), h = pbF->height();
    const int type = FilterType();
    // The whole box is painted, window colour first, because the event filter returns true and so
    // ends the paint event.
    p.fillRect(pbF->rect(), pbF->palette().color(QPalette::Window));
    p.setRenderHint(QPainter::Antialiasing, true);
    const TFilterSketch k =
        LayoutFilterSketch(w, h, type, bgAttenuation->checkedId(), numedLPF->size());

    p.setPen(QPen(Qt::black, 2));
    p.drawPolyline(k.line.data(), int(k.line.size()));
    p.setPen(QPen(Qt::black, 1));
    if (FilterUsesLPF(type)) p.drawLine(k.lpfAnchor, k.lpfAnchor + QPoint(0, kBoxDrop));
    if (FilterUsesHPF(type)) p.drawLine(k.hpfAnchor, k.hpfAnchor + QPoint(0, kBoxDrop));

    QFont caption(QStringLiteral("MS Sans Serif"));
    caption.setBold(true);
    p.setFont(caption);
    const QFontMetrics fm(caption);
    // Low pass is labelled at the top left and high pass at the top right. Band captions are
    // centred with their bottom 16 pixels above the stop level.
    switch (type) {
    case ftLowPass:
        p.drawText(QPoint(10, 8 + fm.ascent()), QStringLiteral("Lowpass"));
        break;
    case ftHighPass: {
        const QString t = QStringLiteral("Highpass");
        p.drawText(QPoint(w - 10 - fm.horizontalAdvance(t), 8 + fm.ascent()), t);
        break;
    }
    default: {
        const QString t =
            type == ftBandPass ? QStringLiteral("Bandpass") : QStringLiteral("Bandstop");
        p.drawText(QPoint((w - fm.horizontalAdvance(t)) / 2, h - 30 - 16 - fm.descent()), t);
        break;
    }
    }

    // The frequency axis with its arrow head.
    p.setRenderHint(QPainter::Antialiasing, false);
    // With h = 210 the axis lies at y 195, below the stop level at 180, and has a 5-pixel arrow
    // head at its right end.
    const int y = h - 15;
    p.drawLine(10, y, w - 10, y);
    p.drawLine(w - 10, y, w - 15, y - 5);
    p.drawLine(w - 10, y, w - 15, y + 5);
    QFont axis = font();
    // The axis font is one point smaller than the dialog font, but never below 6 points.
    axis.setPointSizeF(std::max(6.0, axis.pointSizeF() - 1));
    p.setFont(axis);
    const QFontMetrics am(axis);
    const QString t = QStringLiteral("Frequency (Hz)");
    p.drawText(QPoint((w - am.horizontalAdvance(t)) / 2, y + 2 + am.ascent()), t);
}

bool TfrmFilter::eventFilter(QObject* o, QEvent* e) {
    if (o == pbF && e->type() == QEvent::Paint) {
        QPainter p(pbF);
        pbFPaint(p);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfrmFilter::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The dialog is centred on the available area of its screen only once it is shown, so the size
    // used is the laid-out one.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmFilter::bnOKClick() {
    const TFilterParams p = Params();
    // A non-empty text from CheckFilterParams keeps the dialog open with a warning.
    const QString failure = CheckFilterParams(p);
    if (!failure.isEmpty()) {
        Dialogs().showMessage(failure, MsgKind::Warning);
        return;
    }
    // The filter still runs when the settings cannot be written; only the next start loses them.
    try {
        TStRegIni ini(SettingsFileName());
        SaveFilterParams(ini, p);
    } catch (const std::exception& e) {
        Dialogs().showMessage(ExceptionText(e), MsgKind::Error);
    }
    accept();
}

// On Cancel, params is left as it was.
bool ExecuteFilterDialog(QWidget* parent, TFilterParams& params) {
    TfrmFilter d(parent);
    if (d.exec() != QDialog::Accepted) return false;
    params = d.Params();
    return true;
}

} // namespace analyser
