// The URL launcher plugin on Windows: serves "dayvane/url_launcher".
//   "canLaunch" {"url"} -> true when the text is a web address (http or https, with a host, no
//                          blanks or control characters) and its scheme has an "open" command
//                          registered (AssocQueryStringW);
//   "launch"    {"url"} -> true when the shell started that command (ShellExecuteW).
// Nothing but a web address is ever handed to the shell, so a local path or another scheme is
// never started. Bad arguments get an error reply. Thread: the engine's UI thread.
#include "dayvane/url_launcher_plugin.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

constexpr const char* kChannel = "dayvane/url_launcher";

std::wstring ToUtf16(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                             nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring utf16(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), utf16.data(),
                          length);
    return utf16;
}

// "http" or "https" when `url` is a web address with a host, none otherwise.
std::optional<std::wstring> WebScheme(const std::wstring& url) {
    for (const wchar_t c : url) {
        if (c <= L' ' || c == 0x7F) return std::nullopt;
    }
    for (const wchar_t* scheme : {L"http", L"https"}) {
        const std::wstring prefix = std::wstring(scheme) + L"://";
        if (url.size() > prefix.size() && ::_wcsnicmp(url.c_str(), prefix.c_str(), prefix.size()) == 0) {
            const wchar_t next = url[prefix.size()];
            if (next == L'/' || next == L'?' || next == L'#') return std::nullopt;
            return std::wstring(scheme);
        }
    }
    return std::nullopt;
}

bool CanLaunch(const std::wstring& url) {
    const std::optional<std::wstring> scheme = WebScheme(url);
    if (!scheme) return false;
    wchar_t command[MAX_PATH * 2];
    DWORD length = ARRAYSIZE(command);
    return SUCCEEDED(::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme->c_str(), L"open", command, &length));
}

bool Launch(const std::wstring& url) {
    if (!CanLaunch(url)) return false;
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

void HandleMessage(void* /*userData*/, const char* method, const char* argumentsJson, DayvaneMessageReplyRef reply) {
    const std::string name(method != nullptr ? method : "");
    const nlohmann::json arguments = nlohmann::json::parse(argumentsJson != nullptr ? argumentsJson : "", nullptr,
                                                           /*allow_exceptions=*/false);
    if (name != "canLaunch" && name != "launch") {
        DayvaneMessageReplySend(reply, 0, ("unknown method " + name).c_str());
        return;
    }
    if (!arguments.is_object() || !arguments.contains("url") || !arguments["url"].is_string()) {
        DayvaneMessageReplySend(reply, 0, (name + ": argument \"url\" must be a string").c_str());
        return;
    }
    const std::wstring url = ToUtf16(arguments["url"].get<std::string>());
    const bool result = name == "canLaunch" ? CanLaunch(url) : Launch(url);
    DayvaneMessageReplySend(reply, 1, result ? "true" : "false");
}

}  // namespace

void DayvaneUrlLauncherPluginRegister(DayvanePluginRegistrarRef registrar) {
    DayvanePluginRegistrarSetMessageHandler(registrar, kChannel, HandleMessage, nullptr);
}
