// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis file: the grid's rows as plain data and the file they are kept in. The format
// sits below both the analyser and the EPG library, which read the same files. Cells are texts;
// every rule that needs a number parses the text again.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One data row: Wave, Start, mV, exactly as the cells hold them.
using TGridRow = std::array<QString, 3>;
using TGridRows = std::vector<TGridRow>;

enum GridColumn { gcWave = 0, gcStart = 1, gcMilliVolts = 2 };

// The wave code of the end mark in the grid and its files.
constexpr int kEndMarkCode = 99;

// The cells of a mark at time x (s) with value y (V), and of the end mark.
TGridRow MarkRow(int code, double x, double y);
TGridRow EndMarkRow(double recordingSeconds);

// The file image: UTF-16 LE with byte order mark, one tab-separated line per row ended by CR LF,
// rows in the given order, empty cells as "".
QByteArray AnalysisFileBytes(const TGridRows& rows);
// Rows of a file image in file order. The byte order mark decides the encoding (UTF-16 LE or BE,
// UTF-8); without one the text is 8-bit. Lines with fewer than three fields leave the remaining
// cells empty; fields beyond the third are dropped.
TGridRows ParseAnalysisFile(const QByteArray& bytes);
// The same reading for callers that look at each row once (a batch over many files): visit gets
// the line number (1 = first line), the first three fields as views that live only during the
// call (missing ones empty) and the number of fields, at most 3. No row is copied.
using TGridRowVisitor =
    std::function<void(int line, const std::array<QStringView, 3>& fields, int count)>;
void ForEachAnalysisFileRow(const QByteArray& bytes, const TGridRowVisitor& visit);
// The same reading one row at a time, for a batch that stops at the first bad row and wants no
// call through a std::function per row. bytes must outlive the reader; the fields of a row live
// until the next call of Next.
class TAnalysisFileRows {
public:
    explicit TAnalysisFileRows(const QByteArray& bytes);
    // The next line's first three fields (missing ones empty) and their number, at most 3;
    // false after the last line.
    bool Next(std::array<QStringView, 3>& fields, int& count);
    // The line Next gave last (1 = first line).
    int Line() const { return line_; }
    // The next line for a reader of marks: true with its Wave and Start cells as numbers when the
    // line is a mark as the analyser writes it ("2\t1800.25\t-50"), the numbers GridCellCode and
    // GridCellNumber give. Any other line (cells with blanks, quotes, exponents, too many digits,
    // no number at all) comes back false with its fields as Next gives them, to be read by those
    // functions; more is false after the last line. The fields are views in both cases.
    bool NextMark(int64_t& code, double& start, std::array<QStringView, 3>& fields, int& count,
                  bool& more);

private:
    template <bool kToTheEnd>
    bool NextMarkFrom(int64_t& code, double& start, std::array<QStringView, 3>& fields, int& count,
                      bool& more);

    static constexpr qsizetype kWindow = 64;
    // Masks of the characters window_ ... window_ + 63 (bit i: character window_ + i).
    void LoadWindow(qsizetype from);

    QString decoded_; // the text when the file's bytes cannot be read in place
    const char16_t* text_ = nullptr;
    qsizetype size_ = 0;
    qsizetype start_ = 0; // of the next line
    // The last line break (-1: none): a line that starts at or before it ends at a break, so
    // reading it character by character cannot run past the text's end.
    qsizetype lastBreak_ = -1;
    int line_ = 0;
    qsizetype window_ = -kWindow;
    uint64_t tabs_ = 0, breaks_ = 0;
    uint64_t odd_ = 0;               // quotes and control characters other than tab, CR and LF
    std::array<QString, 3> scratch_; // fields in quotes with a doubled quote undone
};
// A file written where the other decimal separator is in use: the first "." or "," of Start and
// mV becomes the separator given, which must be "." or ","; any other leaves the rows alone.
void RepairDecimalSeparators(TGridRows& rows, QChar decimalSeparator);
// A cell of a file row read whatever the separator of the computer that wrote it, without
// touching the locale: as RepairDecimalSeparators to "." and then a "." locale would read it (the
// first "," is the decimal point). Blanks around the number are allowed.
bool GridCellNumber(QStringView cell, double& value);
// A Wave cell as a whole number, as the grid's rules read it.
bool GridCellCode(QStringView cell, int64_t& code);
