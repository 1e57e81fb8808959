// SPDX-License-Identifier: GPL-3.0-or-later
#include "Paths.h"

#include "Numbers.h"
#include "Platform.h"
#include "SerialPorts.h"
#include "VersionRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <utility>

const ProgramIdentity kAnalyserIdentity{"Velmora", "Electrical Penetration Graph Analysis", "01.30",
                                        "13-04-2016"};
const ProgramIdentity kRecorderIdentity{"Trisken", "Electrical Penetration Graph Data Acquisition",
                                        "01.34", "08-04-2020"};

namespace {

ProgramIdentity g_identity = kAnalyserIdentity;
QString g_folderOverride;
bool g_installedOverride = false;
QString g_dataDirectory;
bool g_dataDirectorySet = false;

QString WithSeparator(QString folder) {
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    return folder;
}
} // namespace

void SetProgramIdentity(const ProgramIdentity& id) {
    g_identity = id;
}
QString ProgramName() {
    return g_identity.name;
}
QString ProgramDescription() {
    return g_identity.description;
}
QString ProgramVersion() {
    return g_identity.version;
}
QString ProgramDate() {
    return g_identity.date;
}
QString ShortForm(const ProgramIdentity& id) {
    return id.name + " v" + id.version + " (" + id.date + ")";
}
QString ProgramShortForm() {
    return ShortForm(g_identity);
}

QString ProgramFilePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return RunningProgramFile();
}

QString ProgramFolder() {
    if (!g_folderOverride.isEmpty()) return WithSeparator(g_folderOverride);
    return WithSeparator(QFileInfo(ProgramFilePath()).absolutePath());
}

QString SetProgramFolderOverride(const QString& folder) {
    return std::exchange(g_folderOverride, folder);
}

namespace {
// How a program knows it is installed: the build writes the absolute path of its build tree into
// the program (ZOR_BUILD_TREE, set on this file by common/CMakeLists.txt). A program file found
// inside that tree was started where the build put it; anywhere else (/usr/bin from the package,
// a staging root of "cmake --install", a copy on another disk) it was installed. Asking the other
// way round would not hold: the install prefix known at build time is not where "cmake --install
// --prefix" or a relocated package puts the files, and a writable folder proves nothing, since
// root can write to /usr/bin. A build tree that was moved or deleted afterwards makes its
// programs count as installed, which only moves their settings to the per-user folder.
QString BuildTree() {
#ifdef ZOR_BUILD_TREE
    static const QString tree = QFileInfo(QStringLiteral(ZOR_BUILD_TREE)).canonicalFilePath();
    return tree;
#else
    return {};
#endif
}

QString WithoutTrailingSlash(QString path) {
    path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}
} // namespace

bool SettingsBesideProgram(const QString& programFolder, const QString& buildTree, bool writable) {
    if (!writable || buildTree.isEmpty() || programFolder.isEmpty()) return false;
    const QString folder = WithoutTrailingSlash(programFolder);
    const QString tree = WithoutTrailingSlash(buildTree);
    if (folder == tree) return true;
    return folder.startsWith(tree.endsWith('/') ? tree : tree + '/');
}

QString PerUserConfigFolder() {
#ifdef Q_OS_UNIX
    // A relative XDG_CONFIG_HOME would put the settings wherever the program was started from;
    // the XDG rules say to ignore it.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    const QString user = base + "/zor";
    QDir().mkpath(user);
    return WithSeparator(user);
}

bool RunsFromBuildTree() {
    if (g_installedOverride) return false;
    // A program folder set by a test stands for a build tree of its own.
    if (!g_folderOverride.isEmpty()) return true;
    return SettingsBesideProgram(ProgramFolder(), BuildTree(), true);
}

bool SetInstalledOverride(bool installed) {
    return std::exchange(g_installedOverride, installed);
}

QString ConfigFolder() {
    const QString folder = ProgramFolder();
    if (RunsFromBuildTree() && QFileInfo(folder).isWritable()) return folder;
    return PerUserConfigFolder();
}

QString SettingsFileName() {
    return ConfigFolder() + QFileInfo(ProgramFilePath()).completeBaseName() + ".ini";
}

QString DataDirectory() {
    if (g_dataDirectorySet) return g_dataDirectory;
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\ZOR_data");
#else
    return QDir::toNativeSeparators(QDir::homePath() + "/ZOR_data");
#endif
}

QString SetDataDirectory(const QString& folder) {
    const QString previous = g_dataDirectorySet ? g_dataDirectory : QString();
    g_dataDirectory = folder;
    g_dataDirectorySet = !folder.isEmpty();
    return previous;
}

QString DataFilePath(const QString& fileName) {
    QString dir = DataDirectory();
    if (dir.endsWith(QDir::separator())) dir.chop(1);
    return dir + QDir::separator() + fileName;
}

int ProgramBuild(const QString& programFile) {
    QFile f(programFile.isEmpty() ? ProgramFilePath() : programFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray data = f.readAll();
    const QByteArray marker(ZOR_VERSION_MARKER);
    static const QRegularExpression rx(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)\x01"));
    for (qsizetype at = data.indexOf(marker); at >= 0; at = data.indexOf(marker, at + 1)) {
        const QString tail = QString::fromLatin1(data.mid(at + marker.size(), 48));
        const auto m = rx.match(tail);
        if (m.hasMatch()) return m.captured(4).toInt();
    }
    return 0;
}

namespace {
// Kernel version numbers: "6.1.0-18-amd64" gives 6, 1, 0.
QList<int> KernelNumbers() {
    QList<int> n;
    static const QRegularExpression rx(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const auto m = rx.match(QSysInfo::kernelVersion());
    if (m.hasMatch())
        for (int i = 1; i <= 3; ++i)
            n << m.captured(i).toInt();
    return n;
}
} // namespace

QString OSDescription() {
#ifdef Q_OS_WIN
    return QSysInfo::prettyProductName();
#else
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? QSysInfo::kernelType() : pretty;
#endif
}

QString OSVersionNumber() {
    const auto n = KernelNumbers();
    if (n.size() < 2) return Format("%d.%.2d", 0, 0);
    return Format("%d.%.2d", n[0], n[1]);
}

QString OSServicePack() {
    // The kernel has no service packs: the form stays, with 0.0.
    if (QSysInfo::kernelVersion().isEmpty()) return {};
    return Format("Service Pack %d.%d", 0, 0);
}

int OSBuildNumber() {
    const auto n = KernelNumbers();
    return n.size() >= 3 ? n[2] : 0;
}

QString PathWithoutExtension(const QString& path) {
    const auto dot = path.lastIndexOf('.');
    const auto sep =
        std::max({path.lastIndexOf('/'), path.lastIndexOf('\\'), path.lastIndexOf(':')});
    return dot > sep ? path.left(dot) : path;
}

QString TextBefore(const QString& text, const QString& separator) {
    const auto at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString& text, const QString& separator) {
    const auto at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

int64_t ProcessIdByName(const QString& name, bool currentUserOnly) {
    if (name.isEmpty()) return 0;
    for (const TProcessInfo& p : RunningProcesses()) {
        if (p.exeName != name) continue;
        if (currentUserOnly && !RunsAsCurrentUser(p.pid)) continue;
        return p.pid;
    }
    return 0;
}

void ListSerialPorts(bool details, QStringList& list) {
    for (const SerialDeviceInfo& p : SerialEnumerator().ports()) {
        bool printer = false;
        for (int i = 1; i <= 4; ++i)
            if (p.portName.contains(QStringLiteral("LPT%1").arg(i))) printer = true;
        if (printer) continue;
        if (!details) {
            list << p.portName;
            continue;
        }
        list << p.portName + "=" + PortDetailText(p);
    }
}

QString PortDetailText(const SerialDeviceInfo& p) {
    // What the system knows of the device, without empty slots: it records no driver version or
    // date here, and a pseudo-terminal has neither description nor maker.
    QString text = p.description;
    if (text.isEmpty())
        text = p.systemLocation.startsWith(QLatin1String("/dev/pts/"))
                   ? QStringLiteral("pseudo-terminal")
                   : QStringLiteral("serial port");
    if (!p.manufacturer.isEmpty()) text += "/" + p.manufacturer;
    return text;
}

int64_t FreeDiskSpace(const QString& path) {
    QString p = path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absoluteFilePath();
    // The path itself may not exist yet: ask about the nearest folder that does.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p) break;
        p = parent;
    }
    const QStorageInfo s(p);
    if (!s.isValid() || !s.isReady()) return -1;
    return s.bytesAvailable();
}

int64_t FileSizeOf(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() ? fi.size() : 0;
}
