// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecorderLogs.h"

#include "FileReplace.h"
#include "Numbers.h"
#include "Paths.h"
#include "ZorErrors.h"

namespace recorder {

void TRecorderLogs::Dump(QStringList& into) const {
    if (!startup.isEmpty()) into << startup << " ";
    if (!deviceReport.isEmpty()) into << deviceReport << " ";
    into << measurement;
}

QString LogFilePath(const QString& fileNameBoxText) {
    return DataFilePath(fileNameBoxText.trimmed() + "_log.txt");
}

void SaveLines8(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    // Every line, the last included, gets its CR LF.
    for (const auto& l : lines)
        bytes += ToBytes8(l) + "\r\n";
    // The whole text is built first and handed over in one call.
    ReplaceFile(path, bytes);
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
    // The switches are looked for in the command line as one text, as it was typed.
    const QString line = arguments.mid(1).join(' ');
    TCommandLine c;
    c.test = line.contains("/TEST");
    const auto at = line.indexOf("/LOGMEAS=");
    if (at >= 0) {
        // Nine characters is the length of "/LOGMEAS=", so rest starts at the level: "/TEST
        // /LOGMEAS=2 /LOGCOMM=1" leaves "2 /LOGCOMM=1".
        const QString rest = line.mid(at + 9);
        int64_t level = 0;
        // With no blank after the level, indexOf gives -1 and left(-1) keeps the whole rest; text
        // ParseInt rejects gives level 0.
        if (!ParseInt(rest.left(rest.indexOf(' ')), level)) level = 0;
        c.logLevel = int(level);
    }
    c.logComm = line.contains("/LOGCOMM=");
    return c;
}

} // namespace recorder
