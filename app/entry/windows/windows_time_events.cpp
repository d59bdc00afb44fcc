/*
 * Turns messages that Windows broadcasts to top-level windows into Qt signals. start() creates a
 * hidden window whose creation data is this object's address. The static window procedure finds
 * the object again through the window's user data and hands it each message. The zone text last
 * seen is kept, so a settings change emits only when the zone really differs.
 */
#include "windows_time_events.h"

#include "civil_time.h"
#include "log_sink.h"

namespace dayvane {

namespace {

constexpr const wchar_t* kClassName = L"DayvaneTimeEvents";

// Looks up the module from the address of this function, so the class is registered for the module
// that holds this code, whether that is a program or a library; the reference count stays
// unchanged.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

}  // namespace

WindowsTimeEvents::WindowsTimeEvents(QObject* parent) : QObject(parent) {}

WindowsTimeEvents::~WindowsTimeEvents() {
    if (_window) ::DestroyWindow(_window);
}

bool WindowsTimeEvents::start() {
    if (_window) return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &WindowsTimeEvents::windowProcedure;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);
    // Taken before the window exists, so the first WM_SETTINGCHANGE is compared with the zone at
    // start.
    _zone = currentZone();
    // Top-level and never shown: broadcasts reach it, the taskbar and Alt+Tab do not list it.
    _window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                thisModule(), this);
    if (!_window) {
        writeLine("Wake and clock change detection is off (no window for the system's messages)");
        return false;
    }
    return true;
}

LRESULT CALLBACK WindowsTimeEvents::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Stores the this pointer that CreateWindowExW passed; messages that find no stored pointer go
    // only to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (auto* self = reinterpret_cast<WindowsTimeEvents*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        self->onMessage(message, wparam);
        if (message == WM_POWERBROADCAST) return TRUE;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void WindowsTimeEvents::onMessage(UINT message, WPARAM wparam) {
    switch (message) {
    case WM_POWERBROADCAST:
        if (wparam == PBT_APMRESUMEAUTOMATIC) emit resumed();
        break;
    case WM_TIMECHANGE:
        civil::localZoneChanged();
        // Refreshed here so that a WM_SETTINGCHANGE for the same zone change finds no difference
        // and does not emit a second time.
        _zone = currentZone();
        emit wallClockChanged();
        break;
    case WM_SETTINGCHANGE: {
        const QString zone = currentZone();
        if (zone == _zone) break;
        _zone = zone;
        civil::localZoneChanged();
        emit wallClockChanged();
        break;
    }
    default:
        break;
    }
}

QString WindowsTimeEvents::currentZone() {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return {};
    // The key name, then the bias and daylight bias in minutes; a failed query gives an empty
    // string, which differs from any valid zone.
    return QString::fromWCharArray(zone.TimeZoneKeyName) + QLatin1Char(' ') + QString::number(zone.Bias) +
           QLatin1Char(' ') + QString::number(zone.DaylightBias);
}

}  // namespace dayvane
