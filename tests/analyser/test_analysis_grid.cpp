// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalyserMain.h"
#include "AnalyserMenus.h"
#include "AnalysisGrid.h"
#include "ControlPanel.h"
#include "DetailPanel.h"
#include "Dialogs.h"
#include "FilePairs.h"
#include "FilePanel.h"
#include "GridController.h"
#include "GridPanel.h"
#include "HourFixtures.h"
#include "Numbers.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <qcustomplot.h>

using namespace analyser;

namespace {

// UTF-16 LE bytes of an ASCII text, as the analysis file holds it.
QByteArray Utf16(const QByteArray& ascii) {
    QByteArray out;
    for (char c : ascii) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

const QByteArray kBom("\xFF\xFE", 2);

// --- Rows and the file image, without a window -------------------------------------------------

TEST(AnalysisGridRows, FileImageIsUtf16WithBomTabsCrLfAndQuotedEmptyCells) {
    const TGridRows rows = {{"1", "0.00", "12"}, {"2", "35.27", ""}, {"99", "28800.0", "0"}};
    EXPECT_EQ(AnalysisFileBytes(rows),
              kBom + Utf16("1\t0.00\t12\r\n2\t35.27\t\"\"\r\n99\t28800.0\t0\r\n"));
    EXPECT_EQ(AnalysisFileBytes({}), kBom);
}

TEST(AnalysisGridRows, ReadsEveryEncodingByItsMark) {
    const TGridRows expected = {{"3", "1,5", "-7"}, {"4", "2", "µ"}};
    const QByteArray text("3\t1,5\t-7\r\n4\t2\t\xC2\xB5\r\n");
    QByteArray be("\xFE\xFF", 2);
    for (QChar c : QString::fromUtf8(text)) {
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xFF));
    }
    QByteArray le = kBom;
    for (QChar c : QString::fromUtf8(text)) {
        le.append(char(c.unicode() & 0xFF));
        le.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(ParseAnalysisFile(le), expected);
    EXPECT_EQ(ParseAnalysisFile(be), expected);
    EXPECT_EQ(ParseAnalysisFile(QByteArray("\xEF\xBB\xBF") + text), expected);
    // Without a mark every byte is one character: the 8-bit micro sign, not UTF-8.
    EXPECT_EQ(ParseAnalysisFile("3\t1,5\t-7\n4\t2\t\xB5"), expected);
    EXPECT_TRUE(ParseAnalysisFile({}).empty());
    EXPECT_TRUE(ParseAnalysisFile(kBom).empty());

    // A U+FEFF that starts the first cell is text, not a second mark, in every marked encoding.
    const TGridRows withMark = {{QString(QChar(0xFEFF)) + "1", "0.00", "0"}};
    EXPECT_EQ(ParseAnalysisFile(AnalysisFileBytes(withMark)), withMark);
    EXPECT_EQ(ParseAnalysisFile("\xEF\xBB\xBF\xEF\xBB\xBF"
                                "1\t0.00\t0"),
              withMark);
    EXPECT_EQ(ParseAnalysisFile(QByteArray("\xFE\xFF\xFE\xFF\0"
                                           "1\0\t\0"
                                           "0\0.\0"
                                           "0\0"
                                           "0\0\t\0"
                                           "0",
                                           20)),
              withMark);
}

TEST(AnalysisGridRows, QuotesShortAndLongLinesAndGarbage) {
    const TGridRows rows = ParseAnalysisFile(
        "\"\"\t\"1\"\"5\"\t\"x\ty\"junk\n" // quoted: empty, doubled quote, tab inside
        "7\n"                              // too few fields: the rest stays empty
        "1\t2\t3\t4\t5\n"                  // too many: the extra ones are dropped
        "\n"                               // an empty line is an empty row
        "\x01\x02\xFF\t\"unterminated\r\n"
        "last\t\"q\"");
    const TGridRows expected = {{"", "1\"5", "x\ty"},
                                {"7", "", ""},
                                {"1", "2", "3"},
                                {"", "", ""},
                                {"\x01\x02\u00FF", "unterminated", ""},
                                {"last", "q", ""}};
    EXPECT_EQ(rows, expected);
}

// Long files go through the reader's fast path a window of characters at a time: lines that
// straddle a window's edge, every line break, quotes, control characters, text above 255 and
// lines longer than a window must come out as the short texts above do.
TEST(AnalysisGridRows, LongFilesReadAsShortOnes) {
    const char* breaks[] = {"\r\n", "\n", "\r"};
    QString text;
    TGridRows expected;
    for (int i = 0; i < 400; ++i) {
        TGridRow row = {QString::number(i % 13), QString::number(i * 7.25, 'f', 2), "-50"};
        QString line = row[0] + '\t' + row[1] + '\t' + row[2];
        switch (i % 9) {
        case 1: // a cell in quotes holding a tab
            row[2] = "a\tb";
            line = row[0] + '\t' + row[1] + "\t\"a\tb\"";
            break;
        case 3: // a control character and a character the fast path squeezes to nothing
            row[1] = QString("1\x01") + QChar(0x8001);
            line = row[0] + '\t' + row[1] + '\t' + row[2];
            break;
        case 5: // longer than a window, with a fourth field that is dropped
            row[1] = QString(90, '9');
            line = row[0] + '\t' + row[1] + '\t' + row[2] + "\textra";
            break;
        case 7: // two fields only, one of them holding text above 255
            row = {QString(QChar(0x20AC)), "5", QString()};
            line = row[0] + '\t' + row[1];
            break;
        }
        expected.push_back(row);
        text += line + breaks[i % 3];
    }
    text += "99\t2900.0\t0"; // the last line without a break
    expected.push_back({"99", "2900.0", "0"});
    QByteArray le = kBom;
    le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(ParseAnalysisFile(le), expected);
    EXPECT_EQ(ParseAnalysisFile(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), expected);
    int lines = 0;
    ForEachAnalysisFileRow(
        le, [&](int line, const std::array<QStringView, 3>&, int) { EXPECT_EQ(line, ++lines); });
    EXPECT_EQ(lines, int(expected.size()));
}

// A batch of marks reads lines as the analyser writes them straight to numbers; every other line
// must come out as the rows and the cell readers give it.
TEST(AnalysisGridRows, MarkReadingAgreesWithRowsAndCellReaders) {
    const QString lines[] = {
        "2\t1800.25\t-50",
        "12\t-.5\t0",
        "5\t7.",
        "1\t5.00",
        "1\t 5.00\t0",
        "1\t5e3\t0",
        "1\t123456789012345\t0",
        "1\t1234567890123456\t0",
        "123\t5\t0",
        "1\t5.00\x01\t0",
        "1\t5.00\t0\t\"q\r\nstill q\"\tx",
        "1\t5.00\t\"a\r\nb\"",
        "1\t1.2.3\t0",
        "1\t-\t0",
        "",
        "\t",
        "1\t5,25\t-3",
        "1\t5.25\t-3\t\t",
        "1\t5.25\t-3\x02x",
        "07\t0.5\t1",
        QStringLiteral("1\t5\t") + QChar(0x20AC),
    };
    const char* const breaks[] = {"\r\n", "\n", "\r"};
    QString text;
    for (size_t i = 0; i < std::size(lines); ++i)
        text += lines[i] + breaks[i % 3];
    text += "99\t2900.0"; // the last line without a break
    QByteArray bytes = kBom;
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);

    TAnalysisFileRows rows(bytes), marks(bytes);
    std::array<QStringView, 3> expected, got;
    int expectedCount = 0, gotCount = 0, fast = 0;
    int64_t code = 0;
    double start = 0;
    for (bool more = true;;) {
        const bool mark = marks.NextMark(code, start, got, gotCount, more);
        ASSERT_EQ(rows.Next(expected, expectedCount), mark || more);
        if (!mark && !more) break;
        const std::string line = expected[0].toString().toStdString();
        EXPECT_EQ(marks.Line(), rows.Line());
        EXPECT_EQ(gotCount, expectedCount) << line;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(got[k], expected[k]) << line;
        int64_t c = 0;
        double t = 0;
        if (mark) {
            ++fast;
            ASSERT_TRUE(GridCellCode(expected[gcWave], c) && GridCellNumber(expected[gcStart], t))
                << line;
            EXPECT_EQ(code, c);
            EXPECT_EQ(start, t);
        }
    }
    EXPECT_EQ(fast, 11); // the lines of numbers as written, whatever cells follow
}

TEST(AnalysisGridRows, RepairsTheOtherDecimalSeparatorInStartAndMvOnly) {
    struct Case {
        QChar sep;
        TGridRow in, out;
    } cases[] = {
        {',', {"1.5", "35.27", "-48.5"}, {"1.5", "35,27", "-48,5"}},
        {'.', {"1,5", "35,27", "-48,5"}, {"1,5", "35.27", "-48.5"}},
        {'.', {"2", "1,2,3", "7"}, {"2", "1.2,3", "7"}}, // only the first one
        {'\'', {"2", "35,27", "1.5"}, {"2", "35,27", "1.5"}},
    };
    for (const Case& c : cases) {
        TGridRows rows = {c.in};
        RepairDecimalSeparators(rows, c.sep);
        EXPECT_EQ(rows[0], c.out) << QString(c.sep).toStdString();
    }
}

TEST(AnalysisGridRows, SortValidityAndNearestRow) {
    TGridRows rows = {
        {"2", "35.27", "1"}, {"1", "0.00", "2"}, {"3", "1201.13", "3"}, {"4", "nonsense", "4"}};
    SortGridRows(rows, true);
    EXPECT_EQ(rows[0][1], "1201.13");
    EXPECT_EQ(rows[1][1], "35.27");
    SortGridRows(rows, false);
    EXPECT_EQ(rows[0][0], "1"); // 0.00 and the unreadable start (as 0) keep their order
    EXPECT_EQ(rows[1][0], "4");
    EXPECT_EQ(rows[3][1], "1201.13");

    struct Case {
        std::vector<const char*> codes;
        bool valid;
    } cases[] = {
        {{"2", "2"}, false},     {{"2", "4", "2"}, true}, {{"2", "0", "2"}, true},
        {{"2", "x", "2"}, true}, {{"0", "0"}, true},      {{"99", "99"}, false},
        {{"2.5", "2.5"}, true}, // not whole numbers: code 0
    };
    for (const Case& c : cases) {
        TGridRows r;
        for (const char* code : c.codes)
            r.push_back({code, "1", "0"});
        EXPECT_EQ(GridRowsValid(r), c.valid) << c.codes.size();
    }

    const TGridRows marks = {{"3", "300", "0"}, {"2", "100", "0"}, {"1", "0", "0"}};
    EXPECT_EQ(NearestGridRow(marks, 190), 1);
    EXPECT_EQ(NearestGridRow(marks, 200), 0); // equal distances: the first row wins
    EXPECT_EQ(NearestGridRow(marks, 401), -1);
    EXPECT_EQ(NearestGridRow(marks, 10), 1); // a start of 0 takes no part
    EXPECT_EQ(NearestGridRow({{"1", "10", "0"}}, 10), -1);
}

// The buttons of II-2 and II-3 after each kind of mark: shown after a potential drop, hidden by a
// probe or a pathway phase, left alone by the rest (the end mark too).
TEST(AnalysisGridRows, PhloemButtonsAfterMark) {
    const std::pair<int, int> cases[] = {{8, 1},  {2, 0},  {4, 0},   {1, -1},  {3, -1},
                                         {5, -1}, {9, -1}, {10, -1}, {12, -1}, {13, -1}};
    for (const auto& [code, shown] : cases)
        EXPECT_EQ(PhloemButtonsAfterMark(code), shown) << code;
}

// Files dropped together: the first hour and the first analysis file, by extension in any case.
TEST(AnalysisGridRows, DroppedFilesPickOneHourAndOneGrid) {
    struct Case {
        QStringList files;
        QString hour, grid;
    };
    const Case cases[] = {
        {{"a/r-ch1.D01"}, "a/r-ch1.D01", ""},
        {{"a/r-ch1_.ana"}, "", "a/r-ch1_.ana"},
        {{"a/r-ch1_.ANA", "a/r-ch1.D02", "a/r-ch1.D03", "b/x_.Ana"}, "a/r-ch1.D02", "a/r-ch1_.ANA"},
        {{"a/old.DTA", "a/notes.txt"}, "a/old.DTA", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        const TDroppedFiles d = PickDroppedFiles(c.files);
        EXPECT_EQ(d.hour, c.hour) << c.files.join(' ').toStdString();
        EXPECT_EQ(d.grid, c.grid) << c.files.join(' ').toStdString();
    }
}

TEST(AnalysisGridRows, DefaultFileName) {
    EXPECT_EQ(DefaultAnalysisFileName("/exp/plant3-ch2.D04", "/data", ""), "/exp/plant3-ch2_.ANA");
    EXPECT_EQ(DefaultAnalysisFileName("/exp/plant3-ch2.D04", "/data", "Whi"),
              "/exp/plant3-ch2_Whi.ANA");
    EXPECT_EQ(DefaultAnalysisFileName("", "/data", ""), "/data/grid_.ANA");
}

// --- The grid in the main window ---------------------------------------------------------------

class AnalysisGridTest : public ::testing::Test {
protected:
    AnalysisGridTest() { SetProgramIdentity(kAnalyserIdentity); }

    void Start(TfrmMain& w, const QString& path) {
        dialogs.fileAnswers.push_back(path);
        QTest::mouseClick(w.Files()->bnStartAnalysis(), Qt::LeftButton);
    }
    // Places the cursor at x and marks with the button of code.
    static void MarkAt(TfrmMain& w, double x, int code) {
        w.DetailPanel()->SetCursorPos(x, 0);
        QTest::mouseClick(w.Controls()->bnWave()[size_t(code - 1)], Qt::LeftButton);
    }
    static QStringList Column(const TfrmMain& w, int c) {
        QStringList l;
        for (const TGridRow& r : w.Grid()->GridRows())
            l << r[size_t(c)];
        return l;
    }
    QString file(const QString& name) const { return tmp.file(name); }

    ScopedProgramFolder folder;
    ScopedScriptedDialogs dialogs;
    TempFolder tmp;
    ScopedDataDirectory data{tmp.file("data")};
};

TEST_F(AnalysisGridTest, MarkTakesTheRawSampleInBothSeparators) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 360000, [](int64_t i) { return i == 1235 ? -0.0504f : 0.25f; });
    for (bool comma : {false, true}) {
        std::optional<ScopedLocale> de;
        if (comma) de.emplace(QLocale::German, QLocale::Germany);
        TfrmMain w(false);
        Start(w, path);
        // A processed view shown over the raw one does not change what the mark takes.
        w.DetailPanel()->SetView(TDetailMode::Processed, TProcessing::Smooth);
        MarkAt(w, 12.346, 2);
        ASSERT_EQ(w.GridPanel()->Table()->rowCount(), 1);
        EXPECT_EQ(w.Grid()->GridRows()[0], TGridRow({"2", comma ? "12,35" : "12.35", "-50"}));
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
}

TEST_F(AnalysisGridTest, RepeatedWaveformTurnsRedUntilCorrected) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000);
    TfrmMain w(false);
    Start(w, path);
    MarkAt(w, 5, 2);
    MarkAt(w, 20, 2);
    EXPECT_FALSE(w.Grid()->GridShownValid());
    EXPECT_EQ(dialogs.messages,
              QStringList({"WARNING\r \rSame waveform as the mark before: rows 1 and 2 (C).\r"
                           "Please correct analysis grid."}));
    // The cells are painted red with white text.
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    const QRect cell = w.GridPanel()->Table()->visualItemRect(w.GridPanel()->Table()->item(0, 2));
    const QImage red = w.GridPanel()->Table()->viewport()->grab().toImage();
    EXPECT_EQ(red.pixelColor(cell.right() - 2, cell.center().y()), QColor(Qt::red));

    // A mark in between, made out of time order, is sorted in and ends the repetition; the
    // warning is not repeated.
    MarkAt(w, 10, 4);
    EXPECT_EQ(Column(w, 1), QStringList({"20.00", "10.00", "5.00"}));
    EXPECT_TRUE(w.Grid()->GridShownValid());
    EXPECT_EQ(dialogs.messages.size(), 1);
    QApplication::processEvents();
    const QImage normal = w.GridPanel()->Table()->viewport()->grab().toImage();
    EXPECT_NE(normal.pixelColor(cell.right() - 2, cell.center().y()), QColor(Qt::red));

    // A repetition left standing is not said again at every later mark: the grid's red cells
    // and the list of findings keep it. A new one is said when it is made.
    w.Grid()->GridCellEdited(1, 0, "2");
    EXPECT_FALSE(w.Grid()->GridShownValid());
    MarkAt(w, 30, 1);
    EXPECT_EQ(dialogs.messages.size(), 1);
    MarkAt(w, 40, 1);
    EXPECT_EQ(dialogs.messages.size(), 2);
    w.close();
}

TEST_F(AnalysisGridTest, PhloemButtonsFollowTheDefaultSetOnly) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000);
    {
        TfrmMain w(false);
        Start(w, path);
        w.show();
        EXPECT_FALSE(w.Controls()->bnWave()[8]->isVisible());
        MarkAt(w, 1, 8);
        EXPECT_TRUE(w.Controls()->bnWave()[8]->isVisible());
        EXPECT_TRUE(w.Controls()->labFKey()[9]->isVisible());
        MarkAt(w, 2, 4);
        EXPECT_FALSE(w.Controls()->bnWave()[9]->isVisible());
        EXPECT_FALSE(w.Controls()->labFKey()[8]->isVisible());
        // F9 still marks code 9 while its button is hidden.
        w.DetailPanel()->SetCursorPos(3, 0);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F9);
        EXPECT_EQ(w.Grid()->GridRows()[0][0], "9");
        w.close();
    }
    TWaves().SaveWaveNames("Whitefly", {"a", "b"});
    TWaves().SetSelectedWaveSet("Whitefly");
    TfrmMain w(false);
    Start(w, path);
    w.show();
    EXPECT_EQ(w.Controls()->bnWave()[0]->text(), "a");
    EXPECT_EQ(w.Controls()->bnWave()[5]->text(), "[6]");
    EXPECT_TRUE(w.Controls()->bnWave()[8]->isVisible());
    MarkAt(w, 1, 2);
    EXPECT_TRUE(w.Controls()->bnWave()[8]->isVisible());
    EXPECT_EQ(w.Grid()->WaveLabel(1), "a");
    EXPECT_EQ(w.Grid()->WaveLabel(99), "99?");
    w.close();
}

TEST_F(AnalysisGridTest, EndMarkIsTheWholeRecordingAndRowClickLoadsItsHour) {
    WriteHourFile(file("rec-ch1.D01"), 360000);
    WriteHourFile(file("rec-ch1.D02"), 180000);
    TfrmMain w(false);
    Start(w, file("rec-ch1.D02"));
    MarkAt(w, 3605, 1);
    MarkAt(w, 3610, 13);
    EXPECT_EQ(w.Grid()->GridRows()[0], TGridRow({"99", "5400.0", "0"}));

    Start(w, file("rec-ch1.D01"));
    dialogs.messages.clear();
    w.Grid()->SetGridRows({{"3", "4000.00", "-250"}, {"2", "12.00", "0"}});
    w.Grid()->grAnalysisClickCell(0, 1);
    EXPECT_EQ(w.CurrentHour(), 2);
    EXPECT_DOUBLE_EQ(w.DetailPanel()->FrameStart(), 3990);
    EXPECT_DOUBLE_EQ(w.DetailPanel()->FrameEnd(), 4020);
    EXPECT_DOUBLE_EQ(w.DetailPanel()->CursorX(), 4000);
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 0);
    // Back to hour 1; a start exactly on a frame boundary belongs to the earlier frame.
    w.Grid()->SetGridRows({{"3", "4000.00", "-250"}, {"2", "60.00", "0"}});
    w.Grid()->grAnalysisClickCell(1, 0);
    EXPECT_EQ(w.CurrentHour(), 1);
    EXPECT_DOUBLE_EQ(w.DetailPanel()->FrameStart(), 30);
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 1);

    // A missing hour leaves frame and cursor where they were, and says so in the status line,
    // not in a box at every click.
    w.Grid()->SetGridRows({{"3", "9000.00", "0"}, {"2", "60.00", "0"}});
    for (int click = 0; click < 2; ++click) {
        w.Grid()->grAnalysisClickCell(0, 0);
        EXPECT_EQ(w.CurrentHour(), 1);
        EXPECT_DOUBLE_EQ(w.DetailPanel()->FrameStart(), 30);
        EXPECT_DOUBLE_EQ(w.DetailPanel()->CursorX(), 60);
        EXPECT_EQ(w.spStatus()->text(), "Hour 3 is missing: there is no file rec-ch1.D03");
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(AnalysisGridTest, CursorSelectsTheNearestOfTwoOrMoreRows) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000);
    TfrmMain w(false);
    Start(w, path);
    w.Grid()->SetGridRows({{"1", "5.00", "0"}});
    w.GridPanel()->Table()->setCurrentCell(-1, -1);
    w.DetailPanel()->SetCursorPos(5, 0);
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), -1);
    w.Grid()->SetGridRows({{"2", "20.00", "0"}, {"1", "5.00", "0"}});
    w.DetailPanel()->SetCursorPos(8, 0);
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 1);
    w.DetailPanel()->SetCursorPos(14, 0);
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 0);
}

TEST_F(AnalysisGridTest, EditingRefusalsAndTheEditingCommands) {
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"3", "30.00", "-5"}, {"2", "20.00", "7"}, {"1", "10.00", "9"}});

    // In place: empty text is refused silently, text that is not a number with a message.
    EXPECT_FALSE(w.Grid()->GridCellEdited(1, 2, "  "));
    EXPECT_FALSE(w.Grid()->GridCellEdited(1, 2, " 1,5 "));
    EXPECT_EQ(dialogs.messages, QStringList({"Bad numeric value: 1,5"}));
    EXPECT_EQ(w.Grid()->GridRows()[1][2], "7");
    // Any number is taken, trimmed, and the rows are sorted again.
    EXPECT_TRUE(w.Grid()->GridCellEdited(2, 1, " 40.5 "));
    EXPECT_EQ(Column(w, 1), QStringList({"40.5", "30.00", "20.00"}));
    EXPECT_EQ(w.GridPanel()->Table()->currentRow(), 0);
    EXPECT_TRUE(w.Grid()->GridCellEdited(0, 0, "2.5"));
    EXPECT_EQ(w.Grid()->GridRows()[0][0], "2.5");

    // Through the real editor: type and press Enter.
    w.show();
    w.GridPanel()->Table()->setCurrentCell(2, 2);
    w.GridPanel()->Table()->editItem(w.GridPanel()->Table()->item(2, 2));
    QApplication::processEvents();
    auto* editor = w.GridPanel()->Table()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "-12");
    EXPECT_EQ(editor->text(), "-12");
    // Letters typed into the editor stay there: "e" is not the Edit value command here.
    const auto dialogsBefore = dialogs.log.size();
    QTest::keyClicks(editor, "e1");
    EXPECT_EQ(editor->text(), "-12e1");
    EXPECT_EQ(dialogs.log.size(), dialogsBefore);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "-12");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits from the event loop
    EXPECT_EQ(w.Grid()->GridRows()[2][2], "-12");

    // "Edit value" asks for the current cell.
    w.GridPanel()->Table()->setCurrentCell(1, 1);
    dialogs.inputAnswers = {QString("5")};
    w.Grid()->miEditValueClick();
    EXPECT_EQ(dialogs.log.last(), "input: Edit value / Row 2: Start");
    EXPECT_EQ(Column(w, 1), QStringList({"40.5", "20.00", "5"}));
    dialogs.inputAnswers = {QString("five")};
    w.Grid()->miEditValueClick();
    EXPECT_EQ(dialogs.messages.last(), "Bad numeric value: five");

    // Delete row asks, naming the mark by its number (the earliest is 1); No keeps it. Clear grid
    // asks too.
    w.GridPanel()->Table()->setCurrentCell(0, 0);
    dialogs.yesNoAnswers = {false, true};
    w.Grid()->miDeleteRowClick();
    EXPECT_EQ(Column(w, 1), QStringList({"40.5", "20.00", "5"}));
    w.Grid()->miDeleteRowClick();
    EXPECT_EQ(Column(w, 1), QStringList({"20.00", "5"}));
    EXPECT_EQ(dialogs.questions,
              QStringList({"Delete row 3: 2.5 at 40.5 s?", "Delete row 3: 2.5 at 40.5 s?"}));
    dialogs.questions.clear();
    dialogs.yesNoAnswers = {false};
    w.Grid()->miClearGridClick();
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 2);
    EXPECT_EQ(dialogs.questions, QStringList({"Clear the analysis grid - are you sure?"}));
    dialogs.yesNoAnswers = {true};
    w.Grid()->miClearGridClick();
    EXPECT_TRUE(w.Grid()->GridIsEmpty());
    w.Grid()->miClearGridClick(); // an empty grid asks nothing
    EXPECT_EQ(dialogs.questions.size(), 2);
    w.Grid()->miDeleteRowClick();
    w.Grid()->miEditValueClick();
    EXPECT_EQ(dialogs.messages.last(), "Analysis grid is empty.");
    w.close();
}

TEST_F(AnalysisGridTest, LabelsAreDrawnUnderTheirMarks) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000, [](int64_t) { return 0.0f; });
    TfrmMain w(false);
    w.resize(1000, 700);
    w.show();
    Start(w, path);
    w.Grid()->SetGridRows({{"99", "10.0", "0"}, {"2", "20.00", "0"}});
    w.DetailPanel()->SetCursorPos(29, 0);
    auto redBelowMark = [&](double t) {
        w.DetailPanel()->Chart()->replot();
        const QImage img = w.DetailPanel()->Chart()->toPixmap().toImage();
        const int x = int(w.DetailPanel()->Chart()->xAxis->coordToPixel(t));
        const int y = int(w.DetailPanel()->Chart()->yAxis->coordToPixel(0));
        int n = 0;
        for (int yy = y + 4; yy < y + 20; ++yy)
            for (int xx = x - 12; xx <= x + 12; ++xx)
                if (img.pixelColor(xx, yy) == QColor(Qt::red)) ++n;
        return n;
    };
    EXPECT_EQ(redBelowMark(10), 0);
    w.Menus()->miShowLabelsClick();
    EXPECT_TRUE(w.Menus()->miShowLabels()->isChecked());
    EXPECT_GT(redBelowMark(10), 5);
    EXPECT_GT(redBelowMark(20), 5);
    w.Menus()->miShowLabelsClick();
    EXPECT_FALSE(w.Menus()->miShowLabels()->isChecked());
    EXPECT_EQ(redBelowMark(20), 0);
    w.close();
}

TEST_F(AnalysisGridTest, DefineLabelsOnlyBeforeAnalysis) {
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"1", "1.00", "0"}});
    w.miDefineLabelsClick();
    EXPECT_EQ(dialogs.messages,
              QStringList({"Waveform labels may only be edited before start of analysis."}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- Saving and loading ----------------------------------------------------------------------

TEST_F(AnalysisGridTest, SaveWritesAscendingAndLoadRestoresTheGrid) {
    const QString path = file("plant3-ch2.D01");
    WriteHourFile(path, 6000);
    TfrmMain w(false);
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(dialogs.messages, QStringList({"Analysis grid is empty."}));

    Start(w, path);
    w.Grid()->SetGridRows({{"3", "1201.13", "-251"}, {"2", "35.27", "-48"}, {"1", "0.00", "12"}});
    const QString ana = file("plant3-ch2_.ANA");
    dialogs.fileAnswers.push_back(ana);
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(dialogs.fileDialogDefaults.last(), ana);
    EXPECT_EQ(ReadAll(ana), kBom + Utf16("1\t0.00\t12\r\n2\t35.27\t-48\r\n3\t1201.13\t-251\r\n"));
    EXPECT_EQ(Column(w, 1), QStringList({"1201.13", "35.27", "0.00"}));

    // Saving over it asks; No writes nothing.
    w.Grid()->GridCellEdited(0, 2, "1");
    dialogs.fileAnswers.push_back(ana);
    dialogs.yesNoAnswers = {false};
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(dialogs.questions.last(),
              "This file already exists: " + ana + "\rOverwrite this existing file?");
    EXPECT_TRUE(ReadAll(ana).endsWith(Utf16("-251\r\n")));

    // Clear, load again: the same grid. A name typed without extension gets .ANA.
    dialogs.yesNoAnswers = {true};
    w.Grid()->miClearGridClick();
    dialogs.fileAnswers.push_back(ana);
    w.Grid()->miLoadGridClick();
    EXPECT_EQ(dialogs.log.last(), "open: Select analysis grid file");
    EXPECT_EQ(w.Grid()->GridRows(),
              TGridRows({{"3", "1201.13", "-251"}, {"2", "35.27", "-48"}, {"1", "0.00", "12"}}));
    dialogs.fileAnswers.push_back(file("second"));
    w.Grid()->miSaveGridClick();
    EXPECT_TRUE(QFile::exists(file("second.ANA")));
}

TEST_F(AnalysisGridTest, SaveQuestionsAndTheRememberedFolder) {
    TfrmMain w(false);
    // With no file loaded the proposal is grid_ in the data folder.
    w.Grid()->SetGridRows({{"2", "2.00", "0"}, {"2", "1.00", "0"}});
    dialogs.yesNoAnswers = {false};
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(dialogs.questions,
              QStringList({"The analysis grid contains errors: same waveform as the mark before "
                           "in rows 1 and 2 (C).\rContinue saving anyway?"}));
    EXPECT_TRUE(dialogs.fileDialogDefaults.isEmpty());
    dialogs.yesNoAnswers = {true};
    w.Grid()->miSaveGridClick(); // cancelled in the dialog
    EXPECT_EQ(dialogs.fileDialogDefaults.last(), QDir(DataDirectory()).filePath("grid_.ANA"));

    // The first folder stays proposed, also for another recording and another label set.
    const QString other = file("sub/plant9-ch4.D01");
    QDir().mkpath(file("sub"));
    WriteHourFile(other, 600);
    Start(w, other);
    TWaves().SetSelectedWaveSet("Aphid test");
    dialogs.yesNoAnswers = {true};
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(dialogs.fileDialogDefaults.last(),
              QDir(DataDirectory()).filePath("plant9-ch4_Aph.ANA"));
}

TEST_F(AnalysisGridTest, WriteErrorIsReportedAndTheGridStaysLatestFirst) {
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"2", "2.00", "0"}, {"1", "1.00", "0"}});
    dialogs.fileAnswers.push_back(file("no/such/folder/x.ANA"));
    w.Grid()->miSaveGridClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error saving analysis grid: "));
    EXPECT_EQ(Column(w, 1), QStringList({"2.00", "1.00"}));
}

// On a disk that takes no more, the grid saved before stays as it was and the user is told why.
class AnalysisGridFullDisk : public AnalysisGridTest,
                             public ::testing::WithParamInterface<DiskFault> {};

TEST_P(AnalysisGridFullDisk, SaveKeepsTheEarlierFile) {
    FailingDisk disk(GetParam());
    if (!disk.skipReason().isEmpty()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = file("plant3-ch2.D01");
    WriteHourFile(path, 6000);
    const QString ana = disk.file("plant3-ch2_.ANA");
    const QByteArray saved = kBom + Utf16("1\t0.00\t12\r\n99\t60.00\t0\r\n");
    WriteAll(ana, saved);
    TfrmMain w(false);
    Start(w, path);
    TGridRows rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({i % 2 ? "1" : "2", Format("%d.00", 1000 - i), "-48"});
    w.Grid()->SetGridRows(rows);
    dialogs.messages.clear();
    disk.arm(saved.size());
    dialogs.fileAnswers.push_back(ana);
    dialogs.yesNoAnswers = {true};
    w.Grid()->miSaveGridClick();
    disk.disarm();
    EXPECT_EQ(dialogs.messages, QStringList({"Error saving analysis grid: " + disk.errorText()}));
    EXPECT_EQ(ReadAll(ana), saved);
    EXPECT_EQ(disk.entries(), QStringList({"plant3-ch2_.ANA"}));
    EXPECT_EQ(w.Grid()->GridRows().size(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(Save, AnalysisGridFullDisk,
                         ::testing::Values(DiskFault::FullTmpfs, DiskFault::FileSizeLimit));

TEST_F(AnalysisGridTest, LoadRepairsSeparatorsAndReplacesTheRows) {
    const QString comma = file("comma.ana");
    WriteAll(comma, kBom + Utf16("1\t0,00\t12\r\n2\t35,27\t-48,5\r\n3\t1201,13\t-251\r\n"));
    {
        TfrmMain w(false);
        // Rows in no file: Save / Discard / Cancel, and Cancel keeps them.
        w.Grid()->SetGridRows(TGridRows(10, TGridRow{"1", "1.00", "0"}));
        dialogs.saveAnswers = {SaveChoice::Cancel};
        dialogs.fileAnswers.push_back(comma);
        w.Grid()->miLoadGridClick();
        EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 10);
        EXPECT_EQ(dialogs.questions.last(),
                  "Loading grid from file will replace all the current contents.\r"
                  "The analysis grid has marks that are saved in no file.\r"
                  "Save them before loading another grid?");
        dialogs.saveAnswers = {SaveChoice::Discard};
        w.Grid()->miLoadGridClick();
        EXPECT_EQ(
            w.Grid()->GridRows(),
            TGridRows({{"3", "1201.13", "-251"}, {"2", "35.27", "-48.5"}, {"1", "0.00", "12"}}));
        EXPECT_TRUE(dialogs.messages.isEmpty());
        // Rows as their file has them: the question as it always was, and No keeps them.
        dialogs.yesNoAnswers = {false};
        dialogs.fileAnswers = {file("other.ana")};
        w.Grid()->miLoadGridClick();
        EXPECT_EQ(dialogs.questions.last(), "Loading grid from file will replace all the "
                                            "current contents.\rContinue anyway?");
        EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 3);
        dialogs.fileAnswers.clear();
    }
    {
        ScopedLocale de(QLocale::German, QLocale::Germany);
        TfrmMain w(false);
        const QString dot = file("dot.ana");
        WriteAll(dot, "2\t35.27\t-48\r\n2\t1201.13\t0\r\n"); // 8-bit, repeated waveform
        w.Grid()->LoadAnalysisFile(dot);
        EXPECT_EQ(Column(w, 1), QStringList({"1201,13", "35,27"}));
        EXPECT_FALSE(w.Grid()->GridShownValid());
        EXPECT_TRUE(dialogs.messages.isEmpty()); // shown red, not warned

        WriteAll(file("utf8.ana"), "\xEF\xBB\xBF"
                                   "1\t5.5\t1\n");
        w.Grid()->LoadAnalysisFile(file("utf8.ana"));
        EXPECT_EQ(w.Grid()->GridRows(), TGridRows({{"1", "5,5", "1"}}));
    }
    TfrmMain w(false);
    w.Grid()->SetGridRows({{"1", "1.00", "0"}});
    // A missing file keeps the grid and says why.
    w.Grid()->LoadAnalysisFile(file("missing.ana"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error reading analysis grid: "));
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 1);
    // An empty file empties the grid without a word.
    WriteAll(file("empty.ana"), {});
    w.Grid()->LoadAnalysisFile(file("empty.ana"));
    EXPECT_TRUE(w.Grid()->GridIsEmpty());
    EXPECT_EQ(dialogs.messages.size(), 1);
    // Garbage: every line is a row, nothing crashes, and the rows can be saved again.
    WriteAll(file("garbage.ana"), QByteArray("\x00\x01\xFE\tzz\t\t\t\n\n\"\n1\t2", 16));
    w.Grid()->LoadAnalysisFile(file("garbage.ana"));
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 4);
    EXPECT_EQ(w.Grid()->GridRows()[0], TGridRow({"1", "2", ""}));
    dialogs.fileAnswers.push_back(file("again.ana"));
    dialogs.yesNoAnswers = {true};
    w.Grid()->miSaveGridClick();
    EXPECT_EQ(ParseAnalysisFile(ReadAll(file("again.ana"))).size(), 4u);
}

} // namespace

namespace {

// The warning box is modal: the release of the key that made the mark arrives while it is open.
class ReleaseDuringMessage : public ScriptedDialogs {
public:
    explicit ReleaseDuringMessage(QWidget* target) : target_(target) {}
    void showMessage(const QString& text, MsgKind kind) override {
        ScriptedDialogs::showMessage(text, kind);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(target_, &release);
    }

private:
    QWidget* target_;
};

TEST_F(AnalysisGridTest, KeyReleasedWhileTheWarningIsOpenMarksOnce) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000);
    TfrmMain w(false);
    Start(w, path);
    ReleaseDuringMessage d(&w);
    SetDialogs(&d);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    w.DetailPanel()->SetCursorPos(5, 0);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
    // The second press repeats the waveform; its release comes while the warning is shown.
    w.DetailPanel()->SetCursorPos(10, 0);
    QApplication::sendEvent(&w, &press);
    SetDialogs(&dialogs);
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 2);
    EXPECT_EQ(d.messages.size(), 1);
}

} // namespace

namespace {

// Without a window manager nothing has the focus after a modal box closes.
class FocusLostDuringMessage : public ScriptedDialogs {
public:
    void showMessage(const QString& text, MsgKind kind) override {
        ScriptedDialogs::showMessage(text, kind);
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    }
};

TEST_F(AnalysisGridTest, KeyDoesNotTravelOnWhenTheWarningTookTheFocus) {
    const QString path = file("rec-ch1.D01");
    WriteHourFile(path, 6000);
    TfrmMain w(false);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Start(w, path);
    FocusLostDuringMessage d;
    SetDialogs(&d);
    for (double x : {5.0, 10.0}) {
        w.DetailPanel()->Chart()->setFocus();
        w.DetailPanel()->SetCursorPos(x, 0);
        QTest::keyClick(w.DetailPanel()->Chart(), Qt::Key_F2);
    }
    SetDialogs(&dialogs);
    EXPECT_EQ(w.GridPanel()->Table()->rowCount(), 2);
    EXPECT_EQ(d.messages.size(), 1);
    w.close();
}

} // namespace
