// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program and the measurement data live, the program's identity, the operating
// system's description and a few text and system helpers.

#include <QString>
#include <QStringList>
#include <cstdint>

struct SerialDeviceInfo;

struct ProgramIdentity {
    QString name, description, version, date;
};
extern const ProgramIdentity kAnalyserIdentity;
extern const ProgramIdentity kRecorderIdentity;

// Each program sets its identity first thing in main.
void SetProgramIdentity(const ProgramIdentity& id);
QString ProgramName();
QString ProgramDescription();
QString ProgramVersion();
QString ProgramDate();
// "name vversion (date)"
QString ProgramShortForm();
QString ShortForm(const ProgramIdentity& id);

// The folder of the running program file, with a trailing separator.
QString ProgramFolder();
// Tests point the program folder at a folder of their own (empty: back to the real one); it then
// counts as a build tree, so the settings go there. Returns the folder set before (empty: none).
QString SetProgramFolderOverride(const QString& folder);
// The running program file's full path.
QString ProgramFilePath();
// Folder that holds the settings file and the label sets: the program folder for a program run
// from the build tree that made it (each build keeps its own settings), else the per-user
// configuration folder. Trailing separator.
QString ConfigFolder();
// The per-user configuration folder the programs share: "zor" in $XDG_CONFIG_HOME, or in
// ~/.config when that is unset or not an absolute path. Made when missing. Trailing separator.
QString PerUserConfigFolder();
// The rule behind ConfigFolder: settings stay beside the program only when its folder lies in
// buildTree (the folder itself or below it) and can be written. An empty buildTree matches nothing.
bool SettingsBesideProgram(const QString& programFolder, const QString& buildTree, bool writable);
// True for a program started where its build put it (its folder lies in the build tree that made
// it, or a test has set the program folder); false for an installed program.
bool RunsFromBuildTree();
// Tests make the running program count as installed (true) whatever its folder, or end that
// (false). Returns the setting before.
bool SetInstalledOverride(bool installed);
// The running program's settings file: its file name with the extension ".ini".
QString SettingsFileName();

QString DataDirectory();
// An empty folder returns to the default. Returns the folder set before (empty: the default).
QString SetDataDirectory(const QString& folder);
// The data directory, the separator and the file name.
QString DataFilePath(const QString& fileName);

// Point the program folder or the data directory at a folder of a test, or make the program count
// as installed, for as long as the guard lives, then put back the setting before, also when a
// failed assertion leaves the scope early.
class ScopedProgramFolderOverride {
public:
    explicit ScopedProgramFolderOverride(const QString& folder)
        : previous_(SetProgramFolderOverride(folder)) {}
    ~ScopedProgramFolderOverride() { SetProgramFolderOverride(previous_); }
    ScopedProgramFolderOverride(const ScopedProgramFolderOverride&) = delete;
    ScopedProgramFolderOverride& operator=(const ScopedProgramFolderOverride&) = delete;

private:
    QString previous_;
};

class ScopedInstalledProgram {
public:
    ScopedInstalledProgram() : previous_(SetInstalledOverride(true)) {}
    ~ScopedInstalledProgram() { SetInstalledOverride(previous_); }
    ScopedInstalledProgram(const ScopedInstalledProgram&) = delete;
    ScopedInstalledProgram& operator=(const ScopedInstalledProgram&) = delete;

private:
    bool previous_;
};

class ScopedDataDirectory {
public:
    explicit ScopedDataDirectory(const QString& folder) : previous_(SetDataDirectory(folder)) {}
    ~ScopedDataDirectory() { SetDataDirectory(previous_); }
    ScopedDataDirectory(const ScopedDataDirectory&) = delete;
    ScopedDataDirectory& operator=(const ScopedDataDirectory&) = delete;

private:
    QString previous_;
};

// The build number in the program file's version record; 0 when it carries none. An empty path
// means the running program.
int ProgramBuild(const QString& programFile = QString());

QString OSDescription();
QString OSVersionNumber();
QString OSServicePack();
int OSBuildNumber();

// The path without the extension after the last dot of its file name part ("a.b/c" stays).
QString PathWithoutExtension(const QString& path);

QString TextBefore(const QString& text, const QString& separator);
QString TextAfter(const QString& text, const QString& separator);

// Identifier of the first running process whose executable file name equals name; 0 when none.
// With currentUserOnly, processes that belong to other users are not considered: a program run
// with rights over every process must not end another user's by its name alone.
int64_t ProcessIdByName(const QString& name, bool currentUserOnly = false);
// Appends the serial port names (with details: "name=display/provider (vversion date)").
void ListSerialPorts(bool details, QStringList& list);
// The description of a serial device after "=" in a detailed port list ("FT232R USB UART/FTDI").
QString PortDetailText(const SerialDeviceInfo& info);
// Free bytes on the file system that holds path (current folder for an empty path); -1 if none.
int64_t FreeDiskSpace(const QString& path);
// The file's size in bytes; 0 when it does not exist.
int64_t FileSizeOf(const QString& path);
