// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibilityWalk.h"
#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "Dialogs.h"
#include "EpgFixtures.h"
#include "EpgVariablesWindow.h"
#include "EpgVarsCommand.h"
#include "GridController.h"
#include "GridPanel.h"
#include "MyStRegIni.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace analyser;

namespace {

// C 0, np 100, C 400, E1 500, E2 600, T 1000, shown latest first as the grid shows them.
TGridRows Insect(const QString& sep = ".") {
    auto t = [&](const char* text) { return QString(text).replace('.', sep); };
    return {{"99", t("1000.0"), "0"},  {"5", t("600.00"), "-20"}, {"4", t("500.00"), "-30"},
            {"2", t("400.00"), "-40"}, {"1", t("100.00"), "0"},   {"2", t("0.00"), "12"}};
}

class EpgVarsWindowTest : public ::testing::Test {
protected:
    EpgVarsWindowTest() { SetProgramIdentity(kAnalyserIdentity); }

    // Opens the window from the analysis menu, as the user does.
    TfrmEpgVars* Open(TfrmMain& w) {
        w.Menus()->miEpgVars()->trigger();
        auto* e = qobject_cast<TfrmEpgVars*>(w.EpgVarsWindow());
        EXPECT_TRUE(e && e->isVisible());
        return e;
    }
    // The shown value of a variable, or "-" when the table has no such row.
    static QString Shown(const TfrmEpgVars* e, const QString& code) {
        for (int r = 0; r < e->grVars->rowCount(); ++r)
            if (e->grVars->item(r, 0)->text() == code) return e->grVars->item(r, 1)->text();
        return QStringLiteral("-");
    }
    static QStringList Notes(const TfrmEpgVars* e) {
        QStringList l;
        for (int i = 0; i < e->lbNotes->count(); ++i)
            l << e->lbNotes->item(i)->text();
        return l;
    }
    static QComboBox* Convention(TfrmEpgVars* e, const QString& name) {
        for (QComboBox* cb : e->cbConventions)
            if (cb->objectName() == name) return cb;
        return nullptr;
    }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
};

TEST_F(EpgVarsWindowTest, OpensFromTheMenuAndFollowsTheGrid) {
    ScopedLocale german(QLocale::German, QLocale::Germany);
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect(","));
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "EPG variables");
    w.Menus()->miEpgVars()->trigger(); // the same window again, not a second one
    EXPECT_EQ(w.EpgVarsWindow(), e);

    EXPECT_EQ(e->grVars->rowCount(), 119);
    EXPECT_EQ(Shown(e, "NumPrb"), "2");
    EXPECT_EQ(Shown(e, "TtlPrb"), "700,00");
    EXPECT_EQ(Shown(e, "PrcntPrbC"), "28,57");
    EXPECT_EQ(Shown(e, "NumSusE2"), "0");
    EXPECT_EQ(Shown(e, "MnG"), "NA");
    EXPECT_EQ(e->grVars->item(0, 2)->text(), "n");
    EXPECT_EQ(e->grVars->item(0, 0)->toolTip(),
              "NumPrb: number of probes (np to probing transitions, plus one if the window opens "
              "in a probe)");
    EXPECT_TRUE(e->labStatus->text().startsWith("119 variables of 6 marks; labels: default set"));
    // Definitions in words; the option that changes one is named in its tooltip only.
    for (int r = 0; r < e->grVars->rowCount(); ++r) {
        const QTableWidgetItem* definition = e->grVars->item(r, 3);
        EXPECT_FALSE(definition->text().contains("--")) << definition->text().toStdString();
        if (e->grVars->item(r, 0)->text() != "NumC") continue;
        EXPECT_EQ(definition->text(), "number of C periods (C joined across pd and E1e, unless C "
                                      "periods are counted one per C mark)");
        EXPECT_TRUE(definition->toolTip().endsWith(")\nCommand line: --c-count literal"));
    }
    // Rows go by the marks' numbers in the file, earliest first, as in the grid.
    EXPECT_EQ(Notes(e), QStringList({"row 5, 600,00 s: E2 is cut off by the end of the recording: "
                                     "kept with its clipped duration",
                                     "row 1, 0,00 s: the recording opens inside a probe: probe 1 "
                                     "is left-truncated"}));

    // The analyst lengthens the E2 by moving the end mark: sustained now.
    w.Grid()->GridCellEdited(0, 1, "1300,0");
    QApplication::processEvents();
    EXPECT_EQ(Shown(e, "NumSusE2"), "1");
    EXPECT_EQ(Shown(e, "TtlE2"), "700,00");
    // Deleting the end mark leaves nothing to compute, and says why.
    w.GridPanel()->Table()->setCurrentCell(0, 0);
    dialogs.yesNoAnswers = {true};
    w.Grid()->miDeleteRowClick();
    QApplication::processEvents();
    EXPECT_EQ(e->labStatus->text(), "Not computed: the end mark T is missing");
    EXPECT_EQ(Shown(e, "NumPrb"), "NA");
    // A cleared grid.
    dialogs.yesNoAnswers = {true};
    w.Grid()->miClearGridClick();
    QApplication::processEvents();
    EXPECT_EQ(e->labStatus->text(), "Not computed: the analysis grid is empty");
    e->close();
}

TEST_F(EpgVarsWindowTest, ProfileAndConventionsChangeTheValuesAndAreRemembered) {
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect());
    {
        TfrmEpgVars* e = Open(w);
        ASSERT_TRUE(e);
        QComboBox* cut = Convention(e, "cut");
        ASSERT_TRUE(cut);
        cut->setCurrentIndex(cut->findText("drop"));
        EXPECT_EQ(Shown(e, "NumE2"), "0");
        EXPECT_EQ(Shown(e, "TmFrstE2"), "600.00");
        e->cbProfile->setCurrentIndex(e->cbProfile->findText("whitefly"));
        EXPECT_EQ(e->grVars->rowCount(), 111);
        EXPECT_EQ(Shown(e, "NumE1e"), "-");
        // A window length the user mistyped is refused and the one in use comes back.
        e->edWindowLength->setText("8 hours");
        QTest::keyClick(e->edWindowLength, Qt::Key_Return);
        EXPECT_EQ(dialogs.messages.last(), "Bad window length: 8 hours\rType a number of "
                                           "seconds, or whole.");
        EXPECT_EQ(e->edWindowLength->text(), "whole");
        e->edWindowLength->setText("450");
        QTest::keyClick(e->edWindowLength, Qt::Key_Return);
        EXPECT_EQ(Shown(e, "TtlPrb"), "100.00"); // the C cut off at 450 is dropped
        e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TStRegIni ini(SettingsFileName());
    ini.SetCurrentSection("EpgVariables");
    EXPECT_EQ(ini.ReadString("cut", ""), "drop");
    EXPECT_EQ(ini.ReadString("Profile", ""), "whitefly");
    EXPECT_EQ(ini.ReadString("WindowLength", ""), "450");

    TfrmEpgVars* again = Open(w);
    ASSERT_TRUE(again);
    EXPECT_EQ(Convention(again, "cut")->currentText(), "drop");
    EXPECT_EQ(again->cbProfile->currentText(), "whitefly");
    EXPECT_EQ(again->edWindowLength->text(), "450");
    EXPECT_EQ(Shown(again, "TtlPrb"), "100.00");
    again->close();
}

TEST_F(EpgVarsWindowTest, CopyAndSaveAsCsv) {
    ScopedLocale german(QLocale::German, QLocale::Germany);
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect(","));
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    QTest::mouseClick(e->bnCopy, Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Variable\tValue\tUnit\nNumPrb\t2\tn\nTtlPrb\t700,00\ts\n"));
    EXPECT_EQ(copied.count('\n'), 120);

    // The file is what epgvars writes for this grid, "." decimals whatever the locale.
    const QString csv = tmp.file("insect");
    {
        ScopedDataDirectory data(tmp.path());
        EXPECT_EQ(e->DefaultCsvName(), QDir(tmp.path()).filePath("grid_.csv"));
        dialogs.fileAnswers.push_back(csv);
        QTest::mouseClick(e->bnSaveCsv, Qt::LeftButton);
    }
    const QList<QByteArray> lines = ReadAll(csv + ".csv").split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("file,status,channel,NumPrb,TtlPrb,"));
    EXPECT_TRUE(lines[1].startsWith("grid_.ANA,ok,,2,700,350,600,100,600,1,1,300,300,NA,0,70,"));
    EXPECT_TRUE(lines[1].contains(",28.5714285714286,"));

    // Saving over it asks first; nothing to save when nothing was computed.
    dialogs.fileAnswers.push_back(csv + ".csv");
    dialogs.yesNoAnswers = {false};
    QTest::mouseClick(e->bnSaveCsv, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions.last(),
              "This file already exists: " + csv + ".csv\rOverwrite this existing file?");
    w.Grid()->SetGridRows({{"2", "0,00", "0"}});
    QApplication::processEvents();
    QTest::mouseClick(e->bnSaveCsv, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "No EPG variables to save: the end mark T is missing");
    e->close();
}

TEST_F(EpgVarsWindowTest, CtrlROpensIt) {
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.Menus()->miEpgVars()->shortcut(), QKeySequence("Ctrl+R"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_R,
                    Qt::ControlModifier);
    QTRY_VERIFY(w.EpgVarsWindow() && w.EpgVarsWindow()->isVisible());
    w.EpgVarsWindow()->close();
}

// A biologist reads what each convention decides and finds a variable by its group or a word;
// a screen reader announces each box by that caption, not by its value.
TEST_F(EpgVarsWindowTest, ConventionsInWordsFoldingAndTheFilter) {
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect());
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    QComboBox* sus = Convention(e, "sus-e2");
    ASSERT_TRUE(sus);
    EXPECT_EQ(sus->itemText(0), "longer than 600 s");
    EXPECT_EQ(sus->itemText(1), "at least 600 s");
    EXPECT_TRUE(sus->toolTip().endsWith("Command line: --sus-e2 gt|ge"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Convention(e, "cut"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), "Event cut by the window end");
    EXPECT_EQ(a->text(QAccessible::Value), "keep");
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(e->cbProfile)->text(QAccessible::Name),
              "Profile");
    EXPECT_EQ(AccessibilityProblems(e), QStringList());

    // Folded at first; unfolded, remembered, and the folded line names what differs.
    EXPECT_FALSE(e->pnConventions->isVisible());
    EXPECT_EQ(e->bnConventions->text(), "Conventions: the defaults");
    QTest::mouseClick(e->bnConventions, Qt::LeftButton);
    EXPECT_TRUE(e->pnConventions->isVisible());
    sus->setCurrentIndex(1);
    QApplication::processEvents(); // the button is given room for its new line
    EXPECT_EQ(e->bnConventions->text(), "Conventions: Sustained E2: at least 600 s");
    e->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    e = Open(w);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->pnConventions->isVisible());

    auto shownCodes = [&] {
        QStringList l;
        for (int r = 0; r < e->grVars->rowCount(); ++r)
            if (!e->grVars->isRowHidden(r)) l << e->grVars->item(r, 0)->text();
        return l;
    };
    e->cbGroup->setCurrentIndex(e->cbGroup->findText("xylem"));
    EXPECT_EQ(shownCodes(), QStringList({"NumG", "TtlG", "MnG", "MaxG", "NumLngG", "PrcntPrbG",
                                         "NumF", "TtlF", "MnF", "PrcntPrbF", "MdnG", "MdnF"}));
    QTest::keyClicks(e->edFilter, "longest");
    EXPECT_EQ(shownCodes(), QStringList({"MaxG"}));
    EXPECT_TRUE(e->labStatus->text().startsWith("1 of 119 variables of 6 marks;"));
    e->cbGroup->setCurrentIndex(0);
    EXPECT_EQ(shownCodes(), QStringList({"MaxPrb", "MaxC", "MaxE1", "MaxE2", "MaxG", "MaxNp",
                                         "MaxSnglE1", "MaxFrE1", "MaxE12"}));
    EXPECT_TRUE(e->labStatus->text().startsWith("9 of 119 variables of 6 marks;"));
    // The grid changes: the filter still holds, and the count says so.
    w.Grid()->GridCellEdited(0, 1, "1300.0");
    QApplication::processEvents();
    EXPECT_EQ(shownCodes().size(), 9);
    EXPECT_TRUE(e->labStatus->text().startsWith("9 of 119 variables of 6 marks;"));
    e->edFilter->clear();
    EXPECT_TRUE(e->labStatus->text().startsWith("119 variables of 6 marks;"));
    e->close();
}

// Hour by hour, ten columns of values scroll sideways under the Variable column, which stays
// where it is, row for row beside them, the filter's rows hidden in both.
TEST_F(EpgVarsWindowTest, HourByHourTheVariableColumnStaysInView) {
    TfrmMain w(false);
    w.Grid()->SetGridRows(
        {{"99", "36000.0", "0"}, {"5", "600.00", "0"}, {"4", "500.00", "0"}, {"2", "0.00", "0"}});
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    QComboBox* hourly = Convention(e, "hourly");
    hourly->setCurrentIndex(hourly->findData("discrete"));
    ASSERT_EQ(e->grVars->columnCount(), 13);
    e->resize(760, 600);
    QApplication::processEvents();
    QScrollBar* sideways = e->grVars->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    e->grVars->verticalScrollBar()->setValue(200);
    QApplication::processEvents();

    QTableView* frozen = e->grVars->FrozenView();
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->viewport()->mapTo(e->grVars, QPoint(0, 0)),
              e->grVars->viewport()->mapTo(e->grVars, QPoint(0, 0)));
    EXPECT_EQ(frozen->viewport()->width(), e->grVars->columnWidth(0));
    EXPECT_EQ(frozen->columnAt(2), 0);
    EXPECT_GT(e->grVars->rowAt(0), 0);
    for (int y : {0, 40, 150})
        EXPECT_EQ(frozen->rowAt(y), e->grVars->rowAt(y)) << y;
    EXPECT_NE(e->grVars->columnAt(2), 0); // the table's own first column has scrolled away

    // The keys bring a cell out beside the Variable column, never under it.
    e->grVars->setCurrentCell(5, 1);
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
        QTest::keyClick(e->grVars, key);
        EXPECT_GE(e->grVars->visualRect(e->grVars->currentIndex()).left(),
                  e->grVars->columnWidth(0));
    }
    EXPECT_EQ(e->grVars->currentColumn(), 9); // hour 9

    QTest::keyClicks(e->edFilter, "longest");
    for (int r = 0; r < e->grVars->rowCount(); ++r)
        EXPECT_EQ(frozen->isRowHidden(r), e->grVars->isRowHidden(r)) << r;
    e->close();
}

// A size kept from a larger screen, every convention away from its default (the folded line at
// its longest), hour by hour and unfolded: the window stays inside the screen's free area with
// every control in it.
TEST_F(EpgVarsWindowTest, NeverGrowsPastTheScreensFreeArea) {
    {
        TStRegIni ini(SettingsFileName());
        ini.SetCurrentSection("frmEpgVars");
        ini.WriteInteger("WinWidth", 5000);
        ini.WriteInteger("WinHeight", 4000);
        ini.SetCurrentSection("EpgVariables");
        for (const TEpgChoice& c : EpgChoices())
            ini.WriteString(c.name, c.values.back());
    }
    TfrmMain w(false);
    w.Grid()->SetGridRows(Insect());
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    const QRect area = e->screen()->availableGeometry();
    auto expectInside = [&](const char* when) {
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(e->frameGeometry()))
            << when << ' ' << e->frameGeometry().width() << 'x' << e->frameGeometry().height()
            << '+' << e->frameGeometry().x() << '+' << e->frameGeometry().y() << " in "
            << area.width() << 'x' << area.height();
        QList<QWidget*> controls = {e->cbProfile, e->edWindowLength, e->cbGroup,
                                    e->edFilter,  e->bnConventions,  e->grVars,
                                    e->bnCopy,    e->bnSaveCsv,      e->bnClose};
        if (e->pnConventions->isVisible())
            for (QComboBox* cb : e->cbConventions)
                controls << cb;
        for (QWidget* c : controls)
            EXPECT_TRUE(e->rect().contains(QRect(c->mapTo(e, QPoint(0, 0)), c->size())))
                << when << ' ' << c->accessibleName().toStdString();
    };
    expectInside("folded");
    EXPECT_TRUE(e->bnConventions->toolTip().endsWith(
        "Hour by hour: from the start to each hour")); // the whole line, however it is cut
    QTest::mouseClick(e->bnConventions, Qt::LeftButton);
    ASSERT_TRUE(e->pnConventions->isVisible());
    expectInside("unfolded");
    e->close();
}

// Marks at 10.10 and 33.40 s: the pd lasts 23.3 s in the table, in the CSV and where it was saved.
TEST_F(EpgVarsWindowTest, HundredthsPrintAsMarkedAndSaveSaysWhere) {
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"99", "6000.00", "0"},
                           {"1", "5000.00", "0"},
                           {"2", "4800.30", "0"},
                           {"8", "4777.00", "0"},
                           {"2", "33.40", "0"},
                           {"8", "10.10", "0"},
                           {"2", "0.00", "0"}});
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(Shown(e, "TtlPd"), "46.60");
    EXPECT_EQ(Shown(e, "MnPd"), "23.30");
    const QString csv = tmp.file("pd.csv");
    dialogs.fileAnswers.push_back(csv);
    QTest::mouseClick(e->bnSaveCsv, Qt::LeftButton);
    const QList<QByteArray> lines = ReadAll(csv).split('\n');
    ASSERT_EQ(lines.size(), 3);
    const QList<QByteArray> header = lines[0].split(','), row = lines[1].split(',');
    ASSERT_EQ(header.size(), row.size());
    EXPECT_EQ(row[header.indexOf("TtlPd")], "46.6");
    EXPECT_EQ(row[header.indexOf("MnPd")], "23.3");
    EXPECT_EQ(row[header.indexOf("TmFrstPd")], "10.1");
    EXPECT_EQ(e->labSaved->text(), "Saved in " + QDir::toNativeSeparators(csv));
    e->close();
}

// Hour by hour, a column of values for each hour; and what the window saves for a file is the row
// (or rows) epgvars gives for it, for every file of a folder.
TEST_F(EpgVarsWindowTest, GivesWhatEpgvarsGivesForEveryFileOfAFolder) {
    // Codes of the default label set: np 1, C 2, E1e 3, E1 4, E2 5, F 6, G 7, pd 8, II-2 9.
    tmp.write("across-ch1_.ANA", Utf16Le("1\t0.00\t0\r\n2\t1000.00\t0\r\n4\t3000.00\t0\r\n"
                                         "5\t3100.00\t0\r\n2\t9000.00\t0\r\n1\t9500.00\t0\r\n"
                                         "99\t9900.0\t0\r\n"));
    tmp.write("late-ch2_.ANA", Utf16Le("1\t50.10\t0\r\n2\t100.00\t0\r\n8\t150.00\t0\r\n"
                                       "9\t153.30\t0\r\n2\t160.00\t0\r\n4\t400.00\t0\r\n"
                                       "5\t420.00\t0\r\n2\t1300.00\t0\r\n7\t1500.00\t0\r\n"
                                       "2\t2400.00\t0\r\n1\t2500.00\t0\r\n99\t4000.0\t0\r\n"));
    tmp.write("short-ch3_.ANA", Utf16Le("2\t0.00\t0\r\n4\t100.00\t0\r\n5\t200.00\t0\r\n"
                                        "4\t500.00\t0\r\n6\t600.00\t0\r\n2\t700.00\t0\r\n"
                                        "99\t800.0\t0\r\n"));
    const QStringList files = {tmp.file("across-ch1_.ANA"), tmp.file("late-ch2_.ANA"),
                               tmp.file("short-ch3_.ANA")};
    TfrmMain w(false);
    TfrmEpgVars* e = Open(w);
    ASSERT_TRUE(e);
    QComboBox* hourly = Convention(e, "hourly");
    ASSERT_TRUE(hourly);
    int saved = 0;
    for (const QString mode : {"off", "discrete", "cumulative"}) {
        hourly->setCurrentIndex(hourly->findData(mode));
        // epgvars on the folder: per file, its rows without the file and the channel.
        QByteArray out;
        TEpgVarsIo io;
        io.out = [&out](const QByteArray& b) {
            out += b;
            return true;
        };
        io.err = [](const QString&) {};
        ASSERT_EQ(RunEpgVars({"--hourly", mode, tmp.path()}, io), evxOk);
        QMap<QString, QList<QByteArray>> expected;
        for (const QByteArray& line : out.split('\n').mid(1)) {
            QList<QByteArray> cells = line.split(',');
            if (cells.size() < 3) continue;
            const QString file = QString::fromUtf8(cells.takeFirst());
            cells.removeAt(1); // the channel
            expected[file] << cells.join(',');
        }
        for (const QString& file : files) {
            ASSERT_TRUE(w.Grid()->LoadAnalysisFile(file));
            QApplication::processEvents();
            const QString csv = tmp.file(QStringLiteral("saved%1.csv").arg(++saved));
            dialogs.fileAnswers.push_back(csv);
            QTest::mouseClick(e->bnSaveCsv, Qt::LeftButton);
            QList<QByteArray> rows;
            for (const QByteArray& line : ReadAll(csv).split('\n').mid(1)) {
                QList<QByteArray> cells = line.split(',');
                if (cells.size() < 3) continue;
                cells.removeFirst();
                cells.removeAt(1);
                rows << cells.join(',');
            }
            EXPECT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows, expected.value(file))
                << mode.toStdString() << ' ' << file.toStdString();
        }
    }
    // Hour by hour on screen: the across file has three hours, a column each.
    hourly->setCurrentIndex(hourly->findData("discrete"));
    ASSERT_TRUE(w.Grid()->LoadAnalysisFile(files[0]));
    QApplication::processEvents();
    ASSERT_EQ(e->grVars->columnCount(), 6);
    EXPECT_EQ(e->grVars->horizontalHeaderItem(1)->text(), "Hour 1");
    EXPECT_EQ(e->grVars->horizontalHeaderItem(3)->text(), "Hour 3");
    for (int r = 0; r < e->grVars->rowCount(); ++r)
        if (e->grVars->item(r, 0)->text() == "TtlE2") {
            EXPECT_EQ(e->grVars->item(r, 1)->text(), "500.00");
            EXPECT_EQ(e->grVars->item(r, 2)->text(), "3600.00");
            EXPECT_EQ(e->grVars->item(r, 3)->text(), "1800.00");
        }
    EXPECT_TRUE(e->labStatus->text().endsWith("; 3 hours, each on its own"));
    EXPECT_TRUE(e->TableText().startsWith("Variable\tHour 1\tHour 2\tHour 3\tUnit\n"));
    hourly->setCurrentIndex(hourly->findData("off"));
    EXPECT_EQ(e->grVars->horizontalHeaderItem(1)->text(), "Value");
    e->close();
}

} // namespace
