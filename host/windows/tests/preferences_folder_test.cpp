// The preferences folder below the roaming application-data folder of Wine's (private) user.
#include "preferences_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace dayvane {

namespace {

// A missing path yields INVALID_FILE_ATTRIBUTES and so counts as not a folder.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The process id in the name keeps concurrent runs apart. An existing folder is simply reused.
std::wstring TemporaryFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"dayvane-prefs-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

TEST(PreferencesFolder, NamesComeFromTheVersionBlock) {
    wchar_t path[MAX_PATH * 2];
    // The names are read from the version resources of the running test executable's own file.
    GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    const StorageNames names = ReadStorageNames(path);
    ASSERT_TRUE(names.company.has_value());
    ASSERT_TRUE(names.product.has_value());
    EXPECT_EQ(*names.company, L"com.quenmoor");
    EXPECT_EQ(*names.product, L"dayvane");
}

TEST(PreferencesFolder, LiesBelowRoamingAppDataAndIsCreated) {
    const PreferencesFolder folder = FindPreferencesFolder();
    ASSERT_EQ(folder.status, PreferencesFolder::Status::kFound);
    EXPECT_TRUE(EndsWith(folder.path, L"\\AppData\\Roaming\\com.quenmoor\\dayvane"));
    EXPECT_TRUE(IsFolder(folder.path));
}

TEST(PreferencesFolder, MissingNamesFallBack) {
    const std::wstring base = TemporaryFolder();
    struct Case {
        const char* name;
        StorageNames names;
        std::wstring expected;
    };
    // Without a company, the product folder sits directly under the base. Without a product, the
    // executable's file name minus ".exe" ("calendar-tool" here) is used in its place.
    const Case cases[] = {
        {"both names", {L"com.quenmoor", L"dayvane"}, base + L"\\com.quenmoor\\dayvane"},
        {"no company", {std::nullopt, L"dayvane"}, base + L"\\dayvane"},
        {"no product", {L"com.quenmoor", std::nullopt}, base + L"\\com.quenmoor\\calendar-tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = PreferencesFolderBelow(base, c.names, L"C:\\apps\\calendar-tool.exe");
        EXPECT_EQ(path, c.expected);
        EXPECT_TRUE(IsFolder(path));
    }
    // Longer than MAX_PATH: named, but not created.
    const std::wstring longName(240, L'x');
    // The base plus 240 characters plus "\dayvane" exceeds MAX_PATH (260), so the path is returned
    // but the folder never appears.
    const std::wstring path = PreferencesFolderBelow(base, {longName, L"dayvane"}, L"dayvane.exe");
    EXPECT_EQ(path, base + L"\\" + longName + L"\\dayvane");
    EXPECT_FALSE(IsFolder(path));
}

}  // namespace

}  // namespace dayvane
