// Drives the real dayvane.exe from outside, as a user at the desktop would: finds its window, reads
// what the screen shows, types, moves and closes it. One command per run (dayvane_app_test.sh
// strings them together and reads the program's output and files in between):
//
//   app_driver wait                 the window is visible (60 s at most)
//   app_driver calendar SHOT.bmp    the screen shows the pink calendar: grid of six weeks, month
//                                   title, the list's "Tap to add..." tile; the client area is
//                                   written to SHOT.bmp
//   app_driver move X Y             moves the window as the user does (the move ends with
//                                   WM_EXITSIZEMOVE)
//   app_driver rect                 prints "rect LEFT TOP WIDTH HEIGHT"
//   app_driver close                asks the window to close (WM_CLOSE, as its close button)
//   app_driver credential NAME TEXT stores TEXT as the generic credential NAME in the Credential
//                                   Manager, as the settings dialog does for the sync's password
//
// Exit code 0 when the command did what it says; 1 with a line on standard error otherwise.
#include <windows.h>
#include <wincred.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr COLORREF Rgb(unsigned value) { return RGB((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff); }
// The pink scheme, as the Linux end-to-end tests read it.
constexpr COLORREF kPinkCalendar = Rgb(0xF7D6F7);
constexpr COLORREF kPinkGridLine = Rgb(0xADD8E6);
constexpr COLORREF kPinkTile = Rgb(0xB6D6F7);
constexpr COLORREF kPrimaryText = Rgb(0x1A237E);

int Fail(const char* what) {
    std::fprintf(stderr, "app_driver: %s\n", what);
    return 1;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

HWND FindProgramWindow() {
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t title[64] = {};
            ::GetWindowTextW(window, title, 64);
            if (std::wcscmp(title, L"dayvane") == 0 && ::IsWindowVisible(window)) {
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(int timeoutMs = 60000) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (HWND window = FindProgramWindow()) return window;
        ::Sleep(100);
    }
    return nullptr;
}

// The client area as the screen shows it, top-down 32-bit pixels.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    COLORREF At(int x, int y) const {
        const DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
};

Shot Capture(HWND window) {
    Shot shot;
    RECT client{};
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    shot.width = client.right;
    shot.height = client.bottom;
    if (shot.width <= 0 || shot.height <= 0) return shot;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    const auto* data = static_cast<const DWORD*>(bits);
    shot.pixels.assign(data, data + static_cast<size_t>(shot.width) * shot.height);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return shot;
}

void WriteBitmap(const Shot& shot, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = shot.width;
    header.biHeight = -shot.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const DWORD size = static_cast<DWORD>(shot.pixels.size() * sizeof(DWORD));
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4d42;
    fileHeader.bfOffBits = sizeof(fileHeader) + sizeof(header);
    fileHeader.bfSize = fileHeader.bfOffBits + size;
    std::fwrite(&fileHeader, sizeof(fileHeader), 1, file);
    std::fwrite(&header, sizeof(header), 1, file);
    std::fwrite(shot.pixels.data(), 1, size, file);
    std::fclose(file);
}

// Runs of at least `minimum` rows in column x whose pixels match `color`.
int VerticalRuns(const Shot& shot, int x, int fromY, int toY, COLORREF color, int minimum) {
    int runs = 0;
    int length = 0;
    for (int y = fromY; y <= toY; ++y) {
        const bool on = y < toY && Near(shot.At(x, y), color, 2);
        if (on) {
            ++length;
        } else {
            if (length >= minimum) ++runs;
            length = 0;
        }
    }
    return runs;
}

int CountNear(const Shot& shot, RECT area, COLORREF color, int tolerance) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += Near(shot.At(x, y), color, tolerance) ? 1 : 0;
    return count;
}

// What is missing from the calendar on `shot`, or nullptr when it is all there.
const char* MissingFromCalendar(const Shot& shot) {
    if (shot.width < 200 || shot.height < 300) return "client area too small";
    const int w = shot.width;
    const int h = shot.height;
    // The upper half is the calendar: mostly its pink background.
    if (CountNear(shot, RECT{0, 0, w, h / 2}, kPinkCalendar, 2) < w * h / 2 / 3)
        return "the calendar's pink background does not fill the upper half";
    // The month title in the primary text colour, in the top band.
    if (CountNear(shot, RECT{w / 4, 0, 3 * w / 4, h / 12}, kPrimaryText, 40) < 40) return "no month title in the top band";
    // The weekday row and six weeks: pink cells between grid lines in the upper 60 %.
    if (VerticalRuns(shot, w / 14, 0, h * 6 / 10, kPinkCalendar, 10) < 7) return "fewer than seven rows of cells";
    if (CountNear(shot, RECT{0, 0, w, h * 6 / 10}, kPinkGridLine, 2) < w) return "no grid lines";
    // Below the grid, once the list has its rows, the "Tap to add..." tile.
    if (CountNear(shot, RECT{0, h / 2, w, h}, kPinkTile, 2) < w * 10) return "no \"Tap to add...\" tile below the grid";
    return nullptr;
}

int CheckCalendar(const char* shotPath) {
    HWND window = WaitForWindow();
    if (!window) return Fail("no visible window titled dayvane");
    // The list fills in after the first frame (its query runs on the store's worker).
    Shot shot;
    const char* missing = "nothing captured";
    for (int waited = 0; waited < 20000 && missing; waited += 200) {
        shot = Capture(window);
        missing = MissingFromCalendar(shot);
        if (missing) ::Sleep(200);
    }
    WriteBitmap(shot, shotPath);
    return missing ? Fail(missing) : 0;
}

int Move(int x, int y) {
    HWND window = WaitForWindow();
    if (!window) return Fail("no visible window titled dayvane");
    ::SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    return 0;
}

int PrintRect() {
    HWND window = WaitForWindow();
    if (!window) return Fail("no visible window titled dayvane");
    RECT frame{};
    ::GetWindowRect(window, &frame);
    std::printf("rect %ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    return 0;
}

int Close() {
    HWND window = WaitForWindow(5000);
    if (!window) return Fail("no visible window titled dayvane");
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

// Keys as a user types them, into the program's window brought to the front. Each argument is
// "enter" (which waits until the screen changes), "ctrl+enter" or text typed character by character.
int Type(int count, char** keys) {
    HWND window = WaitForWindow(5000);
    if (!window) return Fail("no visible window titled dayvane");
    // The keyboard focus goes to the program's view (its child window), as a click would give it.
    HWND view = ::GetWindow(window, GW_CHILD);
    const DWORD programThread = ::GetWindowThreadProcessId(window, nullptr);
    ::AttachThreadInput(::GetCurrentThreadId(), programThread, TRUE);
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    ::SetFocus(view ? view : window);
    ::AttachThreadInput(::GetCurrentThreadId(), programThread, FALSE);
    auto key = [](WORD virtualKey, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ::SendInput(1, &input, sizeof input);
    };
    for (int i = 0; i < count; ++i) {
        const std::string item = keys[i];
        if (item == "enter") {
            // Enter opens something (the editor): the next keys wait until the screen shows it.
            const Shot before = Capture(window);
            key(VK_RETURN, false);
            key(VK_RETURN, true);
            int waited = 0;
            while (Capture(window).pixels == before.pixels) {
                if (waited >= 20000) return Fail("Enter changed nothing on the screen");
                ::Sleep(100);
                waited += 100;
            }
        } else if (item == "ctrl+enter") {
            key(VK_CONTROL, false);
            key(VK_RETURN, false);
            key(VK_RETURN, true);
            key(VK_CONTROL, true);
        } else {
            for (char c : item) {
                INPUT input[2]{};
                for (INPUT& in : input) {
                    in.type = INPUT_KEYBOARD;
                    in.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
                    in.ki.dwFlags = KEYEVENTF_UNICODE;
                }
                input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
                ::SendInput(2, input, sizeof(INPUT));
            }
        }
        // A round trip through the program's thread: it has taken the step's input before the next.
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    }
    return 0;
}

int StoreCredential(const char* name, const char* text) {
    std::wstring target(name, name + std::strlen(name));
    std::string secret(text);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    credential.CredentialBlobSize = DWORD(secret.size());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return ::CredWriteW(&credential, 0) ? 0 : Fail("CredWriteW failed");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: app_driver wait|calendar SHOT|move X Y|rect|type KEYS...|close");
    const std::string command = argv[1];
    int result = 1;
    if (command == "wait") {
        result = WaitForWindow() ? 0 : Fail("no visible window titled dayvane");
    } else if (command == "calendar" && argc == 3) {
        result = CheckCalendar(argv[2]);
    } else if (command == "move" && argc == 4) {
        result = Move(std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (command == "rect") {
        result = PrintRect();
    } else if (command == "type" && argc >= 3) {
        result = Type(argc - 2, argv + 2);
    } else if (command == "shot" && argc == 3) {
        HWND window = WaitForWindow(5000);
        if (window) WriteBitmap(Capture(window), argv[2]);
        result = window ? 0 : Fail("no visible window titled dayvane");
    } else if (command == "close") {
        result = Close();
    } else if (command == "credential" && argc == 4) {
        result = StoreCredential(argv[2], argv[3]);
    } else {
        result = Fail("unknown command");
    }
    std::fflush(stdout);
    return result;
}
