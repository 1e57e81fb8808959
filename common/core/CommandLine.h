// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two options every program answers without opening a window: "--help" and "--version".
// They are looked for before the application object exists, so they work without a display.

#include <QString>
#include <QStringList>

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
