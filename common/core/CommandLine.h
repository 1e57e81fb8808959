// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two options every program answers without opening a window: "--help" and "--version".
// They are looked for before the application object exists, so they work without a display.

#include "Platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The program's arguments (without the program itself) as the system passed them.
QStringList ArgumentsOf(int argc, char** argv);

// "-h"/"--help" gives usage followed by the version line (the program's name, version and date),
// "-v"/"--version" the version line and the licence with where its text is; any other arguments
// give an empty text.
QString InfoOptionText(const QStringList& args, const QString& usage);

// Whether the arguments hold "-v" or "--version".
bool AsksForVersion(const QStringList& args);
// "--version" of the programs without an identity of their own (the simulators, epgvars): the
// program's name with the tree's version, then the licence.
QString ToolVersionText(const QString& program);

// Prints an info text on standard output; what main() returns after it.
int PrintInfo(const QString& text);

// The console ends of a command-line tool: its results on standard output (false when they could
// not all be written), a message line on standard error, and a progress line on standard error
// that the next one overwrites.
bool WriteStandardOutput(const QByteArray& bytes);
void WriteErrorLine(const QString& line);
void ShowProgressLine(const QString& text);

// Connects a tool's input and output (out, err, progress, progressWanted) to the console, with
// progress shown only where standard error is a terminal.
// "-" names standard output, as it does for the usual command-line tools.
inline bool IsStandardOutput(const QString& path) {
    return path == QLatin1String("-");
}
// A tool's output: a file replaced whole, or written in place when it is a device or a pipe
// (never renamed over), or standard output through out for "-". False with the reason in error.
bool WriteToolOutput(const QString& path, const QByteArray& bytes,
                     const std::function<bool(const QByteArray&)>& out, QString& error);

template <typename Io> void ConnectToConsole(Io& io) {
    io.out = [](const QByteArray& b) { return WriteStandardOutput(b); };
    io.err = [](const QString& line) { WriteErrorLine(line); };
    io.progress = [](const QString& text) { ShowProgressLine(text); };
    io.progressWanted = StandardErrorIsTerminal();
}
