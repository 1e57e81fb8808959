// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMain.h"
#include "ControlPanel.h"
#include "Dialogs.h"
#include "Help.h"
#include "Paths.h"
#include "TestSupport.h"
#include "WaveLabels.h"
#include "Waves.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

class WaveLabelsTest : public ::testing::Test {
protected:
    WaveLabelsTest() { SetProgramIdentity(kAnalyserIdentity); }

    // Texts of the edit boxes, in order.
    static QStringList Edits(const TfrmWaveLabels& d) {
        QStringList l;
        for (const QLineEdit* e : d.Edit)
            l << e->text();
        return l;
    }
    // Captions of the preview buttons, which follow the edit boxes.
    static QStringList Preview(const TfrmWaveLabels& d) {
        QStringList l;
        for (const QPushButton* b : d.bnWave)
            l << b->text();
        return l;
    }
    // Raw bytes of the wave-set file, read through a fresh TWaves for its path.
    QByteArray WaveSetsFile() const { return ReadAll(TWaves().GetWaveSetsFileName()); }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
};

TEST_F(WaveLabelsTest, FirstUseShowsTheDefaultSet) {
    TfrmWaveLabels d;
    EXPECT_EQ(d.windowTitle(), "Define Wave Labels");
    // On first use the default-names box is checked, which disables the edit boxes, the set list
    // and both save buttons.
    EXPECT_TRUE(d.cbUseDefaultWaveNames->isChecked());
    EXPECT_FALSE(d.Edit[0]->isEnabled());
    EXPECT_FALSE(d.cbWaveSets->isEnabled());
    EXPECT_FALSE(d.bnSave->isEnabled());
    EXPECT_FALSE(d.bnSaveAs->isEnabled());
    EXPECT_EQ(Edits(d), TWaves::DefaultWaveNames());
    EXPECT_EQ(Preview(d), TWaves::DefaultWaveNames());
    // The Apply caption quotes the name of the set it would apply.
    EXPECT_EQ(d.bnApply->text(), "Apply \"Default\"");
    EXPECT_TRUE(d.bnApply->isEnabled());
    // The Apply button fits its caption and keeps 12 px to the right edge.
    EXPECT_EQ(d.bnApply->geometry().right() + 1, d.pnBottom->width() - 12);
    // The width is the caption's text advance in labMeasWidth's font plus 16 px.
    EXPECT_EQ(d.bnApply->width(),
              d.labMeasWidth->fontMetrics().horizontalAdvance(d.bnApply->text()) + 16);

    // Without named sets, unchecking gives twelve empty names and nothing to apply.
    d.cbUseDefaultWaveNames->click();
    // Unchecking enables the edit boxes, up to the last one at index 11.
    EXPECT_TRUE(d.Edit[11]->isEnabled());
    EXPECT_EQ(Edits(d), TWaves::EmptyWaveNames());
    EXPECT_EQ(d.bnApply->text(), "Apply \"\"");
    EXPECT_FALSE(d.bnApply->isEnabled());

    // Typing stops at four characters; the preview follows the typing.
    QTest::keyClicks(d.Edit[2], "ABCDE");
    EXPECT_EQ(d.Edit[2]->text(), "ABCD");
    EXPECT_EQ(d.bnWave[2]->text(), "ABCD");
    // Closing without Save or Apply writes nothing.
    d.reject();
    EXPECT_FALSE(QFile::exists(TWaves().GetWaveSetsFileName()));
}

TEST_F(WaveLabelsTest, SaveAsRefusesANameThatDiffersOnlyInCase) {
    {
        TfrmWaveLabels d;
        d.cbUseDefaultWaveNames->click();
        for (int i = 0; i < 12; ++i)
            d.Edit[size_t(i)]->setText(QString("w%1").arg(i + 1));
        // Three queued answers: Cancel, a blank name, and a padded name that is expected to be
        // saved trimmed as MySet.
        dialogs.inputAnswers = {std::nullopt, QString("   "), QString("  MySet ")};
        d.bnSaveAsClick(); // cancelled
        d.bnSaveAsClick(); // blank
        EXPECT_FALSE(QFile::exists(TWaves().GetWaveSetsFileName()));
        d.bnSaveClick(); // no current set: asks for a name
        EXPECT_EQ(dialogs.log.last(), "input: Save As / Specify name for this group of wave names");
        EXPECT_EQ(d.cbWaveSets->currentText(), "MySet");
        EXPECT_EQ(d.bnApply->text(), "Apply \"MySet\"");
        EXPECT_TRUE(d.bnApply->isEnabled());
        // A separate TWaves reads the saved set back from the file, so the save really reached it.
        EXPECT_EQ(TWaves().LoadWaveNames("MySet")[11], "w12");
        // Save overwrites the current set's keys.
        d.Edit[0]->setText("np2");
        d.bnSaveClick();
        // Loading by the lowercase name finds the set, so lookups ignore case.
        EXPECT_EQ(TWaves().LoadWaveNames("myset")[0], "np2");
    }
    const QByteArray before = WaveSetsFile();
    TfrmWaveLabels d;
    // A second dialog tries Save As with the same name in another case. It is refused with a
    // message, the file is unchanged and the list still holds one set.
    dialogs.inputAnswers = {QString("myset")};
    d.cbUseDefaultWaveNames->click();
    d.bnSaveAsClick();
    EXPECT_EQ(dialogs.messages.last(), "This group name already exists: \"myset\"");
    EXPECT_EQ(WaveSetsFile(), before);
    EXPECT_EQ(d.cbWaveSets->count(), 1);
}

TEST_F(WaveLabelsTest, ApplySelectsTheSetOrTheDefault) {
    TWaves w;
    // Each set stores only two names, and later slots are shown as placeholders.
    w.SaveWaveNames("Aphid test", {"a1", "a2"});
    w.SaveWaveNames("Whitefly", {"longname", "b2"});
    {
        // Named sets exist but none is selected: the default names, nothing to apply yet.
        TfrmWaveLabels d;
        d.cbUseDefaultWaveNames->click();
        EXPECT_EQ(Edits(d), TWaves::DefaultWaveNames());
        EXPECT_FALSE(d.bnApply->isEnabled());
        d.cbWaveSets->setCurrentIndex(1);
        EXPECT_EQ(d.Edit[0]->text(), "longname"); // names from the file are not cut
        // A slot with no stored name shows its position in brackets, so the third is [3].
        EXPECT_EQ(d.Edit[2]->text(), "[3]");
        EXPECT_EQ(d.bnApply->text(), "Apply \"Whitefly\"");
        d.bnSaveClick();
        EXPECT_EQ(TWaves().LoadWaveNames("Whitefly")[0], "longname");
        // Apply accepts the dialog and records the chosen set as selected.
        d.bnApplyClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(w.GetSelectedWaveSet(), "Whitefly");
    // The tag here is the first three characters of the set name.
    EXPECT_EQ(w.GetSelectedWaveSetTag(), "Whi");
    {
        // The selected set comes up current, whatever the case it was stored in.
        w.SetSelectedWaveSet("APHID TEST");
        TfrmWaveLabels d;
        EXPECT_FALSE(d.cbUseDefaultWaveNames->isChecked());
        EXPECT_EQ(d.cbWaveSets->currentText(), "Aphid test");
        EXPECT_EQ(d.Edit[1]->text(), "a2");
        // Checking the default box before Apply selects the default names and clears the tag.
        d.cbUseDefaultWaveNames->click();
        d.bnApplyClick();
    }
    EXPECT_TRUE(w.UsesDefaultWaveNames());
    EXPECT_EQ(w.GetSelectedWaveSetTag(), "");
    {
        // A selected set that is no longer in the file: the first entry is offered.
        w.SetSelectedWaveSet("gone");
        TfrmWaveLabels d;
        EXPECT_EQ(d.cbWaveSets->currentText(), "Aphid test");
    }
}

TEST_F(WaveLabelsTest, MainWindowAppliesTheChosenSetAfterTheDialog) {
    TWaves().SaveWaveNames("Whitefly", {"W1", "W2"});
    TfrmMain w(false);
    // Before any set is applied, the first wave button shows the default name np.
    EXPECT_EQ(w.Controls()->bnWave()[0]->text(), "np");
    // The user picks the set and applies it while the dialog runs.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TfrmWaveLabels*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->cbUseDefaultWaveNames->click();
        d->cbWaveSets->setCurrentIndex(0);
        d->bnApply->click();
    });
    w.miDefineLabelsClick();
    EXPECT_EQ(w.Controls()->bnWave()[0]->text(), "W1");
    EXPECT_EQ(w.Controls()->bnWave()[11]->text(), "[12]");
    // The applied set leaves button 8 shown even though the set names only two waves.
    EXPECT_FALSE(w.Controls()->bnWave()[8]->isHidden());
}

TEST_F(WaveLabelsTest, HelpWindowsAreIndependentAndRememberTheirPlace) {
    const QString doc = TfrmHelp::HelpDocument();
    for (const char* text : {"Direct corrections of grid cell values", "Options in this menu",
                             "first select it the list of defined sets",
                             "Saves grid data in an Excel compatible .ana file.",
                             "you are asked before it is replaced"})
        EXPECT_TRUE(doc.contains(text)) << text;
    EXPECT_FALSE(doc.contains("will be overwritten")); // a save asks first
    EXPECT_TRUE(
        doc.contains("automaticallys selected set whenever " + ProgramName() + " is run until"));
    EXPECT_FALSE(doc.contains("Filter"));

    TfrmMain main(false);
    // Each call opens its own help window, so two are open at once.
    main.miHelpClick();
    main.miHelpClick();
    QList<TfrmHelp*> helps;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<TfrmHelp*>(w)) helps << h;
    ASSERT_EQ(helps.size(), 2);
    EXPECT_EQ(helps[0]->windowTitle(), "Help");
    EXPECT_TRUE(helps[0]->hv->toPlainText().contains("Type Ctrl-Home/Ctrl-End"));
    // Closing one help window leaves the other open.
    helps[1]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(helps[0]->isVisible());
    // The closing window stores its position, and a new help window reopens there.
    helps[0]->move(123, 77);
    helps[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TfrmHelp again;
    EXPECT_EQ(again.pos(), QPoint(123, 77));
}

TEST_F(WaveLabelsTest, HelpHasContentsAndASearch) {
    TfrmHelp help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    QStringList contents;
    for (int i = 0; i < help.lbContents->count(); ++i)
        contents << help.lbContents->item(i)->text();
    EXPECT_EQ(contents.value(0), "Direct corrections of grid cell values");
    EXPECT_TRUE(contents.contains("Options in this menu"));
    const int epg = int(contents.indexOf("EPG variables"));
    ASSERT_GE(epg, 0);
    // Choosing a contents entry scrolls the viewer and puts the cursor at that heading's block.
    help.lbContents->setCurrentRow(epg);
    EXPECT_GT(help.hv->verticalScrollBar()->value(), 0);
    QTextCursor at = help.hv->textCursor();
    at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    EXPECT_TRUE(at.selectedText().startsWith("EPG variables")) << at.selectedText().toStdString();

    // Ctrl+F goes to the search field; typing finds the first place from the top of the manual,
    // Enter the next; none says so.
    QApplication::setActiveWindow(&help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    help.hv->setFocus();
    QTest::keyClick(help.hv, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(help.edSearch->hasFocus());
    help.hv->moveCursor(QTextCursor::Start);
    QTest::keyClicks(help.edSearch, "spectrum");
    // The search ignores case, selecting "Spectrum" for "spectrum", and the label counts matches.
    EXPECT_EQ(help.hv->textCursor().selectedText(), "Spectrum");
    EXPECT_EQ(help.labFound->text(), "1 place");
    help.edSearch->clear();
    help.hv->moveCursor(QTextCursor::Start);
    QTest::keyClicks(help.edSearch, "grid");
    EXPECT_TRUE(help.labFound->text().endsWith(" places")) << help.labFound->text().toStdString();
    // Every match is highlighted, so the number of highlights equals the count in the label.
    EXPECT_EQ(help.hv->extraSelections().size(), help.labFound->text().section(' ', 0, 0).toInt());
    const int first = help.hv->textCursor().position();
    // Enter moves to the next match, later in the text.
    QTest::keyClick(help.edSearch, Qt::Key_Return);
    EXPECT_GT(help.hv->textCursor().position(), first);
    EXPECT_EQ(help.hv->textCursor().selectedText().toLower(), "grid");

    // What the analyst looks for has its own entry, which the search finds too.
    for (const char* entry :
         {"Undo and redo", "Questions the program asks", "The recording overview"})
        EXPECT_TRUE(contents.contains(entry)) << entry;
    for (const char* word : {"overview", "undo", "discard"}) {
        help.edSearch->clear();
        QTest::keyClicks(help.edSearch, word);
        EXPECT_NE(help.labFound->text(), "not found") << word;
    }
    // setText runs the search just as typing does; with no match, the highlights are cleared.
    help.edSearch->setText("no such words in the help");
    EXPECT_EQ(help.labFound->text(), "not found");
    EXPECT_TRUE(help.hv->extraSelections().isEmpty());
}

// Escape closes the help window wherever the focus is in it, as it closes a dialog.
TEST_F(WaveLabelsTest, EscapeClosesHelp) {
    for (int focus = 0; focus < 2; ++focus) {
        // The QPointer becomes null once Escape's close deletes the window; deleting a null
        // pointer does nothing.
        QPointer<TfrmHelp> help = new TfrmHelp;
        help->show();
        QApplication::setActiveWindow(help);
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        // The first pass focuses the viewer and the second the search field.
        QWidget* target = focus == 0 ? static_cast<QWidget*>(help->hv) : help->edSearch;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(help.isNull()) << focus;
        delete help;
    }
}

} // namespace
