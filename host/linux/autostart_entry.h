// The XDG autostart entry that starts Dayvane at login, without its window:
// $XDG_CONFIG_HOME/autostart/com.quenmoor.dayvane.desktop (~/.config when XDG_CONFIG_HOME is
// unset, empty or not absolute), a desktop entry whose Exec runs the program with --background.
//
// The command is "dayvane --background" when the `dayvane` found on PATH is the running program
// (the Debian package's /usr/bin/dayvane link to /usr/lib/dayvane/dayvane), otherwise the running
// program's absolute path, quoted as the desktop entry specification asks.
//
// Thread: the UI thread. Failure: Write and Remove return the reason in words (nullopt on
// success); removing an entry that is not there succeeds.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace dayvane {

QString AutostartEntryPath(const QProcessEnvironment& environment);
// `executable`: the running program's absolute path; `pathVariable`: the value of PATH.
QString AutostartCommand(const QString& executable, const QString& pathVariable);
QString AutostartEntryText(const QString& command);

// Replaces the file atomically, making its folder first.
std::optional<QString> WriteAutostartEntry(const QString& path, const QString& text);
std::optional<QString> RemoveAutostartEntry(const QString& path);

}  // namespace dayvane
