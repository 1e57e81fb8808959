// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
// The process snapshot's header needs the types of windows.h before it.
#include <cstdio>
#include <io.h>
#include <tlhelp32.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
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

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error) {
    QFile f(path);
    // Unbuffered: read straight into the array, not through Qt's buffer first.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
        error = f.errorString();
        return false;
    }
    return true;
}

void FindFilesBySuffix(const QByteArray& folder, const char* suffix,
                       std::vector<QByteArray>& found) {
    const QString ending = QString::fromLatin1(suffix);
    QDirIterator it(QFile::decodeName(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(ending, Qt::CaseInsensitive)) found.push_back(QFile::encodeName(path));
    }
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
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

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = qt_error_string(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("file to open is a directory");
        return false;
    }
    qsizetype size = 0;
    bytes.resize(qsizetype(st.st_size));
    for (;;) {
        if (size == bytes.size()) bytes.resize(size + 4096); // the file grew, or it has no size
        const ssize_t n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = qt_error_string(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        size += n;
        // A regular file read to its known size is whole; no second read to be told so.
        if (size == qsizetype(st.st_size) && S_ISREG(st.st_mode)) break;
    }
    ::close(fd);
    bytes.resize(size);
    return true;
}

void FindFilesBySuffix(const QByteArray& folder, const char* suffix,
                       std::vector<QByteArray>& found) {
    // Straight from the system: a third of the time QDirIterator takes for a large experiment.
    DIR* const dir = ::opendir(folder.constData());
    if (!dir) return;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    const size_t suffixLength = std::strlen(suffix);
    std::vector<QByteArray> subfolders;
    while (const dirent* e = ::readdir(dir)) {
        const char* const name = e->d_name;
        if (name[0] == '.') continue; // hidden, and "." and ".."
        unsigned char type = e->d_type;
        const size_t length = std::strlen(name);
        const bool named =
            length > suffixLength && ::strcasecmp(name + length - suffixLength, suffix) == 0;
        struct stat st {};
        if (type == DT_UNKNOWN) { // a file system that does not say
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                                         : DT_UNKNOWN;
        }
        // A link counts as the file it leads to; a link to a folder is not followed.
        if (type == DT_LNK)
            type = named && ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISREG(st.st_mode)
                       ? DT_REG
                       : DT_UNKNOWN;
        auto path = [&] { return QByteArray(prefix).append(name, qsizetype(length)); };
        if (type == DT_REG && named)
            found.push_back(path());
        else if (type == DT_DIR)
            subfolders.push_back(path());
    }
    ::closedir(dir);
    for (const QByteArray& sub : subfolders)
        FindFilesBySuffix(sub, suffix, found);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

#endif
