#include "AsystFile.h"

#include "ZorErrors.h"

// The Asyst reader is not written yet; until it is, such files fail like an unreadable file.

THourData ReadAsystFile(const QString&, int, QStringList*) {
    throw EFileError(QStringLiteral("Asyst data files cannot be read by this version."));
}

double AsystDuration(const QString&) {
    throw EFileError(QStringLiteral("Asyst data files cannot be read by this version."));
}
