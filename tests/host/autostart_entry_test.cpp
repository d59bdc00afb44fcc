/*
 * Tests the Linux autostart entry helpers: AutostartEntryPath chooses where the entry lives from
 * an environment, AutostartCommand builds its Exec command from the program path and a PATH value,
 * AutostartEntryText wraps that command into entry text, and WriteAutostartEntry and
 * RemoveAutostartEntry put it on disk, each returning nullopt on success or a message otherwise.
 * The second test hands every written entry to the external desktop-file-validate, so that tool
 * must be installed.
 */
#include "autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Starts from an empty environment, so only the listed variables exist and nothing from the test
// process leaks in.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, QString>> variables) {
    QProcessEnvironment e;
    for (const auto& [name, value] : variables) e.insert(QString::fromLatin1(name), value);
    return e;
}

TEST(AutostartEntry, LivesInTheXdgConfigFolderOrBelowHome) {
    struct Case {
        const char* name;
        QProcessEnvironment environment;
        QString path;
    };
    // XDG_CONFIG_HOME counts only when set, non-empty and absolute; otherwise the entry goes under
    // HOME/.config, as the relative "cfg" case shows.
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", environment({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}),
         "/cfg/autostart/com.quenmoor.dayvane.desktop"},
        {"unset", environment({{"HOME", "/home/ann"}}), "/home/ann/.config/autostart/com.quenmoor.dayvane.desktop"},
        {"empty", environment({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}),
         "/home/ann/.config/autostart/com.quenmoor.dayvane.desktop"},
        {"relative", environment({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}}),
         "/home/ann/.config/autostart/com.quenmoor.dayvane.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutostartEntryPath(c.environment), c.path);
    }
}

// Each command is written into a real entry and checked by desktop-file-validate.
TEST(AutostartEntry, RunsTheProgramInTheBackgroundAndValidates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString lib = dir.filePath(QStringLiteral("lib/dayvane"));
    // A space, a percent sign, double quotes and a dollar sign, each of which the Exec line must
    // escape.
    const QString odd = dir.filePath(QStringLiteral("my programs/50% \"dayvane\" $x"));
    for (const QString& folder : {bin, lib, odd}) ASSERT_TRUE(QDir().mkpath(folder));
    // The packaged layout: the program in lib, a link to it on PATH.
    const QString installed = lib + QStringLiteral("/dayvane");
    for (const QString& program : {installed, odd + QStringLiteral("/dayvane")}) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The link on PATH resolves to the installed program, so the bare name suffices when PATH
    // leads to the same file.
    ASSERT_TRUE(QFile::link(installed, bin + QStringLiteral("/dayvane")));

    struct Case {
        const char* name;
        QString executable;
        QString path;
        QString exec;
    };
    // In the third case bin's dayvane leads elsewhere, so the full path is quoted: `%` doubles to
    // `%%`, and the quote and dollar get a backslash that is itself doubled by the entry's string
    // escaping, giving `\\"dayvane\\"` and `\\$x`.
    const Case cases[] = {
        {"on PATH through the package's link", installed, bin + QStringLiteral(":/usr/bin"),
         QStringLiteral("dayvane --background")},
        {"not on PATH", installed, QStringLiteral("/usr/bin"), installed + QStringLiteral(" --background")},
        {"another dayvane on PATH", odd + QStringLiteral("/dayvane"), bin,
         QStringLiteral("\"") + dir.path() + QStringLiteral("/my programs/50%% \\\\\"dayvane\\\\\" \\\\$x/dayvane\" --background")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString command = AutostartCommand(c.executable, c.path);
        EXPECT_EQ(command, c.exec);
        // Every case writes to the same path; removal at the end of each iteration leaves it clear
        // for the next.
        const QString entry = dir.filePath(QStringLiteral("autostart/com.quenmoor.dayvane.desktop"));
        ASSERT_EQ(WriteAutostartEntry(entry, AutostartEntryText(command)), std::nullopt);
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(validate.waitForFinished(20000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        // With channels merged, empty output after a zero exit means no warnings either.
        EXPECT_EQ(validate.readAll(), QByteArray()) << "no warnings either";
        ASSERT_EQ(RemoveAutostartEntry(entry), std::nullopt);
        EXPECT_FALSE(QFile::exists(entry));
        // Removing an entry that does not exist still counts as success.
        EXPECT_EQ(RemoveAutostartEntry(entry), std::nullopt) << "removing what is not there";
    }
}

TEST(AutostartEntry, AFolderThatCannotBeMadeIsSaidInWords) {
    QTemporaryDir dir;
    // A plain file named `autostart` keeps the folder from being created, so the write fails and
    // its message must name that folder.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    const std::optional<QString> failure =
        WriteAutostartEntry(dir.filePath(QStringLiteral("autostart/com.quenmoor.dayvane.desktop")), QStringLiteral("x"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(dir.filePath(QStringLiteral("autostart")))) << failure->toStdString();
}

}  // namespace

}  // namespace dayvane
