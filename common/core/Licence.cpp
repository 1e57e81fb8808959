// SPDX-License-Identifier: GPL-3.0-or-later
#include "Licence.h"

#include "Paths.h"

#include <QFileInfo>

const char kLicenceId[] = "GPL-3.0-or-later";
const char kSystemLicenceText[] = "/usr/share/common-licenses/GPL-3";
const char kWebLicenceText[] = "https://www.gnu.org/licenses/gpl-3.0.html";

QString LicenceStatement() {
    return QStringLiteral("Licence: %1, the GNU General Public License, version 3 or any later "
                          "version.")
        .arg(QLatin1String(kLicenceId));
}

QString LicenceTerms() {
    return QStringLiteral("You may pass this program on and change it under the terms of that "
                          "licence; it comes with no warranty.");
}

QString LicenceTextFileFor(bool fromBuildTree, const QString& sourceCopy,
                           const QString& systemCopy) {
    // The build tree's copy is preferred for a program started from it, and the system's copy
    // otherwise. The loop returns the first candidate that names an existing regular file, so a
    // folder or a missing path is passed over. An empty name, as when ZOR_SOURCE_TREE is
    // undefined, is skipped before any lookup.
    const QString first = fromBuildTree ? sourceCopy : systemCopy;
    const QString second = fromBuildTree ? systemCopy : sourceCopy;
    for (const QString& f : {first, second})
        if (!f.isEmpty() && QFileInfo(f).isFile()) return f;
    return {};
}

namespace {
// The LICENSE file of the sources this program was built from (ZOR_SOURCE_TREE, set on this file
// by common/CMakeLists.txt).
QString SourceLicenceText() {
#ifdef ZOR_SOURCE_TREE
    // Joined at compile time, so the macro must expand to a string literal: a tree "T" gives
    // "T/LICENSE".
    return QStringLiteral(ZOR_SOURCE_TREE "/LICENSE");
#else
    // Empty, so even a run from the build tree falls back to the system's copy.
    return {};
#endif
}
} // namespace

QString LicenceTextFile() {
    return LicenceTextFileFor(RunsFromBuildTree(), SourceLicenceText(),
                              QLatin1String(kSystemLicenceText));
}

QString LicenceTextLine() {
    const QString file = LicenceTextFile();
    // The result is never empty: with neither copy present, the web text is named instead.
    return "Full text of the licence: " + (file.isEmpty() ? QLatin1String(kWebLicenceText) : file);
}

QString LicenceNotice() {
    return LicenceStatement() + '\n' + LicenceTerms() + '\n' + LicenceTextLine() + '\n';
}

QString PackageVersion() {
#ifdef ZOR_PACKAGE_VERSION
    // Like the tree's path, the macro must be a string literal.
    return QStringLiteral(ZOR_PACKAGE_VERSION);
#else
    return {};
#endif
}
