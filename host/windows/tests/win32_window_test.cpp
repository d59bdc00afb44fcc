// The top-level window against real Wine windows and the real registry (a private key per test).
#include "win32_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "registry_placement_store.h"
#include "test_engine_control.h"
#include "test_support.h"

namespace dayvane {

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class Win32WindowTest : public test::WindowTest {};

TEST_F(Win32WindowTest, OpensHiddenAtTheDefaultPlacementAt96Dpi) {
    Win32Window window(&store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    const RECT frame = test::WindowRect(window.GetHandle());
    EXPECT_EQ(frame.left, 200);
    EXPECT_EQ(frame.top, 200);
    EXPECT_EQ(frame.right - frame.left, 455);
    EXPECT_EQ(frame.bottom - frame.top, 768);
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    EXPECT_TRUE(GetWindowLongPtrW(window.GetHandle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindowLongPtrW(window.GetHandle(), GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    wchar_t title[32] = {};
    GetWindowTextW(window.GetHandle(), title, 32);
    EXPECT_STREQ(title, L"dayvane");
    EXPECT_NE(GetClassLongPtrW(window.GetHandle(), GCLP_HICON), 0);  // icon resource 101

    window.Reveal();
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
}

TEST_F(Win32WindowTest, UsesAStoredPlacementAsIs) {
    key.WriteDword(L"windowLeft", 37);
    key.WriteDword(L"windowTop", 41);
    key.WriteDword(L"windowWidth", 611);
    key.WriteDword(L"windowHeight", 433);
    Win32Window window(&store, &monitors);
    CaptureStdout();
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    EXPECT_EQ(GetCapturedStdout(), "=== WINDOW LOADED FROM REGISTRY === left=37 top=41 width=611 height=433\n");
    const RECT frame = test::WindowRect(window.GetHandle());
    EXPECT_EQ(frame.left, 37);
    EXPECT_EQ(frame.top, 41);
    EXPECT_EQ(frame.right, 37 + 611);
    EXPECT_EQ(frame.bottom, 41 + 433);
}

TEST_F(Win32WindowTest, SavesWhenAMoveOrResizeEnds) {
    Win32Window window(&store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    SetWindowPos(window.GetHandle(), nullptr, 120, 130, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(key.Exists());  // moving alone saves nothing
    CaptureStdout();
    SendMessageW(window.GetHandle(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(GetCapturedStdout(), "=== WINDOW SAVED TO REGISTRY === left=120 top=130 width=640 height=480\n");
    const auto stored = key.ReadDwords();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->left, 120);
    EXPECT_EQ(stored->top, 130);
    EXPECT_EQ(stored->width, 640);
    EXPECT_EQ(stored->height, 480);
}

TEST_F(Win32WindowTest, DestroyingSavesAndQuitsOnlyWhenAskedTo) {
    for (const bool quitWhenClosed : {false, true}) {
        SCOPED_TRACE(quitWhenClosed ? "quit when closed" : "stay");
        test::ScopedRegistryKey ownKey;
        RegistryPlacementStore ownStore(ownKey.subkey());
        Win32Window window(&ownStore, &monitors);
        ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
        window.SetQuitWhenClosed(quitWhenClosed);
        SetWindowPos(window.GetHandle(), nullptr, 300, 310, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
        const HWND handle = window.GetHandle();
        CaptureStdout();
        DestroyWindow(handle);
        EXPECT_EQ(GetCapturedStdout(), "=== WINDOW SAVED TO REGISTRY === left=300 top=310 width=500 height=400\n");
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(test::TakeQuitMessage(), quitWhenClosed);
    }
}

TEST_F(Win32WindowTest, ASecondOpenDestroysTheFirstWindow) {
    Win32Window window(&store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    const HWND first = window.GetHandle();
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    EXPECT_NE(window.GetHandle(), first);
}

TEST_F(Win32WindowTest, ContentFillsTheClientAreaAndFollowsResizes) {
    Win32Window window(&store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    const HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(content, nullptr);
    window.EmbedContent(content);
    EXPECT_EQ(GetParent(content), window.GetHandle());
    for (const SIZE size : {SIZE{455, 768}, SIZE{800, 500}}) {
        SetWindowPos(window.GetHandle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client = window.ClientRect();
        RECT child{};
        GetClientRect(content, &child);
        EXPECT_EQ(child.right, client.right - client.left);
        EXPECT_EQ(child.bottom, client.bottom - client.top);
    }
}

TEST_F(Win32WindowTest, ADpiChangeMovesTheWindowToTheSuggestedRectangle) {
    Win32Window window(&store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    RECT suggested{250, 260, 250 + 568, 260 + 960};
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)),
              0);
    const RECT frame = test::WindowRect(window.GetHandle());
    EXPECT_EQ(frame.left, 250);
    EXPECT_EQ(frame.top, 260);
    EXPECT_EQ(frame.right, 250 + 568);
    EXPECT_EQ(frame.bottom, 260 + 960);
    EXPECT_FALSE(key.Exists());  // not a move the user finished: nothing saved
}

TEST_F(Win32WindowTest, TheClassIsUnregisteredWithTheLastWindow) {
    WNDCLASSW info;
    {
        Win32Window first(&store, &monitors);
        ASSERT_TRUE(first.Open(L"dayvane", 200, 200, 455, 768));
        {
            Win32Window second(&store, &monitors);
        }
        EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"DAYVANE_HOST_WINDOW", &info));
    }
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"DAYVANE_HOST_WINDOW", &info));
}

// The attribute calls ApplyTitleBarTheme makes (Wine accepts attribute 20 and draws nothing, so
// the calls themselves are what can be checked).
struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};
std::vector<AttributeCall> attributeCalls;

HRESULT RecordAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    attributeCalls.push_back({window, attribute, size, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
    return S_OK;
}

TEST(TitleBarTheme, FollowsAppsUseLightTheme) {
    constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    struct Case {
        const char* name;
        void (*set)();
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {"light", [] { DWORD v = 1; RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &v, 4); }, false},
        {"dark", [] { DWORD v = 0; RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &v, 4); }, true},
        {"text value", [] { RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, L"0", 4); }, std::nullopt},
        {"missing", [] { RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme"); }, std::nullopt},
    };
    test::ScopedRegistryKey key;
    RegistryPlacementStore store(key.subkey());
    test::FakeMonitorList monitors({MonitorRect{0, 0, 1920, 1080}});
    Win32Window::SetWindowAttributeSetter(RecordAttribute);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(Win32Window::AppThemeIsDark(), c.dark);
        attributeCalls.clear();
        Win32Window window(&store, &monitors);
        ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
        // Once at creation, once more when the colourisation changes; never for an unreadable value.
        SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        ASSERT_EQ(attributeCalls.size(), c.dark ? 2u : 0u);
        for (const AttributeCall& call : attributeCalls) {
            EXPECT_EQ(call.window, window.GetHandle());
            EXPECT_EQ(call.attribute, 20u);
            EXPECT_EQ(call.size, 4u);
            EXPECT_EQ(call.value, *c.dark ? TRUE : FALSE);
        }
    }
    Win32Window::SetWindowAttributeSetter(nullptr);
}

}  // namespace

}  // namespace dayvane
