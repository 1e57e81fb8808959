// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the analyser's overview panel: a day of hour files at 100 Hz with 240 marks, drawn
// 1600 columns wide at three zooms (the whole day, hour 13, one minute inside it), the whole
// panel as a paint event draws it: text line, envelope, mark band, hour and frame, time axis.
//
// Yardsticks, for the same stretch and width:
//   _MinMax      the plainest min/max pass over the pixels' envelope: the pyramid level's buckets
//                of the stretch laid out in one flat array beforehand, and the smallest and
//                largest of each column's share of them; nothing drawn.
//   _Pixels      the same pass, then each column's run of pixels set straight into a white
//                picture of the envelope's size: the least that puts the envelope on screen.
//   _PlainLines  the same pass, then each column drawn as one line with its own drawLine call into
//                a picture of the panel's size; no text, band or axis.

#include "AnalysisDocument.h"
#include "BenchOverview.h"
#include "OverviewPanel.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace analyser;

namespace {

using namespace benchoverview;

// The panel as the window has it: an hour loaded, its frame, marks every six minutes.
struct Scene {
    TAnalysisDocument doc;
    TOverviewPanel panel{doc};
    QRectF area;

    explicit Scene(const Zoom& z) {
        TGridRows rows;
        for (int k = 0; k < 240; ++k)
            rows.push_back({QString::number(1 + k % 6), QString::number(k * 360.0, 'f', 2),
                            QStringLiteral("0")});
        doc.SetRows(rows);
        panel.SetOverview(Day());
        panel.SetFrame(z.t0 + 20, z.t0 + 50);
        // The envelope spans kColumns pixels between the panel's margins.
        area = QRectF(0, 0, kColumns + 8, TOverviewPanel::kHeight);
        panel.resize(area.size().toSize());
        panel.SetView(z.t0, z.t1);
    }
};

void BM_Draw_Ours(benchmark::State& state) {
    Scene scene(ZoomOf(state.range(0)));
    QImage image(scene.area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const QString caption = QStringLiteral("day-ch1: 24 hours");
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(scene.area, Qt::white);
        scene.panel.Paint(p, scene.area, caption);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Draw_Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Draw_MinMax(benchmark::State& state) {
    const std::vector<TMinMax> flat = FlatBuckets(ZoomOf(state.range(0)));
    std::vector<TMinMax> out(kColumns);
    for (auto _ : state) {
        MinMaxPass(flat, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Draw_MinMax)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Draw_Pixels(benchmark::State& state) {
    const std::vector<TMinMax> flat = FlatBuckets(ZoomOf(state.range(0)));
    std::vector<TMinMax> out(kColumns);
    // The envelope's share of the panel's height.
    const int rows = TOverviewPanel::kHeight - 40;
    QImage image(kColumns, rows, QImage::Format_RGB32);
    const QRgb ink = qRgb(0x20, 0x20, 0x20);
    for (auto _ : state) {
        MinMaxPass(flat, out);
        image.fill(Qt::white);
        uchar* bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (int c = 0; c < kColumns; ++c) {
            const int y0 = std::clamp(int(rows / 2 - out[size_t(c)].hi * 5), 0, rows - 1);
            const int y1 = std::clamp(int(rows / 2 - out[size_t(c)].lo * 5), 0, rows - 1);
            for (int y = y0; y <= y1; ++y)
                reinterpret_cast<QRgb*>(bits + y * stride)[c] = ink;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Draw_Pixels)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Draw_PlainLines(benchmark::State& state) {
    const std::vector<TMinMax> flat = FlatBuckets(ZoomOf(state.range(0)));
    std::vector<TMinMax> out(kColumns);
    const int height = TOverviewPanel::kHeight;
    QImage image(kColumns + 8, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        MinMaxPass(flat, out);
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setPen(Qt::black);
        for (int c = 0; c < kColumns; ++c)
            p.drawLine(4 + c, int(height / 2 - out[size_t(c)].hi * 5), 4 + c,
                       int(height / 2 - out[size_t(c)].lo * 5));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Draw_PlainLines)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
