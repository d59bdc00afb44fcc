/*
 * Checks a preferences store that keeps one JSON object in a file, with this program's keys stored
 * under a prefix and any other members left where they are. The fixture's locator points the store
 * at a fresh temporary folder. `store()` awaits the shared instance, which is loaded once and
 * kept. `reload()` installs the locator again to drop that instance, as a restart would. Writes go
 * to a new file renamed over the old one. A file that fails to parse is set aside under a
 * `.corrupt` name on the first write, and a failed write is logged while the value stays in
 * memory.
 */
#include "preferences_store.h"

#include "await.h"
#include "capture_stdout.h"
#include "folder_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

namespace dayvane {

namespace {

// Returns "<missing>" when the file cannot be opened, so an absent file compares differently from
// an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An ASSERT here returns only from this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A store whose file lies in a fresh temporary folder.
class PreferencesStoreTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("preferences.json"));
    }

    std::shared_ptr<PreferencesStore> store() { return test::awaitTask(PreferencesStore::instance()); }
    // Forgets the loaded store, as a restart of the program would.
    std::shared_ptr<PreferencesStore> reload() {
        // The lambda reads `path_` when called, so tests that change `path_` before `reload()`
        // point the new store at the new path.
        installPreferencesStore([this]() -> std::optional<QString> { return path_; });
        return store();
    }

    QTemporaryDir dir_;
    QString path_;
    ScopedPreferencesLocator locator_{[this]() -> std::optional<QString> { return path_; }};
};

// Members keep their insertion order, and a rewritten value stays in its place. A double keeps its
// decimal point: 18 is written as 18.0.
TEST_F(PreferencesStoreTest, WritesPrefixedCompactJsonAndReadsItBack) {
    auto prefs = store();
    EXPECT_TRUE(test::awaitTask(prefs->setDouble(u"fontSize"_qs, 18.0)));
    EXPECT_TRUE(test::awaitTask(prefs->setInt(u"colorMode"_qs, 1)));
    EXPECT_TRUE(test::awaitTask(prefs->setBool(u"startAtLogin"_qs, true)));
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":18.0,"dayvane.colorMode":1,"dayvane.startAtLogin":true})"));

    EXPECT_TRUE(test::awaitTask(prefs->setDouble(u"fontSize"_qs, 22.5)));
    EXPECT_TRUE(test::awaitTask(prefs->setBool(u"startAtLogin"_qs, false)));
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":22.5,"dayvane.colorMode":1,"dayvane.startAtLogin":false})"));

    auto again = reload();
    // A different object, yet it reads back the values written by the first one, so they came from
    // the file.
    EXPECT_NE(again, prefs);
    EXPECT_EQ(again->getDouble(u"fontSize"_qs), 22.5);
    EXPECT_EQ(again->getInt(u"colorMode"_qs), 1);
    EXPECT_EQ(again->getBool(u"startAtLogin"_qs), false);
    EXPECT_EQ(again->getDouble(u"missing"_qs), std::nullopt);
    EXPECT_EQ(again->getBool(u"missing"_qs), std::nullopt);
}

// The second call returns the cached object without reading the file again, so it still sees 20.0,
// not 26.0.
TEST_F(PreferencesStoreTest, LoadsOncePerProcess) {
    writeFile(path_, R"({"dayvane.fontSize":20.0})");
    auto first = store();
    writeFile(path_, R"({"dayvane.fontSize":26.0})");
    auto second = store();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->getDouble(u"fontSize"_qs), 20.0);
}

// The unprefixed "fontSize" of 40 is ignored, and the new member is appended after the foreign
// ones.
TEST_F(PreferencesStoreTest, ForeignMembersAreIgnoredAndKeptInPlace) {
    writeFile(path_, R"({"fontSize":40.0,"other.key":"x","dayvane.fontSize":20.5,"list":[1,{"a":null}]})");
    auto prefs = store();
    EXPECT_EQ(prefs->getDouble(u"fontSize"_qs), 20.5);
    EXPECT_EQ(prefs->getDouble(u"other.key"_qs), std::nullopt);
    EXPECT_TRUE(test::awaitTask(prefs->setInt(u"colorMode"_qs, 2)));
    EXPECT_EQ(readFile(path_),
              QByteArray(R"({"fontSize":40.0,"other.key":"x","dayvane.fontSize":20.5,"list":[1,{"a":null}],)"
                         R"("dayvane.colorMode":2})"));
}

TEST_F(PreferencesStoreTest, FilesWithoutAnObjectHoldNothing) {
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // nullopt: no file
    };
    const Case cases[] = {
        {"no file", std::nullopt}, {"empty file", QByteArray()}, {"white space", QByteArray(" \n")},
        {"array", QByteArray("[1,2]")}, {"number", QByteArray("18.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        if (c.content) writeFile(path_, *c.content);
        auto prefs = reload();
        EXPECT_EQ(prefs->getDouble(u"fontSize"_qs), std::nullopt);
        EXPECT_EQ(prefs->getInt(u"colorMode"_qs), std::nullopt);
    }
    // None of these contents creates a `.corrupt` copy; that only happens on a write.
    EXPECT_FALSE(QFileInfo::exists(path_ + u".corrupt"_qs)) << "reading alone moves nothing";
}

// Each getter accepts only its own JSON kind. `getInt` rejects 1.5, `getDouble` takes the whole
// number 18, and `getBool` answers only for true or false. A string "18" and null read as absent
// for every kind.
TEST_F(PreferencesStoreTest, ValuesOfTheWrongKindReadAsAbsent) {
    writeFile(path_, R"({"dayvane.a":"18","dayvane.b":true,"dayvane.c":1.5,"dayvane.d":18,"dayvane.e":null})");
    auto prefs = store();
    EXPECT_EQ(prefs->getDouble(u"a"_qs), std::nullopt);
    EXPECT_EQ(prefs->getDouble(u"b"_qs), std::nullopt);
    EXPECT_EQ(prefs->getInt(u"c"_qs), std::nullopt) << "not a whole number";
    EXPECT_EQ(prefs->getDouble(u"c"_qs), 1.5);
    EXPECT_EQ(prefs->getDouble(u"d"_qs), 18.0) << "a whole number is still a number";
    EXPECT_EQ(prefs->getInt(u"d"_qs), 18);
    EXPECT_EQ(prefs->getDouble(u"e"_qs), std::nullopt);
    EXPECT_EQ(prefs->getBool(u"b"_qs), true);
    for (const char16_t* key : {u"a", u"d", u"e"}) EXPECT_EQ(prefs->getBool(QString::fromUtf16(key)), std::nullopt);
}

// A trailing comma makes the object unparsable. Reading it gives nothing, the first write sets it
// aside, and the next write does not touch the copy.
TEST_F(PreferencesStoreTest, UnparsableFileIsKeptAsideOnFirstWrite) {
    const QByteArray broken = R"({"dayvane.fontSize":20.0,)";
    writeFile(path_, broken);
    auto prefs = store();
    EXPECT_EQ(prefs->getDouble(u"fontSize"_qs), std::nullopt);
    EXPECT_EQ(readFile(path_), broken) << "nothing changes before a write";

    EXPECT_TRUE(test::awaitTask(prefs->setDouble(u"fontSize"_qs, 24.0)));
    EXPECT_EQ(readFile(path_ + u".corrupt"_qs), broken);
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":24.0})"));

    EXPECT_TRUE(test::awaitTask(prefs->setInt(u"colorMode"_qs, 1)));
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":24.0,"dayvane.colorMode":1})"));
    EXPECT_EQ(readFile(path_ + u".corrupt"_qs), broken) << "set aside once only";
}

// When `.corrupt` is already taken, the broken file goes to `.corrupt.1` and the older copy is
// left as it was.
TEST_F(PreferencesStoreTest, AnEarlierCorruptCopyIsNotOverwritten) {
    writeFile(path_ + u".corrupt"_qs, "older");
    writeFile(path_, "not json");
    EXPECT_TRUE(test::awaitTask(store()->setInt(u"colorMode"_qs, 2)));
    EXPECT_EQ(readFile(path_ + u".corrupt"_qs), QByteArray("older"));
    EXPECT_EQ(readFile(path_ + u".corrupt.1"_qs), QByteArray("not json"));
}

TEST_F(PreferencesStoreTest, WriteReplacesTheFileInsteadOfRewritingItInPlace) {
    // A second name for the old file still shows it whole after the write: the new content went
    // to a new file that was renamed over the old name, so a crash could not have left it half
    // written.
    writeFile(path_, R"({"dayvane.fontSize":20.0,"keep":"me"})");
    const QString link = dir_.filePath(u"old-copy.json"_qs);
    // A hard link is a second name for the same file. It keeps showing the old bytes only if the
    // store wrote a new file instead of overwriting this one.
    ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(test::awaitTask(store()->setDouble(u"fontSize"_qs, 12.0)));
    EXPECT_EQ(readFile(link), QByteArray(R"({"dayvane.fontSize":20.0,"keep":"me"})"));
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":12.0,"keep":"me"})"));
    QStringList leftovers = QDir(dir_.path()).entryList(QDir::Files);
    leftovers.sort();
    // No temporary file from the replacement is left behind.
    EXPECT_EQ(leftovers, QStringList({u"old-copy.json"_qs, u"preferences.json"_qs}));
}

TEST_F(PreferencesStoreTest, CreatesMissingFolders) {
    path_ = dir_.filePath(u"a/b/preferences.json"_qs);
    auto prefs = reload();
    EXPECT_TRUE(test::awaitTask(prefs->setInt(u"colorMode"_qs, 0)));
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.colorMode":0})"));
}

// A regular file named "blocker" stands where a folder is needed, so creating the path fails.
// Exactly one line is logged, and the getter still returns 14.0.
TEST_F(PreferencesStoreTest, FailedWriteIsLoggedAndTheValueKeptInMemory) {
    writeFile(dir_.filePath(u"blocker"_qs), "a file where a folder should be");
    path_ = dir_.filePath(u"blocker/preferences.json"_qs);
    auto prefs = reload();
    test::StdoutCapture out;
    EXPECT_FALSE(test::awaitTask(prefs->setDouble(u"fontSize"_qs, 14.0)));
    const QStringList lines = out.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"Error saving preferences to disk: "_qs)) << lines[0].toStdString();
    EXPECT_EQ(prefs->getDouble(u"fontSize"_qs), 14.0);
}

TEST_F(PreferencesStoreTest, WithoutLocationNothingIsReadOrWritten) {
    // A locator that finds no location gives the store no file path. A set then returns false and
    // prints one message instead of writing.
    installPreferencesStore([]() -> std::optional<QString> { return std::nullopt; });
    auto prefs = store();
    EXPECT_EQ(prefs->filePath(), std::nullopt);
    test::StdoutCapture out;
    EXPECT_FALSE(test::awaitTask(prefs->setInt(u"colorMode"_qs, 1)));
    EXPECT_EQ(out.lines(), QStringList{u"Unable to determine where to write preferences."_qs});
}

// The first lookup throws, and the exception comes out of `store()`. The second call runs the
// lookup again instead of rethrowing a cached failure, which is why `calls` ends at 2.
TEST_F(PreferencesStoreTest, FailedLoadIsNotCachedAndIsRetried) {
    int calls = 0;
    installPreferencesStore([&]() -> std::optional<QString> {
        if (++calls == 1) throw std::runtime_error("lookup failed");
        return path_;
    });
    EXPECT_THROW(store(), std::runtime_error);
    EXPECT_NE(store(), nullptr);
    EXPECT_EQ(calls, 2);
}

// The default installer places the file under `XDG_CONFIG_HOME`, then the two folder names given
// to the lookup. The variable is set to the temporary folder and put back at the end.
TEST_F(PreferencesStoreTest, InstalledStoreLivesInTheUserSettingsFolder) {
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    ScopedFolderLookup names(FolderNames{u"com.quenmoor"_qs, u"dayvane"_qs, u"/usr/bin/dayvane"_qs});
    installPreferencesStore();
    EXPECT_TRUE(test::awaitTask(store()->setDouble(u"fontSize"_qs, 18.0)));
    EXPECT_EQ(readFile(dir_.filePath(u"com.quenmoor/dayvane/preferences.json"_qs)),
              QByteArray(R"({"dayvane.fontSize":18.0})"));
    if (savedXdg.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", savedXdg);
}

}  // namespace

}  // namespace dayvane
