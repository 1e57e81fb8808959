// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrmInfo.h"

#include "Dialogs.h"
#include "FormPlacement.h"
#include "RecorderLogs.h"
#include "ZorApplication.h"
#include "ZorErrors.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace recorder {

TfrmInfo::TfrmInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Info");
    resize(640, 480);
    // Each button carries its hint both as tooltip and as accessible description.
    auto button = [this](const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(hint);
        b->setAccessibleDescription(hint);
        return b;
    };
    bnCopy = button("&Copy", "Copy text to clipboard");
    bnSave = button("&Save", "Save text to file");
    bnPrint = button("&Print", "Print text to default printer");
    bnClear = button("C&lear", "Clear the info window");
    bnClose = button("Cl&ose", "Close this window");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setAccessibleName("Information");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No wrapping and a fixed-pitch font keep each log line on one row with its columns in place.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QHBoxLayout;
    for (auto* b : {bnCopy, bnSave, bnPrint, bnClear, bnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addLayout(buttons);
    l->addWidget(Memo1);

    connect(bnCopy, &QPushButton::clicked, this, &TfrmInfo::bnCopyClick);
    connect(bnSave, &QPushButton::clicked, this, &TfrmInfo::bnSaveClick);
    connect(bnPrint, &QPushButton::clicked, this, &TfrmInfo::bnPrintClick);
    connect(bnClear, &QPushButton::clicked, this, &TfrmInfo::bnClearClick);
    connect(bnClose, &QPushButton::clicked, this, &TfrmInfo::bnCloseClick);

    // Default printer test: an empty default printer name counts as none.
    HasDefaultPrinter = [] { return !QPrinterInfo::defaultPrinterName().isEmpty(); };
    // Restored here and saved in the destructor under the same key "frmInfo".
    RestoreFormPlacement(this, "frmInfo");
}

TfrmInfo::~TfrmInfo() {
    // Run guarded because an exception must not leave the destructor.
    RunGuarded([this] { SaveFormPlacement(this, "frmInfo"); });
}

bool TfrmInfo::AddLine(const QString& line) {
    // An empty document still holds one block, so it counts as 0: on an empty memo, appending "x"
    // goes from 0 to 1 and returns true.
    const int before = Memo1->document()->isEmpty() ? 0 : Memo1->blockCount();
    Memo1->appendPlainText(line);
    const int after = Memo1->document()->isEmpty() ? 0 : Memo1->blockCount();
    return after > before;
}

void TfrmInfo::AddLines(const QStringList& lines) {
    for (const auto& l : lines)
        AddLine(l);
}

void TfrmInfo::Clear() {
    Memo1->clear();
}

void TfrmInfo::ShowInfo() {
    show();
    raise();
    activateWindow();
}

QStringList TfrmInfo::Lines() const {
    QStringList lines;
    // An empty memo holds no lines at all, not one empty line.
    if (Memo1->document()->characterCount() <= 1 && Memo1->blockCount() <= 1) return lines;
    // Each text block is one line; empty blocks between lines are kept.
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void TfrmInfo::SaveToFile(const QString& path) const {
    SaveLines8(path, Lines());
}

QStringList TfrmInfo::PrintLines() const {
    // Blank lines are a single space: Lines() {"a"} prints as {" ", " ", "       a", " "}.
    QStringList out{" ", " "};
    for (const auto& l : Lines())
        out << "       " + l;
    out << " ";
    return out;
}

void TfrmInfo::bnCopyClick() {
    Memo1->selectAll();
    // The whole text goes to the clipboard; selectAll only shows what was copied.
    QGuiApplication::clipboard()->setText(Memo1->toPlainText());
}

void TfrmInfo::bnSaveClick() {
    const QString path =
        Dialogs().saveFileName("Save", saveFolder_, "Text file (*.TXT);;Any file (*.*)");
    // An empty path is a cancelled dialog.
    if (path.isEmpty()) return;
    try {
        SaveToFile(path);
    } catch (const std::exception& e) {
        Dialogs().showMessage("Save failed:\r" + ExceptionText(e), MsgKind::Error);
        return;
    }
    // The folder is remembered only after a successful save and passed to the next save dialog.
    saveFolder_ = QFileInfo(path).absolutePath();
    Dialogs().showMessage("Text saved to:\r" + path);
}

void TfrmInfo::bnPrintClick() {
    // The printer check is skipped when printing into a PDF file.
    if (PrintToFile.isEmpty() && !HasDefaultPrinter()) {
        Dialogs().showMessage("No default printer has been assigned.\rUse the Control Panel to "
                              "select a default printer.",
                              MsgKind::Error);
        return;
    }
    // An empty memo prints nothing and says nothing.
    if (Lines().isEmpty()) return;
    QPrinter printer;
    if (!PrintToFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintToFile);
    }
    QTextDocument doc;
    // The memo's fixed font is used for the page too, so columns stay aligned on paper.
    doc.setDefaultFont(Memo1->font());
    doc.setPlainText(PrintLines().join('\n'));
    doc.print(&printer);
}

void TfrmInfo::bnClearClick() {
    Clear();
}

void TfrmInfo::bnCloseClick() {
    // Only hidden: the window and its text stay for the next ShowInfo.
    hide();
}

} // namespace recorder
