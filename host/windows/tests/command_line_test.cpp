/*
 * Tests the host's command-line helpers. ToUtf8 turns UTF-16 into UTF-8 and gives an empty string
 * for null input or for any unpaired surrogate. CollectArguments splits a command line by the
 * CommandLineToArgvW rules and drops the program path; an argument that cannot be converted stays
 * in the list as an empty string. Each table case runs under SCOPED_TRACE, so a failure names its
 * case.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dayvane {

namespace {

// An unpaired surrogate anywhere empties the whole result, whether it sits in the middle, stands
// alone or comes last. No partial conversion is returned, so the result looks the same as empty
// input.
TEST(ToUtf8, ConvertsValidTextAndRefusesInvalidUtf16) {
    struct Case {
        const char* name;
        const wchar_t* input;
        std::string expected;
    };
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"dayvane", "dayvane"},
        {"latin and euro", L"K\u00e4se \u20ac", "K\xc3\xa4se \xe2\x82\xac"},
        {"surrogate pair", L"\xD83D\xDCC5", "\xf0\x9f\x93\x85"},
        {"unpaired high surrogate", L"a\xD83D" L"b", ""},
        {"unpaired low surrogate", L"\xDCC5", ""},
        {"high surrogate at the end", L"abc\xD83D", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(c.input), c.expected);
    }
}

// The quoting rules follow the shell function: a backslash is literal unless it comes before a
// quote. An empty quoted argument still takes a slot.
TEST(CollectArguments, SplitsLikeCommandLineToArgvWAndDropsTheProgramPath) {
    using Arguments = std::vector<std::string>;
    struct Case {
        const char* name;
        const wchar_t* commandLine;
        Arguments expected;
    };
    const Case cases[] = {
        {"no arguments", L"dayvane.exe", {}},
        {"two plain", L"dayvane.exe a b", {"a", "b"}},
        {"quoted program path", L"\"C:\\Program Files\\dayvane\\dayvane.exe\" a", {"a"}},
        {"quoted with space", L"dayvane.exe \"b c\" d", {"b c", "d"}},
        {"empty quoted argument keeps its place", L"dayvane.exe \"\" x", {"", "x"}},
        {"escaped quote", L"dayvane.exe a\\\"b", {"a\"b"}},
        {"backslashes before a quote", L"dayvane.exe \"a\\\\\" b", {"a\\", "b"}},
        {"backslashes elsewhere are literal", L"dayvane.exe C:\\data\\x", {"C:\\data\\x"}},
        {"non-ASCII", L"dayvane.exe \u00fcber", {"\xc3\xbc" "ber"}},
        {"unpaired surrogate becomes empty at its position", L"dayvane.exe a \xD800 c", {"a", "", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectArguments(c.commandLine), c.expected);
    }
}

// The expected count comes from the shell function applied to the real process command line, minus
// one for the program path.
TEST(CollectArguments, ReadsTheProcessCommandLine) {
    // ctest starts the test program with no arguments of its own.
    const std::vector<std::string> arguments = CollectArguments();
    int count = 0;
    // Only the count is kept; the array CommandLineToArgvW allocates is released at once with
    // LocalFree.
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &count));
    EXPECT_EQ(arguments.size(), static_cast<size_t>(count - 1));
}

}  // namespace

}  // namespace dayvane
