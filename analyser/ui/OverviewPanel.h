// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The overview panel: the whole recording of the loaded channel on one time axis, from its start
// to the end it was planned to have (or its marks when later), times written h:mm:ss. The min/max
// envelope of every hour file of the recording, the stretches without samples hatched and named
// (missing hours, the rest of a short hour), the mark band under it, the loaded hour and the
// detail frame outlined. The timeline under it shows the stretch this panel shows. The wheel zooms
// around the mouse (from the whole recording down to a minute), dragging pans, a double click or
// Home shows everything again, and a click picks a time (where the frame then goes is the window's
// to say).
//
// It watches the document's hour: when a file of another recording or channel comes, the
// pyramid of that recording is built on a worker thread while the window goes on; the next hour
// of the same recording keeps the one built. The worker only reads files and hands the finished
// pyramid over by a queued signal; a newer build or the panel's end cancels it and waits for it.

#include "AnalysisDocument.h"
#include "EpgTimeline.h"
#include "RecordingOverview.h"
#include "RecordingSpan.h"

#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QStaticText>
#include <QWidget>
#include <memory>
#include <thread>
#include <vector>

class QLine;

namespace analyser {

class TOverviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TOverviewPanel(const TAnalysisDocument& doc, QWidget* parent = nullptr);
    ~TOverviewPanel() override;

    // The height the window gives the panel: a line of text, the envelope, the mark band and the
    // time axis; without the axis (when the timeline's is right under it); folded to its line of
    // text.
    static constexpr int kHeight = 72;
    static constexpr int kHeightWithoutAxis = 58;
    static constexpr int kFoldedHeight = 17;
    // The narrowest stretch the wheel and the keys zoom into, in seconds.
    static constexpr double kMinSpan = 60;

    // The pyramid on show (null while none is built), and whether one is being built.
    const std::shared_ptr<const TRecordingOverview>& Overview() const { return overview_; }
    bool Building() const { return building_; }
    // The hour files of the recording on show, as FindRecordingHourFiles gives them.
    const std::vector<QString>& HourFiles() const { return files_; }
    // The line above the envelope: how far a build is, or what the overview shows.
    const QString& StatusText() const { return status_; }
    // The recording's span: how far it reaches and where it has no samples. The headers are
    // surveyed as soon as a recording comes; the build then knows its hours for sure.
    const TRecordingSpan& Span() const { return span_; }

    // Folded, only the line of text shows; the axis may be left to the timeline under it.
    void SetFolded(bool folded);
    bool Folded() const { return folded_; }
    void SetAxisShown(bool shown);
    bool AxisShown() const { return axisShown_; }

    // Shows a pyramid built elsewhere, as a finished build would.
    void SetOverview(std::shared_ptr<const TRecordingOverview> overview);
    // Stops a build under way and waits for its thread.
    void CancelBuild();

    // The stretch shown, in seconds from the start of hour 1, and all there is to show.
    double ViewStart() const { return view0_; }
    double ViewEnd() const { return view1_; }
    double WholeEnd() const { return whole_; }
    // Shows [t0, t1], kept within the recording and at least kMinSpan wide.
    void SetView(double t0, double t1);
    void ShowWhole();
    // Zooms by factor (below 1 in, above 1 out) keeping the time at x where it is.
    void ZoomAt(double x, double factor);

    // The stretch the detail chart shows, outlined.
    void SetFrame(double start, double end);

    // Where the envelope lies in the panel; x of a time and the time of an x over it.
    QRectF EnvelopeRect() const { return Layout(QRectF(rect())).envelope; }
    QRectF BandRect() const { return Layout(QRectF(rect())).band; }
    double XOf(double t) const;
    double TimeAt(double x) const;
    // What the tooltip says at x: why an hour is missing or unreadable, else the time there.
    QString TipAt(double x) const;

    // Draws the panel into rect (the widget, the saved picture and the benchmark draw the same);
    // caption stands in the line of text at the top.
    void Paint(QPainter& p, const QRectF& rect, const QString& caption) const;
    // Asks for a file (SVG or PNG by its suffix) and saves the picture through the dialogs.
    void SavePicture();
    // Writes the picture to path; false and why on failure.
    bool WritePicture(const QString& path, QString& error) const;

signals:
    // A click (not a drag) over the envelope or the band, at t seconds.
    void timeClicked(double t);
    // A new pyramid is on show (or none).
    void overviewChanged();
    // The stretch shown changed (zoom, pan, or a recording of another length).
    void viewChanged(double t0, double t1);

    // From the worker thread, queued to the panel's own.
    void buildProgress(quint64 generation, int percent);
    void buildFinished(quint64 generation, std::shared_ptr<const TRecordingOverview> overview);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct TAreas {
        QRectF text, envelope, band, axis;
    };
    TAreas Layout(const QRectF& r) const;
    // A key the panel keeps for itself while it has the focus; true when it was one.
    bool PanelKey(int key);
    void HourMayHaveChanged();
    void StartBuild(std::vector<QString> files);
    void Finished(quint64 generation, std::shared_ptr<const TRecordingOverview> overview);
    void Progress(quint64 generation, int percent);
    void RefreshBand();
    // The span of the hours known and the marks, the view kept on it; true when what the span
    // names changed.
    bool UpdateSpan();
    void UpdateStatus();
    QString RecordingName() const;
    void DrawEnvelope(QPainter& p, const QRectF& r) const;
    void DrawAxis(QPainter& p, const QRectF& r) const;
    void NameGaps(QPainter& p, const QRectF& r) const;
    const QStaticText& Text(const QString& text) const;

    const TAnalysisDocument& doc_;
    std::shared_ptr<const TRecordingOverview> overview_;
    TRecordingOverview survey_; // the headers of the recording on show
    TRecordingSpan span_;
    std::vector<QString> files_;
    QString file_; // the hour file the recording was last looked up for
    bool checkQueued_ = false;

    std::thread worker_;
    std::shared_ptr<TOverviewBuildControl> control_;
    quint64 generation_ = 0;
    bool building_ = false;
    int percent_ = 0;

    TEpgBand band_;
    std::vector<std::pair<double, double>> drafted_; // stretches of drafted marks, hatched
    bool folded_ = false, axisShown_ = true;
    QString status_;
    double view0_ = 0, view1_ = kSecondsPerHour, whole_ = kSecondsPerHour;
    double frameStart_ = 0, frameEnd_ = 0;
    // A press starts a click; moving past the drag distance turns it into a pan.
    bool pressed_ = false, dragging_ = false;
    double pressX_ = 0, pressView0_ = 0;
    // Reused by every paint.
    mutable std::vector<TOverviewColumn> columns_;
    mutable std::vector<QLine> lines_;
    mutable QImage image_;
    mutable QHash<QString, QStaticText> texts_;
};

} // namespace analyser

Q_DECLARE_METATYPE(std::shared_ptr<const TRecordingOverview>)
