// SPDX-License-Identifier: GPL-3.0-or-later
#include "Help.h"
#include "DraftReview.h"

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
    // A heading needs both tests: text in <b> is bold but stays at the 11 points set in the
    // constructor, so only the 14-point spans of HelpDocument's heading template pass, and each
    // becomes a contents entry.
    return f.fontWeight() >= QFont::Bold && f.fontPointSize() >= 13;
}

// Body of section C, "Undo and redo", placed after its heading by HelpDocument; it is a single
// literal, so the space join in HelpDocument adds nothing inside it.
QString UndoHelpHtml() {
    return QStringLiteral(
        "Every change of the marks is a step that <b>Undo</b> (menu Edit, Ctrl+Z) takes back "
        "and <b>Redo</b> (Ctrl+Shift+Z) makes again: a mark, an edited value, a deleted row, "
        "Clear grid, Load other grid and <b>New grid</b> (menu File, Ctrl+N). The menu names the "
        "step (<tt>Undo Mark C (2) at 12.35 s</tt>); the last 1000 steps are kept until the "
        "program closes. A value edited to what it was is no step."
        "<br><br>The title names the analysis file the grid belongs to, with a star "
        "(<tt>*rec-ch1_.ANA</tt>) while the grid holds marks that file does not, or "
        "<tt>*unsaved grid</tt> for marks in no file. Undoing New grid or Load other grid brings "
        "the marks back with their file: the title is starred again only when they were not "
        "saved in it.");
}

// Body of section D, a bulleted list that sits inside the outer lettered list item its heading
// opens.
QString QuestionsHelpHtml() {
    return QStringLiteral(
        "<ul>"
        "<li><b>Save / Discard / Cancel</b>: before closing, New grid or Load other grid, when "
        "the grid holds marks that are saved in no file or not in its file. <b>Save</b> saves "
        "them as Save this grid does, then goes on; <b>Discard</b> goes on without them (after "
        "New grid or Load other grid, Undo still brings them back); <b>Cancel</b> leaves "
        "everything as it was.</li>"
        "<li><b>Load other grid</b> over marks that are all in their file asks whether to "
        "replace the grid's contents.</li>"
        "<li><b>Save this grid</b> and <b>Save as CSV</b> (EPG variables) ask before they "
        "replace a file that exists; Save this grid also asks while two marks in a row are of "
        "the same waveform.</li>"
        "<li><b>Save measured data as ASCII</b> asks before it replaces the text files of an "
        "earlier export, and names them; afterwards it lists the files written and offers to "
        "open their folder.</li>"
        "<li><b>Delete row</b> names the mark and asks; <b>Clear grid</b> asks once for all "
        "marks.</li>"
        "<li>An analysis file opened with an hour of its recording beside it asks whether to "
        "open that hour too; an hour opened with an empty grid brings the marks of its analysis "
        "file along without asking.</li>"
        "<li>A mark that makes two marks in a row of the same waveform says so once; the mark "
        "checks keep the finding listed until it is corrected.</li>"
        "</ul>");
}

// Body of section G, placed under the heading "The recording overview"; the &gt; entities keep the
// menu arrows from being read as tags.
QString OverviewHelpHtml() {
    return QStringLiteral(
        "The <b>recording overview</b> above the waveform timeline shows the signal of the whole "
        "recording of the loaded channel, from every hour file beside the one opened (the "
        "smallest and largest value at each point), with the marks' bands under it and the "
        "detail frame outlined. It spans the recording as planned (the hours in the header), or "
        "as far as its samples or marks go when further. A missing or unreadable hour, and the "
        "rest of an hour that stopped short, are hatched and named in the line above it "
        "(<tt>hour 7 missing</tt>, <tt>hour 12 ends at 0:20:00</tt>); hold the mouse over the "
        "overview for the time there or the reason. A mark in a missing hour says so in the "
        "status line. The timeline under the overview shows the same stretch on the same "
        "pixels, and both write times as h:mm:ss from the start of the recording."
        "<br><br>The wheel or + and - zoom (down to a minute), dragging or Page Up and Page Down "
        "move, a double click or Home shows the whole recording again. Click to go to a time: "
        "its hour is loaded when needed. Right-click to save the overview as an SVG or PNG "
        "picture."
        "<br><br><b>View &gt; Recording overview</b> and <b>View &gt; Waveform timeline</b> "
        "show, fold (a single line) or hide each of them, and the choice is remembered; the "
        "arrow at the left of each folds it too. A window too low for the detail chart folds "
        "them until it is taller again.");
}

} // namespace

// Qt::Window makes the form a top-level window even though it has a parent, and WA_DeleteOnClose
// makes closing it destroy it, so the destructor runs and saves the placement each time the window
// closes.
TfrmHelp::TfrmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    hv = new QTextBrowser(this);
    hv->setAccessibleName(QStringLiteral("Help text"));
    hv->setObjectName(QStringLiteral("hv"));
    // Clicking a link leaves the document in place, so the heading positions stored by
    // FillContents stay valid.
    hv->setOpenLinks(false);
    // The text can be selected but not edited; keyboard selection lets Find move and show its
    // cursor in the view.
    hv->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    hv->setFrameShape(QFrame::StyledPanel); // the style draws the focus border
    // The 11-point body font is below IsHeading's 13-point limit, while the 14-point headings are
    // above it; raising this size to 13 or more would turn bold body text into contents entries.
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
    // Parented to the window with the default window context, so Ctrl+F reaches the search box
    // from the contents list or the text as well.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edSearch->setFocus();
        edSearch->selectAll();
    });
    // Escape closes the window, as it closes a dialog, wherever the focus is in it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Closing destroys the window, because of WA_DeleteOnClose.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Shows the number of places found, "not found", or nothing when the search text is empty.
    labFound = new QLabel(this);
    auto* search = new QHBoxLayout;
    search->setContentsMargins(4, 4, 4, 0);
    // The ampersand and the buddy make Alt+S move the focus to the search box.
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
    // Only the text side takes extra width when the window grows; the starting sizes 150 and 470
    // add up to the 620 of the window width below.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 470});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // Set before RestoreFormPlacement, so any placement it applies comes last and is the one that
    // holds.
    resize(620, 466);
    RestoreFormPlacement(this, QStringLiteral("frmHelp"));
    // FillContents reads the headings from hv's document, so the HTML must be loaded first.
    hv->setHtml(HelpDocument());
    FillContents();

    // Connected only after the list is filled, so a row change while it is filled does not move
    // the view.
    connect(lbContents, &QListWidget::currentRowChanged, this,
            [this](int row) { lbContentsClick(row); });
    // Each keystroke searches again from the start of the current match, so the highlighted place
    // grows with the typed text instead of jumping to the next one.
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { FindNext(); });
}

// Saved under the same key "frmHelp" that the constructor restores from.
TfrmHelp::~TfrmHelp() {
    RunGuarded([this] { SaveFormPlacement(this, QStringLiteral("frmHelp")); });
}

// Builds the HTML from a list of fragments. The outer list letters the sections A to H, and each
// inner list numbers its points, so "point B.5" in A.3 refers to Delete row, the fifth item under
// "Options in this menu". Every heading goes through the 14-point bold template, which is what
// IsHeading looks for.
QString TfrmHelp::HelpDocument() {
    const QString heading =
        QStringLiteral("<span style=\"font-size:14pt; font-weight:bold; color:blue\">%1</span>");
    // Some sentences are split across fragments, such as "Edit the labels as" and "desired"; they
    // need the space that the join puts between fragments.
    QStringList l;
    // The program name is HTML-escaped before it is spliced into the text, so a name containing
    // markup characters shows as plain text.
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
      << "When a file with this name exists, you are asked before it is replaced.<br><br></li>"
      << "</ol>"
      << "<hr></li>"
      << "<li>" + heading.arg("Undo and redo") + "<br><br>" + UndoHelpHtml() + "<hr></li>"
      << "<li>" + heading.arg("Questions the program asks") + "<br><br>" + QuestionsHelpHtml() +
             "<hr></li>"
      << "<li>" + heading.arg("EPG variables") + "<br><br>" + EpgVariablesHelpHtml() + "<hr></li>"
      << "<li>" + heading.arg("Mark checks and the waveform timeline") + "<br><br>" +
             EpgChecksHelpHtml() + "<hr></li>"
      << "<li>" + heading.arg("The recording overview") + "<br><br>" + OverviewHelpHtml() +
             "<hr></li>"
      << "<li>" + heading.arg("Drafts of the marks") + "<br><br>" + DraftsHelpHtml() + "<hr></li>"
      << "</ol>"
      << "</body></html>";
    // Consecutive lines run on as one paragraph.
    return l.join(' ');
}

// Walks every block of the loaded document and takes the first heading fragment in it. The break
// stops at that fragment, so each block gives at most one entry. The entry shows the trimmed text,
// which drops the spaces from the join, and stores the fragment's character position for
// lbContentsClick.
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

// Clearing the list reports row -1, which has no item, so nothing moves.
void TfrmHelp::lbContentsClick(int index) {
    QListWidgetItem* item = lbContents->item(index);
    if (!item) return;
    QTextCursor c(hv->document());
    // The position stored by FillContents; it stays valid because the HTML is set only once, in
    // the constructor.
    c.setPosition(item->data(Qt::UserRole).toInt());
    // To the end first, so that the heading comes to rest at the top rather than the bottom.
    hv->moveCursor(QTextCursor::End);
    hv->setTextCursor(c);
    hv->ensureCursorVisible();
}

// Collapses the selection to its start so that Find(false) can find the same place again. For
// example, with "mar" selected at 100 to 103, typing "k" searches from 100 and keeps "mark" there
// if it matches; otherwise it goes on to the next place.
void TfrmHelp::edSearchChange() {
    QTextCursor start = hv->textCursor();
    start.setPosition(start.selectionStart());
    hv->setTextCursor(start);
    Find(false);
}

void TfrmHelp::FindNext() {
    Find(true);
}

// Highlights every place first, then moves the cursor to one of them. The count and the highlights
// are rebuilt from scratch on every call.
void TfrmHelp::Find(bool forward) {
    const QString text = edSearch->text();
    QList<QTextEdit::ExtraSelection> marks;
    // An empty search text removes the old highlights and the count, and leaves the cursor where
    // it is.
    if (text.isEmpty()) {
        hv->setExtraSelections(marks);
        labFound->clear();
        return;
    }
    QTextDocument* doc = hv->document();
    // Finding with a cursor starts after that cursor's selection, so the places counted never
    // overlap. The search uses the default flags, so it ignores case and also finds the text
    // inside words.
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
    // When searching forward, the search starts after the current match, which moves on to the
    // next place. Otherwise it starts at the current match's start, so the same place is found
    // again.
    QTextCursor from = hv->textCursor();
    if (!forward) from.setPosition(from.selectionStart());
    QTextCursor found = doc->find(text, from);
    if (found.isNull()) found = doc->find(text); // past the last one: round to the first
    hv->setTextCursor(found);
    hv->ensureCursorVisible();
}

} // namespace analyser
