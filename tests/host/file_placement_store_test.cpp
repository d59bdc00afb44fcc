// The Linux placement file: round trips, and what counts as a failed read.
#include "file_placement_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Each test gets its own temporary folder. The store path sits two folders deep inside it, so the
// first write has to create those folders.
class FilePlacementStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("config/dayvane/window-placement")); }
    // Writes a valid placement first so that the folders exist, then overwrites the file with the
    // given raw bytes.
    void writeFile(const QByteArray& content) {
        FilePlacementStore(path()).Write(StoredPlacement{1, 2, 300, 400});  // creates the folders
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
};

TEST_F(FilePlacementStoreTest, NoFileIsNothingStored) {
    StoredPlacement values;
    EXPECT_EQ(FilePlacementStore(path()).Read(&values), PlacementStore::ReadResult::kNoStore);
}

TEST_F(FilePlacementStoreTest, RoundTripKeepsNegativeAndExtremeValues) {
    // The second row holds the 32-bit minimum and maximum, so the stored text must keep the full
    // int range, sign included.
    const StoredPlacement cases[] = {{-1900, 100, 1200, 800}, {-2147483647 - 1, 2147483647, 200, 150}};
    for (const StoredPlacement& written : cases) {
        FilePlacementStore store(path());
        ASSERT_TRUE(store.Write(written));
        StoredPlacement read;
        ASSERT_EQ(FilePlacementStore(path()).Read(&read), PlacementStore::ReadResult::kOk);
        EXPECT_EQ(read.left, written.left);
        EXPECT_EQ(read.top, written.top);
        EXPECT_EQ(read.width, written.width);
        EXPECT_EQ(read.height, written.height);
    }
}

// The rows cover a missing key, text that is not a number, a value past 32 bits, trailing
// characters, an empty value, an empty file and binary bytes. Each must give kFailed, not
// kNoStore, because the file exists.
TEST_F(FilePlacementStoreTest, MissingOrCorruptValuesFailTheRead) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"a value missing", "windowLeft=1\nwindowTop=2\nwindowWidth=300\n"},
        {"not a number", "windowLeft=1\nwindowTop=two\nwindowWidth=300\nwindowHeight=400\n"},
        {"wider than 32 bits", "windowLeft=4294967296\nwindowTop=2\nwindowWidth=300\nwindowHeight=400\n"},
        {"trailing garbage", "windowLeft=1px\nwindowTop=2\nwindowWidth=300\nwindowHeight=400\n"},
        {"empty value", "windowLeft=\nwindowTop=2\nwindowWidth=300\nwindowHeight=400\n"},
        {"empty file", ""},
        {"binary", QByteArray("\x00\xff\x10windowLeft", 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        StoredPlacement values;
        EXPECT_EQ(FilePlacementStore(path()).Read(&values), PlacementStore::ReadResult::kFailed);
    }
}

// A corrupt file does not block Write: it replaces the content, and the same store object then
// reads the new values back.
TEST_F(FilePlacementStoreTest, AWriteRepairsACorruptFile) {
    writeFile("garbage");
    FilePlacementStore store(path());
    ASSERT_TRUE(store.Write(StoredPlacement{5, 6, 700, 800}));
    StoredPlacement values;
    ASSERT_EQ(store.Read(&values), PlacementStore::ReadResult::kOk);
    EXPECT_EQ(values.width, 700);
}

// The folders cannot be created because blocker is a regular file, so Write must return false.
TEST_F(FilePlacementStoreTest, UnwritableFolderIsReportedAsNotWritten) {
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file where the folder should be: the folder cannot be created, even as root.
    FilePlacementStore store(dir.filePath(QStringLiteral("blocker/dayvane/window-placement")));
    EXPECT_FALSE(store.Write(StoredPlacement{1, 2, 300, 400}));
}

// An absolute XDG_CONFIG_HOME is used as the base. A relative one is ignored and a .config folder
// is used instead. The earlier value of the variable is put back at the end.
TEST(FilePlacementStoreDefault, LivesBelowXdgConfigHomeOrDotConfig) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/somewhere");
    EXPECT_EQ(FilePlacementStore::DefaultPath(), QStringLiteral("/tmp/somewhere/dayvane/window-placement"));
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_TRUE(FilePlacementStore::DefaultPath().endsWith(QStringLiteral("/.config/dayvane/window-placement")));
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace

}  // namespace dayvane
