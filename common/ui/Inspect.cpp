#include "Inspect.h"

TfrmInspect::TfrmInspect(QWidget* parent) : QWidget(parent) {}
TfrmInspect::~TfrmInspect() = default;
void TfrmInspect::LoadFromChart(const QString&, QCustomPlot*, int, bool, const QStringList*, double,
                                double, bool, double, double) {}
void TfrmInspect::LoadFromVectors(const QString&, const TPlotVector&, const TPlotVector&, double,
                                  double, bool, double, double) {}
