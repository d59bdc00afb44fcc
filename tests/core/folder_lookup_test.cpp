/*
 * Tests the lookup of the per-user settings folder. settingsFolderBelow builds a path below a
 * given base from FolderNames (company, product, program path), cleaning each name first.
 * userSettingsFolder takes its names from the ScopedFolderLookup in effect. It takes its base from
 * XDG_CONFIG_HOME, or from HOME plus .config, and creates the folder. ScopedEnv changes one
 * process environment variable for a test's scope and puts back the earlier state afterwards, so
 * each case sees only the environment it sets.
 */
#include "folder_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace {

// A complete set of names (company, product, program path) for the tests that only vary the
// environment.
const FolderNames kNames{u"com.quenmoor"_qs, u"dayvane"_qs, u"/x/dayvane"_qs};

// Sets (or unsets) an environment variable for the lifetime of the guard.
class ScopedEnv {
public:
    // The earlier value is saved only when the variable is set, so a variable that was unset is
    // unset again afterwards rather than left empty. A nullopt value unsets the variable for the
    // guard's lifetime.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
        if (value) qputenv(name, *value); else qunsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) qputenv(name_, *saved_); else qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    // saved_ stays empty when the variable was unset at construction.
    std::optional<QByteArray> saved_;
};

// Each case gives the expected path, or nullopt when there is nothing to name the folder after.
// "a/b" and "c:d*" have reserved characters replaced by '_', giving a_b/c_d_. ".." cleans to
// nothing and that level is left out. A missing or empty product falls back to the program file's
// base name without its suffix, so "/usr/bin/cal.exe" gives cal.
TEST(FolderLookup, NamesTheFolderBelowTheBase) {
    struct Case {
        const char* name;
        FolderNames names;
        std::optional<QString> expected;
    };
    const QString exe = QStringLiteral("/opt/dayvane/dayvane");
    const Case cases[] = {
        {"company and product", {u"com.quenmoor"_qs, u"dayvane"_qs, exe}, u"/base/com.quenmoor/dayvane"_qs},
        {"no company leaves the level out", {std::nullopt, u"dayvane"_qs, exe}, u"/base/dayvane"_qs},
        {"company cleaned to nothing", {u".."_qs, u"dayvane"_qs, exe}, u"/base/dayvane"_qs},
        {"reserved characters", {u"a/b"_qs, u"c:d*"_qs, exe}, u"/base/a_b/c_d_"_qs},
        {"trailing points and blanks", {u"com.quenmoor. "_qs, u"dayvane.."_qs, exe}, u"/base/com.quenmoor/dayvane"_qs},
        {"no product takes the program name", {u"com.quenmoor"_qs, std::nullopt, u"/usr/bin/cal.exe"_qs},
         u"/base/com.quenmoor/cal"_qs},
        {"empty product takes the program name", {u"com.quenmoor"_qs, u""_qs, u"/usr/bin/dayvane"_qs},
         u"/base/com.quenmoor/dayvane"_qs},
        {"no names at all", {std::nullopt, std::nullopt, QString()}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsFolderBelow(QStringLiteral("/base"), c.names), c.expected);
    }
}

TEST(FolderLookup, UsesXdgConfigHomeAndCreatesTheFolder) {
    QTemporaryDir temp;
    ScopedEnv xdg("XDG_CONFIG_HOME", temp.path().toUtf8());
    // The lookup ends inside the lambda and the result is checked afterwards, so isDir sees a
    // folder that already exists on disk. It is created under the QTemporaryDir and is removed
    // with it.
    const std::optional<QString> folder = [] {
        ScopedFolderLookup names(kNames);
        return userSettingsFolder();
    }();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, temp.path() + u"/com.quenmoor/dayvane"_qs);
    EXPECT_TRUE(QFileInfo(*folder).isDir());
}

TEST(FolderLookup, FallsBackToDotConfigBelowHome) {
    QTemporaryDir home;
    ScopedEnv homeVar("HOME", home.path().toUtf8());
    ScopedFolderLookup names(kNames);
    // Unset, empty and relative XDG_CONFIG_HOME values are all passed over for HOME/.config. Each
    // inner ScopedEnv puts the variable back before the next round.
    for (const std::optional<QByteArray>& xdgValue :
         {std::optional<QByteArray>(), std::optional<QByteArray>(""), std::optional<QByteArray>("relative/dir")}) {
        SCOPED_TRACE(xdgValue ? xdgValue->constData() : "unset");
        ScopedEnv xdg("XDG_CONFIG_HOME", xdgValue);
        EXPECT_EQ(userSettingsFolder(), home.path() + u"/.config/com.quenmoor/dayvane"_qs);
    }
}

// There are two ways to get no location. The first is no names at all. The second is names present
// but both XDG_CONFIG_HOME and HOME unset, which leaves no base.
TEST(FolderLookup, NoLocationWithoutNamesOrBase) {
    ScopedFolderLookup none(std::nullopt);
    EXPECT_EQ(userSettingsFolder(), std::nullopt);

    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    ScopedFolderLookup names(kNames);
    EXPECT_EQ(userSettingsFolder(), std::nullopt);
}

}  // namespace

}  // namespace dayvane
