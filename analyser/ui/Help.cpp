// SPDX-License-Identifier: GPL-3.0-or-later
#include "Help.h"

#include "EpgHelp.h"
#include "FormPlacement.h"
#include "Paths.h"
#include "ZorApplication.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace analyser {

namespace {

// The headings are the document's large bold text (14 points, where the text is 11).
bool IsHeading(const QTextCharFormat& f) {
    return f.fontWeight() >= QFont::Bold && f.fontPointSize() >= 13;
}

} // namespace

TfrmHelp::TfrmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    hv = new QTextBrowser(this);
    hv->setAccessibleName(QStringLiteral("Help text"));
    hv->setObjectName(QStringLiteral("hv"));
    hv->setOpenLinks(false);
    hv->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    hv->setFrameShape(QFrame::StyledPanel); // the style draws the focus border
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(11);
    hv->document()->setDefaultFont(f);
    hv->document()->setDefaultStyleSheet(
        QStringLiteral("pre, code { font-family: 'Courier New'; }"));

    // Contents and search: the manual has grown past what scrolling finds.
    lbContents = new QListWidget(this);
    lbContents->setAccessibleName(QStringLiteral("Contents"));
    lbContents->setWordWrap(true);
    lbContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edSearch = new QLineEdit(this);
    edSearch->setAccessibleName(QStringLiteral("Search the help"));
    edSearch->setPlaceholderText(QStringLiteral("Search"));
    edSearch->setClearButtonEnabled(true);
    edSearch->setToolTip(QStringLiteral("Marks every place the text occurs; Enter goes to the "
                                        "next one (Ctrl+F comes here)"));
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edSearch->setFocus();
        edSearch->selectAll();
    });
    labFound = new QLabel(this);
    auto* search = new QHBoxLayout;
    search->setContentsMargins(4, 4, 4, 0);
    auto* searchLabel = new QLabel(QStringLiteral("&Search"), this);
    searchLabel->setBuddy(edSearch);
    search->addWidget(searchLabel);
    search->addWidget(edSearch, 1);
    search->addWidget(labFound);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    rightLayout->addLayout(search);
    rightLayout->addWidget(hv, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(lbContents);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 470});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    resize(620, 466);
    RestoreFormPlacement(this, QStringLiteral("frmHelp"));
    hv->setHtml(HelpDocument());
    FillContents();

    connect(lbContents, &QListWidget::currentRowChanged, this,
            [this](int row) { lbContentsClick(row); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { FindNext(); });
}

TfrmHelp::~TfrmHelp() {
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmHelp")); });
}

QString TfrmHelp::HelpDocument() {
    const QString heading =
        QStringLiteral("<span style=\"font-size:14pt; font-weight:bold; color:blue\">%1</span>");
    QStringList l;
    l << "<html><body>"
      << "<ol type=\"A\">"
      << "<li>" + heading.arg("Direct corrections of grid cell values") + "<br><br>"
      << "<ol>"
      << "<li><b>To change a value</b>"
      << "<ul><li>Click the cell</li><li>Type new value</li><li>Click again (or press Enter)</li>"
         "</ul>"
      << "<br><b>Note</b>: After a correction, the grid will be sorted again on descending time "
         "(if necessary)<br><br></li>"
      << "<li><b>To move to first/last line</b>"
      << "<ul><li>Click any cell</li><li>Type Ctrl-Home/Ctrl-End</li></ul><br></li>"
      << "<li><b>To delete a complete row</b><br>See point B.5 below<br><br></li>"
      << "</ol>"
      << "<hr></li>"
      << "<li>" + heading.arg("Options in this menu") + "<br><br>"
      << "<ol>"
      << "<li><b>Define waveform labels</b><br>"
      << "Will allow you to assign any other set of waveform labels than the default aphid labels."
      << "<br><br>"
      << "To create a new set, <b>&quot;Use default wave names&quot;</b> must be unchecked. Edit "
         "the labels as"
      << "desired, then press <b>&quot;Save As&quot;</b> and specify the name you want to use for "
         "the set."
      << "<br><br>"
      << "To change an existing set first select it the list of defined sets. Edit as needed and "
         "save"
      << "it by clicking <b>&quot;Save&quot;</b>."
      << "<br><br>"
      << "To use a set, select it in the list and click <b>&quot;Apply <i>name</i>&quot;</b>. Now "
         "the selected set can be used"
      << "during analysis. It will also be the automaticallys selected set whenever " +
             ProgramName().toHtmlEscaped() + " is run until"
      << "another set is selected."
      << "<br><br>"
      << "<b>Note</b>: File names (--.ana files) of saved grids will get a 3 character extension "
         "referring"
      << "to the name of the used set of labels."
      << "<br><br></li>"
      << "<li><b>Show waveform labels</b><br>"
      << "Displays the assigned waveform labels in the chart at the starting times as"
      << "shown in the grid. Chart display only, not saved as such in .ana file.<br><br></li>"
      << "<li><b>Smooth</b><br>"
      << "Will remove frequencies around 50Hz from the current signal in the Details"
      << "chart. Note: Is not persistent, as soon as the content of the Details chart"
      << "is changed, the original signal is restored.<br><br></li>"
      << "<li><b>Spectrum</b><br>"
      << "Performs an APS over the first 10 seconds of the data points in the Details chart."
         "<br><br></li>"
      << "<li><b>Delete row</b><br>"
      << "<ul><li>Click any cell in row</li><li>Click Menu and select &quot;Delete row&quot;</li>"
         "<li>Confirm the delete</li></ul><br></li>"
      << "<li><b>Clear grid</b><br>Removes all values in the Analysis grid.<br><br></li>"
      << "<li><b>Load other grid</b><br>"
      << "Load an earlier .ana file data after loading the ZOR data file. This option"
      << "allows analysis corrections, which will be inserted in the grid based on the time."
         "<br><br></li>"
      << "<li><b>Save this grid</b><br>"
      << "Saves grid data in an Excel compatible .ana file."
      << "Any existing file with this name will be overwritten.<br><br></li>"
      << "</ol>"
      << "<hr></li>"
      << "<li>" + heading.arg("EPG variables") + "<br><br>" + EpgVariablesHelpHtml() + "<hr></li>"
      << "<li>" + heading.arg("Mark checks and the waveform timeline") + "<br><br>" +
             EpgChecksHelpHtml() + "<hr></li>"
      << "</ol>"
      << "</body></html>";
    // Consecutive lines run on as one paragraph.
    return l.join(' ');
}

void TfrmHelp::FillContents() {
    lbContents->clear();
    for (QTextBlock b = hv->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.isValid() || !IsHeading(fr.charFormat())) continue;
            auto* item = new QListWidgetItem(fr.text().trimmed(), lbContents);
            item->setData(Qt::UserRole, fr.position());
            break;
        }
}

void TfrmHelp::lbContentsClick(int index) {
    QListWidgetItem* item = lbContents->item(index);
    if (!item) return;
    QTextCursor c(hv->document());
    c.setPosition(item->data(Qt::UserRole).toInt());
    // To the end first, so that the heading comes to rest at the top rather than the bottom.
    hv->moveCursor(QTextCursor::End);
    hv->setTextCursor(c);
    hv->ensureCursorVisible();
}

void TfrmHelp::edSearchChange() {
    QTextCursor start = hv->textCursor();
    start.setPosition(start.selectionStart());
    hv->setTextCursor(start);
    Find(false);
}

void TfrmHelp::FindNext() {
    Find(true);
}

void TfrmHelp::Find(bool forward) {
    const QString text = edSearch->text();
    QList<QTextEdit::ExtraSelection> marks;
    if (text.isEmpty()) {
        hv->setExtraSelections(marks);
        labFound->clear();
        return;
    }
    QTextDocument* doc = hv->document();
    for (QTextCursor c = doc->find(text); !c.isNull(); c = doc->find(text, c)) {
        QTextEdit::ExtraSelection m;
        m.cursor = c;
        m.format.setBackground(QColor(255, 230, 120));
        marks << m;
    }
    hv->setExtraSelections(marks);
    if (marks.isEmpty()) {
        labFound->setText(QStringLiteral("not found"));
        return;
    }
    labFound->setText(marks.size() == 1 ? QStringLiteral("1 place")
                                        : QStringLiteral("%1 places").arg(marks.size()));
    QTextCursor from = hv->textCursor();
    if (!forward) from.setPosition(from.selectionStart());
    QTextCursor found = doc->find(text, from);
    if (found.isNull()) found = doc->find(text); // past the last one: round to the first
    hv->setTextCursor(found);
    hv->ensureCursorVisible();
}

} // namespace analyser
