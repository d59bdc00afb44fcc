#include "url_launcher_plugin.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwctype>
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

// The scheme of `url` ("https" of "https://..."), or none when it does not start with one.
std::optional<std::wstring> SchemeOf(const std::wstring& url) {
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2) return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        const bool digitOrMark = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
        if (!letter && !(i > 0 && digitOrMark)) return std::nullopt;
    }
    return url.substr(0, colon);
}

bool CanLaunch(const std::wstring& url) {
    const std::optional<std::wstring> scheme = SchemeOf(url);
    if (!scheme) return false;
    wchar_t command[MAX_PATH * 2];
    DWORD length = ARRAYSIZE(command);
    return SUCCEEDED(::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, scheme->c_str(), L"open", command, &length));
}

bool Launch(const std::wstring& url) {
    if (!SchemeOf(url)) return false;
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
