// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverviewPanel.h"
#include "DraftBand.h"

#include "Dialogs.h"
#include "HourLoading.h"
#include "Paths.h"
#include "RecordingSpan.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLine>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace analyser {

namespace {

constexpr double kMargin = 4; // as the timeline bar below, so the two line up
constexpr double kTextHeight = 15, kBandHeight = 8, kAxisHeight = 16;
const QColor kLineColour(0x20, 0x20, 0x20);
const QColor kBorderColour(0x80, 0x80, 0x80);
const QColor kMissingColour(0xd4, 0xd4, 0xd4);
const QColor kUnreadableColour(0xf0, 0xc0, 0xc0);
const QColor kHatchColour(0x90, 0x90, 0x90);
const QColor kHourColour(0x00, 0x5a, 0xc8);
const QSize kPictureSize(1600, 200);

const QString kHowTo =
    QStringLiteral("The signal of the whole recording: wheel or + and - to zoom, drag or Page Up "
                   "and Page Down to move, double-click or Home to see it all; click to go to a "
                   "time; right-click to save it as a picture");

// A rectangle's edges as four fills, inside it: a stroked rectangle goes through the stroker.
void Outline(QPainter& p, const QRectF& r, const QColor& colour, double width) {
    p.fillRect(QRectF(r.left(), r.top(), r.width(), width), colour);
    p.fillRect(QRectF(r.left(), r.bottom() - width, r.width(), width), colour);
    p.fillRect(QRectF(r.left(), r.top(), width, r.height()), colour);
    p.fillRect(QRectF(r.right() - width, r.top(), width, r.height()), colour);
}

// The keys the panel keeps while it has the focus.
bool IsPanelKey(int key) {
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_0:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

TOverviewPanel::TOverviewPanel(const TAnalysisDocument& doc, QWidget* parent)
    : QWidget(parent), doc_(doc) {
    qRegisterMetaType<std::shared_ptr<const TRecordingOverview>>();
    setObjectName(QStringLiteral("pbOverview"));
    setAccessibleName(QStringLiteral("Recording overview"));
    setAccessibleDescription(kHowTo);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    connect(this, &TOverviewPanel::buildProgress, this, &TOverviewPanel::Progress,
            Qt::QueuedConnection);
    connect(this, &TOverviewPanel::buildFinished, this, &TOverviewPanel::Finished,
            Qt::QueuedConnection);
    connect(&doc_, &TAnalysisDocument::hourChanged, this, [this] {
        HourMayHaveChanged();
        update();
    });
    connect(&doc_, &TAnalysisDocument::rowsChanged, this, [this] { RefreshBand(); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, this, [this] { RefreshBand(); });
    connect(&doc_, &TAnalysisDocument::findingsChanged, this, [this] { RefreshBand(); });
    connect(&doc_, &TAnalysisDocument::draftsChanged, this, [this] { RefreshBand(); });
    RefreshBand();
    UpdateStatus();
}

TOverviewPanel::~TOverviewPanel() {
    // The worker reads files only, but it announces its end through this object.
    CancelBuild();
}

// --- The recording and its build -----------------------------------------------------------------

void TOverviewPanel::HourMayHaveChanged() {
    const QString file = doc_.Hour().file;
    if (file == file_) return;
    file_ = file;
    if (file.isEmpty()) return;
    std::vector<QString> files = FindRecordingHourFiles(file);
    // Another hour of the recording on show keeps what is built or being built: every hour is
    // read at its own file's rate, whatever the loaded hour's.
    if (files == files_ && !files.empty()) return;
    StartBuild(std::move(files));
}

void TOverviewPanel::StartBuild(std::vector<QString> files) {
    CancelBuild();
    files_ = std::move(files);
    overview_.reset();
    // What the headers say is there at once; the samples follow from the build.
    survey_ = TRecordingOverview::Survey(files_);
    ++generation_;
    percent_ = 0;
    UpdateSpan();
    ShowWhole();
    if (!files_.empty()) {
        control_ = std::make_shared<TOverviewBuildControl>();
        building_ = true;
        const quint64 generation = generation_;
        // Called on the worker for every block: only a new percentage is worth an event.
        control_->progress = [this, generation, last = -1](int64_t done, int64_t total) mutable {
            const int percent = total > 0 ? int(done * 100 / total) : 0;
            if (percent == last) return;
            last = percent;
            emit buildProgress(generation, percent);
        };
        worker_ = std::thread([this, files = files_, control = control_, generation] {
            std::shared_ptr<const TRecordingOverview> built;
            try {
                auto o = std::make_shared<TRecordingOverview>(
                    TRecordingOverview::Build(files, *control));
                if (!o->Cancelled()) built = std::move(o);
            } catch (const std::exception&) {
                // Out of memory, most likely: the overview stays empty, the hour on show is
                // untouched.
            }
            emit buildFinished(generation, built);
        });
    }
    UpdateStatus();
    update();
    emit overviewChanged();
}

void TOverviewPanel::CancelBuild() {
    if (control_) control_->Cancel();
    if (worker_.joinable()) worker_.join();
    control_.reset();
    if (building_) {
        building_ = false;
        UpdateStatus();
    }
}

void TOverviewPanel::Progress(quint64 generation, int percent) {
    if (generation != generation_ || !building_) return;
    percent_ = percent;
    UpdateStatus();
    update(Layout(QRectF(rect())).text.toAlignedRect());
}

void TOverviewPanel::Finished(quint64 generation, std::shared_ptr<const TRecordingOverview> o) {
    // A build cancelled for a newer one may still report after that one started.
    if (generation != generation_) return;
    if (worker_.joinable()) worker_.join(); // its last act was to report
    control_.reset();
    building_ = false;
    SetOverview(std::move(o));
}

void TOverviewPanel::SetOverview(std::shared_ptr<const TRecordingOverview> overview) {
    overview_ = std::move(overview);
    UpdateSpan();
    UpdateStatus();
    update();
    emit overviewChanged();
}

QString TOverviewPanel::RecordingName() const {
    return QFileInfo(file_).completeBaseName();
}

void TOverviewPanel::UpdateStatus() {
    if (file_.isEmpty()) {
        status_ = QStringLiteral("The whole recording shows here once an hour file is open");
    } else if (files_.empty()) {
        status_ =
            QStringLiteral("No hour files of this recording beside ") + QFileInfo(file_).fileName();
    } else if (building_) {
        status_ = QStringLiteral("Reading the hours of %1: %2%").arg(RecordingName()).arg(percent_);
    } else if (!overview_) {
        status_ = QStringLiteral("%1: the hours could not be read").arg(RecordingName());
    } else {
        QStringList withoutRate;
        for (int h = 1; h <= overview_->HourCount(); ++h)
            if (overview_->Hour(h).state == EOverviewHour::Present &&
                overview_->Hour(h).rateGuessed)
                withoutRate << QString::number(h);
        const int hours = span_.HourCount();
        status_ = QStringLiteral("%1: %2 %3")
                      .arg(RecordingName())
                      .arg(hours)
                      .arg(hours == 1 ? QStringLiteral("hour") : QStringLiteral("hours"));
        if (const QString gaps = span_.GapsText(); !gaps.isEmpty())
            status_ += QStringLiteral(", ") + gaps;
        if (!withoutRate.isEmpty())
            status_ +=
                QStringLiteral(", %1 %2: %3")
                    .arg(withoutRate.size() == 1 ? QStringLiteral("hour") : QStringLiteral("hours"),
                         withoutRate.join(QStringLiteral(", ")), NoHeaderRateNote());
    }
    setAccessibleDescription(status_ + QStringLiteral(". ") + kHowTo);
}

void TOverviewPanel::RefreshBand() {
    band_ = MarksAndDraftsBand(doc_, drafted_);
    // A mark past the recording's end takes the span with it.
    if (UpdateSpan()) UpdateStatus();
    update();
}

bool TOverviewPanel::UpdateSpan() {
    double marksEnd = 0;
    for (const TEpgMark& m : doc_.Marks().marks)
        marksEnd = std::max(marksEnd, m.t);
    // Before any file, and for a file of no set of hour files, as far as the hour on show.
    const double hourEnd =
        doc_.Hour().file.isEmpty() ? kSecondsPerHour : doc_.Hour().number * kSecondsPerHour;
    const TRecordingSpan span(overview_ ? *overview_ : survey_, marksEnd, hourEnd);
    const bool changed = span.End() != span_.End() || span.GapsText() != span_.GapsText();
    const bool wasWhole = view0_ <= 0 && view1_ >= whole_;
    span_ = span;
    whole_ = span_.End();
    if (wasWhole)
        ShowWhole();
    else
        SetView(view0_, view1_);
    return changed;
}

// --- View --------------------------------------------------------------------------------------

void TOverviewPanel::SetView(double t0, double t1) {
    const double span = std::clamp(t1 - t0, std::min(kMinSpan, whole_), whole_);
    const double v0 = std::clamp(t0, 0.0, whole_ - span);
    if (v0 == view0_ && v0 + span == view1_) return;
    view0_ = v0;
    view1_ = v0 + span;
    update();
    emit viewChanged(view0_, view1_);
}

void TOverviewPanel::ShowWhole() {
    SetView(0, whole_);
}

void TOverviewPanel::ZoomAt(double x, double factor) {
    const QRectF env = EnvelopeRect();
    const double f = std::clamp((x - env.left()) / env.width(), 0.0, 1.0);
    const double t = view0_ + f * (view1_ - view0_);
    const double span = std::clamp((view1_ - view0_) * factor, std::min(kMinSpan, whole_), whole_);
    SetView(t - f * span, t - f * span + span);
}

void TOverviewPanel::SetFolded(bool folded) {
    if (folded == folded_) return;
    folded_ = folded;
    update();
}

void TOverviewPanel::SetAxisShown(bool shown) {
    if (shown == axisShown_) return;
    axisShown_ = shown;
    update();
}

void TOverviewPanel::SetFrame(double start, double end) {
    if (start == frameStart_ && end == frameEnd_) return;
    frameStart_ = start;
    frameEnd_ = end;
    update();
}

double TOverviewPanel::XOf(double t) const {
    const QRectF env = EnvelopeRect();
    return env.left() + (t - view0_) / (view1_ - view0_) * env.width();
}

double TOverviewPanel::TimeAt(double x) const {
    const QRectF env = EnvelopeRect();
    const double f = std::clamp((x - env.left()) / env.width(), 0.0, 1.0);
    return view0_ + f * (view1_ - view0_);
}

QString TOverviewPanel::TipAt(double x) const {
    const double t = TimeAt(x);
    const int hour = std::min(int(t / kSecondsPerHour) + 1, span_.HourCount());
    if (const TSpanGap* gap = span_.GapAt(t)) {
        switch (gap->kind) {
        case ESpanGap::Missing:
            return MissingHourText(hour, HourFileName(file_, hour));
        case ESpanGap::Unreadable:
            return QStringLiteral("Hour %1 could not be read: %2").arg(hour).arg(gap->reason);
        case ESpanGap::Short:
            return ShortHourText(*gap);
        }
    }
    return QStringLiteral("%1 (hour %2)\n%3").arg(RecordingTimeText(t)).arg(hour).arg(kHowTo);
}

// --- Drawing -----------------------------------------------------------------------------------

TOverviewPanel::TAreas TOverviewPanel::Layout(const QRectF& r) const {
    TAreas a;
    const double left = r.left() + kMargin, width = std::max(10.0, r.width() - 2 * kMargin);
    a.text = QRectF(left, r.top(), width, kTextHeight);
    const double axis = axisShown_ ? kAxisHeight : 2;
    a.axis = QRectF(left, r.bottom() - axis, width, axis);
    a.band = QRectF(left, a.axis.top() - kBandHeight, width, kBandHeight);
    const double top = a.text.bottom() + 1;
    a.envelope = QRectF(left, top, width, std::max(8.0, a.band.top() - 1 - top));
    return a;
}

void TOverviewPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, QRectF(rect()), status_);
    if (hasFocus()) {
        QPen focus(palette().highlight().color(), 1, Qt::DotLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TOverviewPanel::Paint(QPainter& p, const QRectF& rect, const QString& caption) const {
    const TAreas a = Layout(rect);
    p.setFont(font());
    const QFontMetricsF fm(p.font());

    // The line of text: what is shown at the left, the stretch at the right.
    const QStaticText& range =
        Text(RecordingTimeText(view0_) + QStringLiteral(" to ") + RecordingTimeText(view1_));
    const double rangeWidth = range.size().width();
    p.setPen(palette().windowText().color());
    const double top = a.text.top() + (a.text.height() - fm.height()) / 2;
    const double room = a.text.width() - rangeWidth - 16;
    const QStaticText& left =
        Text(fm.horizontalAdvance(caption) <= room ? caption
                                                   : fm.elidedText(caption, Qt::ElideRight, room));
    p.drawStaticText(QPointF(a.text.left(), top), left);
    p.drawStaticText(QPointF(a.text.right() - rangeWidth, top), range);
    if (folded_) return;

    DrawEnvelope(p, a.envelope);

    p.fillRect(a.band, Qt::white);
    DrawEpgBand(p, a.band, band_, view0_, view1_);
    HatchDraftedStretches(p, a.band, drafted_, view0_, view1_);
    Outline(p, a.band, kBorderColour, 1);

    // The loaded hour and the detail frame, over the envelope and the band.
    const double span = view1_ - view0_;
    const auto x = [&](double t) {
        return a.envelope.left() + (t - view0_) / span * a.envelope.width();
    };
    const QRectF both(a.envelope.left(), a.envelope.top(), a.envelope.width(),
                      a.band.bottom() - a.envelope.top());
    if (!doc_.Hour().file.isEmpty()) {
        const double h0 = (doc_.Hour().number - 1) * kSecondsPerHour;
        const QRectF hour(x(h0), both.top(), x(h0 + kSecondsPerHour) - x(h0), both.height());
        if (hour.intersects(both)) Outline(p, hour.intersected(both), kHourColour, 1);
    }
    // At least three pixels wide, so that a 10 s frame of a whole day stays visible.
    if (frameEnd_ > frameStart_) {
        const double x0 = x(frameStart_);
        const QRectF frame(x0, both.top(), std::max(x(frameEnd_) - x0, 3.0), both.height());
        if (frame.intersects(both)) Outline(p, frame.intersected(both), Qt::black, 2);
    }

    if (axisShown_) DrawAxis(p, a.axis);
}

void TOverviewPanel::DrawEnvelope(QPainter& p, const QRectF& r) const {
    // On a raster device (the screen, a PNG) the envelope is written pixel by pixel into an
    // image of the device's own resolution and put down in one piece: a line per column through
    // the painter costs a hundred times the envelope itself. Other devices (SVG) get lines.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    const double ratio = raster ? std::max(1.0, p.device()->devicePixelRatioF()) : 1.0;
    const int columns = std::max(1, int(r.width() * ratio));
    const int rows = std::max(1, int(r.height() * ratio));
    if (raster) {
        if (image_.size() != QSize(columns, rows))
            image_ = QImage(columns, rows, QImage::Format_RGB32);
        // Drawn into in its own pixels; the ratio is set again to put it down.
        image_.setDevicePixelRatio(1);
        image_.fill(Qt::white);
    } else {
        p.fillRect(r, Qt::white);
    }
    const double span = view1_ - view0_;
    {
        // Stretches without samples: hatched grey when missing or after a short hour's end,
        // hatched pink when unreadable.
        QPainter gp;
        QPainter& g = raster ? (gp.begin(&image_), gp) : p;
        const QRectF area = raster ? QRectF(0, 0, columns, rows) : r;
        const auto x = [&](double t) { return area.left() + (t - view0_) / span * area.width(); };
        for (const TSpanGap& gap : span_.Gaps()) {
            if (gap.end <= view0_ || gap.start >= view1_) continue;
            const double x0 = std::max(area.left(), x(gap.start));
            const double x1 = std::min(area.right(), x(gap.end));
            const QRectF rect(x0, area.top(), std::max(1.0, x1 - x0), area.height());
            g.fillRect(rect, gap.kind == ESpanGap::Unreadable ? kUnreadableColour : kMissingColour);
            g.fillRect(rect, QBrush(kHatchColour, Qt::BDiagPattern));
        }
        if (gp.isActive()) gp.end();
    }
    if (overview_) {
        overview_->Envelope(view0_, view1_, columns, columns_);
        float lo = 0, hi = 0;
        const bool any = EnvelopeExtent(columns_, lo, hi);
        if (any) {
            // Scaled to the values shown; a flat stretch stands in the middle.
            const double mid = 0.5 * (double(lo) + double(hi));
            double half = 0.5 * (double(hi) - double(lo));
            if (half < 1e-6) half = 0.5;
            const double pad = 2 * ratio, height = rows - 2 * pad;
            const auto y = [&](float v) {
                return std::clamp(int(pad + (mid + half - double(v)) / (2 * half) * height), 0,
                                  rows - 1);
            };
            if (raster) {
                const QRgb ink = kLineColour.rgb();
                uchar* bits = image_.bits();
                const qsizetype stride = image_.bytesPerLine();
                for (int c = 0; c < columns; ++c) {
                    const TOverviewColumn& col = columns_[size_t(c)];
                    if (col.gap) continue;
                    uchar* at = bits + y(col.hi) * stride + c * 4;
                    for (int k = y(col.hi), end = y(col.lo); k <= end; ++k, at += stride)
                        *reinterpret_cast<QRgb*>(at) = ink;
                }
            } else {
                lines_.clear();
                const int left = int(r.left()), top = int(r.top());
                for (int c = 0; c < columns; ++c) {
                    const TOverviewColumn& col = columns_[size_t(c)];
                    if (!col.gap)
                        lines_.emplace_back(left + c, top + y(col.hi), left + c, top + y(col.lo));
                }
                p.setPen(QPen(kLineColour, 1));
                p.drawLines(lines_.data(), int(lines_.size()));
            }
        }
    }
    if (raster) {
        image_.setDevicePixelRatio(ratio);
        p.drawImage(r.topLeft(), image_);
    }
    NameGaps(p, r);
    Outline(p, r, kBorderColour, 1);
}

void TOverviewPanel::NameGaps(QPainter& p, const QRectF& r) const {
    // Each gap says what it is at its top left where it is wide enough for its words, on a
    // white ground that leaves the hatching below it in view.
    const double span = view1_ - view0_;
    p.setPen(palette().windowText().color());
    for (const TSpanGap& gap : span_.Gaps()) {
        if (gap.end <= view0_ || gap.start >= view1_) continue;
        const double x0 = std::max(r.left(), r.left() + (gap.start - view0_) / span * r.width());
        const double x1 = std::min(r.right(), r.left() + (gap.end - view0_) / span * r.width());
        const QStaticText& text = Text(gap.Text());
        const QSizeF size = text.size();
        if (size.width() + 8 > x1 - x0 || 2 * size.height() > r.height()) continue;
        const QPointF at(x0 + 4, r.top() + 2);
        p.fillRect(QRectF(at, size).adjusted(-2, 0, 2, 0), Qt::white);
        p.drawStaticText(at, text);
    }
}

const QStaticText& TOverviewPanel::Text(const QString& text) const {
    // Laying out a text costs more than drawing the whole envelope; the same few texts come back
    // at every repaint and zoom.
    auto it = texts_.find(text);
    if (it == texts_.end()) {
        if (texts_.size() > 512) texts_.clear();
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.setPerformanceHint(QStaticText::AggressiveCaching);
        s.prepare(QTransform(), font());
        it = texts_.insert(text, s);
    }
    return *it;
}

void TOverviewPanel::DrawAxis(QPainter& p, const QRectF& r) const {
    const double span = view1_ - view0_;
    if (!(span > 0)) return;
    // The timeline's ticks: the same steps and the same time texts.
    const double step =
        TimeAxisStep(span, r.width(), Text(QStringLiteral("00:00:00")).size().width());
    p.setPen(palette().windowText().color());
    for (double t = std::ceil(view0_ / step) * step; t <= view1_ + 1e-9; t += step) {
        const double x = r.left() + (t - view0_) / span * r.width();
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + 4));
        const QStaticText& text = Text(RecordingTimeText(t));
        const double w = text.size().width();
        p.drawStaticText(QPointF(std::clamp(x - w / 2, r.left(), r.right() - w), r.top() + 4),
                         text);
    }
}

// --- Picture -----------------------------------------------------------------------------------

bool TOverviewPanel::WritePicture(const QString& path, QString& error) const {
    const QString caption = RecordingName();
    const QRectF area(QPointF(0, 0), QSizeF(kPictureSize));
    return WritePictureFile(
        path, kPictureSize, QStringLiteral("Recording overview"),
        [&](QPainter& p) {
            p.fillRect(area, Qt::white);
            Paint(p, area, caption);
        },
        error);
}

void TOverviewPanel::SavePicture() {
    const QString base = file_.isEmpty()
                             ? QDir(DataDirectory()).filePath(QStringLiteral("recording"))
                             : PathWithoutExtension(file_);
    const QString name = Dialogs().saveFileName(
        QStringLiteral("Save overview picture"), base + QStringLiteral("_overview.svg"),
        QStringLiteral("SVG picture (*.svg);;PNG picture (*.png)"));
    if (name.isEmpty()) return;
    QString error;
    if (!WritePicture(name, error)) {
        Dialogs().showMessage(QStringLiteral("Error saving overview picture: ") + error,
                              MsgKind::Error);
        return;
    }
    status_ = QStringLiteral("Overview saved as ") + name;
    update();
}

// --- Mouse and keys ----------------------------------------------------------------------------

void TOverviewPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || folded_) return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressX_ = e->position().x();
    pressView0_ = view0_;
}

void TOverviewPanel::mouseMoveEvent(QMouseEvent* e) {
    const double x = e->position().x();
    if (!pressed_) return;
    if (!dragging_ && std::abs(x - pressX_) >= QApplication::startDragDistance()) {
        dragging_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (!dragging_) return;
    const double span = view1_ - view0_;
    const double dt = (x - pressX_) / EnvelopeRect().width() * span;
    SetView(pressView0_ - dt, pressView0_ - dt + span);
}

void TOverviewPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    const bool click = !dragging_;
    pressed_ = dragging_ = false;
    setCursor(Qt::CrossCursor);
    const double x = e->position().x();
    const QRectF env = EnvelopeRect();
    if (click && x >= env.left() && x <= env.right() && !file_.isEmpty())
        emit timeClicked(TimeAt(x));
}

void TOverviewPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !folded_) ShowWhole();
}

void TOverviewPanel::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0 || folded_) return QWidget::wheelEvent(e);
    // One notch in shows four fifths of the stretch.
    ZoomAt(e->position().x(), std::pow(0.8, dy / 120.0));
    e->accept();
}

bool TOverviewPanel::PanelKey(int key) {
    const double span = view1_ - view0_;
    const double centre = EnvelopeRect().center().x();
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_0:
        ShowWhole();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAt(centre, 0.5);
        return true;
    case Qt::Key_Minus:
        ZoomAt(centre, 2);
        return true;
    case Qt::Key_PageUp:
        SetView(view0_ - span / 2, view1_ - span / 2);
        return true;
    case Qt::Key_PageDown:
        SetView(view0_ + span / 2, view1_ + span / 2);
        return true;
    default:
        return false;
    }
}

void TOverviewPanel::keyPressEvent(QKeyEvent* e) {
    if (!PanelKey(e->key())) QWidget::keyPressEvent(e);
}

void TOverviewPanel::focusInEvent(QFocusEvent* e) {
    // The main window looks at every key of its controls before they do, and takes Home for the
    // detail chart. Installed again now, this panel's own filter comes first, so its few keys
    // stay with it while it has the focus; every other key still reaches the window.
    installEventFilter(this);
    update();
    QWidget::focusInEvent(e);
}

bool TOverviewPanel::eventFilter(QObject* o, QEvent* e) {
    if (o == this && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && IsPanelKey(k->key())) {
            // The release goes nowhere either: a lone release would run the window's command.
            if (e->type() == QEvent::KeyPress) PanelKey(k->key());
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TOverviewPanel::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* whole = menu.addAction(QStringLiteral("Show the whole recording"));
    QAction* save = menu.addAction(QStringLiteral("Save overview picture..."));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == whole) ShowWhole();
    if (chosen == save) SavePicture();
}

bool TOverviewPanel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Over the line of text the whole of it, which may be cut short on the screen.
        const bool onText = folded_ || help->pos().y() < EnvelopeRect().top();
        QToolTip::showText(help->globalPos(), onText ? status_ : TipAt(help->pos().x()), this);
        return true;
    }
    if (e->type() == QEvent::FocusOut) update();
    return QWidget::event(e);
}

} // namespace analyser
