/*
 * Turns the process's UTF-16 command line into UTF-8 arguments. CollectArguments splits the line
 * with CommandLineToArgvW, drops the program path and passes each remaining argument through
 * ToUtf8. ToUtf8 sizes its buffer with one conversion call and fills it with a second.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace dayvane {

std::string ToUtf8(const wchar_t* utf16) {
    if (utf16 == nullptr) return std::string();
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0, nullptr,
                                             nullptr);
    // The count includes the terminating null; 0 means the input is not valid UTF-16.
    const int length = needed - 1;
    if (length <= 0) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    // The second call passes the exact character count rather than -1, so no terminator is written
    // and the string holds exactly `length` bytes.
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, static_cast<int>(wcslen(utf16)),
                                                utf8.data(), length, nullptr, nullptr);
    if (converted == 0) return std::string();
    return utf8;
}

std::vector<std::string> CollectArguments(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(commandLine, &count);
    if (argv == nullptr) return arguments;
    // Index 0 is the program path, so a command line holding only the program gives an empty list.
    for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::vector<std::string> CollectArguments() { return CollectArguments(::GetCommandLineW()); }

}  // namespace dayvane
