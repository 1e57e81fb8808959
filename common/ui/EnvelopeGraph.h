// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line graph for long recordings. Where the line holds two or more points per pixel column (the
// case in which the chart thins it out to each column's extremes), it is drawn from an envelope of
// the columns, computed once per view and kept until the view or the points change, and the pixels
// that the thinned line would set are painted as filled outlines. An hour at full width then costs
// a few thousand columns instead of tall line segments pixel by pixel. Anything else (few points,
// gaps, a vector picture, smoothing, a dashed or translucent pen) is drawn the usual way.

#include "ColumnEnvelope.h"

#include <qcustomplot.h>

#include <memory>

// A chart that draws into one opaque picture in memory: it is cleared to the chart's background
// (when that is a plain opaque colour and there is no background picture) instead of to
// transparent, so a drawing needs no background fill under it before it is shown, and an
// envelope graph can set its pixels in it directly; an opaque back wall is not cleared under,
// as it is filled over anyway. Layers with buffers of their own keep the chart's usual
// transparent buffers. Its axes keep the pictures of as many tick labels as a wide screen shows.
class TEnvelopeChart : public QCustomPlot {
public:
    explicit TEnvelopeChart(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TEnvelopeRows;

class TEnvelopeGraph : public QCPGraph {
public:
    TEnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);
    ~TEnvelopeGraph() override;

    // Forgets the envelope; needed after the points were changed in place (loading new points
    // into data() keeps the container and may keep its size).
    void InvalidateEnvelope() { cached_ = false; }
    // Whether the last drawing came from the envelope.
    bool LastDrawnFromEnvelope() const { return lastFromEnvelope_; }

    // The value range of all points (what an automatic value axis asks for) in one pass with
    // independent chains; other questions, and series holding gaps, go to the chart's own walk.
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    bool drawFromEnvelope(QCPPainter* painter);
    // The envelope of the points in the key axis' view, when the line is drawn from one (else
    // nullptr), with the stretch of points and the axis it was worked out for. Kept until the
    // view or the points change, whoever asks first.
    const TColumnEnvelope* viewEnvelope(qsizetype& begin, qsizetype& end, TKeyPixels& axis) const;
    const TColumnEnvelope& envelope(qsizetype begin, qsizetype end, const TKeyPixels& axis) const;

    struct TView {
        const QCPGraphDataContainer* data = nullptr;
        qsizetype size = 0, begin = 0, end = 0;
        double lower = 0, upper = 0, left = 0, width = 0;
        bool operator==(const TView&) const = default;
    };
    // The envelope is worked out when first needed, by a drawing or by the value range.
    mutable TColumnEnvelope envelope_;
    mutable TView view_;
    mutable bool cached_ = false;
    mutable quint64 envelopeCount_ = 0; // envelopes worked out so far
    bool lastFromEnvelope_ = false;

    // The rows the line sets in each pixel column, kept with everything they depend on besides
    // the envelope: a repaint of the same view only sets the pixels again.
    struct TRowsKey {
        quint64 envelope = 0;
        double valueLower = 0, valueUpper = 0;
        int valueScale = 0;
        bool valueReversed = false, caps = false;
        QRect keyArea, valueArea, device, clip;
        bool operator==(const TRowsKey&) const = default;
    };
    TRowsKey rowsKey_;
    std::unique_ptr<TEnvelopeRows> rows_;
};
