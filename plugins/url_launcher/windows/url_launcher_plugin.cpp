// The URL launcher plugin on Windows: serves "dayvane/url_launcher".
//   "canLaunch" {"url"} -> true when the text is a well-formed web address (web_address.h, the
//                          rule every platform's plugin applies) and its scheme has an "open"
//                          command registered (AssocQueryStringW);
//   "launch"    {"url"} -> true when the shell started that command (ShellExecuteW).
// Nothing but a web address is ever handed to the shell, so a local path or another scheme is
// never started. Bad arguments get an error reply. Thread: the engine's UI thread.
#include "dayvane/url_launcher_plugin.h"
#include "web_address.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <nlohmann/json.hpp>
#include <string>

namespace dayvane {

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

// The scheme whose "open" command is asked for; only called for a well-formed web address.
const wchar_t* SchemeOf(const std::string& url) {
    return (url.size() > 5 && (url[4] == 's' || url[4] == 'S')) ? L"https" : L"http";
}

bool CanLaunch(const std::string& url) {
    if (!IsWellFormedWebAddress(url)) return false;
    wchar_t command[MAX_PATH * 2];
    DWORD length = ARRAYSIZE(command);
    return SUCCEEDED(::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, SchemeOf(url), L"open", command, &length));
}

bool Launch(const std::string& url) {
    if (!CanLaunch(url)) return false;
    const std::wstring wide = ToUtf16(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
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
    const std::string url = arguments["url"].get<std::string>();
    const bool result = name == "canLaunch" ? CanLaunch(url) : Launch(url);
    DayvaneMessageReplySend(reply, 1, result ? "true" : "false");
}

}  // namespace

}  // namespace dayvane

void DayvaneUrlLauncherPluginRegister(DayvanePluginRegistrarRef registrar) {
    DayvanePluginRegistrarSetMessageHandler(registrar, dayvane::kChannel, dayvane::HandleMessage, nullptr);
}
