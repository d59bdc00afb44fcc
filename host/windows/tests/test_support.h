// Helpers shared by the Windows host tests: a private registry key per test, a fake monitor list,
// and a message pump that waits for a condition.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry_placement_store.h"
#include "window_placement.h"

namespace dayvane {

namespace test {

// A registry subkey of HKEY_CURRENT_USER private to this object (below Software\dayvane-tests),
// deleted with everything below it on destruction. The key itself is not created.
class ScopedRegistryKey {
public:
    ScopedRegistryKey();
    ~ScopedRegistryKey();
    ScopedRegistryKey(const ScopedRegistryKey&) = delete;
    ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

    const std::wstring& subkey() const { return _subkey; }
    bool Exists() const;
    // The four placement values as stored (raw DWORDs read back as signed), or none when any is
    // missing or not a REG_DWORD.
    std::optional<StoredPlacement> ReadDwords() const;
    void WriteDword(const wchar_t* name, uint32_t value) const;
    void WriteQword(const wchar_t* name, uint64_t value) const;

private:
    std::wstring _subkey;
};

class FakeMonitorList : public MonitorList {
public:
    explicit FakeMonitorList(std::vector<MonitorRect> monitors) : _monitors(std::move(monitors)) {}
    std::vector<MonitorRect> AttachedMonitors() const override { return _monitors; }

private:
    std::vector<MonitorRect> _monitors;
};

// The fixture of the window tests: a placement store over a private registry key, one 1920x1080
// monitor, and no WM_QUIT carried from one test into the next.
class WindowTest : public testing::Test {
protected:
    ScopedRegistryKey key;
    RegistryPlacementStore store{key.subkey()};
    FakeMonitorList monitors{{MonitorRect{0, 0, 1920, 1080}}};

    void SetUp() override;
    void TearDown() override;
};

// Dispatches the thread's messages until `done` holds or `timeoutMs` passes; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// Whether a WM_QUIT is waiting in this thread's queue (it is removed).
bool TakeQuitMessage();

RECT WindowRect(HWND window);

// The folder holding the running test program.
std::wstring ProgramFolder();

}  // namespace test

namespace test {

struct Run {
    unsigned long exitCode = 0;
    std::string output;  // standard output and standard error together (CRLF line ends)
};

// Starts `program` with `arguments` (the command line after the quoted program path) and the
// given environment variables added, waits up to 60 s for it to end, and collects its output.
Run RunProgram(const std::wstring& program, const std::wstring& arguments,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment = {});

}  // namespace test

}  // namespace dayvane
