// The notifier plugin on Windows: serves "dayvane/notifier" with a notification-area icon whose
// balloon carries each reminder (Windows 10 and later show it as a toast).
//   "setup" {"appName","shortcutPolicy"} -> true (the app name becomes the icon's tooltip);
//   "show"  {"identifier","title","subtitle","body","silent",...} -> null once the balloon is
//           handed to the shell, or an error reply when the shell refuses it. A balloon holds at
//           most 255 characters of text: a longer text keeps its last line (a summary's "and 4
//           more") and as many of its first lines as fit, the line that does not fit cut with "…".
//           Actions have no place in a balloon and are not shown; "nextEvent" is answered with an
//           error, so the app knows that no action will come.
// The icon is added for the first balloon and removed when the balloon is dismissed or times out,
// and at the latest when the plugin library is unloaded (at process exit), which also destroys the
// hidden window that owns it and unregisters its class.
// Thread: the engine's UI thread, which must pump messages (the icon's window lives there).
#include "dayvane/notifier_plugin.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace dayvane {

namespace {

constexpr const char* kChannel = "dayvane/notifier";
constexpr const wchar_t* kWindowClassName = L"DAYVANE_NOTIFIER_WINDOW";
constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP + 1;
constexpr int kAppIconResource = 101;

std::wstring ToUtf16(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring utf16(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16.data(), length);
    return utf16;
}

std::string StringMember(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `text` cut to at most `limit` characters: the last line kept (itself cut if it alone is too
// long), the lines before it taken from the top while they fit, the first that does not fit cut
// and ended with an ellipsis.
std::wstring FitBalloonText(const std::wstring& text, size_t limit) {
    if (text.size() <= limit) return text;
    const std::wstring ellipsis = L"\u2026";
    const size_t lastBreak = text.rfind(L'\n');
    std::wstring last = lastBreak == std::wstring::npos ? text : text.substr(lastBreak + 1);
    if (lastBreak == std::wstring::npos || last.size() + 1 + ellipsis.size() >= limit) {
        return last.substr(0, limit - ellipsis.size()) + ellipsis;
    }
    const size_t room = limit - last.size() - 1;  // for the lines above and their break
    std::wstring head = text.substr(0, lastBreak);
    if (head.size() > room) {
        head = head.substr(0, room - ellipsis.size());
        head += ellipsis;
    }
    return head + L"\n" + last;
}

template <size_t N>
void CopyTruncated(wchar_t (&target)[N], const std::wstring& text) {
    ::wcsncpy_s(target, N, text.c_str(), _TRUNCATE);
}

// One hidden window owns the notification-area icon for the whole process.
class Notifier {
public:
    static Notifier& Instance() {
        static Notifier notifier;
        return notifier;
    }

    ~Notifier() {
        RemoveIcon();
        if (_window != nullptr) {
            ::DestroyWindow(_window);
            _window = nullptr;
            ::UnregisterClassW(kWindowClassName, ::GetModuleHandleW(nullptr));
        }
    }

    void SetAppName(const std::wstring& appName) { _appName = appName; }

    bool Show(const std::wstring& title, const std::wstring& text, bool silent) {
        if (!EnsureWindow()) return false;
        NOTIFYICONDATAW data = BaseData();
        if (!_iconAdded) {
            data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
            if (!::Shell_NotifyIconW(NIM_ADD, &data)) return false;
            _iconAdded = true;
            data.uVersion = NOTIFYICON_VERSION_4;
            ::Shell_NotifyIconW(NIM_SETVERSION, &data);
        }
        data.uFlags = NIF_INFO;
        CopyTruncated(data.szInfoTitle, title);
        CopyTruncated(data.szInfo, text.empty() ? std::wstring(L" ") : FitBalloonText(text, std::size(data.szInfo) - 1));
        data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | (silent ? NIIF_NOSOUND : 0);
        data.hBalloonIcon = Icon();
        return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    }

private:
    bool EnsureWindow() {
        if (_window != nullptr) return true;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WndProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        _window = ::CreateWindowExW(0, kWindowClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
        return _window != nullptr;
    }

    HICON Icon() const {
        HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource));
        return icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
    }

    NOTIFYICONDATAW BaseData() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = _window;
        data.uID = kIconId;
        data.uCallbackMessage = kIconMessage;
        data.hIcon = Icon();
        CopyTruncated(data.szTip, _appName);
        return data;
    }

    void RemoveIcon() {
        if (!_iconAdded) return;
        NOTIFYICONDATAW data = BaseData();
        ::Shell_NotifyIconW(NIM_DELETE, &data);
        _iconAdded = false;
    }

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kIconMessage) {
            switch (LOWORD(lparam)) {
                case NIN_BALLOONTIMEOUT:
                case NIN_BALLOONUSERCLICK:
                case NIN_BALLOONHIDE:
                    Instance().RemoveIcon();
                    return 0;
                default:
                    break;
            }
        }
        return ::DefWindowProcW(window, message, wparam, lparam);
    }

    HWND _window = nullptr;
    bool _iconAdded = false;
    std::wstring _appName = L"Dayvane";
};

void HandleMessage(void* /*userData*/, const char* method, const char* argumentsJson, DayvaneMessageReplyRef reply) {
    const std::string name(method != nullptr ? method : "");
    const nlohmann::json arguments = nlohmann::json::parse(argumentsJson != nullptr ? argumentsJson : "", nullptr,
                                                           /*allow_exceptions=*/false);
    if (name != "setup" && name != "show") {
        DayvaneMessageReplySend(reply, 0, ("unknown method " + name).c_str());
        return;
    }
    if (!arguments.is_object()) {
        DayvaneMessageReplySend(reply, 0, (name + ": arguments must be a JSON object").c_str());
        return;
    }
    if (name == "setup") {
        const std::string appName = StringMember(arguments, "appName");
        if (!appName.empty()) Notifier::Instance().SetAppName(ToUtf16(appName));
        DayvaneMessageReplySend(reply, 1, "true");
        return;
    }
    const std::string subtitle = StringMember(arguments, "subtitle");
    const std::string body = StringMember(arguments, "body");
    const std::string text = subtitle.empty() ? body : (body.empty() ? subtitle : subtitle + "\n" + body);
    const auto silent = arguments.find("silent");
    const bool quiet = silent != arguments.end() && silent->is_boolean() && silent->get<bool>();
    if (!Notifier::Instance().Show(ToUtf16(StringMember(arguments, "title")), ToUtf16(text), quiet)) {
        DayvaneMessageReplySend(reply, 0, "the notification area refused the notification");
        return;
    }
    DayvaneMessageReplySend(reply, 1, "null");
}

}  // namespace

}  // namespace dayvane

void DayvaneNotifierPluginRegister(DayvanePluginRegistrarRef registrar) {
    DayvanePluginRegistrarSetMessageHandler(registrar, dayvane::kChannel, dayvane::HandleMessage, nullptr);
}
