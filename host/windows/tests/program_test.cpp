// The host program as a user starts it: a separate process on the test engine, its output read
// through a pipe. It uses the real placement key, HKCU\Software\dayvane, of the private prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace dayvane {

namespace {

// The host executable sits beside the test program. Its file name comes from the
// DAYVANE_HOST_UNDER_TEST macro.
std::wstring HostPath() { return test::ProgramFolder() + L"\\" + DAYVANE_HOST_UNDER_TEST; }

test::Run RunHost(const std::wstring& arguments, const std::vector<std::pair<std::wstring, std::wstring>>& environment) {
    return test::RunProgram(HostPath(), arguments, environment);
}

// A miss records a failure that shows the whole output, and returns npos.
size_t Find(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "missing \"" << what << "\" in:\n" << text;
    return at;
}

TEST(Program, RunsTheEngineAndExitsWithZeroAfterTheWindowIsClosed) {
    // The quoted "b c" must arrive as one argument, "" as an empty one, and the non-ASCII word as
    // UTF-8. The variable makes the test engine close the window after its first frame.
    const test::Run run = RunHost(L"a \"b c\" \"\" \u00fcber", {{L"DAYVANE_TEST_ENGINE_CLOSE_AFTER_FIRST_FRAME", L"1"}});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    Find(run.output,
         "test engine: app library [data\\app.so] assets [data\\assets] icu data [data\\icudata.dat]\r\n");
    Find(run.output, "test engine: names [com.quenmoor] [dayvane]\r\n");
    const size_t a = Find(run.output, "test engine: argument [a]\r\n");
    const size_t bc = Find(run.output, "test engine: argument [b c]\r\n");
    Find(run.output, "test engine: argument []\r\n");
    // \xc3\xbc is the UTF-8 encoding of the ü passed in the wide command line.
    Find(run.output, "test engine: argument [\xc3\xbc" "ber]\r\n");
    const size_t notifier = Find(run.output, "test engine: registrar dayvane_notifier\r\n");
    const size_t permission = Find(run.output, "test engine: registrar dayvane_permission\r\n");
    const size_t urlLauncher = Find(run.output, "test engine: registrar dayvane_url_launcher\r\n");
    const size_t frame = Find(run.output, "test engine: first frame\r\n");
    const size_t saved = Find(run.output, "=== WINDOW SAVED TO REGISTRY === ");
    const size_t released = Find(run.output, "test engine: view controller destroyed\r\n");
    // Arguments keep their order. The three registrars come in a fixed order before the first
    // frame, and the placement is saved after the frame but before the view controller is
    // released.
    EXPECT_LT(a, bc);
    EXPECT_LT(notifier, permission);
    EXPECT_LT(permission, urlLauncher);
    EXPECT_LT(urlLauncher, frame);
    EXPECT_LT(frame, saved);
    EXPECT_LT(saved, released);
    EXPECT_EQ(run.output.find("Failed"), std::string::npos);
}

// Without a view, the host exits with 1 before any plugin registers or any frame is drawn.
TEST(Program, ExitsWithOneWhenTheEngineGivesNoView) {
    const test::Run run = RunHost(L"", {{L"DAYVANE_TEST_ENGINE_NO_VIEW", L"1"}});
    EXPECT_EQ(run.exitCode, 1u);
    Find(run.output, "Failed to create view controller.\r\n");
    EXPECT_EQ(run.output.find("test engine: registrar"), std::string::npos);
    EXPECT_EQ(run.output.find("first frame"), std::string::npos);
}

// This reads one entry of the string table under translation 040904e4. "<missing>" makes a failed
// lookup show up in the comparison.
std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\040904e4\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr) return L"<missing>";
    return static_cast<const wchar_t*>(value);
}

TEST(Program, CarriesItsVersionBlockAndIcon) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(HostPath().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(HostPath().c_str(), 0, size, block.data()));
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"CompanyName", L"com.quenmoor"}, {L"ProductName", L"dayvane"},   {L"FileDescription", L"dayvane"},
        {L"InternalName", L"dayvane"},     {L"FileVersion", L"1.0.0+1"},   {L"ProductVersion", L"1.0.0+1"},
        {L"OriginalFilename", L"dayvane.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.name));
        EXPECT_EQ(VersionString(block, c.name), c.value);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word of the MS value is the major version (1) and its low word the minor (0). The
    // LS value gives build 0 and revision 1, matching the "1.0.0+1" strings.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    // Loading as a data file and image resource maps only the resources, so no code of the host is
    // run.
    const HMODULE module = LoadLibraryExW(HostPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    // The group directory: a 6-byte header, then one 14-byte entry per image.
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    // The image count is the WORD at offset 4 of the header. The first entry starts at offset 6
    // with width and height bytes, and its bit count is the WORD 6 bytes into the entry.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(directory + 4), 1);  // one image
    EXPECT_EQ(directory[6], 48);                                   // width
    EXPECT_EQ(directory[7], 48);                                   // height
    EXPECT_EQ(*reinterpret_cast<const WORD*>(directory + 6 + 6), 32);  // bits per pixel
    FreeLibrary(module);
}

}  // namespace

}  // namespace dayvane
