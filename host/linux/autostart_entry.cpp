/*
 * Builds the login autostart entry and puts it on disk or removes it. AutostartEntryPath picks the
 * file from the given environment, AutostartCommand picks how the program is named and appends the
 * background option, and AutostartEntryText wraps that command in the entry's keys.
 * WriteAutostartEntry and RemoveAutostartEntry then act on that path. Both return a reason in
 * words on failure and nullopt on success.
 */
#include "autostart_entry.h"

#include "background_policy.h"
#include "host_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace dayvane {

namespace {

// One argument of an Exec key: quoted when it holds a reserved character, with ", `, $ and \
// escaped inside the quotes; then, as the key's value is a string, every backslash doubled and
// every % doubled (a field code otherwise).
QString ExecArgument(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    // An empty argument is quoted as "" so that it still counts as an argument instead of
    // vanishing from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument) quote = quote || kReserved.contains(c);
    QString text;
    // Example: /opt/My App/dayvane holds a space, so it becomes "/opt/My App/dayvane";
    // /usr/lib/dayvane/dayvane holds no reserved character and stays bare.
    if (quote) {
        text += QLatin1Char('"');
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    } else {
        text = argument;
    }
    // Doubling runs after quoting, so the backslashes added as escapes are doubled too. For
    // example, a"b becomes "a\"b" and then "a\\"b" in the file.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // 50% becomes 50%% here.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return text;
}

}  // namespace

QString AutostartEntryPath(const QProcessEnvironment& environment) {
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative or empty XDG_CONFIG_HOME is ignored. HOME comes from the given environment, and
    // QDir::homePath is used only when HOME is absent from it.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/") + QString::fromUtf8(kAppId) + QStringLiteral(".desktop");
}

QString AutostartCommand(const QString& executable, const QString& pathVariable) {
    const QString name = QString::fromUtf8(kProductName);
    // Empty PATH entries, as in "a::b", are skipped rather than searched as the current folder.
    const QString onPath = QStandardPaths::findExecutable(name, pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    // canonicalFilePath resolves links and gives an empty string when the file does not exist, so
    // a missing file cannot match.
    const QString running = QFileInfo(executable).canonicalFilePath();
    // The bare name is used only when both paths resolve to the same file, so /usr/bin/dayvane
    // linking to the running /usr/lib/dayvane/dayvane gives "dayvane". Otherwise the path as given
    // is used.
    const QString program =
        !onPath.isEmpty() && !running.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running ? name : executable;
    return ExecArgument(program) + QLatin1Char(' ') + QString::fromUtf8(kBackgroundOption);
}

// The two-argument arg fills %1 and %2 in one pass, so a %% already in the command is not taken as
// another placeholder.
QString AutostartEntryText(const QString& command) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Dayvane\n"
               "Comment=Reminds you of your appointments; started at login without its window\n"
               "Exec=%1\n"
               "Icon=%2\n"
               "Terminal=false\n"
               "NoDisplay=true\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(command, QString::fromUtf8(kAppId));
}

std::optional<QString> WriteAutostartEntry(const QString& path, const QString& text) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) return QStringLiteral("cannot create the folder %1").arg(folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    const QByteArray bytes = text.toUtf8();
    // A short write is checked here because commit would otherwise publish a truncated file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is read before cancelWriting, which may change the error state.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, reason);
    }
    return std::nullopt;
}

std::optional<QString> RemoveAutostartEntry(const QString& path) {
    QFile file(path);
    // An absent entry counts as success, so turning the setting off twice does not fail.
    if (!file.exists()) return std::nullopt;
    if (!file.remove()) return QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

}  // namespace dayvane
