#include "Help.h"

#include "EpgHelp.h"
#include "FormPlacement.h"
#include "Paths.h"
#include "ZorApplication.h"

#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hv);
    resize(512, 466);
    RestoreFormPlacement(this, QStringLiteral("frmHelp"));
    hv->setHtml(HelpDocument());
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
