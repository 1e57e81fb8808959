// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filter dialog: the filter type, the two -3 dB corners drawn into a sketch of the response,
// and the attenuation. Its settings live in the section "FilterPar" and are written only on OK.

#include "SignalOps.h"

#include <QDialog>
#include <QRect>
#include <array>

class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QPainter;
class QPushButton;
class QRadioButton;

namespace analyser {

// Where the sketch puts its line and the corner boxes for a paint box of width w and height h.
struct TFilterSketch {
    QVector<QPointF> line;    // the response, from the left margin to the right
    QPoint lpfAnchor{-1, -1}; // point of the slope the LPF box joins (x < 0: box hidden)
    QPoint hpfAnchor{-1, -1};
    QRect lpfBox, hpfBox; // the boxes' places below their anchors
};
TFilterSketch LayoutFilterSketch(int w, int h, int type, int attenuation, QSize boxSize);

class TfrmFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFilter(QWidget* parent = nullptr);

    // The record the dialog hands back.
    TFilterParams Params() const;
    int FilterType() const;

    void rgFilterTypeClick(int newType);
    void rgAttenuationClick();
    void bnOKClick();
    void pbFPaint(QPainter& p);

    QGroupBox* rgFilterType = nullptr;
    std::array<QRadioButton*, 4> rbFilterType{};
    QButtonGroup* bgFilterType = nullptr;
    QGroupBox* gbCutOffFreq = nullptr;
    QWidget* pbF = nullptr;
    QDoubleSpinBox* numedLPF = nullptr;
    QDoubleSpinBox* numedHPF = nullptr;
    QGroupBox* rgAttenuation = nullptr;
    std::array<QRadioButton*, 2> rbAttenuation{};
    QButtonGroup* bgAttenuation = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void PlaceCornerBoxes();
    int previousType_ = ftLowPass;
};

// Shows the dialog modally; true (and the chosen record) when OK was accepted.
bool ExecuteFilterDialog(QWidget* parent, TFilterParams& params);

} // namespace analyser
