// The default window at 100 %, 125 % and 150 %: a probe process per DPI (Wine reads LogPixels
// when a process starts), with the setting restored afterwards. Runs alone (RUN_SERIAL).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.h"

namespace dayvane {

namespace {

constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";

std::optional<DWORD> ReadLogPixels() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void WriteLogPixels(std::optional<DWORD> value) {
    if (value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &*value, sizeof(DWORD));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
    }
}

TEST(WindowDefault, ScalesTheDefaultByTheMonitorDpiDroppingFractions) {
    struct Case {
        DWORD dpi;
        const char* expected;
    };
    const Case cases[] = {
        {96, "200 200 455 768"},
        {120, "250 250 568 960"},
        {144, "300 300 682 1152"},
    };
    const std::optional<DWORD> original = ReadLogPixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        test::ScopedRegistryKey empty;  // no stored placement (the probe saves one as it ends)
        WriteLogPixels(c.dpi);
        const test::Run run =
            test::RunProgram(test::ProgramFolder() + L"\\window_probe.exe", L"\"" + empty.subkey() + L"\"");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output.substr(0, run.output.find('\r')), c.expected) << run.output;
    }
    WriteLogPixels(original);
}

}  // namespace

}  // namespace dayvane
