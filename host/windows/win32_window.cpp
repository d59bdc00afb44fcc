/*
 * Creates and owns one top-level native window and routes its messages back to the owning object.
 * Open registers the window class once per process, takes the placement from LoadPlacement or
 * scales the logical default by the nearest monitor's DPI, then creates the window with `this` as
 * its creation parameter. WndProc binds that pointer at WM_NCCREATE and sends every later message
 * to HandleMessage, which keeps the content sized and focused, applies DPI-suggested rectangles,
 * re-themes the title bar, and saves the placement when a move or size ends and on destruction.
 * liveCount and classRegistered are shared by all objects, and Close unregisters the class once no
 * object is alive.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "dayvane/engine.h"
#include "display_monitor_list.h"
#include "registry_placement_store.h"
#include "resources/resource.h"
#include "window_placement.h"

namespace dayvane {

namespace {

// The tests look the class up by this name to check when it is registered.
constexpr const wchar_t* kWindowClassName = L"DAYVANE_HOST_WINDOW";
// Not in the MinGW headers we build with.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// The default setter, which SetWindowAttributeSetter restores when it is given null.
HRESULT DwmSetter(HWND window, DWORD attribute, const void* value, DWORD size) {
    return ::DwmSetWindowAttribute(window, attribute, value, size);
}

// Every ApplyTitleBarTheme call goes through this pointer, so a recorder installed here also sees
// the call made inside Open.
Win32Window::WindowAttributeSetter windowAttributeSetter = DwmSetter;

// Counts constructed objects that are not yet destroyed, whether or not they hold a window; only
// the destructor lowers it.
int liveCount = 0;
bool classRegistered = false;

// A function-local static that is built on first use and then shared by every object constructed
// without a store.
PlacementStore& DefaultStore() {
    static RegistryPlacementStore store;
    return store;
}

const MonitorList& DefaultMonitors() {
    static DisplayMonitorList monitors;
    return monitors;
}

// The function is looked up at runtime, and the step is skipped where User32 does not export it;
// it only has effect during WM_NCCREATE, which is where WndProc calls it.
void EnableNonClientDpiScalingIfOffered(HWND window) {
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (user32 == nullptr) return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) enable(window);
    ::FreeLibrary(user32);
}

// Truncates toward zero: 455 × 1.5 = 682.5 gives 682, and 455 × 1.25 = 568.75 gives 568.
int Scale(int logical, double scale) { return static_cast<int>(logical * scale); }

}  // namespace

Win32Window::Win32Window(PlacementStore* store, const MonitorList* monitors)
    : _store(store != nullptr ? store : &DefaultStore()),
      _monitors(monitors != nullptr ? monitors : &DefaultMonitors()) {
    ++liveCount;
}

Win32Window::~Win32Window() {
    --liveCount;
    Close();
}

bool Win32Window::Open(const std::wstring& title, int x, int y, int width, int height) {
    // Destroys any earlier window first. The class stays registered here because this object still
    // counts toward liveCount.
    Close();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WndProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        classRegistered = true;
    }

    // The stored placement holds edges, so width and height are derived from them. These values
    // are used unscaled.
    WindowPlacement placement;
    if (LoadPlacement(&placement, *_store, *_monitors)) {
        x = placement.left;
        y = placement.top;
        width = placement.right - placement.left;
        height = placement.bottom - placement.top;
    } else {
        // The monitor nearest the logical origin decides the scale. At 120 DPI the scale is 1.25,
        // so (200, 200, 455, 768) becomes (250, 250, 568, 960).
        const HMONITOR monitor = ::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
        const double scale = DayvaneGetDpiForMonitor(monitor) / 96.0;
        x = Scale(x, scale);
        y = Scale(y, scale);
        width = Scale(width, scale);
        height = Scale(height, scale);
    }

    // Passing `this` lets WndProc bind the object during creation. Without WS_VISIBLE the window
    // stays hidden until Reveal.
    const HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width,
                                          height, nullptr, nullptr, instance, this);
    // On failure the title bar is not themed and OnOpened is not called.
    if (window == nullptr) return false;
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, ::GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    ApplyTitleBarTheme(window);
    return OnOpened();
}

void Win32Window::Reveal() { ::ShowWindow(_window, SW_SHOWNORMAL); }

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }

void Win32Window::EmbedContent(HWND content) {
    _content = content;
    ::SetParent(content, _window);
    const RECT frame = ClientRect();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(content);
}

RECT Win32Window::ClientRect() const {
    RECT frame{};
    ::GetClientRect(_window, &frame);
    return frame;
}

// OnClosing runs even when there is no window to destroy.
void Win32Window::Close() {
    OnClosing();
    if (_window != nullptr) {
        ::DestroyWindow(_window);
        _window = nullptr;
    }
    // The count reaches 0 only after the destructor has lowered it, so an Open or a WM_DESTROY on
    // a live object keeps the class.
    if (liveCount == 0) {
        ::UnregisterClassW(kWindowClassName, nullptr);
        classRegistered = false;
    }
}

// RRF_RT_REG_DWORD makes a value of any other type fail, so a REG_SZ "0" reads as unknown, just
// like a missing value.
std::optional<bool> Win32Window::AppThemeIsDark() {
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // 0 means dark, and any other DWORD means light.
    return light == 0;
}

void Win32Window::ApplyTitleBarTheme(HWND window) {
    const std::optional<bool> dark = AppThemeIsDark();
    if (!dark) return;
    const BOOL useDarkMode = *dark ? TRUE : FALSE;
    // Light is applied too, with FALSE, so a window switched back from dark is reset on the next
    // colourisation change.
    windowAttributeSetter(window, kDwmUseImmersiveDarkMode, &useDarkMode, sizeof(useDarkMode));
}

void Win32Window::SetWindowAttributeSetter(WindowAttributeSetter setter) {
    windowAttributeSetter = setter != nullptr ? setter : DwmSetter;
}

// Messages sent before WM_NCCREATE find no pointer in GWLP_USERDATA and go to DefWindowProcW.
LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientDpiScalingIfOffered(window);
        // Setting the handle here makes it valid inside CreateWindowExW, before that call returns
        // to Open.
        self->_window = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::SaveCurrentPlacement(HWND window) {
    RECT frame{};
    // Uses the outer frame in screen coordinates, the same rectangle Open gives to
    // CreateWindowExW.
    if (!::GetWindowRect(window, &frame)) return;
    SavePlacement(WindowPlacement{frame.left, frame.top, frame.right, frame.bottom}, *_store);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // The handle is cleared first so that the Close call below does not destroy the window
            // a second time. SaveCurrentPlacement uses the handle passed in, not _window.
            _window = nullptr;
            SaveCurrentPlacement(window);
            Close();
            if (_quitWhenClosed) ::PostQuitMessage(0);
            return 0;
        // The suggested rectangle is applied as given and is not saved, because it is not the end
        // of a user move.
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (_content != nullptr) {
                const RECT frame = ClientRect();
                ::MoveWindow(_content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                             TRUE);
            }
            return 0;
        // Hands keyboard focus back to the content each time the window is activated or
        // deactivated.
        case WM_ACTIVATE:
            if (_content != nullptr) ::SetFocus(_content);
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplyTitleBarTheme(window);
            return 0;
        case WM_EXITSIZEMOVE:
            SaveCurrentPlacement(window);
            // The placement is saved first, and then default processing still runs.
            return ::DefWindowProcW(window, message, wparam, lparam);
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

// The default hook, so Open succeeds whenever the native window was created.
bool Win32Window::OnOpened() { return true; }

void Win32Window::OnClosing() {}

}  // namespace dayvane
