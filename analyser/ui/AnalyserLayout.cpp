// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser's main window, built and placed: its panels, charts, buttons, menu and status bar,
// and where each goes when the window changes its size.

#include "AnalyserMain.h"
#include "DetailPanel.h"
#include "GridPanel.h"
#include "HourPanel.h"
#include "OverviewPanel.h"

#include "AnalyserCharts.h"
#include "ChartStore.h"

#include "ChartWidgets.h"
#include "EpgTimelineBar.h"
#include "FormPlacement.h"
#include "Numbers.h"
#include "Paths.h"
#include "ZorApplication.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>
#include <qcustomplot.h>

#include <algorithm>

namespace {

constexpr int kFilePanelHeight = 65;
constexpr int kControlPanelHeight = 132;
constexpr int kMaxHourPanelHeight = 250;
constexpr int kScalePanelWidth = 232;
constexpr int kMinWidth = 886, kMinHeight = 542;
// The least room the controls need before the canvas scrolls: what a 1600x1000 screen leaves at
// a scale factor of 2, less the menu bar and the status bar.
// Each chart keeps this height at least, enough for its five value labels.
constexpr int kMinChartHeight = 110;
constexpr int kFrameStripHeight = 30;
constexpr int kCanvasMinWidth = 780;
constexpr int kCanvasMinHeight = kFilePanelHeight + TEpgTimelineBar::kHeight + kMinChartHeight +
                                 kFrameStripHeight + kMinChartHeight + kControlPanelHeight +
                                 analyser::TOverviewPanel::kHeight;
// The grid and the findings share a column down the right side, beside the detail chart and the
// control panel: a quarter of the window unless the user moves its edge, at least what the grid's
// three columns and its row numbers need. The detail chart and the control panel keep the rest,
// at least enough for the scale and thirteen waveform buttons.
constexpr int kSideMinWidth = 250;
constexpr int kSideMaxWidth = 440;
constexpr int kLeftMinWidth = 480;
// A first start (nothing stored) takes this share of the screen's free area.
constexpr double kFirstStartShare = 0.9;

QPushButton* Button(const QString& caption, QWidget* parent, const QString& accessible = {}) {
    auto* b = new QPushButton(caption, parent);
    if (!accessible.isEmpty()) b->setAccessibleName(accessible);
    return b;
}

} // namespace

// --- Start-up and shutdown -----------------------------------------------------------------------

TfrmMain::TfrmMain(bool skipStoredPlacement, QWidget* parent)
    : QMainWindow(parent), skipPlacement_(skipStoredPlacement) {
    setWindowTitle(QStringLiteral("Velmora"));
    sbCanvas = new QScrollArea(this);
    sbCanvas->setObjectName(QStringLiteral("sbCanvas"));
    sbCanvas->setFrameShape(QFrame::NoFrame);
    sbCanvas->setFocusPolicy(Qt::NoFocus);
    sbCanvas->setWidgetResizable(true);
    pnCanvas = new QWidget;
    pnCanvas->setMinimumSize(kCanvasMinWidth, kCanvasMinHeight);
    sbCanvas->setWidget(pnCanvas);
    setCentralWidget(sbCanvas);
    resize(FirstStartSize(this, QSize(kMinWidth, kMinHeight), kFirstStartShare));

    CreateFilePanel();
    CreateHourPanel();
    CreateDetailPanel();
    CreateControlPanel();
    CreateMenu();
    CreateMenuBar();
    CreateEditMenu();
    CreateStatusBar();
    SetupAnalysisGrid();
    // The checks go by the settings of the EPG variables window, which says when they change.
    doc_.SetCheckSettings(LoadCheckSettings(SettingsFileName()));
    CreateMarkChecks();
    // The overview of the whole recording, above the timeline; a click there goes where a click
    // on the timeline goes.
    overview_ = new analyser::TOverviewPanel(doc_, pnCanvas);
    connect(overview_, &analyser::TOverviewPanel::timeClicked, this,
            [this](double t) { pbTimelineClick(t); });
    connect(&doc_, &TAnalysisDocument::labelsChanged, this, [this] {
        for (int k = 0; k < TWaves::kSlots; ++k)
            bnWave[size_t(k)]->setText(doc_.LabelName(k + 1));
    });

    // The minimum is cut to the screen's free area, so a large scale factor never pushes the
    // status bar off the screen; the canvas scrolls instead.
    SetFittingMinimumSize(this, QSize(kMinWidth, kMinHeight));
    if (!skipPlacement_) RestoreFormPlacement(this, QStringLiteral("frmMain"));

    bnHourPrev->setEnabled(false);
    bnHourNext->setEnabled(false);
    gbCursorPos->setVisible(false);

    frameLength_ = kDefaultFrameLength;
    labFrameLen->setText(Format("%ds", frameLength_));
    UpdateMoveHints();
    SetDetailView(TDetailMode::Raw, TProcessing::None);

    detailPanel_->Chart()->yAxis->setTicker(QSharedPointer<TFixedTicker>::create(2.5));
    detailPanel_->Chart()->yAxis->setRange(-5, 5);
    hourPanel_->SetSpan(hourMin_, hourMax_);
    SetFrame(frameLength_, 0);

    labHourNum->setText(QStringLiteral("?"));
    if (!waves_.UsesDefaultWaveNames()) ApplyWaveLabels();
    spVersion->setText(ProgramShortForm());
    ShowStatus(QStringLiteral("OK"));

    // Keys reach the window before the control that has the focus, and the wheel over the
    // track bars moves them one step at a time; both need to see events of every control of the
    // window, also of those made later (see eventFilter).
    WatchEventsOf(this);
}

void TfrmMain::WatchEventsOf(QWidget* w, bool watch) {
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    for (QWidget* c : children)
        watch ? c->installEventFilter(this) : c->removeEventFilter(this);
    watch ? w->installEventFilter(this) : w->removeEventFilter(this);
}

TfrmMain::~TfrmMain() {
    WatchEventsOf(this, false);
    if (windowHandle()) windowHandle()->removeEventFilter(this);
    // The grid's history goes with the children, after this window's own members: it must not
    // call back into them on its way (clearing it announces a new index).
    if (gridHistory_) gridHistory_->disconnect(this);
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmMain")); });
}

void TfrmMain::CreateFilePanel() {
    pnFile = new QWidget(pnCanvas);
    bnStartAnalysis = Button(QStringLiteral("START"), pnFile);
    bnStartAnalysis->setToolTip(QStringLiteral("Open an hour file"));
    bnStartAnalysis->setStyleSheet(
        QStringLiteral("QPushButton { background-color: blue; color: white; font-weight: bold; }"
                       "QPushButton:pressed { background-color: navy; }"));
    connect(bnStartAnalysis, &QPushButton::clicked, this, [this] { bnStartAnalysisClick(); });

    labFile = new QLabel(pnFile);
    labFile->setStyleSheet(QStringLiteral("background-color: silver; font-weight: bold;"));
    labComment1 = new QLabel(pnFile);
    labComment2 = new QLabel(pnFile);
    labComment3 = new QLabel(pnFile);
    for (QLabel* l : {labFile, labComment1, labComment2, labComment3})
        l->setIndent(4);
    for (QLabel* l : {labComment2, labComment3})
        l->setStyleSheet(QStringLiteral("background-color: white;"));

    bnHourPrev = Button(QStringLiteral("<H"), pnFile, QStringLiteral("Previous hour"));
    bnHourPrev->setToolTip(QStringLiteral("Previous hour"));
    bnHourNext = Button(QStringLiteral("H>"), pnFile, QStringLiteral("Next hour"));
    bnHourNext->setToolTip(QStringLiteral("Next hour"));
    connect(bnHourPrev, &QPushButton::clicked, this, [this] { bnHourPrevClick(); });
    connect(bnHourNext, &QPushButton::clicked, this, [this] { bnHourNextClick(); });

    bevHour = new QFrame(pnFile);
    bevHour->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    labHourCaption = new QLabel(QStringLiteral("Hour"), bevHour);
    labHourNum = new QLabel(bevHour);
    QFont f = labHourCaption->font();
    f.setBold(true);
    labHourCaption->setFont(f);
    f.setPointSize(f.pointSize() * 2);
    labHourNum->setFont(f);
    labHourCaption->setAlignment(Qt::AlignCenter);
    labHourNum->setAlignment(Qt::AlignCenter);
}

void TfrmMain::CreateHourPanel() {
    hourPanel_ = new THourPanel(doc_, pnCanvas);
    hourPanel_->loading = [this] { return loading_; };
    connect(hourPanel_, &THourPanel::timeClicked, this,
            [this](double t) { chHourClickBackground(t); });
    connect(hourPanel_->InspectButton(), &QToolButton::clicked, this,
            [this] { bnInspectHourClick(); });
}

void TfrmMain::CreateDetailPanel() {
    detailPanel_ = new TDetailPanel(doc_, hourPanel_->Graph()->data(), pnCanvas);
    pnFrameStrip = detailPanel_->FrameStrip();
    labFrameMin = new QLabel(pnFrameStrip);
    labFrameMin->setAlignment(Qt::AlignCenter);
    labFrameMin->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));

    struct MoveButton {
        QPushButton** button;
        const char* caption;
        const char* name;
        int tag;
        bool seconds;
    };
    const MoveButton moves[] = {
        {&bnFramePrev5, "<<", "Frame back far", -5, false},
        {&bnFramePrev1, "<", "Frame back", -1, false},
        {&bnFramePrevFix1, "1", "One second back", -1, true},
        {&bnFrameNextFix1, "1", "One second forward", 1, true},
        {&bnFrameNext1, ">", "Frame forward", 1, false},
        {&bnFrameNext5, ">>", "Frame forward far", 5, false},
    };
    for (const auto& m : moves) {
        QPushButton* b =
            Button(QString::fromLatin1(m.caption), pnFrameStrip, QString::fromLatin1(m.name));
        b->setProperty("Tag", m.tag);
        b->setProperty("Seconds", m.seconds);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] {
            bnFrameMoveClick(b, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
        *m.button = b;
    }
    labFrameSize = new QLabel(QStringLiteral("frame size"), pnFrameStrip);
    labFrameSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bnPrevFrameLen = Button(QStringLiteral("-"), pnFrameStrip, QStringLiteral("Shorter frame"));
    bnPrevFrameLen->setToolTip(QStringLiteral("Shorter frame"));
    bnNextFrameLen = Button(QStringLiteral("+"), pnFrameStrip, QStringLiteral("Longer frame"));
    bnNextFrameLen->setToolTip(QStringLiteral("Longer frame"));
    labFrameLen = new QLabel(pnFrameStrip);
    labFrameLen->setAlignment(Qt::AlignCenter);
    connect(bnPrevFrameLen, &QPushButton::clicked, this, [this] { bnPrevFrameLenClick(); });
    connect(bnNextFrameLen, &QPushButton::clicked, this, [this] { bnNextFrameLenClick(); });

    QCustomPlot* chart = detailPanel_->Chart();
    connect(chart, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* e) { chDetailsMousePress(e); });
    connect(chart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* e) { chDetailsMouseMove(e); });
    connect(chart, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent*) { draggingCursor_ = false; });
    connect(detailPanel_->InspectButton(), &QToolButton::clicked, this,
            [this] { bnInspectDetailsClick(); });
}

void TfrmMain::CreateControlPanel() {
    pnControl = new QWidget(pnCanvas);

    pnScale = new QWidget(pnControl);
    tbOffset = new QSlider(Qt::Vertical, pnScale);
    tbOffset->setRange(kOffsetMin, kOffsetMax);
    tbOffset->setValue(0);
    tbOffset->setAccessibleName(QStringLiteral("Offset"));
    tbRange = new QSlider(Qt::Vertical, pnScale);
    tbRange->setRange(kRangeMin, kRangeMax);
    tbRange->setValue(kRangeStart);
    tbRange->setPageStep(1);
    tbRange->setAccessibleName(QStringLiteral("Range"));
    for (QSlider* s : {tbOffset, tbRange}) {
        s->setTickPosition(QSlider::TicksRight);
        s->setFocusPolicy(Qt::ClickFocus);
    }
    tbOffset->setTickInterval(10);
    labOffset = new QLabel(QStringLiteral("Offset 0V"), pnScale);
    labRange = new QLabel(QStringLiteral("Range 5V"), pnScale);
    labOffsetTop = new QLabel(QStringLiteral("5,0"), pnScale);
    labOffsetBottom = new QLabel(QStringLiteral("-5,0"), pnScale);
    labOffsetTop->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labOffsetBottom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int p = kRangeMin; p <= kRangeMax; ++p)
        labRangeTicks[p - 1] = new QLabel(QString::fromLatin1(ScaleForRange(p).label), pnScale);
    connect(tbOffset, &QSlider::valueChanged, this, [this] { tbOffsetChange(); });
    connect(tbRange, &QSlider::valueChanged, this, [this] { tbRangeChange(); });

    pnWave = new QWidget(pnControl);
    gbCursorPos = new QGroupBox(QStringLiteral("Position"), pnWave);
    bnLeft = Button(QStringLiteral("<"), gbCursorPos, QStringLiteral("Cursor back"));
    bnLeft->setToolTip(QStringLiteral("Cursor back"));
    bnLeft->setProperty("Tag", -1);
    bnRight = Button(QStringLiteral(">"), gbCursorPos, QStringLiteral("Cursor forward"));
    bnRight->setToolTip(QStringLiteral("Cursor forward"));
    bnRight->setProperty("Tag", 1);
    for (QPushButton* b : {bnLeft, bnRight}) {
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, b] { bnCursorMoveClick(b); });
    }
    labCursorX = new QLabel(gbCursorPos);
    labCursorY = new QLabel(gbCursorPos);
    QFont bold = labCursorX->font();
    bold.setBold(true);
    labCursorX->setFont(bold);
    labCursorY->setFont(bold);

    pnWaveButtons2 = new QWidget(pnWave);
    const QStringList names = TWaves::DefaultWaveNames();
    for (int k = 1; k <= 13; ++k) {
        QPushButton* b = Button(k <= 12 ? names.value(k - 1) : QStringLiteral("T"), pnWaveButtons2);
        b->setObjectName(QStringLiteral("bnWave_%1").arg(k));
        b->setProperty("Tag", k);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(k <= 12 ? QStringLiteral("Mark a waveform start (F%1)").arg(k)
                              : QStringLiteral("Mark the end of the recording"));
        connect(b, &QPushButton::clicked, this, [this, k] { bnWaveClick(k); });
        bnWave[k - 1] = b;
        if (k <= 12) {
            QLabel* l = new QLabel(QStringLiteral("F%1").arg(k), pnWaveButtons2);
            l->setFont(bold);
            labFKey[k - 1] = l;
        }
    }
    // II-2 and II-3 appear only once a phloem phase has been marked.
    for (int k : {9, 10}) {
        bnWave[k - 1]->setVisible(false);
        labFKey[k - 1]->setVisible(false);
    }

    gridPanel_ = new TGridPanel(doc_, pnCanvas);
    pnGrid = gridPanel_;
    labGridCaption = gridPanel_->Caption();
    grAnalysis = gridPanel_->Table();
    bnMenuAnalysis = gridPanel_->MenuButton();
    connect(grAnalysis, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { puAnalysis->popup(grAnalysis->viewport()->mapToGlobal(p)); });
    connect(bnMenuAnalysis, &QPushButton::clicked, this, [this] { bnMenuAnalysisClick(); });
}

void TfrmMain::CreateMenu() {
    puAnalysis = new QMenu(this);
    auto item = [this](const QString& caption, const QString& shortcut, void (TfrmMain::*f)()) {
        QAction* a = puAnalysis->addAction(caption);
        // The shortcuts are shown in the menu; the key handler runs the commands, so they are
        // not registered with the window a second time.
        if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
        connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
        return a;
    };
    miHelp = item(QStringLiteral("Help"), {}, &TfrmMain::miHelpClick);
    puAnalysis->addSeparator();
    miDefineLabels =
        item(QStringLiteral("Define waveform labels"), {}, &TfrmMain::miDefineLabelsClick);
    miShowLabels = item(QStringLiteral("Show waveform labels"), {}, &TfrmMain::miShowLabelsClick);
    miShowLabels->setCheckable(true);
    puAnalysis->addSeparator();
    miSmooth = item(QStringLiteral("Smooth"), QStringLiteral("Ctrl+O"), &TfrmMain::miSmoothClick);
    miSmooth->setCheckable(true);
    miFilter = item(QStringLiteral("Filter"), QStringLiteral("Ctrl+F"), &TfrmMain::miFilterClick);
    miFilter->setCheckable(true);
    miSpectrum =
        item(QStringLiteral("Spectrum"), QStringLiteral("Ctrl+T"), &TfrmMain::miSpectrumClick);
    puAnalysis->addSeparator();
    miEditValue =
        item(QStringLiteral("Edit value"), QStringLiteral("Ctrl+E"), &TfrmMain::miEditValueClick);
    miEditValue->setVisible(false);
    miDeleteRow =
        item(QStringLiteral("Delete row"), QStringLiteral("Ctrl+D"), &TfrmMain::miDeleteRowClick);
    miClearGrid = item(QStringLiteral("Clear grid"), {}, &TfrmMain::miClearGridClick);
    puAnalysis->addSeparator();
    miLoadGrid = item(QStringLiteral("Load other grid"), {}, &TfrmMain::miLoadGridClick);
    miSaveGrid = item(QStringLiteral("Save this grid"), {}, &TfrmMain::miSaveGridClick);
    puAnalysis->addSeparator();
    miSaveAscii =
        item(QStringLiteral("Save measured data as ASCII"), {}, &TfrmMain::miSaveAsciiClick);
    puAnalysis->addSeparator();
    miEpgVars = item(QStringLiteral("EPG variables"), {}, &TfrmMain::miEpgVarsClick);
}

void TfrmMain::CreateStatusBar() {
    spStatus = new QLabel(QStringLiteral("Info ..."), this);
    spVersion = new QLabel(this);
    spVersion->setFixedWidth(180);
    statusBar()->addWidget(spStatus, 1);
    statusBar()->addWidget(spVersion);
    statusBar()->setCursor(Qt::PointingHandCursor);
}

// --- Arrangement ---------------------------------------------------------------------------------

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ArrangeControls();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // With no control focused a shortcut's key goes to the window's own handle.
    if (windowHandle()) windowHandle()->installEventFilter(this);
    KeepFrameOnScreen(this);
    ArrangeControls();
}

void TfrmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The window system has put on the frame by now.
        KeepFrameOnScreen(this);
        ArrangeControls();
    }
}

void TfrmMain::ArrangeControls() {
    QWidget* cw = pnCanvas;
    const int w = cw->width(), h = cw->height();
    // The overview and the timeline under it.
    const int overviewH = analyser::TOverviewPanel::kHeight;
    const int timelineH = overviewH + TEpgTimelineBar::kHeight;
    const int hourH =
        std::max(kMinChartHeight,
                 std::min(kMaxHourPanelHeight,
                          (h - kControlPanelHeight - kFilePanelHeight - timelineH - 20) / 2));
    pnFile->setGeometry(0, 0, w, kFilePanelHeight);
    overview_->setGeometry(kCaptionWidth, kFilePanelHeight, w - kCaptionWidth - 4, overviewH);
    pbTimeline->setGeometry(kCaptionWidth, kFilePanelHeight + overviewH, w - kCaptionWidth - 4,
                            TEpgTimelineBar::kHeight);
    // Under the timeline: the charts and the control panel at the left, the grid and the
    // findings in the column at the right.
    const int chartsTop = kFilePanelHeight + timelineH;
    const int lowerH = std::max(hourH + kFrameStripHeight + kControlPanelHeight, h - chartsTop);
    const int lowerW = ArrangeLowerArea(chartsTop, w, lowerH);
    hourPanel_->setGeometry(0, 0, lowerW, hourH);
    hourPanel_->Arrange();
    pnControl->setGeometry(0, lowerH - kControlPanelHeight, lowerW, kControlPanelHeight);
    detailPanel_->setGeometry(0, hourH, lowerW, lowerH - hourH - kControlPanelHeight);

    // File panel.
    const int startW = 90, hourBtnW = 36, bevW = 70, fh = kFilePanelHeight - 8;
    bnStartAnalysis->setGeometry(4, 4, startW, fh);
    const int colW = std::max(40, (w - startW - 2 * hourBtnW - bevW - 40) / 2);
    int x = 4 + startW + 8;
    labFile->setGeometry(x, 4, colW, 26);
    labComment1->setGeometry(x, 34, colW, 26);
    x += colW + 8;
    labComment2->setGeometry(x, 4, colW, 26);
    labComment3->setGeometry(x, 34, colW, 26);
    x += colW + 8;
    bnHourPrev->setGeometry(x, 4, hourBtnW, fh);
    x += hourBtnW + 4;
    bevHour->setGeometry(x, 4, bevW, fh);
    labHourCaption->setGeometry(2, 2, bevW - 4, 16);
    labHourNum->setGeometry(2, 18, bevW - 4, fh - 20);
    x += bevW + 4;
    bnHourNext->setGeometry(x, 4, hourBtnW, fh);
    ShowFileName(doc_.Hour().file);
    for (QLabel* l : {labComment1, labComment2, labComment3})
        ShowElided(l);

    // Detail control strip: the frame start in the middle, the move buttons to both sides. The
    // gaps shrink when the strip is too narrow for the full ones.
    detailPanel_->Arrange(kFrameStripHeight);
    const int bw = 30, bh = 24, by = 3, minW = 80;
    const int captionW = labFrameSize->fontMetrics().horizontalAdvance(labFrameSize->text()) + 6;
    const int lengthW = captionW + 4 + 22 + 4 + 32 + 4 + 22;
    const int fixedRight = minW / 2 + 3 * bw + lengthW + 4;
    // Room for three gaps and the space before "frame size" (twice a gap).
    const int gap = std::clamp((lowerW / 2 - fixedRight) / 5, 6, 32);
    // A narrow strip moves the middle to the left rather than cut the frame size controls.
    const int rightNeeded = minW / 2 + 3 * (gap + bw) + 2 * gap + lengthW + 4;
    const int mid = std::max(minW / 2 + 3 * (gap + bw), std::min(lowerW / 2, lowerW - rightNeeded));
    labFrameMin->setGeometry(mid - minW / 2, by, minW, bh);
    x = mid - minW / 2;
    for (QPushButton* b : {bnFramePrevFix1, bnFramePrev1, bnFramePrev5}) {
        x -= gap + bw;
        b->setGeometry(x, by, bw, bh);
    }
    x = mid + minW / 2;
    for (QPushButton* b : {bnFrameNextFix1, bnFrameNext1, bnFrameNext5}) {
        x += gap;
        b->setGeometry(x, by, bw, bh);
        x += bw;
    }
    x += 2 * gap;
    labFrameSize->setGeometry(x, by, captionW, bh);
    x += captionW + 4;
    bnPrevFrameLen->setGeometry(x, by + 1, 22, 22);
    x += 22 + 4;
    labFrameLen->setGeometry(x, by, 32, bh);
    x += 32 + 4;
    bnNextFrameLen->setGeometry(x, by + 1, 22, 22);

    // Control panel: scale at the left, waveform buttons beside it.
    pnScale->setGeometry(0, 0, kScalePanelWidth, kControlPanelHeight);
    pnWave->setGeometry(kScalePanelWidth, 0, std::max(0, lowerW - kScalePanelWidth),
                        kControlPanelHeight);

    const int sliderTop = 4, sliderH = 100;
    labOffsetTop->setGeometry(4, sliderTop, 40, 14);
    labOffsetBottom->setGeometry(4, sliderTop + sliderH - 14, 40, 14);
    tbOffset->setGeometry(50, sliderTop, 28, sliderH);
    labOffset->setGeometry(8, sliderTop + sliderH + 4, 108, 18);
    tbRange->setGeometry(150, sliderTop, 28, sliderH);
    for (int p = kRangeMin; p <= kRangeMax; ++p) {
        const int y = sliderTop + 2 + (kRangeMax - p) * (sliderH - 16) / (kRangeMax - kRangeMin);
        labRangeTicks[p - 1]->setGeometry(182, y, 44, 14);
    }
    labRange->setGeometry(124, sliderTop + sliderH + 4, 104, 18);

    const int boxW = std::max(0, pnWave->width() - 8);
    gbCursorPos->setGeometry(4, 2, boxW, 50);
    bnLeft->setGeometry(8, 20, 32, 24);
    bnRight->setGeometry(bnLeft->geometry().right() + 1 + 8, 20, 32, 24);
    const int right = bnRight->geometry().right() + 1;
    const int labW = std::max(0, (boxW - right - 32) / 2);
    labCursorX->setGeometry(right + 16, 22, labW, 20);
    labCursorY->setGeometry(right + 16 + labW + 8, 22, labW, 20);

    pnWaveButtons2->setGeometry(4, 56, boxW, kControlPanelHeight - 58);
    const int sw = pnWaveButtons2->width(), sh = pnWaveButtons2->height(), fLabH = 14;
    int size = (sw - 28) / 13, offset = 0;
    if (sh - fLabH - 6 < size) {
        size = sh - fLabH - 6;
        offset = sw / 2 - (13 * size + 26) / 2;
    }
    size = std::max(size, 8);
    // Small buttons get a smaller font, so that "E1e" and "F12" still fit.
    QFont waveFont = font();
    int widest = 0;
    for (int k = 1; k <= 13; ++k)
        widest = std::max(widest, QFontMetrics(waveFont).horizontalAdvance(bnWave[k - 1]->text()));
    QFont keyFont = waveFont;
    keyFont.setBold(true);
    widest = std::max(widest, QFontMetrics(keyFont).horizontalAdvance(QStringLiteral("F12")));
    if (widest + 6 > size && widest > 0) {
        const double f = std::max(0.5, double(size - 6) / widest);
        waveFont.setPointSizeF(waveFont.pointSizeF() * f);
        keyFont.setPointSizeF(keyFont.pointSizeF() * f);
    }
    for (int k = 1; k <= 13; ++k) {
        bnWave[k - 1]->setFont(waveFont);
        if (k <= 12) labFKey[k - 1]->setFont(keyFont);
    }
    for (int k = 1; k <= 13; ++k) {
        const int bx = offset + (k - 1) * (size + 2);
        bnWave[k - 1]->setGeometry(bx, 0, size, size);
        if (k <= 12)
            labFKey[k - 1]->setGeometry(bx + std::min(5, size / 6), size + 2, size + 2, fLabH);
    }
}

void TfrmMain::CreateLowerSplitter() {
    // The charts with the control panel under them at the left, the grid over the findings at
    // the right; the user moves the edge between them and the one between grid and findings.
    spLower = new QSplitter(Qt::Horizontal, pnCanvas);
    spLower->setObjectName(QStringLiteral("spLower"));
    spLower->setChildrenCollapsible(false);
    pnLeft = new QWidget;
    hourPanel_->setParent(pnLeft);
    detailPanel_->setParent(pnLeft);
    pnControl->setParent(pnLeft);
    pnLeft->setMinimumWidth(kLeftMinWidth);
    spSide = new QSplitter(Qt::Vertical);
    spSide->setObjectName(QStringLiteral("spSide"));
    spSide->setChildrenCollapsible(false);
    pnGrid->setParent(nullptr);
    pnGrid->setMinimumSize(kSideMinWidth, 100);
    pnChecks->setMinimumHeight(80);
    spSide->addWidget(pnGrid);
    spSide->addWidget(pnChecks);
    spSide->setStretchFactor(0, 1);
    spSide->setStretchFactor(1, 1);
    spLower->addWidget(pnLeft);
    spLower->addWidget(spSide);
    spLower->setStretchFactor(0, 1);
    spLower->setStretchFactor(1, 0);
    connect(spLower, &QSplitter::splitterMoved, this, [this] {
        sideWidth_ = spLower->sizes().value(1);
        ArrangeControls();
    });
    connect(spSide, &QSplitter::splitterMoved, this, [this] { sideSplit_ = true; });
}

int TfrmMain::ArrangeLowerArea(int top, int width, int height) {
    spLower->setGeometry(0, top, width, height);
    const int handle = spLower->handleWidth();
    const int most = std::max(kSideMinWidth, width - kLeftMinWidth - handle);
    const int side = std::clamp(
        sideWidth_ > 0 ? sideWidth_ : std::clamp(width / 4, kSideMinWidth, kSideMaxWidth),
        kSideMinWidth, most);
    spLower->setSizes({width - side - handle, side});
    if (!sideSplit_ && height > 0) {
        // The grid gets three fifths, the findings the rest, until the user says.
        const int gridH = height * 3 / 5;
        spSide->setSizes({gridH, height - gridH - spSide->handleWidth()});
    }
    return pnLeft->width();
}
