// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The licence every program of the tree is under, and where a program finds its full text.

#include <QString>

// The licence's SPDX identifier: "GPL-3.0-or-later".
extern const char kLicenceId[];
// The copy of the licence text that every Debian system carries, which the package's copyright
// file points at.
extern const char kSystemLicenceText[];
// The licence text on the web, named when no copy is on this machine.
extern const char kWebLicenceText[];

// "Licence: GPL-3.0-or-later, ..." and the sentence about what it allows.
QString LicenceStatement();
QString LicenceTerms();

// The file with the licence's full text: for a program started from its build tree the LICENSE
// file of its sources, for an installed one the system's copy; the other one when the preferred
// one is missing (sources moved, a system without the copy); empty when neither exists.
QString LicenceTextFileFor(bool fromBuildTree, const QString& sourceCopy,
                           const QString& systemCopy);
// The same for the running program.
QString LicenceTextFile();
// "Full text of the licence: " and that file, or the web address when there is none.
QString LicenceTextLine();

// The three lines above, each ended by a line feed.
QString LicenceNotice();

// The version of the whole tree (and of its package), for the programs without an identity of
// their own.
QString PackageVersion();
