// The host's top-level window: a thin owner of one native window.
//
// Opens the window hidden, at the stored placement or at a DPI-scaled default; follows the
// light/dark app theme in the title bar and DPI changes; keeps one child window filling the client
// area and focused; saves the placement when a move or resize ends and when the window is
// destroyed; and, when asked, ends the message loop when the window is destroyed.
//
// Owner: the entry point (one object for the whole run). Thread: the thread that runs the message
// loop; the live count and the class-registered flag are plain process-wide values.
// Failure: Open returns false when no native window results (nothing is reported).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace dayvane {

class MonitorList;
class PlacementStore;

class Win32Window {
public:
    // `store` and `monitors` are the placement seams (borrowed, must outlive the window); null
    // means the registry key Software\dayvane and the attached displays.
    explicit Win32Window(PlacementStore* store = nullptr, const MonitorList* monitors = nullptr);
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Origin and size in logical units (scaled by the nearest monitor's DPI / 96 unless a stored
    // placement is used as is). A second Open destroys the earlier native window first.
    bool Open(const std::wstring& title, int x, int y, int width, int height);
    void Reveal();
    void SetQuitWhenClosed(bool quitWhenClosed);
    // Makes `content` the one child window: reparented, sized to the client area and focused.
    void EmbedContent(HWND content);
    RECT ClientRect() const;
    // OnClosing, then destroys the native window; unregisters the class when no Win32Window is
    // left alive.
    void Close();

    HWND GetHandle() const { return _window; }
    HWND GetContent() const { return _content; }

    // Sets the title bar's dark mode from "AppsUseLightTheme"; leaves it alone when unreadable.
    static void ApplyTitleBarTheme(HWND window);
    // Whether the user's app theme is dark (AppsUseLightTheme = 0); none when the value is
    // missing or not a DWORD.
    static std::optional<bool> AppThemeIsDark();
    // How ApplyTitleBarTheme sets a window's DWM attribute: DwmSetWindowAttribute unless a test
    // installs a recorder (null restores it). Process-wide; the message-loop thread only.
    using WindowAttributeSetter = HRESULT (*)(HWND window, DWORD attribute, const void* value, DWORD size);
    static void SetWindowAttributeSetter(WindowAttributeSetter setter);
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    // Every message except WM_NCCREATE.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // The last step of Open; its result is Open's.
    virtual bool OnOpened();
    // The first step of Close.
    virtual void OnClosing();

private:
    void SaveCurrentPlacement(HWND window);

    bool _quitWhenClosed = false;
    HWND _window = nullptr;
    HWND _content = nullptr;
    PlacementStore* _store;
    const MonitorList* _monitors;
};

}  // namespace dayvane
