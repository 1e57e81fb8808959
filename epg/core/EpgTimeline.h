// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waveform timeline: a recording's feeding behaviour at a glance, as one horizontal band with
// a colour per waveform from its start to the next mark. One band shows above the analyser's hour
// chart; epgvars --timeline stacks one band per insect on a shared time axis. The colours come
// from the waveform's role and are a set that colour-blind readers can tell apart (Okabe and Ito):
// the same waveform has the same colour in every picture and every profile.

#include "EpgMarks.h"
#include "EpgProfile.h"
#include "RecordingOverview.h"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

// One stretch of one waveform.
struct TEpgSpan {
    double start = 0, end = 0;
    int role = -1; // -1: a label in no role of the profile
    int label = 0; // index into the band's labels
};

struct TEpgBand {
    QString title;               // the insect: a file name, or empty in the analyser
    QStringList labels;          // the names the spans' labels index
    std::vector<int> roles;      // of each label
    std::vector<TEpgSpan> spans; // in time order
    double start = 0, end = 0;   // the recording: the earliest mark to the latest
    // The recorded signal of the insect's channel, drawn under its band when present.
    std::shared_ptr<const TRecordingOverview> signal;
};

// The colour of a role (-1 for a label in no role).
QColor EpgRoleColour(int role);
// The band of marks: each mark lasts until the next one that starts later; the end mark draws
// nothing. Marks out of time order are skipped until the time goes on.
TEpgBand EpgBandFromMarks(const TEpgMarks& marks, const TEpgProfile& profile,
                          const QString& title = QString());

// Draws the spans of band that lie in [t0, t1] into rect (no frame, no text).
void DrawEpgBand(QPainter& painter, const QRectF& rect, const TEpgBand& band, double t0, double t1);
// The signal's envelope over [t0, t1] into rect, one line per pixel column from the smallest to
// the largest value, scaled to the values shown; stretches without samples inside the recording
// (missing or unreadable hours) are shaded grey.
void DrawEpgSignal(QPainter& painter, const QRectF& rect, const TRecordingOverview& signal,
                   double t0, double t1);
// The legend: a square of colour and the label, for every label the bands use, in the order of
// first use; returns the height it took (it wraps at rect's width).
double DrawEpgLegend(QPainter& painter, const QRectF& rect, const std::vector<TEpgBand>& bands);
// Ticks with their times ("0:00:00", "2:00:00", ...; as many as their texts leave room for) below
// a band drawn over [t0, t1].
void DrawEpgTimeAxis(QPainter& painter, const QRectF& rect, double t0, double t1);

// The picture of many insects: the legend on top, one labelled band per insect (with its signal
// under it when the band has one), a shared time axis from 0 to the end of the longest recording.
QSize EpgTimelinePictureSize(const std::vector<TEpgBand>& bands, int width = 1600);
void DrawEpgTimelinePicture(QPainter& painter, const QSize& size,
                            const std::vector<TEpgBand>& bands);
// A picture drawn by draw into size, as SVG or PNG by format ("svg", "png"); false and why on
// failure.
bool PictureBytes(const QString& format, QSize size, const QString& title,
                  const std::function<void(QPainter&)>& draw, QByteArray& out, QString& error);
// The same picture saved by the file's extension through the replace-file helper; false and why
// on failure.
bool WritePictureFile(const QString& path, QSize size, const QString& title,
                      const std::function<void(QPainter&)>& draw, QString& error);
// The picture of the bands as SVG or PNG by format ("svg", "png"); false and why on failure.
bool EpgTimelinePictureBytes(const QString& format, const std::vector<TEpgBand>& bands,
                             QByteArray& out, QString& error, int width = 1600);
// Saves the picture as SVG or PNG, chosen by the file's extension; false and why on failure.
bool SaveEpgTimelinePicture(const QString& path, const std::vector<TEpgBand>& bands, QString& error,
                            int width = 1600);
