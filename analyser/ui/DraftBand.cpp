// SPDX-License-Identifier: GPL-3.0-or-later
#include "DraftBand.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace analyser {

TEpgBand MarksAndDraftsBand(const TAnalysisDocument& doc, TDraftedStretches& drafted) {
    drafted.clear();
    TEpgMarks marks;
    QString error;
    if (!doc.HasDrafts() || !EpgMarksFromGrid(doc.RowsWithDrafts(), doc.LabelNames(), marks, error))
        return EpgBandFromMarks(doc.Marks(), doc.CheckSettings().profile);
    TEpgBand band = EpgBandFromMarks(marks, doc.CheckSettings().profile);
    // Both go earliest first: one walk pairs each span with the draft that opens it.
    size_t next = 0;
    const TDraftMarks& drafts = doc.Drafts();
    constexpr double kSame = 1e-6;
    // A span counts as drafted when a draft starts within 1e-6 s of it. Drafts starting earlier
    // are passed by, and drafts between spans open none.
    for (const TEpgSpan& s : band.spans) {
        while (next < drafts.size() && drafts[next].Start() < s.start - kSame)
            ++next;
        if (next < drafts.size() && std::abs(drafts[next].Start() - s.start) < kSame)
            drafted.emplace_back(s.start, s.end);
    }
    return band;
}

void HatchDraftedStretches(QPainter& p, const QRectF& rect, const TDraftedStretches& drafted,
                           double t0, double t1) {
    if (drafted.empty() || t1 <= t0) return;
    // save and restore keep the clip, pen and brush set here from leaking into the caller's
    // painting.
    p.save();
    p.setClipRect(rect);
    // Pixels per second. A stretch shorter than one pixel is widened to one so it still shows.
    // Stretches wholly outside rect are skipped, and the clip cuts those that cross its edges.
    const double scale = rect.width() / (t1 - t0);
    for (const auto& [from, to] : drafted) {
        const double x0 = rect.left() + (from - t0) * scale;
        const double x1 = std::max(rect.left() + (to - t0) * scale, x0 + 1);
        if (x1 < rect.left() || x0 > rect.right()) continue;
        const QRectF r(x0, rect.top(), x1 - x0, rect.height());
        p.fillRect(r, QBrush(QColor(255, 255, 255, 230), Qt::BDiagPattern));
        p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
        p.drawLine(QPointF(x0, r.center().y()), QPointF(x1, r.center().y()));
    }
    p.restore();
}

} // namespace analyser
