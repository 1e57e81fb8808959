// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
// The process snapshot's header needs the types of windows.h before it.
#include <tlhelp32.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

namespace {
// The security identifier of the user a process runs as, as bytes; empty when it cannot be read.
QByteArray UserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray info(qsizetype(size), '\0');
    QByteArray sid;
    if (size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID s = reinterpret_cast<const TOKEN_USER*>(info.constData())->User.Sid;
        sid = QByteArray(static_cast<const char*>(s), qsizetype(GetLengthSid(s)));
    }
    CloseHandle(token);
    return sid;
}
} // namespace

QString RunningProgramFile() {
    wchar_t path[4 * MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n)));
}

QList<TProcessInfo> RunningProcesses() {
    QList<TProcessInfo> list;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        list.append({int64_t(entry.th32ProcessID), QString::fromWCharArray(entry.szExeFile)});
    CloseHandle(snapshot);
    std::sort(list.begin(), list.end(),
              [](const TProcessInfo& a, const TProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

bool RunsAsCurrentUser(int64_t pid) {
    // A process this program may not even query is not its own.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return false;
    const QByteArray theirs = UserOf(process);
    CloseHandle(process);
    return !theirs.isEmpty() && theirs == UserOf(GetCurrentProcess());
}

#else

QString RunningProgramFile() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QList<TProcessInfo> RunningProcesses() {
    QList<TProcessInfo> list;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& e : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int64_t pid = e.toLongLong(&ok);
        if (!ok) continue;
        const QString base = QStringLiteral("/proc/%1/").arg(pid);
        QString exe = QFileInfo(base + "exe").symLinkTarget();
        if (exe.isEmpty()) {
            // No access to the link: the first word of the command line names the file.
            QFile cmd(base + "cmdline");
            if (cmd.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        }
        if (exe.endsWith(QStringLiteral(" (deleted)"))) exe.chop(10);
        list.append({pid, exe.isEmpty() ? QString() : QFileInfo(exe).fileName()});
    }
    std::sort(list.begin(), list.end(),
              [](const TProcessInfo& a, const TProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

bool RunsAsCurrentUser(int64_t pid) {
    // A process's folder under /proc belongs to the process's effective user.
    struct stat st;
    const QByteArray folder = QFile::encodeName(QStringLiteral("/proc/%1").arg(pid));
    return ::stat(folder.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

#endif
