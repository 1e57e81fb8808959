// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an existing primary file: its values go into the main window and the live display,
// then the converter window turns it into hour files.

#include "BusyCursor.h"
#include "Dialogs.h"
#include "FrmConvert.h"
#include "Numbers.h"
#include "Paths.h"
#include "PrimaryFile.h"
#include "RecorderMain.h"
#include "RunView.h"
#include "ZorErrors.h"
#include "acqclasses.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <optional>

namespace recorder {

void TfrmMain::OpenPrimaryFile() {
    if (IsRecording()) return;
    IDialogs& d = Dialogs();
    const QString path = d.openFileName("Open existing primary data acquisition file", openFolder_,
                                        "aq2 (2 channels) (*.aq2);;aq4 (4 channels) (*.aq4);;"
                                        "aq8 (8 channels) (*.aq8);;"
                                        "acq (old style 4/8 channels) (*.acq)");
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        d.showMessage("File does not exist: " + path, MsgKind::Error);
        return;
    }
    openFolder_ = QFileInfo(path).absolutePath();

    int channels = ChannelCountFromName(path);
    if (IsOldStyleFile(path)) {
        QString answer = "4";
        if (!d.inputText("Old style datafile", "Enter number of channels", answer)) return;
        int64_t c = 0;
        // The display has room for eight channels; other counts are refused like a bad answer.
        if (!ParseInt(answer.trimmed(), c) || c < 1 || c > 8) return;
        channels = int(c);
    }
    TPrimaryReader reader;
    if (!reader.Open(path, channels)) {
        d.showMessage(Format("Error reading file (at %d): %s", 0, reader.ErrorText()),
                      MsgKind::Error);
        return;
    }
    const int64_t frames = reader.Frames();
    const double hours = double(frames) / fs / 3600;
    QStringList lines = reader.HeaderLines();
    // The reader doubles "&" for labels; these lines go into edit boxes and back into files,
    // where doubling would grow with every conversion.
    for (QString& l : lines)
        l.replace(QStringLiteral("&&"), QStringLiteral("&"));
    while (lines.size() < 3)
        lines << " ";

    edFile->setText(QFileInfo(path).completeBaseName());
    edRecTime->setText(Format("%.4f", hours));
    runView_->edRecTimeHMS()->setText(FormatDuration(RoundHalfEven(hours * 3600)));
    C = channels;
    edComment1->setText(lines[0].trimmed());
    edComment2->setText(lines[1].trimmed());
    edComment3->setText(lines[2].trimmed());

    if (!d.askYesNo(Format("File: %s\rChannels: %d\rRecording time: %.2f hours\rSamples per "
                           "channel: %d\rComment #1: %s\r \rBytes in file: %d\rBytes in header: "
                           "%d\r \rContinue loading the file?",
                           path, C, hours, frames, lines[0].trimmed(), reader.FileSize(),
                           reader.HeaderBytes()))) {
        reader.Close();
        return;
    }
    if (reader.Rest() != 0)
        d.showMessage(Format("Bad file size, not an integer number of samples, rest=%d.\rData "
                             "will be re-synched and set to 0 as necessary.",
                             reader.Rest()),
                      MsgKind::Warning);
    try {
        Display.Allocate(C, RoundHalfEven(hours * 3600 * fs) + 100);
    } catch (const std::exception& e) {
        reader.Close();
        d.showMessage("Error getting memory for data storage: " + ExceptionText(e), MsgKind::Error);
        return;
    }

    std::optional<TBusyCursor> busy(std::in_place);
    std::vector<float> values;
    int64_t k = 0;
    const int64_t room = Display.Capacity();
    double* times = Display.Times();
    for (;;) {
        const int64_t got = reader.ReadPiece(values);
        if (got < 0) {
            TBusyCursorPause forTheMessage(*busy);
            d.showMessage(Format("Error reading file (at %d): %s", k, reader.ErrorText()),
                          MsgKind::Error);
            break;
        }
        if (got == 0) break;
        for (int64_t f = 0; f < got && k < room; ++f, ++k) {
            for (int j = 0; j < C; ++j)
                Display.Values(j + 1)[k] = values[size_t(f * C + j)];
            times[k] = double(k) / fs;
        }
        Display.SetCount(k);
        Status(Format("Reading data (%d/%d) ...", k, frames));
    }
    reader.Close();
    Display.SetCount(k);
    Status(Format("Read %d samples/chan", k));
    busy.reset();

    // Every strip shows the file from its start; the detail chart shows channel 1.
    if (StripCount() != C) BuildStrips(C);
    Display.SetRequestedSeconds(double(RoundHalfEven(hours * 3600)));
    double lo = -10, hi = 10;
    if (source_) source_->ValueRange(lo, hi);
    Display.SetValueRange(lo, hi);
    Display.ResetWindow();
    Display.RedrawAll();
    ShowChannel(1);
    // The chart holds the file's last minutes; a window before them moves to the newest data.
    runView_->MoveToHeldPoints();

    TfrmConvert dlg(this);
    dlg.SetUp(C, path, true, lines, fs);
    dlg.MarkAfterRecording(false);
    if (ConvertDialogRunner)
        ConvertDialogRunner(dlg);
    else
        dlg.exec();
    if (dlg.Completed()) {
        edComment2->setText(dlg.CommentText(2));
        edComment3->setText(dlg.CommentText(3));
    }
}

} // namespace recorder
