// The notifier plugin cleans up its notification-area icon's hidden window when its library is
// unloaded: the window's procedure lives in that library, so a window left behind would call
// into freed code on its next message. The library is loaded on demand here so that it can be
// unloaded while the test runs (the host links it at load time and unloads it at exit).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dayvane/engine.h"
#include "dayvane/notifier_plugin.h"
#include "fresh_test_engine.h"
#include "test_engine_control.h"

namespace dayvane {

namespace {

// Dispatches this thread's messages until `done` holds or `timeoutMs` passes; returns `done()`.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs = 15000) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < timeoutMs) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    return done();
}

constexpr const wchar_t* kNotifierWindowClass = L"DAYVANE_NOTIFIER_WINDOW";

TEST(NotifierPlugin, UnloadingTheLibraryDestroysTheIconsWindowAndClass) {
    HMODULE library = LoadLibraryW(L"dayvane_notifier_plugin.dll");
    ASSERT_NE(library, nullptr);
    auto reg = reinterpret_cast<decltype(&DayvaneNotifierPluginRegister)>(
        reinterpret_cast<void*>(GetProcAddress(library, "DayvaneNotifierPluginRegister")));
    ASSERT_NE(reg, nullptr);

    DayvaneEngineRef engine = test::CreateFreshTestEngine();
    ASSERT_NE(engine, nullptr);
    reg(DayvaneEngineGetPluginRegistrar(engine, "dayvane_notifier"));

    std::optional<bool> shown;
    DayvaneTestEngineSendMessage(
        engine, "dayvane/notifier", "show", R"({"identifier":"1","title":"9:05 AM","body":"Dentist"})",
        [](void* userData, int success, const char*) { *static_cast<std::optional<bool>*>(userData) = success != 0; },
        &shown);
    ASSERT_TRUE(PumpUntil([&] { return shown.has_value(); }));
    ASSERT_TRUE(*shown);
    ASSERT_NE(FindWindowW(kNotifierWindowClass, nullptr), nullptr);

    DayvaneEngineDestroy(engine);
    // Nothing else holds the library: this program does not link it.
    ASSERT_TRUE(FreeLibrary(library));
    ASSERT_EQ(GetModuleHandleW(L"dayvane_notifier_plugin.dll"), nullptr);
    EXPECT_EQ(FindWindowW(kNotifierWindowClass, nullptr), nullptr);
    WNDCLASSW info;
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), kNotifierWindowClass, &info));
    // Messages after the unload reach no freed code.
    EXPECT_FALSE(PumpUntil([] { return false; }, 200));
}

}  // namespace

}  // namespace dayvane
